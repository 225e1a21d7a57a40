/** \file
 * MessageWriter, the writer that the runtime hands to a record's write callback while it
 * builds a request. The same operations, in the same order, make up the flat
 * WriterFunctions table. The writer is the runtime's and lives only during the callback;
 * everything it is given is copied into the request at once and stays the caller's. When
 * something cannot be written (text XML 1.0 cannot hold, an unknown type code),
 * WriteStatus turns nonzero and the operation's Invoke fails without sending anything.
 */
#pragma once

#include <velt/ValueKinds.h>

/// X(Result, Name, (parameters), (arguments)) for each writer operation, in table order.
// WriteText (entry 10) takes a list of pieces and so is declared on its own.
#define VELT_WRITER_OPERATIONS_BEFORE_TEXT(X)                                                                       \
    /*  0 */ X(void, WriteStartElement, (const char* name, const char* ns), (name, ns))                             \
    /*  1 */ X(const char*, PrefixFor, (const char* ns), (ns))                                                      \
    /*  2 */ X(void, WriteEndElement, (), ())                                                                       \
    /*  3 */ X(void, WriteNil, (const char* name, XSDTYPETag type), (name, type))                                   \
    /*  4 */ X(void, WriteCmplxObject, (void* record, void* writeFn, const char* name, const char* ns),             \
               (record, writeFn, name, ns))                                                                         \
    /*  5 */ X(void, WriteCmplxArray,                                                                               \
               (Velt_Array * array, void* writeFn, void* sizeFn, const char* name, const char* ns),                 \
               (array, writeFn, sizeFn, name, ns))                                                                  \
    /*  6 */ X(int32_t, WriteStatus, (), ())                                                                        \
    /*  7 */ X(void, WriteCharacters, (const char* text), (text))                                                   \
    /*  8 */ X(void, WriteBasicArray, (Velt_Array * array, XSDTYPETag type, const char* name), (array, type, name)) \
    /*  9 */ X(void, WriteElement, (const char* name, void* value, XSDTYPETag type), (name, value, type))

#define VELT_WRITER_OPERATIONS_AFTER_TEXT(X)                                                      \
    /* 11 */ X(void, NameNextTypedStart, (const char* name), (name))                              \
    /* 12 */ X(void, WriteTypedStart, (const char* typeName, const char* ns, const char* prefix), \
               (typeName, ns, prefix))                                                            \
    /* 13 */ X(void, WriteTypedEnd, (const char* typeName), (typeName))

// What each operation does:
//  WriteStartElement  a complete start tag `<name>`, qualified when ns is not null or empty;
//                     WriteEndElement closes the latest one still open.
//  PrefixFor          the prefix bound to ns in this message, declaring it if need be; the
//                     writer owns the text.
//  WriteNil           an element marked xsi:nil="true" (typed in the encoded style).
//  WriteCmplxObject   a nested record: the writer opens its element as for a parameter and
//                     calls writeFn(record, writer, false).
//  WriteCmplxArray    a nested array of records, stepping by sizeFn().
//  WriteStatus        0 while everything asked for could be written; nonzero afterwards.
//  WriteCharacters    text content, escaped.
//  WriteBasicArray    an array of simple values of one type code, named `name`.
//  WriteElement       one simple value (for a string, `value` is the address of the pointer).
//  WriteText          raw markup, given as pieces ended by a null pointer.
//  NameNextTypedStart the element name of the next WriteTypedStart.
//  WriteTypedStart    opens a record: in the encoded style `<name xsi:type="prefix:typeName">`,
//                     where name is the parameter's name, the one named just before, or
//                     else the type name; with a null ns and prefix no type is written.
//  WriteTypedEnd      closes the record opened by the matching WriteTypedStart.
/// The runtime's writer of one request (literal style).
class VELT_API MessageWriter {
public:
#define VELT_WRITER_PURE(Result, Name, Params, Args) virtual Result Name Params = 0;
    VELT_WRITER_OPERATIONS_BEFORE_TEXT(VELT_WRITER_PURE)
    /* 10 */ virtual void WriteText(const char* piece, ...) = 0;
    VELT_WRITER_OPERATIONS_AFTER_TEXT(VELT_WRITER_PURE)
#undef VELT_WRITER_PURE

protected:
    ~MessageWriter() = default;
};
