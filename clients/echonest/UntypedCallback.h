// The runtime takes record callbacks as untyped pointers; these overloads accept only
// functions of exactly the callback types the runtime calls them through.
#pragma once

#include <velt/VeltTypes.h>

inline void* UntypedCallback(WriteCallback function) { return reinterpret_cast<void*>(function); }
inline void* UntypedCallback(ReadCallback function) { return reinterpret_cast<void*>(function); }
inline void* UntypedCallback(NewCallback function) { return reinterpret_cast<void*>(function); }
inline void* UntypedCallback(FreeCallback function) { return reinterpret_cast<void*>(function); }
