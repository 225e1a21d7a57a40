/*
 * Turns the error code of a finished transfer into a message, filled in with what the handle still
 * knows: elapsed time, OS error, effective URL and how far the transfer got. It has to be called
 * before the handle starts another transfer, or those details would be of the wrong one. The size
 * limit is checked ahead of the code; after that the code decides, and where one code covers
 * several situations the connection's progress or the OS error tells them apart.
 */
#include "transport/TransferFailure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velt {
namespace {

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

// The cast keeps the fraction, so 2500 gives "2.5 s", and selects the double overload instead of
// calling this one again.
std::string Seconds(long milliseconds) { return Seconds(static_cast<double>(milliseconds) / 1000); }

// The host of the URL the transfer went to, as the URL names it (an IPv6 address in
// brackets), followed by ":port" when `withPort`, the scheme's port when the URL gives none.
std::string Target(CURL* handle, bool withPort = true) {
    const char* url = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    // A message is still wanted when the URL cannot be read, so "?" takes the place of the host.
    if (url == nullptr || !parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return "?";
    char* host = nullptr;
    char* port = nullptr;
    std::string target = "?";
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) target = host;
    if (withPort && curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        target += std::string(":") + port;
    // Both texts are copied into target by now; curl_free ignores a pointer that stayed null.
    curl_free(host);
    curl_free(port);
    return target;
}

// Whether the request was about to go out: over a new connection or a reused one, whose
// connect time is zero.
bool Connected(CURL* handle) {
    // Stays 0 when the transfer ended earlier. A TLS handshake comes before this point, so a
    // time-out during it counts as one while connecting.
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    return pretransfer > 0;
}

}  // namespace

std::string TransferFailure(CURL* handle, CURLcode result, bool overLimit, const TransportSettings& settings) {
    // The flag is needed because a callback that stops a transfer leaves libcurl with a mere write
    // error, which does not mention size. The other code comes from libcurl's own check against
    // the configured maximum.
    if (overLimit || result == CURLE_FILESIZE_EXCEEDED)
        return "reply larger than allowed (VELT_MAX_REPLY " + std::to_string(settings.maxReplyBytes) + " bytes)";
    double total = 0;
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &total);
    long osErrno = 0;
    curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &osErrno);
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT:
            // libcurl reports both time limits with this one code; whether the request was about
            // to go out decides which setting the message names.
            if (!Connected(handle))
                return "connection timed out after " + Seconds(total) + " connecting to " + Target(handle) +
                       " (VELT_CONNECT_TIMEOUT " + Seconds(settings.connectTimeoutMs) + ")";
            return "no complete reply within " + Seconds(total) + " from " + Target(handle) + " (VELT_TIMEOUT " +
                   Seconds(settings.timeoutMs) + ")";
        case CURLE_COULDNT_CONNECT:
            if (osErrno == ECONNREFUSED) return "connection refused by " + Target(handle);
            // An OS error of 0 means none was recorded, and the message then ends after the
            // target.
            return "could not connect to " + Target(handle) +
                   (osErrno != 0 ? std::string(": ") + std::strerror(static_cast<int>(osErrno)) : "");
        case CURLE_COULDNT_RESOLVE_HOST:
            // The port is left out because only the name was looked up.
            return "host name not resolved: " + Target(handle, false);
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "proxy name not resolved";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            // These codes share a prefix, and libcurl's own text tells them apart.
            return std::string("TLS error: ") + curl_easy_strerror(result);
        case CURLE_GOT_NOTHING:
            return "connection closed without a reply";
        case CURLE_RECV_ERROR:
            if (osErrno == ECONNRESET) return "connection reset while receiving the reply";
            return "reply broken off: " + std::string(curl_easy_strerror(result));
        case CURLE_PARTIAL_FILE:
            return "reply broken off: fewer body bytes than announced";
        case CURLE_WEIRD_SERVER_REPLY:
            return "not an HTTP reply";
        case CURLE_UNSUPPORTED_PROTOCOL:
            // Said of a reply without a status line (HTTP/0.9, which is refused) as well.
            if (Connected(handle)) return "not an HTTP reply";
            return std::string("transfer failed: ") + curl_easy_strerror(result);
        default:
            return std::string("transfer failed: ") + curl_easy_strerror(result);
    }
}

}  // namespace velt
