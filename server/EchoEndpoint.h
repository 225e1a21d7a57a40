// The SOAP side of one request: from its body and two header values to the echo or a Fault,
// with the HTTP status and the line for the request log.
#pragma once

#include "EchoService.h"
#include "RequestDeadline.h"

#include <optional>
#include <string>
#include <string_view>

namespace velt::server {

struct EchoOutcome {
    int httpStatus = 200;
    std::string envelope;
    std::string operation;  // "-" when the request named none this service knows
    std::string verdict;    // "echoed" or "fault: <reason>"
};

// Answers one SOAP request to a service: the echo, or a Fault naming what was wrong, also
// when the work takes longer than `budget`. Knows nothing of HTTP beyond the two header
// values it is given.
EchoOutcome AnswerSoapRequest(const EchoService& service, std::string_view contentType,
                              const std::optional<std::string>& soapAction, std::string_view body,
                              RequestDeadline::Clock::duration budget = kDefaultRequestBudget);

}  // namespace velt::server
