#include "HttpFront.h"

#include "EchoEndpoint.h"
#include "EmbeddedWsdl.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <thread>
#include <utility>

namespace velt::server {
namespace {

constexpr std::size_t kThreads = 128;
constexpr int kListenBacklog = 1024;
constexpr std::size_t kRequestsPerConnection = 100000;
// An idle persistent connection holds a pool thread and delays a stop by up to this long;
// clients reopen a connection the server closed.
constexpr time_t kKeepAliveSeconds = 2;
constexpr const char* kXmlContentType = "text/xml; charset=utf-8";

// Whether a handler already logged the request answered on this thread: httplib calls the
// logger on the same thread, but only after the reply went out, when the client may already
// have sent its next request. Handlers log before replying, so the log keeps request order.
thread_local bool tLogged = false;

}  // namespace

HttpFront::HttpFront(std::vector<std::unique_ptr<EchoService>> services, RequestLog* log)
    : services_(std::move(services)), log_(log), http_(std::make_unique<httplib::Server>()) {
    http_->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    http_->set_payload_max_length(kMaxRequestBytes);
    http_->set_keep_alive_max_count(kRequestsPerConnection);
    http_->set_keep_alive_timeout(kKeepAliveSeconds);
    // Headers and body go out in separate writes; without this each reply waits for a delayed ACK.
    http_->set_tcp_nodelay(true);
    // Replaces httplib's own options; remembers the socket so that Bind() can widen its backlog.
    http_->set_socket_options([this](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket_ = socket;
    });

    for (const std::unique_ptr<EchoService>& service : services_) {
        const EchoService* echo = service.get();
        const std::string path = "/velt/" + echo->Name();
        http_->Post(path, [this, echo](const httplib::Request& request, httplib::Response& response) {
            std::optional<std::string> soapAction;
            if (request.has_header("SOAPAction")) soapAction = request.get_header_value("SOAPAction");
            EchoOutcome outcome =
                AnswerSoapRequest(*echo, request.get_header_value("Content-Type"), soapAction, request.body);
            response.status = outcome.httpStatus;
            response.set_content(outcome.envelope, kXmlContentType);
            Log(request.path, outcome.operation, outcome.verdict);
        });
        http_->Get(path, [this, echo](const httplib::Request& request, httplib::Response& response) {
            const std::string_view wsdl = EmbeddedWsdl(echo->Name() + ".wsdl");
            response.set_content(wsdl.data(), wsdl.size(), kXmlContentType);
            Log(request.path, "-", "description");
        });
    }
    // Requests no handler took: unknown paths, methods, oversized bodies.
    http_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        if (std::exchange(tLogged, false)) return;
        if (log_) log_->Write(request.path.empty() ? "-" : request.path, "-", "http " + std::to_string(response.status));
    });
}

void HttpFront::Log(std::string_view path, std::string_view operation, std::string_view verdict) {
    tLogged = true;
    if (log_) log_->Write(path, operation, verdict);
}

HttpFront::~HttpFront() = default;

int HttpFront::Bind(const std::string& host, int port) {
    const int bound = port == 0 ? http_->bind_to_any_port(host) : (http_->bind_to_port(host, port) ? port : -1);
    // httplib listens with a backlog of 5, too few for a burst of connections: those beyond it
    // are dropped. Listening again on the same socket only changes the backlog.
    if (bound > 0 && listen(listenSocket_, kListenBacklog) != 0) return -1;
    return bound;
}

bool HttpFront::Run() {
    const bool served = http_->listen_after_bind();
    runEnded_ = true;
    return served;
}

void HttpFront::Stop() {
    // stop() only takes effect once the accept loop runs; wait for it unless serving failed.
    while (!http_->is_running() && !runEnded_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    http_->stop();
}

}  // namespace velt::server
