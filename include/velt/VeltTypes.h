/** \file
 * Values and value types shared by the runtime and its clients, and the shapes of the
 * record callbacks.
 */
#pragma once

#include <cstdint>
#include <ctime>

#include <velt/VeltExport.h>

/// The message style of an operation, given to Initialize.
enum PROVIDERTYPE : int32_t {
    PROVIDER_FLAT_ENCODED = 1,    // rpc/encoded, callbacks get a FlatWriter / FlatReader
    PROVIDER_OBJECT_LITERAL = 4,  // document/literal, callbacks get a MessageWriter / MessageReader
};

/// The transport, given to SetProtocol and GetStubObject.
enum VELT_PROTOCOL_TYPE : int32_t {
    PROTOCOL_HTTP = 1,
};

/// What SetTransportProperty sets.
enum VELT_TRANSPORT_INFORMATION_TYPE : int32_t {
    TRANSPORT_SOAP_ACTION = 0,
};

/// The SOAP version, given to SetSOAPVersion.
enum SOAP_VERSIONTag : int32_t {
    SOAP_V11 = 0,
};

/// Type codes of simple values. The C++ type each code stands for is given beside it;
/// a value address handed to the runtime points to one such value.
enum XSDTYPETag : int32_t {
    SCHEMA_INT = 2,             // int32_t
    SCHEMA_FLOAT = 3,           // float
    SCHEMA_STRING = 4,          // char* (the address of the string pointer is passed)
    SCHEMA_LONG = 5,            // int32_t
    SCHEMA_SHORT = 6,           // int16_t
    SCHEMA_BYTE = 7,            // int8_t
    SCHEMA_UNSIGNEDLONG = 8,    // uint32_t
    SCHEMA_BOOLEAN = 9,         // xsd__boolean
    SCHEMA_UNSIGNEDINT = 10,    // uint32_t
    SCHEMA_UNSIGNEDSHORT = 11,  // uint16_t
    SCHEMA_UNSIGNEDBYTE = 12,   // uint8_t
    SCHEMA_DOUBLE = 13,         // double
    SCHEMA_DECIMAL = 14,        // double
    SCHEMA_DURATION = 15,       // int32_t, seconds
    SCHEMA_DATETIME = 16,       // tm
    SCHEMA_TIME = 17,           // tm
    SCHEMA_DATE = 18,           // tm
    SCHEMA_INTEGER = 19,        // int32_t
    SCHEMA_ANYURI = 20,         // char*
    SCHEMA_QNAME = 21,          // char*
    SCHEMA_HEXBINARY = 24,      // xsd__hexBinary
    SCHEMA_BASE64BINARY = 25,   // xsd__base64Binary
};

/// An array of values or of records: the address of the first element and the count.
/// An empty array may have a null `elements`.
struct Velt_Array {
    void* elements;
    int32_t count;
};

/// Binary data: `size` bytes at `data`. Read from a reply, `data` comes from malloc.
struct xsd__hexBinary {
    unsigned char* data;
    int32_t size;
};

/// Binary data: `size` bytes at `data`. Read from a reply, `data` comes from malloc.
struct xsd__base64Binary {
    unsigned char* data;
    int32_t size;
};

/// True is 1.
typedef int32_t xsd__boolean;

/*
 * Record callbacks. The runtime sees records only through these, always on the thread of
 * the operation, inside it; `writer` and `reader` are a MessageWriter* / MessageReader*
 * in the literal style and a FlatWriter* / FlatReader* in the encoded style.
 *  - write: writes the record's members after the runtime has opened its element; gives 0.
 *  - read: fills `record` from the reader; gives 0 for success, anything else fails it.
 *  - new: a fresh record (`array` false) or a block of `count` records (`array` true);
 *    the runtime passes null as `existing`. Null when it cannot make one.
 *  - free: releases what new made, with the same `array` and `count`.
 *  - size: the size in bytes of one record, the step between records of a block.
 */
typedef int32_t (*WriteCallback)(void* record, void* writer, bool arrayElement);
typedef int32_t (*ReadCallback)(void* record, void* reader);
typedef void* (*NewCallback)(void* existing, bool array, int32_t count);
typedef void (*FreeCallback)(void* record, bool array, int32_t count);
typedef int32_t (*SizeCallback)();
