# Writes OUTPUT, a C++ source that defines EmbeddedWsdl() over the files in INPUTS
# (a ;-separated list), so the server needs no files at run time.
set(entries "")
set(arrays "")
set(index 0)
foreach(input IN LISTS INPUTS)
  get_filename_component(name "${input}" NAME)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char file${index}[] = {\n${bytes}0};\n")
  string(APPEND entries "    {\"${name}\", reinterpret_cast<const char*>(file${index}), ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from the project's WSDL files; do not edit.
#include \"EmbeddedWsdl.h\"

#include <cstddef>

namespace velt::server {
namespace {

${arrays}
struct EmbeddedFile {
    std::string_view name;
    const char* data;
    std::size_t size;
};

const EmbeddedFile kFiles[] = {
${entries}};

}  // namespace

std::string_view EmbeddedWsdl(std::string_view fileName) {
    for (const EmbeddedFile& file : kFiles) {
        if (file.name == fileName) return {file.data, file.size};
    }
    return {};
}

}  // namespace velt::server
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
