// One client connection of the server's HTTP side: reads each request under its deadlines,
// checks its framing and Host, has the router answer it and writes the reply, all on its
// event loop.
#pragma once

#include "ArrivingBody.h"
#include "BodyBudget.h"
#include "ClientAddress.h"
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
    // Runs `work` on a worker, in turn with the work of other client addresses, and then
    // `done` with its reply on `loop`, where `done` is also destroyed, run or not: whatever it
    // holds lives and dies on the connection's loop.
    virtual void AnswerOnWorker(const std::string& address, const boost::asio::any_io_executor& loop, Work work,
                                Done done) = 0;

protected:
    ~ConnectionHost() = default;
};

// Whether a loop is inside one request's SOAP work, and since when: a newcomer is given to a
// loop that is not, if there is one. Written by the loop, read by the listener.
class LoopLoad {
public:
    using Clock = std::chrono::steady_clock;

    void Enter(Clock::time_point now) { m_busySince.store(now.time_since_epoch().count(), std::memory_order_relaxed); }
    void Leave() { m_busySince.store(0, std::memory_order_relaxed); }
    bool BusyLongerThan(Clock::duration limit, Clock::time_point now) const {
        const Clock::rep since = m_busySince.load(std::memory_order_relaxed);
        return since != 0 && now.time_since_epoch().count() - since > limit.count();
    }

private:
    std::atomic<Clock::rep> m_busySince{0};
};

// Kept alive by its pending handlers; leaves the table when the last one is done. Its state
// belongs to the loop of its socket; only what is marked so is for other threads.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(ConnectionHost& host, boost::asio::ip::tcp::socket socket, std::string address, LoopLoad& load);
    ~HttpSession();

    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // From any thread, once, with what the table keeps of its address: serves the connection
    // on its loop.
    void Start(std::shared_ptr<ClientAddress> address);
    // From any thread, instead of Start: answers 503 and closes.
    void TurnAway();
    // From any thread: closes soon, on its loop, on a stop.
    void AbortSoonUnlessAnswering();
    // From any thread, once the table has let it go to make room: closes soon, on its loop,
    // unless its request has begun to arrive meanwhile; then it goes back into the table.
    void DisplaceSoon();

    // From any thread.
    const std::string& Address() const { return m_address; }
    // What closing it would lose, least first: a connection that is closing loses nothing, one
    // whose header is still coming in loses what a slow-header flood holds, an idle one what
    // its client may be about to send; a request being read or answered is never closed.
    enum class Displaceable { Never, Idle, Header, Closing };
    struct Activity {
        Displaceable displaceable = Displaceable::Never;
        std::chrono::steady_clock::time_point since;
    };
    Activity CurrentActivity() const;
    // From its loop, after Start.
    const std::shared_ptr<ClientAddress>& AddressHeld() const { return m_clientAddress; }

private:
    // Opened: no byte of a request yet; Idle: waiting for the next one on a kept-alive connection.
    enum class Phase { Opened, Idle, Header, Body, Answering, Closing };

    static Displaceable DisplaceableIn(Phase phase);
    void EnterPhase(Phase phase);
    // Closes at once.
    void Abort();
    void WaitForRequest();
    void ReadHeader();
    void ContinueHeader();
    // Whether a line of the header read so far ends in LF without CR.
    bool HasBareLineFeed(std::string_view buffered);
    void OnHeader(boost::beast::error_code error);
    boost::beast::error_code ParseBuffered();
    void ReadBody();
    // Makes sure that a body of this total size is covered by the budget, or refuses the
    // request with 503 and returns false.
    bool ReserveOrRefuse(std::size_t total);
    // A body that does not come whole with its header takes a place among the bodies under
    // way, or the request is refused with 503 and this returns false.
    bool TakeBodyPlaceOrRefuse();
    void LeaveBodyPlace();
    void Answer();
    // Where the request being read came from, for the router.
    RequestOrigin Origin() const;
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
    LoopLoad& m_load;
    std::shared_ptr<ClientAddress> m_clientAddress;
    std::string m_client;        // address and port, for the log
    std::string m_ownAuthority;  // the address and port it came in on
    boost::beast::flat_buffer m_buffer;
    std::optional<boost::beast::http::request_parser<ArrivingBody>> m_parser;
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
    std::chrono::steady_clock::time_point m_requestStarted;
    std::chrono::steady_clock::time_point m_bodyStarted;
    std::chrono::steady_clock::time_point m_bodyDeadline;
    std::size_t m_headerScanned = 0;  // bytes of the header looked at for bare LF
    bool m_methodSeen = false;        // whether m_headOnly has been told from the request line
    std::size_t m_headerFields = 0;   // fields of the header, before any of a trailer
    std::size_t m_reserved = 0;
    bool m_hasBodyPlace = false;
    std::size_t m_drained = 0;
};

}  // namespace velt::server
