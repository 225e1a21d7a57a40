// The flat form of MessageWriter: entry k forwards to operation k of the MessageWriter
// that the FlatWriter's instance points to.
#pragma once

#include <velt/FlatBinding.h>

namespace velt {

const WriterFunctions& FlatWriterFunctions();

}  // namespace velt
