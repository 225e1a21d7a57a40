#include "Files.h"

#include <fstream>
#include <sstream>

namespace interop {

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    if (in.bad()) return false;
    text = read.str();
    return true;
}

std::string FileText(const std::string& path) {
    std::string text;
    ReadFile(path, text);
    return text;
}

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

}  // namespace interop
