/*
 * Expands one operation list twice, first into functions that cast the instance to a MessageReader
 * and forward the call, then into the table of their addresses, so both keep the same order.
 */
#include "message/ReaderTable.h"

namespace velt {
namespace {

MessageReader* Reader(void* instance) { return static_cast<MessageReader*>(instance); }

#define VELT_READER_ADAPTER(Result, Name, Params, Args) \
    Result Name VELT_WITH_INSTANCE Params { return Reader(instance)->Name Args; }
VELT_READER_OPERATIONS(VELT_READER_ADAPTER)
#undef VELT_READER_ADAPTER

#define VELT_READER_ENTRY(Result, Name, Params, Args) &Name,
const ReaderFunctions kReaderFunctions = {VELT_READER_OPERATIONS(VELT_READER_ENTRY)};
#undef VELT_READER_ENTRY

}  // namespace

const ReaderFunctions& FlatReaderFunctions() { return kReaderFunctions; }

}  // namespace velt
