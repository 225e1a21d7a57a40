// One client connection of the server's HTTP side: reads each request under its deadlines,
// checks its framing and Host, has the router answer it and writes the reply, all on its
// event loop.
#pragma once

#include "BodyBudget.h"
#include "ConnectionTable.h"
#include "HttpLimits.h"
#include "RequestRouter.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velt::server {

// What a connection needs of the front that admitted it, from any loop.
class ConnectionHost {
public:
    using Work = std::function<std::shared_ptr<HttpResponse>()>;
    using Done = std::function<void(std::shared_ptr<HttpResponse>)>;

    virtual const HttpLimits& Limits() const = 0;
    virtual ConnectionTable& Table() = 0;
    virtual BodyBudget& Bodies() = 0;
    virtual bool Stopping() const = 0;
    virtual const RequestRouter& Router() const = 0;
    // Runs `work` on a worker and then `done` with its reply on `loop`, where `done` is also
    // destroyed, run or not: whatever it holds lives and dies on the connection's loop.
    virtual void AnswerOnWorker(const boost::asio::any_io_executor& loop, Work work, Done done) = 0;

protected:
    ~ConnectionHost() = default;
};

// Kept alive by its pending handlers; leaves the table when the last one is done. Its state
// belongs to the loop of its socket; only what is marked so is for other threads.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(ConnectionHost& host, boost::asio::ip::tcp::socket socket, std::string address);
    ~HttpSession();

    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // From any thread, once: serves the connection on its loop.
    void Start();
    // From any thread, before Start: answers 503 and closes.
    void TurnAway();
    // From any thread: closes soon, on its loop (under pressure, and on a stop).
    void AbortSoon();
    void AbortSoonUnlessAnswering();

    // From any thread.
    const std::string& Address() const { return m_address; }
    struct Activity {
        // Idle between requests or not done sending a header: closing it loses no work.
        bool displaceable = false;
        bool sendingHeader = false;
        std::chrono::steady_clock::time_point since;
    };
    Activity CurrentActivity() const;

private:
    // Opened: no byte of a request yet; Idle: waiting for the next one on a kept-alive connection.
    enum class Phase { Opened, Idle, Header, Body, Answering, Closing };
    void EnterPhase(Phase phase);
    // Closes at once.
    void Abort();
    void WaitForRequest();
    void ReadHeader();
    void OnHeader(boost::beast::error_code error);
    boost::beast::error_code ParseBuffered();
    void ReadBody();
    // Makes sure that a body of this total size is covered by the budget, or refuses the
    // request with 503 and returns false.
    bool ReserveOrRefuse(std::size_t total);
    void Answer();
    // Parse and framing errors, oversized parts, timeouts and closed connections.
    void Refuse(boost::beast::error_code error);
    void FailAndClose(boost::beast::http::status status, std::string_view reason);
    void Fail(boost::beast::http::status status, std::string_view reason);
    void Send(std::shared_ptr<HttpResponse> response);
    void Sent(bool keepAlive);
    // Closes our side and drains what the client still sends, briefly, so that it reads the reply.
    void Linger();
    void DrainOnce();

    ConnectionHost& m_host;
    boost::beast::tcp_stream m_stream;
    const boost::asio::any_io_executor m_loop;
    const std::string m_address;
    std::string m_client;        // address and port, for the log
    std::string m_ownAuthority;  // the address and port it came in on
    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    std::string m_path;
    // The reply's status line and fields while it is written; kept for the next reply.
    std::string m_replyHead;
    bool m_keepAlive = true;
    // A reply to HEAD carries its header only.
    bool m_headOnly = false;
    // Read by other threads choosing a connection to displace; a phase and a time of two
    // moments read together only make a worse choice.
    std::atomic<Phase> m_phase{Phase::Opened};
    std::atomic<std::chrono::steady_clock::time_point> m_phaseSince{std::chrono::steady_clock::now()};
    std::chrono::steady_clock::time_point m_bodyDeadline;
    std::chrono::steady_clock::time_point m_requestStarted;
    std::size_t m_reserved = 0;
    std::size_t m_drained = 0;
};

}  // namespace velt::server
