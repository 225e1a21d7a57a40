/** \file
 * The 22 kinds of simple value that the call and the reader give back, in their fixed
 * order: kind i is read by entry 12 + i (element) and 34 + i (attribute) of the call table,
 * and by entry 4 + i (element) and 26 + i (attribute) of the reader table. Also the small
 * preprocessor tools the tables are declared with.
 */
#pragma once

#include <velt/VeltTypes.h>

/// K(X, Kind, ResultType) for each kind, in order; X is handed through to K.
#define VELT_VALUE_KINDS(K, X)            \
    K(X, Int, int32_t)                    \
    K(X, Boolean, xsd__boolean)           \
    K(X, UnsignedInt, uint32_t)           \
    K(X, Short, int16_t)                  \
    K(X, UnsignedShort, uint16_t)         \
    K(X, Byte, int8_t)                    \
    K(X, UnsignedByte, uint8_t)           \
    K(X, Long, int32_t)                   \
    K(X, Integer, int32_t)                \
    K(X, UnsignedLong, uint32_t)          \
    K(X, Float, float)                    \
    K(X, Double, double)                  \
    K(X, Decimal, double)                 \
    K(X, String, char*)                   \
    K(X, AnyURI, char*)                   \
    K(X, QName, char*)                    \
    K(X, HexBinary, xsd__hexBinary)       \
    K(X, Base64Binary, xsd__base64Binary) \
    K(X, DateTime, tm)                    \
    K(X, Date, tm)                        \
    K(X, Time, tm)                        \
    K(X, Duration, int32_t)

// 1 when the list is empty, else 0. A list that is not empty must begin with a name (a
// type or an argument), as every parameter and argument list of the tables does. Plain
// C++17: the first element is pasted onto a probe that expands to two elements only when
// nothing was pasted.
#define VELT_PP_FIRST_(first, ...) first
#define VELT_PP_SECOND_(first, second, ...) second
#define VELT_PP_SECOND(...) VELT_PP_SECOND_(__VA_ARGS__)
#define VELT_PP_EMPTY_PROBE_ ~, 1
#define VELT_PP_IS_EMPTY_PASTE_(first) VELT_PP_SECOND(VELT_PP_EMPTY_PROBE_##first, 0, ~)
#define VELT_PP_IS_EMPTY_FIRST_(first) VELT_PP_IS_EMPTY_PASTE_(first)
#define VELT_PP_IS_EMPTY(...) VELT_PP_IS_EMPTY_FIRST_(VELT_PP_FIRST_(__VA_ARGS__, ~))
#define VELT_PP_CAT_(a, b) a##b
#define VELT_PP_CAT(a, b) VELT_PP_CAT_(a, b)

// `, list` for a list that is not empty, nothing for an empty one.
#define VELT_PP_LEADING_COMMA(...) VELT_PP_CAT(VELT_PP_LEADING_COMMA_, VELT_PP_IS_EMPTY(__VA_ARGS__))(__VA_ARGS__)
#define VELT_PP_LEADING_COMMA_0(...) , __VA_ARGS__
#define VELT_PP_LEADING_COMMA_1(...)

// Prepends the object pointer of a flat entry to an operation's parameter list.
#define VELT_WITH_INSTANCE(...) (void* instance VELT_PP_LEADING_COMMA(__VA_ARGS__))
