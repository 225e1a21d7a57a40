#include "outcome/OutcomeFiles.h"

#include <cstdlib>

namespace velt {
namespace {

std::string ValueOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

OutcomeFiles OutcomeFiles::FromEnvironment() {
    return OutcomeFiles{ValueOrEmpty("VELT_TRACE"), ValueOrEmpty("VELT_REPORT")};
}

}  // namespace velt
