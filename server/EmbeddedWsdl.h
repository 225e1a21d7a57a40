// The WSDL files compiled into the program, so that it needs no files at run time.
#pragma once

#include <string_view>

namespace velt::server {

// The text of a WSDL file compiled into the program ("baseDL.wsdl", ...); empty if unknown.
std::string_view EmbeddedWsdl(std::string_view fileName);

}  // namespace velt::server
