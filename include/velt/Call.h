/** \file
 * Call, the runtime's call object. Protocol and endpoint are set once; then each operation
 * is one Initialize ... UnInitialize bracket (the call cycle: Velt.h; each operation:
 * CallOperations.h). Implemented by the runtime library.
 */
#pragma once

#include <velt/CallBase.h>

namespace velt {
class CallState;
}  // namespace velt

/**
 * One SOAP call object: made with new, deleted through its virtual destructor, which
 * ends an operation still open as UnInitialize would. A copy shares only the settings
 * (protocol, endpoint) and starts with no operation, opening its own connection.
 */
class VELT_API Call : public CallBase {
public:
    Call();
    // A copy shares nothing with its original but the settings (protocol, endpoint); it
    // opens its own connection and keeps its own buffers.
    Call(const Call& other);
    Call& operator=(const Call& other);

#define VELT_CALL_OVERRIDE(Result, Name, Adapter, Params, Args) Result Name Params override;
    VELT_CALL_OPERATIONS(VELT_CALL_OVERRIDE)
#undef VELT_CALL_OVERRIDE

    virtual ~Call();

    /// Why the operation in progress has failed so far, or after UnInitialize why the one
    /// that just ended failed: one line of text, owned by the call and valid until its next
    /// operation call; "" when it has not failed. Not one of the call table's operations.
    const char* LastFailureReason() const;

private:
    // The copy operations are built into the library and into each program that exports
    // them (echocore, echonest); Call's state is the library's own, reached through these.
    static velt::CallState* CopyState(const Call& other);
    static void DropState(velt::CallState* state);

    velt::CallState* m_state;
};
