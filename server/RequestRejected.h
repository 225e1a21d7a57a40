#pragma once

#include <stdexcept>
#include <string>

namespace velt::server {

// Thrown while a request is checked; the endpoint turns it into a SOAP Fault.
class RequestRejected : public std::runtime_error {
public:
    enum class Code { Client, VersionMismatch, MustUnderstand };

    explicit RequestRejected(const std::string& reason, Code code = Code::Client)
        : std::runtime_error(reason), code_(code) {}

    Code code() const { return code_; }

private:
    Code code_;
};

}  // namespace velt::server
