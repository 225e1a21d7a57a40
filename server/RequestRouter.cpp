/*
 * Picks the answer to an HTTP request from its path and method, and logs it as the response is
 * built. Answer takes the index page first, then looks up the service, then splits description
 * from SOAP work; what fits none of these goes to Refuse. The services, the index page and the
 * budget are fixed at construction, so concurrent calls share no state that changes here, apart
 * from the log, which has its own lock.
 */
#include "RequestRouter.h"

#include "EchoEndpoint.h"
#include "ServiceDescription.h"

#include <boost/beast/core/string.hpp>

#include <optional>
#include <utility>

namespace velt::server {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

constexpr const char* kXmlContentType = "text/xml; charset=utf-8";
constexpr const char* kPlainContentType = "text/plain; charset=utf-8";
// Sent as the Allow header of a 405; keep it in step with the methods Answer accepts.
constexpr const char* kAllowedMethods = "GET, HEAD, POST";

}  // namespace

std::string_view TargetPath(std::string_view target) {
    if (beast::iequals(target.substr(0, 7), "http://")) {
        const std::size_t slash = target.find('/', 7);
        target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
    }
    return target.substr(0, target.find('?'));
}

// The index page is made from m_services, not from the parameter, which is empty once moved from.
// That relies on m_services being declared before m_indexPage, since members are initialized in
// declaration order.
RequestRouter::RequestRouter(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log,
                             RequestDeadline::Clock::duration soapBudget)
    : m_services(std::move(services)),
      m_log(log),
      m_soapBudget(soapBudget),
      m_indexPage(ServiceIndexPage(m_services)) {}

// Must agree with Answer: a POST to an unknown path is only a 404 there and costs no SOAP work.
bool RequestRouter::AsksForSoapWork(const HttpRequest& request, std::string_view path) const {
    return request.method() == http::verb::post && ServiceAt(path);
}

// The path is judged before the method: a POST to "/" or to an unknown service gets 404, and 405
// is left for a known service asked with some other method.
std::shared_ptr<HttpResponse> RequestRouter::Answer(HttpRequest& request, const RequestOrigin& origin) const {
    const auto reply = [&](std::string contentType, std::string body, std::string_view verdict) {
        auto response = std::make_shared<HttpResponse>(http::status::ok, request.version());
        response->set(http::field::content_type, std::move(contentType));
        response->body() = std::move(body);
        Log(origin, 200, "-", verdict);
        return response;
    };
    // HEAD is answered as GET; the connection sends the header only.
    const bool get = request.method() == http::verb::get || request.method() == http::verb::head;
    if (origin.path == "/" && get) return reply("text/html; charset=utf-8", m_indexPage, "index");
    const EchoService* service = ServiceAt(origin.path);
    if (!service) return Refuse(http::status::not_found, "no service at this path", origin);
    // Name the address the client used, so that a toolkit loading the description calls back there.
    if (get)
        return reply(kXmlContentType, DescribeService(*service, request[http::field::host], origin.ownAuthority),
                     "description");
    if (request.method() != http::verb::post)
        return Refuse(http::status::method_not_allowed, "use POST, GET or HEAD", origin);
    return AnswerSoap(*service, request, origin);
}

std::shared_ptr<HttpResponse> RequestRouter::Refuse(http::status status, std::string_view reason,
                                                    const RequestOrigin& origin) const {
    // Logged under the bare status, such as "http 404"; the reason goes only to the client.
    Log(origin, static_cast<int>(status), "-", "http " + std::to_string(static_cast<int>(status)));
    // No request is passed in, so the version is fixed at HTTP/1.1 (11) rather than taken from
    // one.
    auto response = std::make_shared<HttpResponse>(status, 11);
    response->set(http::field::content_type, kPlainContentType);
    if (status == http::status::method_not_allowed) response->set(http::field::allow, kAllowedMethods);
    response->body() = std::string(reason) + "\n";
    return response;
}

// The rest of the path must equal a name exactly, case included: "/velt/baseDL" finds baseDL,
// "/velt/baseDL/" finds nothing. The pointer belongs to m_services and holds as long as the
// router.
const EchoService* RequestRouter::ServiceAt(std::string_view path) const {
    constexpr std::string_view prefix = "/velt/";
    if (path.substr(0, prefix.size()) != prefix) return nullptr;
    path.remove_prefix(prefix.size());
    for (const auto& service : m_services) {
        if (path == service->Name()) return service.get();
    }
    return nullptr;
}

std::shared_ptr<HttpResponse> RequestRouter::AnswerSoap(const EchoService& service, HttpRequest& request,
                                                        const RequestOrigin& origin) const {
    // Kept optional so that the service can tell a missing SOAPAction header from an empty one.
    std::optional<std::string> soapAction;
    if (request.count("SOAPAction")) soapAction = std::string(request["SOAPAction"]);
    auto response = std::make_shared<HttpResponse>(http::status::ok, request.version());
    try {
        EchoOutcome outcome =
            AnswerSoapRequest(service, request[http::field::content_type], soapAction, request.body(), m_soapBudget);
        Log(origin, outcome.httpStatus, outcome.operation, outcome.verdict);
        response->result(static_cast<http::status>(outcome.httpStatus));
        response->set(http::field::content_type, kXmlContentType);
        response->body() = std::move(outcome.envelope);
    } catch (const std::exception&) {
        // Out of memory and the like: this request fails, the server goes on.
        Log(origin, 500, "-", "http 500");
        response->result(http::status::internal_server_error);
        response->set(http::field::content_type, kPlainContentType);
        response->body() = "the request could not be answered\n";
    }
    // Swapping with a temporary gives the body's memory back at once, where clear() would usually
    // keep the capacity. It comes after the try block, so a failed request releases its body too.
    std::string().swap(request.body());
    return response;
}

void RequestRouter::Log(const RequestOrigin& origin, int status, std::string_view operation,
                        std::string_view verdict) const {
    // The time taken ends here, so callers log once the costly work is done. The entry holds only
    // views, which need to last just for this call.
    if (m_log) m_log->Write({origin.client, status, Clock::now() - origin.started, origin.path, operation, verdict});
}

}  // namespace velt::server
