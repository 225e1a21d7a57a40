#include "RequestLog.h"

#include <stdexcept>

namespace velt::server {
namespace {

// A verdict quotes the request; keep every entry on one line.
std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

}  // namespace

RequestLog::RequestLog(const std::string& fileName) : out_(fileName, std::ios::app) {
    if (!out_) throw std::runtime_error("cannot open the log file " + fileName);
}

void RequestLog::Write(std::string_view path, std::string_view operation, std::string_view verdict) {
    const std::string line = OneLine(path) + ' ' + OneLine(operation) + ' ' + OneLine(verdict) + '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << line;
    out_.flush();
}

}  // namespace velt::server
