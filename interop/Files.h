// Whole files read and written at once: the endpoints file, the clients' traces and
// reports, the exchanges and the report files.
#pragma once

#include <string>

namespace interop {

// The file's text into `text`; false, with errno telling why, when it cannot be read.
bool ReadFile(const std::string& path, std::string& text);

// The file's text, empty when it cannot be read (not written yet, for one).
std::string FileText(const std::string& path);

// Replaces the file's text; false, with errno telling why, when it cannot be written.
bool WriteFile(const std::string& path, const std::string& text);

}  // namespace interop
