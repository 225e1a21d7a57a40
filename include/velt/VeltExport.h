/** \file
 * What the runtime library exports: the interface is marked VELT_API; everything else in
 * the library is built hidden and stays internal.
 */
#pragma once

#if defined(__GNUC__)
#define VELT_API __attribute__((visibility("default")))
#else
#define VELT_API
#endif
