/** \file
 * CallBase, the interface of one SOAP call, and its flat form: every operation is also a
 * plain function that takes the call object first, gathered in the table CallFunctions.
 * The operations themselves: CallOperations.h.
 */
#pragma once

#include <cstddef>

#include <velt/CallOperations.h>

/// Entry k points to the adapter of operation k; each takes the call object first.
struct CallFunctions {
#define VELT_CALL_ENTRY(Result, Name, Adapter, Params, Args) Result(*Name) VELT_WITH_INSTANCE Params;
    VELT_CALL_OPERATIONS(VELT_CALL_ENTRY)
#undef VELT_CALL_ENTRY
};

/// The sixty operations of a call, pure virtual, in their fixed order; Call implements them.
class VELT_API CallBase {
public:
    CallBase();
    CallBase(const CallBase& other);
    CallBase& operator=(const CallBase& other);

#define VELT_CALL_PURE(Result, Name, Adapter, Params, Args) virtual Result Name Params = 0;
    VELT_CALL_OPERATIONS(VELT_CALL_PURE)
#undef VELT_CALL_PURE

    /// Each adapter treats `instance` as a CallBase and forwards to its operation.
#define VELT_CALL_ADAPTER(Result, Name, Adapter, Params, Args) static Result Adapter VELT_WITH_INSTANCE Params;
    VELT_CALL_OPERATIONS(VELT_CALL_ADAPTER)
#undef VELT_CALL_ADAPTER

    /// Fills ms_VFtable on the first call; later calls change nothing. Not thread-safe:
    /// call it before starting threads (GetStubObject calls it under its own lock).
    static void s_Initialize();

    static CallFunctions ms_VFtable;
    static bool bInitialized;

protected:
    // Not virtual: call objects are deleted as Call, whose destructor is.
    ~CallBase() = default;
};

// Positions that flat callers rely on.
static_assert(offsetof(CallFunctions, SetSOAPVersion) == 0 * sizeof(void*), "entry 0");
static_assert(offsetof(CallFunctions, Initialize) == 3 * sizeof(void*), "entry 3");
static_assert(offsetof(CallFunctions, AddParameter) == 11 * sizeof(void*), "entry 11");
static_assert(offsetof(CallFunctions, GetElementAsInt) == 12 * sizeof(void*), "entry 12");
static_assert(offsetof(CallFunctions, GetElementAsFloat) == 22 * sizeof(void*), "entry 22");
static_assert(offsetof(CallFunctions, GetElementAsString) == 25 * sizeof(void*), "entry 25");
static_assert(offsetof(CallFunctions, GetAttributeAsInt) == 34 * sizeof(void*), "entry 34");
static_assert(offsetof(CallFunctions, GetCmplxObject) == 56 * sizeof(void*), "entry 56");
static_assert(offsetof(CallFunctions, CheckMessage) == 59 * sizeof(void*), "entry 59");
static_assert(sizeof(CallFunctions) == 60 * sizeof(void*), "sixty entries");
