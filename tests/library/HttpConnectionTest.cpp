// The HTTP transport against a scripted server: what goes on the wire, connection reuse
// and reopening, time-outs, the reply cap and the trace.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ScopedEnvironment.h"
#include "ScriptedServer.h"
#include "TestFiles.h"
#include "outcome/TraceFile.h"
#include "transport/HttpConnection.h"

namespace velt::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// Plays both ends of an exchange: a test scripts replies on a loopback server, posts through one
// HttpConnection, then compares what Post gave back with what the server recorded. Replies queued
// with Enqueue are used up in order, after which the fallback, normally this envelope, answers.
// The connection lives as long as the test, so an earlier post decides whether a later one meets a
// kept or a fresh connection. Limits and time-outs come from environment variables, which a test
// sets before it posts.
const std::string kEnvelope =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body/></SOAP-ENV:Envelope>";

class HttpConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // libcurl takes proxies from the environment, so a proxy set in the developer's shell
        // could divert posts meant for the loopback server.
        m_environment.BypassProxies();
        m_environment.UseRuntimeDefaults();
        // A fatal failure in SetUp keeps the test body from running, so no test posts to a server
        // that did not start.
        ASSERT_TRUE(m_server.Start());
        m_server.SetFallback(ScriptedReply::Xml(kEnvelope));
    }
    void TearDown() override { m_server.Stop(); }

    bool Post(HttpReply& reply, const std::string& body = kEnvelope, const std::string& action = "a#b") {
        return m_connection.Post(m_server.Url("/velt/baseDL"), action, body, reply);
    }
    // Reads the settings from the environment anew for this post and adds a sink that is shown the
    // traffic; the shorter overload passes neither.
    bool Post(WireSink& wire, HttpReply& reply, const std::string& url, const std::string& body,
              const std::string& action) {
        return m_connection.Post(url, action, body, TransportSettings::FromEnvironment(), &wire, reply);
    }
    bool Post() {
        HttpReply reply;
        return Post(reply);
    }

    ScopedEnvironment m_environment;
    ScriptedServer m_server;
    HttpConnection m_connection;
};

TEST_F(HttpConnectionTest, PostsTheBodyWithSoapHeaders) {
    // Large enough that a client which asks for "100 Continue" would do so; the second goes
    // through libcurl's largest upload buffer, the third through its usual one again.
    const size_t paddings[] = {2 << 20, 5 << 20, 2 << 20};
    // All three posts share one connection object, so a setting left over from the 5 MiB body (5
    // << 20 = 5,242,880 bytes of padding) would show in the 2 MiB post after it.
    for (size_t padding : paddings) {
        const std::string body = kEnvelope + std::string(padding, ' ');
        HttpReply reply;
        ASSERT_TRUE(Post(reply, body, "baseDL#echoString")) << padding;
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, kEnvelope);

        const auto requests = m_server.Requests();
        ASSERT_FALSE(requests.empty());
        const RecordedRequest& request = requests.back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/velt/baseDL");
        EXPECT_EQ(request.version, "HTTP/1.1");
        EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(m_server.Port()));
        EXPECT_EQ(request.Header("Content-Type"), "text/xml; charset=utf-8");
        EXPECT_EQ(request.Header("SOAPAction"), "\"baseDL#echoString\"");
        EXPECT_EQ(request.Header("Content-Length"), std::to_string(body.size()));
        EXPECT_FALSE(request.HasHeader("Expect"));
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not megabytes of
        // text.
        EXPECT_TRUE(request.body == body) << padding << ": " << request.body.size() << " bytes arrived";
    }
    EXPECT_EQ(m_server.Requests().size(), std::size(paddings));
}

TEST_F(HttpConnectionTest, QuotesTheSoapActionAndRefusesHeaderBreaks) {
    HttpReply reply;
    ASSERT_TRUE(Post(reply, kEnvelope, ""));
    ASSERT_TRUE(Post(reply, kEnvelope, "say \"hi\" \\o/"));
    for (const char* broken : {"a\r\nX-Injected: 1", "a\nb", "a\tb"}) {
        EXPECT_FALSE(Post(reply, kEnvelope, broken)) << broken;
    }
    const auto requests = m_server.Requests();
    // Only the two accepted actions arrived: the three with a line break or a tab were refused
    // before anything was sent.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("SOAPAction"), "\"\"");
    // Inside the outer quotes each quote and backslash gains a backslash, so say "hi" \o/ travels
    // as "say \"hi\" \\o/".
    EXPECT_EQ(requests[1].Header("SOAPAction"), "\"say \\\"hi\\\" \\\\o/\"");
}

TEST_F(HttpConnectionTest, GivesBackAnyStatusWithItsBody) {
    ScriptedReply redirect = ScriptedReply::Xml("moved", 302);
    // Points back at the same server, so following it would be recorded as a fourth request.
    redirect.headers = {{"Location", m_server.Url("/elsewhere")}};
    m_server.Enqueue(ScriptedReply::Xml("<fault/>", 500));
    m_server.Enqueue(redirect);
    m_server.Enqueue(ScriptedReply::Xml("missing", 404));

    HttpReply reply;
    // True means that a whole reply arrived, not that the server was content; the caller has to
    // look at the status.
    ASSERT_TRUE(Post(reply));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "<fault/>");
    ASSERT_TRUE(Post(reply));
    EXPECT_EQ(reply.status, 302);
    ASSERT_TRUE(Post(reply));
    EXPECT_EQ(reply.status, 404);
    // The redirect was not followed.
    EXPECT_EQ(m_server.Requests().size(), 3u);
}

TEST_F(HttpConnectionTest, ReadsEveryBodyFraming) {
    const std::string body = kEnvelope + std::string(5000, 'x');
    ScriptedReply chunked = ScriptedReply::Xml(body);
    chunked.chunked = true;
    // More than 5000 bytes in pieces of 777 make at least seven chunks, so the body has to be
    // joined from several.
    chunked.chunkSize = 777;
    ScriptedReply untilClose;
    // With neither a length nor chunks, the close of the connection is what marks the end of the
    // body.
    untilClose.raw = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + body;
    untilClose.closeSilently = true;
    ScriptedReply trickled = ScriptedReply::Xml(body.substr(0, 300));
    // At 1 ms a byte the 300 bytes take about 0.3 s; the full body would take over 5 s.
    trickled.delayPerByte = milliseconds(1);

    for (const ScriptedReply& scripted : {ScriptedReply::Xml(body), chunked, untilClose, trickled}) {
        m_server.Enqueue(scripted);
        HttpReply reply;
        ASSERT_TRUE(Post(reply));
        EXPECT_EQ(reply.status, 200);
        // The raw reply leaves its body field empty, and for that one the full body is expected.
        EXPECT_EQ(reply.body, scripted.body.empty() ? body : scripted.body);
    }
}

TEST_F(HttpConnectionTest, KeepsOneConnectionAcrossPosts) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(Post()) << i;
    EXPECT_EQ(m_server.ConnectionCount(), 1);
}

TEST_F(HttpConnectionTest, WorksWithServersThatCloseAfterEveryReply) {
    ScriptedReply announced = ScriptedReply::Xml(kEnvelope);
    announced.closeAfterReply = true;
    ScriptedReply silent = ScriptedReply::Xml(kEnvelope);
    silent.closeSilently = true;
    ScriptedReply http10 = ScriptedReply::Xml(kEnvelope);
    http10.version = "HTTP/1.0";

    for (const ScriptedReply& scripted : {announced, silent, http10}) {
        // Set as the fallback and not queued, so that a repeated request would meet the same kind
        // of reply.
        m_server.SetFallback(scripted);
        const int before = m_server.ConnectionCount();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(Post()) << scripted.Wire();
        // The server's count runs on through the loop, hence the difference: three posts, three
        // new connections. A silent close gives no warning, yet the next post must still succeed.
        EXPECT_EQ(m_server.ConnectionCount() - before, 3) << scripted.Wire();
    }
}

TEST_F(HttpConnectionTest, ReopensOnceWhenAKeptConnectionWasClosed) {
    ScriptedReply dropped;
    dropped.action = ScriptedReply::Action::CloseWithoutAnswer;
    ScriptedReply reset;
    reset.action = ScriptedReply::Action::Reset;

    for (const ScriptedReply& failure : {dropped, reset}) {
        const size_t before = m_server.Requests().size();
        const int connectionsBefore = m_server.ConnectionCount();
        ASSERT_TRUE(Post());
        // The kept connection fails on the next request; the fresh one answers.
        m_server.Enqueue(failure);
        ASSERT_TRUE(Post());
        const auto requests = m_server.Requests();
        // One request for the first post and two for the second, because the server also records
        // the one it leaves unanswered.
        ASSERT_EQ(requests.size() - before, 3u);
        EXPECT_EQ(requests[before + 1].connection, requests[before].connection);
        EXPECT_NE(requests[before + 2].connection, requests[before + 1].connection);
        // The first round starts with no connection and opens two: the one that fails and its
        // replacement. The second round begins on that replacement, so it opens only one.
        EXPECT_EQ(m_server.ConnectionCount() - connectionsBefore, connectionsBefore == 0 ? 2 : 1);
    }
}

TEST_F(HttpConnectionTest, GivesUpWhenTheFreshConnectionFailsToo) {
    ScriptedReply dropped;
    dropped.action = ScriptedReply::Action::CloseWithoutAnswer;
    ASSERT_TRUE(Post());
    m_server.Enqueue(dropped);
    m_server.Enqueue(dropped);
    // The next post uses up two of these, one on the kept connection and one on the fresh one. The
    // third is left for the last post, which has no kept connection and so makes a single try: 1 +
    // 2 + 1 = 4 requests.
    m_server.Enqueue(dropped);
    EXPECT_FALSE(Post());
    EXPECT_EQ(m_server.Requests().size(), 3u);
    // A fresh connection that fails is not retried.
    EXPECT_FALSE(Post());
    EXPECT_EQ(m_server.Requests().size(), 4u);
}

TEST_F(HttpConnectionTest, FailsForBrokenReplies) {
    // Bounds the wait should the client go on expecting bytes after a broken reply.
    m_environment.Set("VELT_TIMEOUT", "5");
    ScriptedReply shortBody;
    // Announces 100 bytes but sends 9 before closing.
    shortBody.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this";
    shortBody.closeSilently = true;
    ScriptedReply garbage;
    garbage.raw = "this is not HTTP\r\n\r\n";
    garbage.closeAfterReply = true;
    ScriptedReply badChunk;
    badChunk.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n";
    ScriptedReply hugeChunk;
    // More than sixteen hex digits, so the chunk size does not fit in 64 bits.
    hugeChunk.raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\nabc";
    hugeChunk.closeAfterReply = true;

    for (const ScriptedReply& scripted : {shortBody, garbage, badChunk, hugeChunk}) {
        m_server.Enqueue(scripted);
        // A second try would get the fallback's good envelope and succeed, so this also shows that
        // broken replies are not retried.
        EXPECT_FALSE(Post()) << *scripted.raw;
    }
}

// A port on which nothing listens: bound a moment ago, then released.
uint16_t UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the kernel pick a free one; getsockname then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST_F(HttpConnectionTest, FailsWhenNoServerAnswers) {
    // The plain server never answers a TLS handshake.
    m_environment.Set("VELT_TIMEOUT", "1");
    HttpReply reply;
    EXPECT_FALSE(m_connection.Post("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/", "", kEnvelope, reply));
    // TLS to a plain HTTP server.
    EXPECT_FALSE(m_connection.Post("https://127.0.0.1:" + std::to_string(m_server.Port()) + "/", "", kEnvelope, reply));
    // Only http and https are spoken.
    EXPECT_FALSE(m_connection.Post("file:///etc/hostname", "", kEnvelope, reply));
}

TEST_F(HttpConnectionTest, WholeExchangeTimesOut) {
    m_environment.Set("VELT_TIMEOUT", "0.5");
    ScriptedReply silent;
    silent.action = ScriptedReply::Action::NeverAnswer;
    // Bytes keep coming, but too slowly to finish within the time-out.
    ScriptedReply dribble = ScriptedReply::Xml(std::string(2000, 'x'));
    // 2000 bytes at 5 ms each need about 10 s. That is beyond both the 0.5 s time-out and the 5 s
    // bound below, so a limit that restarted with each byte would be noticed.
    dribble.delayPerByte = milliseconds(5);

    for (const ScriptedReply& scripted : {silent, dribble}) {
        m_server.Enqueue(scripted);
        const auto start = steady_clock::now();
        EXPECT_FALSE(Post());
        EXPECT_LT(steady_clock::now() - start, seconds(5));
    }
}

// A listener whose accept queue is full, so that a further connection attempt is never
// answered and can only time out.
class FullListener {
public:
    FullListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        for (int& filler : m_fillers) {
            // Non-blocking, because a connect that finds the queue already full would otherwise
            // hang the constructor.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    ~FullListener() {
        for (int filler : m_fillers) ::close(filler);
        ::close(m_listener);
    }
    uint16_t Port() const { return m_port; }

private:
    int m_listener;
    // Kept open until the destructor: nothing accepts them, and their waiting is what fills the
    // queue.
    int m_fillers[4];
    uint16_t m_port;
};

TEST_F(HttpConnectionTest, ConnectTimesOut) {
    m_environment.Set("VELT_CONNECT_TIMEOUT", "0.5");
    // Far above the 10 s bound below, so only the connect time-out can end the attempt soon
    // enough.
    m_environment.Set("VELT_TIMEOUT", "30");
    FullListener listener;
    HttpReply reply;
    const auto start = steady_clock::now();
    EXPECT_FALSE(m_connection.Post("http://127.0.0.1:" + std::to_string(listener.Port()) + "/", "", kEnvelope, reply));
    EXPECT_LT(steady_clock::now() - start, seconds(10));
}

TEST_F(HttpConnectionTest, CapsTheReplySize) {
    m_environment.Set("VELT_MAX_REPLY", "1000");
    // The cap is inclusive: 1000 bytes pass and 1001 fail.
    const std::string fits(1000, 'x');
    const std::string over(1001, 'x');
    ScriptedReply overChunked = ScriptedReply::Xml(over);
    overChunked.chunked = true;
    // Without a length, the cap is only found while receiving.
    ScriptedReply overUntilClose;
    overUntilClose.raw = "HTTP/1.0 200 OK\r\n\r\n" + std::string(1 << 20, 'x');
    overUntilClose.closeSilently = true;
    ScriptedReply fitsChunked = ScriptedReply::Xml(fits);
    fitsChunked.chunked = true;

    // Shared by all the posts below, so the 1000 bytes of an earlier success would still be there
    // if a failing post did not clear the body.
    HttpReply reply;
    for (const ScriptedReply& scripted : {ScriptedReply::Xml(fits), fitsChunked}) {
        m_server.Enqueue(scripted);
        ASSERT_TRUE(Post(reply));
        EXPECT_EQ(reply.body, fits);
    }
    // Headers without end are cut off as well.
    ScriptedReply endlessHeaders;
    endlessHeaders.raw = "HTTP/1.1 200 OK\r\n";
    // Each line has at least 24 bytes, which makes over 960,000 in all, and no blank line ever
    // ends the headers.
    for (int i = 0; i < 40'000; ++i) *endlessHeaders.raw += "X-Filler-" + std::to_string(i) + ": abcdefghij\r\n";
    endlessHeaders.closeSilently = true;
    for (const ScriptedReply& scripted : {ScriptedReply::Xml(over), overChunked, overUntilClose, endlessHeaders}) {
        m_server.Enqueue(scripted);
        EXPECT_FALSE(Post(reply));
        EXPECT_TRUE(reply.body.empty());
    }
}

TEST_F(HttpConnectionTest, AReplyCapBeyondLibcurlsRangeStillLetsEveryPostThrough) {
    // These are 2^63, one more than a signed 64-bit integer holds, and 2^64 - 1, the largest
    // unsigned one. libcurl takes sizes as signed 64-bit values, where a plain conversion would
    // turn both negative.
    for (const char* cap : {"9223372036854775808", "18446744073709551615"}) {
        m_environment.Set("VELT_MAX_REPLY", cap);
        HttpReply reply;
        ASSERT_TRUE(Post(reply)) << cap;
        EXPECT_EQ(reply.body, kEnvelope) << cap;
    }
}

TEST_F(HttpConnectionTest, TracesEachExchangeToTheNamedFile) {
    // The process id keeps test runs side by side from sharing a file.
    const std::string path = ::testing::TempDir() + "velt-trace-" + std::to_string(::getpid()) + ".log";
    std::remove(path.c_str());
    m_server.Enqueue(ScriptedReply::Xml("<first-reply/>"));
    m_server.Enqueue(ScriptedReply::Xml("<fault-reply/>", 500));
    HttpReply reply;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    {
        // The inner scope destroys the trace before the file is read back.
        TraceFile trace(path);
        const std::string url = m_server.Url("/velt/baseDL");
        ASSERT_TRUE(Post(trace, reply, url, "<first-request/>", "trace#one"));
        ASSERT_TRUE(Post(trace, reply, url, "<second-request/>", "trace#two"));
        // A failure is traced too.
        Post(trace, reply, "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/", "<third-request/>", "");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    const std::string trace = ReadFile(path);
    std::remove(path.c_str());
    size_t at = 0;
    for (const char* expected : {"POST /velt/baseDL HTTP/1.1", "SOAPAction: \"trace#one\"", "<first-request/>",
                                 "HTTP/1.1 200 OK", "<first-reply/>", "SOAPAction: \"trace#two\"", "<second-request/>",
                                 "HTTP/1.1 500 Internal Server Error", "<fault-reply/>"}) {
        const size_t found = trace.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " after offset " << at << " in\n" << trace;
        // The next search starts at this hit, so the pieces must appear in the order of the
        // exchanges and not merely somewhere in the file.
        at = found;
    }
    EXPECT_NE(trace.find("failed", at), std::string::npos) << trace;
}

TEST_F(HttpConnectionTest, AnUnwritableTraceFileChangesNothing) {
    TraceFile trace("/nonexistent-directory/trace.log");
    EXPECT_FALSE(trace.IsOpen());
    HttpReply reply;
    // The sink is passed although its file never opened; the post must still succeed.
    EXPECT_TRUE(Post(trace, reply, m_server.Url("/velt/baseDL"), kEnvelope, "a#b"));
}

}  // namespace
}  // namespace velt::test
