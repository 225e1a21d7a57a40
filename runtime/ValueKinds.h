// The 22 kinds of simple value that the call and the reader give back, in their fixed
// order: kind i is read by entry 12 + i (element) and 34 + i (attribute) of the call table,
// and by entry 4 + i (element) and 26 + i (attribute) of the reader table.
#pragma once

#include "VeltTypes.h"

// K(X, Kind, ResultType) for each kind, in order; X is handed through to K.
#define VELT_VALUE_KINDS(K, X)               \
    K(X, Int, int32_t)                       \
    K(X, Boolean, xsd__boolean)              \
    K(X, UnsignedInt, uint32_t)              \
    K(X, Short, int16_t)                     \
    K(X, UnsignedShort, uint16_t)            \
    K(X, Byte, int8_t)                       \
    K(X, UnsignedByte, uint8_t)              \
    K(X, Long, int32_t)                      \
    K(X, Integer, int32_t)                   \
    K(X, UnsignedLong, uint32_t)             \
    K(X, Float, float)                       \
    K(X, Double, double)                     \
    K(X, Decimal, double)                    \
    K(X, String, char*)                      \
    K(X, AnyURI, char*)                      \
    K(X, QName, char*)                       \
    K(X, HexBinary, xsd__hexBinary)          \
    K(X, Base64Binary, xsd__base64Binary)    \
    K(X, DateTime, tm)                       \
    K(X, Date, tm)                           \
    K(X, Time, tm)                           \
    K(X, Duration, int32_t)

// Prepends the object pointer of a flat entry to an operation's parameter list.
#define VELT_WITH_INSTANCE(...) (void* instance __VA_OPT__(, ) __VA_ARGS__)
