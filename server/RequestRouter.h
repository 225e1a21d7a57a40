// What the server answers to one HTTP request once it is read whole: the index page at /, a
// service's WSDL at GET /velt/<name> (HEAD as GET), its SOAP work at POST. A request goes in
// and a response comes out; the connection it came on is none of its business.
#pragma once

#include "ArrivingBody.h"
#include "EchoService.h"
#include "RequestDeadline.h"
#include "RequestLog.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velt::server {

using HttpRequest = boost::beast::http::request<ArrivingBody>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// Where a request came from and when, for the log and for the descriptions' address.
struct RequestOrigin {
    std::string path;          // the target's path, without a query or an authority
    std::string client;        // "ADDR:PORT", for the log
    std::string ownAuthority;  // the address and port it came in on
    std::chrono::steady_clock::time_point started;
};

// The path of a request target, without its query; an absolute-form target loses its authority.
std::string_view TargetPath(std::string_view target);

// Safe to use from any thread at once.
class RequestRouter {
public:
    // log may be null; it must outlive the router.
    RequestRouter(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log,
                  RequestDeadline::Clock::duration soapBudget);

    RequestRouter(const RequestRouter&) = delete;
    RequestRouter& operator=(const RequestRouter&) = delete;

    // Whether the request asks for SOAP work, whose cost depends on its body; the rest is
    // answered in about the time it takes to copy the reply.
    bool AsksForSoapWork(const HttpRequest& request, std::string_view path) const;
    // Answers the request and logs it; the request's body may be taken.
    std::shared_ptr<HttpResponse> Answer(HttpRequest& request, const RequestOrigin& origin) const;
    // The reply to a request refused for an HTTP reason, here or before it got here: the
    // reason as plain text. Logged.
    std::shared_ptr<HttpResponse> Refuse(boost::beast::http::status status, std::string_view reason,
                                         const RequestOrigin& origin) const;

private:
    const EchoService* ServiceAt(std::string_view path) const;
    std::shared_ptr<HttpResponse> AnswerSoap(const EchoService& service, HttpRequest& request,
                                             const RequestOrigin& origin) const;
    void Log(const RequestOrigin& origin, int status, std::string_view operation, std::string_view verdict) const;

    const std::vector<std::unique_ptr<EchoService>> m_services;
    RequestLog* const m_log;
    const RequestDeadline::Clock::duration m_soapBudget;
    const std::string m_indexPage;
};

}  // namespace velt::server
