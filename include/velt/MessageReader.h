/** \file
 * MessageReader, the reader that the runtime hands to a record's read callback while it
 * takes a record out of a reply. The same operations, in the same order, make up the flat
 * ReaderFunctions table. The reader is the runtime's and lives only during the callback.
 *
 * Finding a value: in the literal style by its local name among the children of the
 * current element; in the encoded style a null name takes the next child in document
 * order, a name is matched by local name, then by xsi:type, then by position. A namespace
 * `ns` that is null or "" matches any namespace; a URI matches that namespace or an
 * unqualified element. A value that is missing or malformed reads as zero (null, 0,
 * empty) and makes ReadStatus nonzero for the rest of the reply, and the operation fails.
 * What a read gives is the caller's: strings, string elements and binary data come from
 * malloc and are released with free().
 */
#pragma once

#include <velt/ValueKinds.h>

#define VELT_ELEMENT_READER(X, Kind, Result) X(Result, Read##Kind, (const char* name, const char* ns), (name, ns))
#define VELT_ATTRIBUTE_READER(X, Kind, Result) \
    X(Result, ReadAttributeAs##Kind, (const char* name, const char* ns), (name, ns))

/// X(Result, Name, (parameters), (arguments)) for each reader operation, in table order.
#define VELT_READER_OPERATIONS(X)                                                                                 \
    /*  0 */ X(Velt_Array, ReadCmplxArray,                                                                        \
               (void* readFn, void* newFn, void* freeFn, void* sizeFn, const char* name, const char* ns),         \
               (readFn, newFn, freeFn, sizeFn, name, ns))                                                         \
    /*  1 */ X(int32_t, HasElement, (const char* name, const char* ns), (name, ns))                               \
    /*  2 */ X(Velt_Array, ReadBasicArray, (XSDTYPETag type, const char* name, const char* ns), (type, name, ns)) \
    /*  3 */ X(void*, ReadObject, (void* readFn, void* newFn, void* freeFn, const char* name, const char* ns),    \
               (readFn, newFn, freeFn, name, ns))                                                                 \
    /*  4 to 25 */ VELT_VALUE_KINDS(VELT_ELEMENT_READER, X)                                                       \
    /* 26 to 47 */ VELT_VALUE_KINDS(VELT_ATTRIBUTE_READER, X)                                                     \
    /* 48 */ X(int32_t, ReadStatus, (), ())

// ReadCmplxArray  an array of records, made by newFn with the exact count and stepped by sizeFn().
// HasElement      1 when the value asked for is there (without consuming it), else 0.
// ReadBasicArray  the element block comes from new[] of the value's type in the object
//                 form (release it with delete[]) and from malloc in the flat form
//                 (free()); a string array's strings come from malloc in both.
// ReadObject      a record made by newFn and filled by readFn; null when it is missing or
//                 its reading failed (it is then released through freeFn).
// ReadAttributeAs the named attribute of the current element, the record being read.
// ReadStatus      0 while every read of this reply has succeeded; nonzero after a failure.

/// The runtime's reader of one record of a reply (literal style).
class VELT_API MessageReader {
public:
#define VELT_READER_PURE(Result, Name, Params, Args) virtual Result Name Params = 0;
    VELT_READER_OPERATIONS(VELT_READER_PURE)
#undef VELT_READER_PURE

protected:
    ~MessageReader() = default;
};
