/** \file
 * The flat binding: a runtime object paired with a table of plain functions that take the
 * object first. Entry k of a table is operation k of the matching interface: CallFunctions
 * of CallBase, WriterFunctions of MessageWriter, ReaderFunctions of MessageReader.
 */
#pragma once

#include <velt/CallBase.h>
#include <velt/MessageReader.h>
#include <velt/MessageWriter.h>

struct WriterFunctions {
#define VELT_FLAT_ENTRY(Result, Name, Params, Args) Result(*Name) VELT_WITH_INSTANCE Params;
    VELT_WRITER_OPERATIONS_BEFORE_TEXT(VELT_FLAT_ENTRY)
    /* 10 */ void (*WriteText)(void* instance, const char* piece, ...);
    VELT_WRITER_OPERATIONS_AFTER_TEXT(VELT_FLAT_ENTRY)
};

struct ReaderFunctions {
    VELT_READER_OPERATIONS(VELT_FLAT_ENTRY)
#undef VELT_FLAT_ENTRY
};

/// A call object and its table: `table->Invoke(instance)` is `Invoke()` on the object.
struct FlatCall {
    void* instance;
    const CallFunctions* table;
};

/// What an encoded-style write callback gets as its writer.
struct FlatWriter {
    void* instance;
    const WriterFunctions* table;
};

/// What an encoded-style read callback gets as its reader.
struct FlatReader {
    void* instance;
    const ReaderFunctions* table;
};

static_assert(offsetof(WriterFunctions, PrefixFor) == 1 * sizeof(void*), "writer entry 1");
static_assert(offsetof(WriterFunctions, WriteBasicArray) == 8 * sizeof(void*), "writer entry 8");
static_assert(offsetof(WriterFunctions, WriteElement) == 9 * sizeof(void*), "writer entry 9");
static_assert(offsetof(WriterFunctions, WriteText) == 10 * sizeof(void*), "writer entry 10");
static_assert(offsetof(WriterFunctions, WriteTypedStart) == 12 * sizeof(void*), "writer entry 12");
static_assert(offsetof(WriterFunctions, WriteTypedEnd) == 13 * sizeof(void*), "writer entry 13");
static_assert(offsetof(ReaderFunctions, ReadBasicArray) == 2 * sizeof(void*), "reader entry 2");
static_assert(offsetof(ReaderFunctions, ReadObject) == 3 * sizeof(void*), "reader entry 3");
static_assert(offsetof(ReaderFunctions, ReadInt) == 4 * sizeof(void*), "reader entry 4");
static_assert(offsetof(ReaderFunctions, ReadFloat) == 14 * sizeof(void*), "reader entry 14");
static_assert(offsetof(ReaderFunctions, ReadString) == 17 * sizeof(void*), "reader entry 17");
static_assert(offsetof(ReaderFunctions, ReadStatus) == 48 * sizeof(void*), "reader entry 48");

/// A call object for `url`, with protocol and endpoint set, paired with the call table
/// (filled before it returns). Null when the protocol is not PROTOCOL_HTTP, the URL is
/// unusable or memory runs out. The runtime keeps the object until the process ends: it
/// is never released. May be called from several threads; each FlatCall is then used by
/// one thread at a time.
extern "C" VELT_API FlatCall* GetStubObject(VELT_PROTOCOL_TYPE protocol, const char* url);
