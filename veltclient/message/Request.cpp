#include "Request.h"

namespace velt {

bool WriteRequest(const RequestSpec& spec, std::string& envelope) {
    (void)spec;
    envelope.clear();
    return false;
}

}  // namespace velt
