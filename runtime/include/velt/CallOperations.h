// The sixty operations of a call, in their fixed order: operation k is entry k of
// CallFunctions. X(Result, Name, Adapter, (parameters), (arguments)) for each, in order.
#pragma once

#include <velt/ValueKinds.h>

// Turns one row of VELT_VALUE_KINDS into one row of the operation list, pasting the kind into both
// names: K(X, Int, int32_t) becomes X(int32_t, GetElementAsInt, s_GetElementAsInt, ...). The
// parameter and argument lists keep their own parentheses, so that the commas in them do not split
// them into further macro arguments.
#define VELT_ELEMENT_GETTER(X, Kind, Result) \
    X(Result, GetElementAs##Kind, s_GetElementAs##Kind, (const char* name, const char* ns), (name, ns))
// Takes the same parameters as the element getter and differs only in the names it pastes. A
// kind's two getters lie 22 entries apart: Boolean, kind 1, is entry 13 for an element and entry
// 35 for an attribute.
#define VELT_ATTRIBUTE_GETTER(X, Kind, Result) \
    X(Result, GetAttributeAs##Kind, s_GetAttributeAs##Kind, (const char* name, const char* ns), (name, ns))

// A row's place in the list is its entry number, so a row added, removed or moved shifts those
// after it, and the numbers in the comments have to be corrected by hand. The 22 kinds fill 12 to
// 33 and again 34 to 55, which puts GetCmplxObject at 56; one more kind would move it to 58. In
// each row the arguments must repeat the parameter names in the same order. Notes inside the list
// have to be block comments: the lines are joined before comments are removed, so a line comment
// would swallow the rest of the macro.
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
