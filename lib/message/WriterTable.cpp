/*
 * Builds the constant table of plain functions through which a flat caller drives a MessageWriter,
 * one generated forwarder per operation.
 */
#include "message/WriterTable.h"

#include <cstdarg>

namespace velt {
namespace {

// `instance` must have been stored as a MessageWriter*: a cast from void* adjusts no address.
MessageWriter* Writer(void* instance) { return static_cast<MessageWriter*>(instance); }

#define VELT_WRITER_ADAPTER(Result, Name, Params, Args) \
    Result Name VELT_WITH_INSTANCE Params { return Writer(instance)->Name Args; }
VELT_WRITER_OPERATIONS_BEFORE_TEXT(VELT_WRITER_ADAPTER)
VELT_WRITER_OPERATIONS_AFTER_TEXT(VELT_WRITER_ADAPTER)
#undef VELT_WRITER_ADAPTER

// A va_list cannot be handed on to a variadic member, so each piece goes on its own.
void WriteText(void* instance, const char* piece, ...) {
    va_list pieces;
    va_start(pieces, piece);
    // The caller must end the pieces with a null; a null first piece writes nothing.
    for (const char* next = piece; next; next = va_arg(pieces, const char*)) Writer(instance)->WriteText(next, nullptr);
    va_end(pieces);
}

#define VELT_WRITER_ENTRY(Result, Name, Params, Args) &Name,
// Entries are matched by position, so WriteText must stay between the two lists.
const WriterFunctions kWriterFunctions = {VELT_WRITER_OPERATIONS_BEFORE_TEXT(VELT_WRITER_ENTRY) & WriteText,
                                          VELT_WRITER_OPERATIONS_AFTER_TEXT(VELT_WRITER_ENTRY)};
#undef VELT_WRITER_ENTRY

}  // namespace

const WriterFunctions& FlatWriterFunctions() { return kWriterFunctions; }

}  // namespace velt
