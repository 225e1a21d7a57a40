// The flat form of MessageReader: entry k forwards to operation k of the MessageReader
// that the FlatReader's instance points to.
#pragma once

#include <velt/FlatBinding.h>

namespace velt {

const ReaderFunctions& FlatReaderFunctions();

}  // namespace velt
