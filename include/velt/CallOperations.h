/** \file
 * The sixty operations of a call, in their fixed order: operation k is entry k of
 * CallFunctions. VELT_CALL_OPERATIONS is the X-macro that declares them everywhere; below
 * it they are written out one by one as declarations of CallBase, with what each does.
 */
#pragma once

#include <velt/ValueKinds.h>

#define VELT_ELEMENT_GETTER(X, Kind, Result) \
    X(Result, GetElementAs##Kind, s_GetElementAs##Kind, (const char* name, const char* ns), (name, ns))
#define VELT_ATTRIBUTE_GETTER(X, Kind, Result) \
    X(Result, GetAttributeAs##Kind, s_GetAttributeAs##Kind, (const char* name, const char* ns), (name, ns))

/// X(Result, Name, Adapter, (parameters), (arguments)) for each operation, in order.
#define VELT_CALL_OPERATIONS(X)                                                                                        \
    /*  0 */ X(void, SetSOAPVersion, s_SetSOAPVersion, (SOAP_VERSIONTag version), (version))                           \
    /*  1 */ X(int32_t, SetTransportProperty, s_SetTransportProperty,                                                  \
               (VELT_TRANSPORT_INFORMATION_TYPE type, const char* value), (type, value))                               \
    /*  2 */ X(int32_t, SetProtocol, s_SetProtocol, (VELT_PROTOCOL_TYPE protocol), (protocol))                         \
    /*  3 */ X(int32_t, Initialize, s_InitializeCall, (PROVIDERTYPE provider, int32_t reserved), (provider, reserved)) \
    /*  4 */ X(int32_t, Invoke, s_Invoke, (), ())                                                                      \
    /*  5 */ X(int32_t, UnInitialize, s_UnInitialize, (), ())                                                          \
    /*  6 */ X(void, SetOperation, s_SetOperation, (const char* operation, const char* ns), (operation, ns))           \
    /*  7 */ X(int32_t, SetEndpointURI, s_SetEndpointURI, (const char* uri), (uri))                                    \
    /*  8 */ X(void, AddCmplxParameter, s_AddCmplxParameter,                                                           \
               (void* record, void* writeFn, void* freeFn, const char* name, const char* ns),                          \
               (record, writeFn, freeFn, name, ns))                                                                    \
    /*  9 */ X(void, AddCmplxArrayParameter, s_AddCmplxArrayParameter,                                                 \
               (Velt_Array * array, void* writeFn, void* freeFn, void* sizeFn, const char* name, const char* ns),      \
               (array, writeFn, freeFn, sizeFn, name, ns))                                                             \
    /* 10 */ X(void, AddBasicArrayParameter, s_AddBasicArrayParameter,                                                 \
               (Velt_Array * array, XSDTYPETag type, const char* name), (array, type, name))                           \
    /* 11 */ X(void, AddParameter, s_AddParameter, (void* value, const char* name, XSDTYPETag type),                   \
               (value, name, type))                                                                                    \
    /* 12 to 33 */ VELT_VALUE_KINDS(VELT_ELEMENT_GETTER, X)                                                            \
    /* 34 to 55 */ VELT_VALUE_KINDS(VELT_ATTRIBUTE_GETTER, X)                                                          \
    /* 56 */ X(void*, GetCmplxObject, s_GetCmplxObject,                                                                \
               (void* readFn, void* newFn, void* freeFn, const char* name, const char* ns),                            \
               (readFn, newFn, freeFn, name, ns))                                                                      \
    /* 57 */ X(Velt_Array, GetCmplxArray, s_GetCmplxArray,                                                             \
               (void* readFn, void* newFn, void* freeFn, void* sizeFn, const char* name, const char* ns),              \
               (readFn, newFn, freeFn, sizeFn, name, ns))                                                              \
    /* 58 */ X(Velt_Array, GetBasicArray, s_GetBasicArray, (XSDTYPETag type, const char* name, const char* ns),        \
               (type, name, ns))                                                                                       \
    /* 59 */ X(int32_t, CheckMessage, s_CheckMessage, (const char* name, const char* ns), (name, ns))

/*
 * The operations written out. A test keeps this listing equal to VELT_CALL_OPERATIONS.
 *
 * Names and namespaces: a name is an element's local name; a namespace argument `ns` is a
 * namespace URI (never a prefix). For the operation element and for record parameters,
 * null or "" writes the element unqualified. For a read, null or "" matches an element of
 * any namespace, and any other URI matches that namespace or an unqualified element (the
 * interop services leave their results unqualified: pass "").
 *
 * Results: an operation that gives an int32_t gives 0 for success and nonzero for failure;
 * Call::LastFailureReason() then says why. Every other operation reports its failure in
 * the operation itself: a setting-up call that cannot be used makes Invoke fail, a read
 * that finds no value of its type gives the zero value of its result (null, 0, an empty
 * array) and marks the operation failed.
 *
 * Ownership: what the caller hands in (values, strings, arrays, records) stays the
 * caller's and must stay valid until Invoke has returned; the runtime copies the names,
 * the SOAPAction and the endpoint at once. What a read hands back is the caller's:
 * strings and binary data from malloc, released with free(); see each read for arrays and
 * records.
 */

// One declaration a line, however long: the formatter leaves the listing alone.
// clang-format off
/** \fn void CallBase::SetSOAPVersion(SOAP_VERSIONTag version)
 *  Entry 0: the SOAP version of the operation in progress. Only SOAP_V11 is spoken; any
 *  other version makes Invoke fail. Outside Initialize ... UnInitialize it does nothing. */
/** \fn int32_t CallBase::SetTransportProperty(VELT_TRANSPORT_INFORMATION_TYPE type, const char* value)
 *  Entry 1: with TRANSPORT_SOAP_ACTION, the SOAPAction of the operation in progress, sent
 *  quoted (`SOAPAction: "value"`); the interop services take the WSDL's, e.g.
 *  "baseDL#echoString". 0 when taken; nonzero for another type, outside an operation, or
 *  for a null value or one holding a control character (which also makes Invoke fail). */
/** \fn int32_t CallBase::SetProtocol(VELT_PROTOCOL_TYPE protocol)
 *  Entry 2: the transport. 0 for PROTOCOL_HTTP, the only one and the one a call starts
 *  with; nonzero for any other. */
/** \fn int32_t CallBase::Initialize(PROVIDERTYPE provider, int32_t reserved)
 *  Entry 3: starts an operation in the style `provider` names: PROVIDER_OBJECT_LITERAL
 *  (document/literal; record callbacks get a MessageWriter* / MessageReader*) or
 *  PROVIDER_FLAT_ENCODED (rpc/encoded; they get a FlatWriter* / FlatReader*). Pass 0 as
 *  `reserved`. An operation still open is ended first, as UnInitialize would. 0 when the
 *  operation has begun (without a usable endpoint it has begun failed, and its Invoke
 *  fails); nonzero when the provider is unknown: the operation is then already over,
 *  failed, and nothing more of it need be called. */
/** \fn int32_t CallBase::Invoke()
 *  Entry 4: writes the request (calling the record write callbacks), sends it and waits
 *  for the reply, within VELT_TIMEOUT, which bounds the reads of the results too. Reads
 *  the VELT_ settings from the environment. 0 only for an HTTP 200 reply that is a SOAP
 *  1.1 envelope without a Fault; nonzero for anything else (a Fault, another status, a
 *  reply that is not SOAP, no connection, a time-out, a request that could not be written,
 *  no usable endpoint, a VELT_ setting that cannot be used), and then there are no results. */
/** \fn int32_t CallBase::UnInitialize()
 *  Entry 5: ends the operation in progress: its verdict goes to VELT_TRACE and VELT_REPORT,
 *  and the reply is released (what reads handed back stays the caller's). The connection
 *  stays open for the next operation. Gives 0 when every step of the operation succeeded,
 *  its reads included, and the verdict could be written; nonzero when any failed, and
 *  then LastFailureReason() says why. With no operation open it changes nothing and gives
 *  the last ended operation's verdict again (0 before any). */
/** \fn void CallBase::SetOperation(const char* operation, const char* ns)
 *  Entry 6: the operation element of the request, the Body's element, named `operation`
 *  in the namespace `ns` (the interop services: "http://soapinterop.org/"). Without a
 *  name Invoke fails. */
/** \fn int32_t CallBase::SetEndpointURI(const char* uri)
 *  Entry 7: the URL every later operation is posted to, "http://host:port/path" (or
 *  https). 0 when usable; nonzero otherwise, and the call then has no endpoint, so that
 *  Invoke fails rather than post to an earlier one. Holds across operations. */
/** \fn void CallBase::AddCmplxParameter(void* record, void* writeFn, void* freeFn, const char* name, const char* ns)
 *  Entry 8: a record parameter, the element `name` in `ns`. During Invoke the runtime
 *  opens the element and calls writeFn (a WriteCallback) as writeFn(record, writer, false).
 *  `freeFn` is not used: the record stays the caller's. */
/** \fn void CallBase::AddCmplxArrayParameter(Velt_Array* array, void* writeFn, void* freeFn, void* sizeFn, const char* name, const char* ns)
 *  Entry 9: an array of records, `array->count` records from `array->elements`, each
 *  sizeFn() bytes further (a SizeCallback), written one by one by writeFn(record, writer,
 *  true) as elements `name` in `ns`. `freeFn` is not used. */
/** \fn void CallBase::AddBasicArrayParameter(Velt_Array* array, XSDTYPETag type, const char* name)
 *  Entry 10: an array of simple values, `array->count` values of the C++ type that `type`
 *  stands for (see XSDTYPETag) from `array->elements`, as unqualified elements `name`. */
/** \fn void CallBase::AddParameter(void* value, const char* name, XSDTYPETag type)
 *  Entry 11: one simple value, the unqualified element `name`: `value` is the address of
 *  a value of the C++ type that `type` stands for; for a string, the address of the
 *  `char*`. */

/*
 * Entries 12 to 33, GetElementAs<Kind>: the simple value of the result element `name` in
 * `ns`, looked up among the children of the response wrapper. In the literal style by
 * name, in any order; in the encoded style a null name takes the next child in document
 * order, and a name is matched by local name, then by xsi:type, then by position. An
 * element marked xsi:nil reads as zero without a failure.
 *
 * Entries 34 to 55, GetAttributeAs<Kind>: the attribute `name` in `ns` of the element read
 * last (before any read, the response wrapper); null or "" matches any namespace, a URI
 * that namespace or an unqualified attribute.
 *
 * Without a reply (Invoke or CheckMessage not passed) every read gives zero.
 */
/** \fn int32_t CallBase::GetElementAsInt(const char* name, const char* ns)
 *  Entry 12: the result element as xsd:int. */
/** \fn xsd__boolean CallBase::GetElementAsBoolean(const char* name, const char* ns)
 *  Entry 13: the result element as xsd:boolean, 1 for true. */
/** \fn uint32_t CallBase::GetElementAsUnsignedInt(const char* name, const char* ns)
 *  Entry 14: the result element as xsd:unsignedInt. */
/** \fn int16_t CallBase::GetElementAsShort(const char* name, const char* ns)
 *  Entry 15: the result element as xsd:short. */
/** \fn uint16_t CallBase::GetElementAsUnsignedShort(const char* name, const char* ns)
 *  Entry 16: the result element as xsd:unsignedShort. */
/** \fn int8_t CallBase::GetElementAsByte(const char* name, const char* ns)
 *  Entry 17: the result element as xsd:byte. */
/** \fn uint8_t CallBase::GetElementAsUnsignedByte(const char* name, const char* ns)
 *  Entry 18: the result element as xsd:unsignedByte. */
/** \fn int32_t CallBase::GetElementAsLong(const char* name, const char* ns)
 *  Entry 19: the result element as xsd:long; it must fit int32_t. */
/** \fn int32_t CallBase::GetElementAsInteger(const char* name, const char* ns)
 *  Entry 20: the result element as xsd:integer; it must fit int32_t. */
/** \fn uint32_t CallBase::GetElementAsUnsignedLong(const char* name, const char* ns)
 *  Entry 21: the result element as xsd:unsignedLong; it must fit uint32_t. */
/** \fn float CallBase::GetElementAsFloat(const char* name, const char* ns)
 *  Entry 22: the result element as xsd:float. */
/** \fn double CallBase::GetElementAsDouble(const char* name, const char* ns)
 *  Entry 23: the result element as xsd:double. */
/** \fn double CallBase::GetElementAsDecimal(const char* name, const char* ns)
 *  Entry 24: the result element as xsd:decimal. */
/** \fn char* CallBase::GetElementAsString(const char* name, const char* ns)
 *  Entry 25: the result element as xsd:string; from malloc, release it with free(). */
/** \fn char* CallBase::GetElementAsAnyURI(const char* name, const char* ns)
 *  Entry 26: the result element as xsd:anyURI; from malloc, release it with free(). */
/** \fn char* CallBase::GetElementAsQName(const char* name, const char* ns)
 *  Entry 27: the result element as xsd:QName, as written; from malloc, release it with free(). */
/** \fn xsd__hexBinary CallBase::GetElementAsHexBinary(const char* name, const char* ns)
 *  Entry 28: the result element as xsd:hexBinary; `data` from malloc, release it with free(). */
/** \fn xsd__base64Binary CallBase::GetElementAsBase64Binary(const char* name, const char* ns)
 *  Entry 29: the result element as xsd:base64Binary; `data` from malloc, release it with free(). */
/** \fn tm CallBase::GetElementAsDateTime(const char* name, const char* ns)
 *  Entry 30: the result element as xsd:dateTime, in UTC. */
/** \fn tm CallBase::GetElementAsDate(const char* name, const char* ns)
 *  Entry 31: the result element as xsd:date. */
/** \fn tm CallBase::GetElementAsTime(const char* name, const char* ns)
 *  Entry 32: the result element as xsd:time, in UTC. */
/** \fn int32_t CallBase::GetElementAsDuration(const char* name, const char* ns)
 *  Entry 33: the result element as xsd:duration, in seconds. */
/** \fn int32_t CallBase::GetAttributeAsInt(const char* name, const char* ns)
 *  Entry 34: the result attribute as xsd:int. */
/** \fn xsd__boolean CallBase::GetAttributeAsBoolean(const char* name, const char* ns)
 *  Entry 35: the result attribute as xsd:boolean, 1 for true. */
/** \fn uint32_t CallBase::GetAttributeAsUnsignedInt(const char* name, const char* ns)
 *  Entry 36: the result attribute as xsd:unsignedInt. */
/** \fn int16_t CallBase::GetAttributeAsShort(const char* name, const char* ns)
 *  Entry 37: the result attribute as xsd:short. */
/** \fn uint16_t CallBase::GetAttributeAsUnsignedShort(const char* name, const char* ns)
 *  Entry 38: the result attribute as xsd:unsignedShort. */
/** \fn int8_t CallBase::GetAttributeAsByte(const char* name, const char* ns)
 *  Entry 39: the result attribute as xsd:byte. */
/** \fn uint8_t CallBase::GetAttributeAsUnsignedByte(const char* name, const char* ns)
 *  Entry 40: the result attribute as xsd:unsignedByte. */
/** \fn int32_t CallBase::GetAttributeAsLong(const char* name, const char* ns)
 *  Entry 41: the result attribute as xsd:long; it must fit int32_t. */
/** \fn int32_t CallBase::GetAttributeAsInteger(const char* name, const char* ns)
 *  Entry 42: the result attribute as xsd:integer; it must fit int32_t. */
/** \fn uint32_t CallBase::GetAttributeAsUnsignedLong(const char* name, const char* ns)
 *  Entry 43: the result attribute as xsd:unsignedLong; it must fit uint32_t. */
/** \fn float CallBase::GetAttributeAsFloat(const char* name, const char* ns)
 *  Entry 44: the result attribute as xsd:float. */
/** \fn double CallBase::GetAttributeAsDouble(const char* name, const char* ns)
 *  Entry 45: the result attribute as xsd:double. */
/** \fn double CallBase::GetAttributeAsDecimal(const char* name, const char* ns)
 *  Entry 46: the result attribute as xsd:decimal. */
/** \fn char* CallBase::GetAttributeAsString(const char* name, const char* ns)
 *  Entry 47: the result attribute as xsd:string; from malloc, release it with free(). */
/** \fn char* CallBase::GetAttributeAsAnyURI(const char* name, const char* ns)
 *  Entry 48: the result attribute as xsd:anyURI; from malloc, release it with free(). */
/** \fn char* CallBase::GetAttributeAsQName(const char* name, const char* ns)
 *  Entry 49: the result attribute as xsd:QName, as written; from malloc, release it with free(). */
/** \fn xsd__hexBinary CallBase::GetAttributeAsHexBinary(const char* name, const char* ns)
 *  Entry 50: the result attribute as xsd:hexBinary; `data` from malloc, release it with free(). */
/** \fn xsd__base64Binary CallBase::GetAttributeAsBase64Binary(const char* name, const char* ns)
 *  Entry 51: the result attribute as xsd:base64Binary; `data` from malloc, release it with free(). */
/** \fn tm CallBase::GetAttributeAsDateTime(const char* name, const char* ns)
 *  Entry 52: the result attribute as xsd:dateTime, in UTC. */
/** \fn tm CallBase::GetAttributeAsDate(const char* name, const char* ns)
 *  Entry 53: the result attribute as xsd:date. */
/** \fn tm CallBase::GetAttributeAsTime(const char* name, const char* ns)
 *  Entry 54: the result attribute as xsd:time, in UTC. */
/** \fn int32_t CallBase::GetAttributeAsDuration(const char* name, const char* ns)
 *  Entry 55: the result attribute as xsd:duration, in seconds. */

/** \fn void* CallBase::GetCmplxObject(void* readFn, void* newFn, void* freeFn, const char* name, const char* ns)
 *  Entry 56: the record result element `name` in `ns`. The runtime makes the record with
 *  newFn(nullptr, false, 0) (a NewCallback) and fills it with readFn(record, reader) (a
 *  ReadCallback, 0 for success). Gives the record, the caller's, released with
 *  freeFn(record, false, 0); null when the element is missing or nil, or when its reading
 *  failed, in which case the runtime has released it through freeFn. */
/** \fn Velt_Array CallBase::GetCmplxArray(void* readFn, void* newFn, void* freeFn, void* sizeFn, const char* name, const char* ns)
 *  Entry 57: the array of records under `name` in `ns`. The block is made by
 *  newFn(nullptr, true, count) with the exact count and stepped by sizeFn() bytes; each
 *  record is filled by readFn. Gives {block, count}, the caller's, released with
 *  freeFn(block, true, count); {nullptr, 0} for an empty array or a failed read. */
/** \fn Velt_Array CallBase::GetBasicArray(XSDTYPETag type, const char* name, const char* ns)
 *  Entry 58: the array of simple values of `type` under `name` in `ns`. The element block
 *  comes from malloc: release it with free(), after freeing each element's own memory
 *  first for strings (each a malloc string) and binary values (each `data`). {nullptr, 0}
 *  for an empty array or a failed read. */
/** \fn int32_t CallBase::CheckMessage(const char* name, const char* ns)
 *  Entry 59: checks the reply's response wrapper. 0 when the Body holds no Fault and
 *  exactly one element (in the encoded style: one without an `id`, the others being
 *  multi-reference values) and that element is `name` in `ns` (null or "": any
 *  namespace); nonzero otherwise, and when there is no reply. Read the results only
 *  after it gave 0. */
// clang-format on
