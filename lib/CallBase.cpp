/*
 * Fills one static table with adapters, each of which casts its instance pointer back to CallBase
 * and calls the operation of its name. s_Initialize does this once; later calls return at once.
 */
#include <velt/CallBase.h>

CallFunctions CallBase::ms_VFtable;
bool CallBase::bInitialized = false;

CallBase::CallBase() = default;

CallBase::CallBase(const CallBase&) {}

CallBase& CallBase::operator=(const CallBase&) { return *this; }

#define VELT_CALL_ADAPTER_BODY(Result, Name, Adapter, Params, Args) \
    Result CallBase::Adapter VELT_WITH_INSTANCE Params { return static_cast<CallBase*>(instance)->Name Args; }
// The same list defines the adapters here and fills the table below, so the two cannot drift
// apart.
VELT_CALL_OPERATIONS(VELT_CALL_ADAPTER_BODY)
#undef VELT_CALL_ADAPTER_BODY

void CallBase::s_Initialize() {
    if (bInitialized) return;
    bInitialized = true;
#define VELT_CALL_STORE(Result, Name, Adapter, Params, Args) ms_VFtable.Name = &CallBase::Adapter;
    VELT_CALL_OPERATIONS(VELT_CALL_STORE)
#undef VELT_CALL_STORE
}
