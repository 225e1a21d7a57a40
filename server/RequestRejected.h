// The exception by which a request's checks refuse it, with the Fault code it earns.
#pragma once

#include <stdexcept>
#include <string>

namespace velt::server {

// Thrown while a request is checked; the endpoint turns it into a SOAP Fault.
class RequestRejected : public std::runtime_error {
public:
    enum class Code { Client, Server, VersionMismatch, MustUnderstand };

    explicit RequestRejected(const std::string& reason, Code code = Code::Client)
        : std::runtime_error(reason), m_code(code) {}

    Code code() const { return m_code; }

private:
    Code m_code;
};

}  // namespace velt::server
