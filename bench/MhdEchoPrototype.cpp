// The HTTP layer we did not choose, set up as well as it allows for these loads, so that
// bench_canary can measure it beside the server: libmicrohttpd with epoll, a pool of four
// threads, a 10 s connection time-out, 256 connections per address, 1000 in all, 64 KiB of
// memory per connection. It answers every POST with a fixed echoString reply, so what is
// measured is the HTTP layer alone.
//
//   bench_mhd_prototype    (prints "listening on http://127.0.0.1:PORT", stops on SIGTERM)

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

namespace {

const char kReply[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<ns1:echoStringResponse xmlns:ns1=\"http://soapinterop.org/\"><echoStringReturn>hello</echoStringReturn>"
    "</ns1:echoStringResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";

MHD_Result Answer(void*, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                  size_t* uploadSize, void** state) {
    static int started;
    if (!*state) {
        *state = &started;
        return MHD_YES;
    }
    if (*uploadSize) {
        *uploadSize = 0;  // the body is read and dropped
        return MHD_YES;
    }
    MHD_Response* response =
        MHD_create_response_from_buffer(std::strlen(kReply), const_cast<char*>(kReply), MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(response, "Content-Type", "text/xml; charset=utf-8");
    const MHD_Result queued = MHD_queue_response(connection, 200, response);
    MHD_destroy_response(response);
    return queued;
}

}  // namespace

int main() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    MHD_Daemon* daemon =
        MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Answer, nullptr,
                         MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_THREAD_POOL_SIZE, 4u, MHD_OPTION_CONNECTION_TIMEOUT,
                         10u, MHD_OPTION_PER_IP_CONNECTION_LIMIT, 256u, MHD_OPTION_CONNECTION_LIMIT, 1000u,
                         MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(65536),
                         MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u, MHD_OPTION_END);
    if (!daemon) return 1;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT);
    std::printf("listening on http://127.0.0.1:%u\n", info ? info->port : 0u);
    std::fflush(stdout);
    int received = 0;
    sigwait(&stop, &received);
    MHD_stop_daemon(daemon);
    return 0;
}
