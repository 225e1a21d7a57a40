#include "transport/HttpConnection.h"

#include <poll.h>

#include <algorithm>
#include <new>
#include <string_view>

#include "transport/ReplyFraming.h"
#include "transport/TransferFailure.h"

namespace velt {
namespace {

bool InitializeLibcurlOnce() {
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialized;
}

// Escapes what a quoted-string must not hold literally.
std::string QuotedHeaderValue(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

bool AppendHeader(HeaderList& list, const std::string& header) {
    curl_slist* extended = curl_slist_append(list.get(), header.c_str());
    if (extended == nullptr) return false;
    list.release();
    list.reset(extended);
    return true;
}

// Far beyond the headers of any SOAP server; a server that sends more is not one.
constexpr size_t kMaxHeaderBytes = 1 << 20;

struct ReceiveState {
    std::string* body;
    std::string* reasonPhrase;
    size_t limit;
    CURL* handle;
    size_t headerBytes = 0;
    bool overLimit = false;
    bool outOfMemory = false;
    bool sized = false;
};

// A reason phrase longer than this says nothing more worth quoting.
constexpr size_t kMaxReasonPhrase = 200;

// "HTTP/1.1 404 Not Found\r\n" gives "Not Found"; a line that is no status line, nothing.
void KeepReasonPhrase(std::string_view line, std::string& phrase) {
    if (line.compare(0, 5, "HTTP/") != 0) return;
    const size_t code = line.find(' ');
    if (code == std::string_view::npos) return;
    const size_t text = line.find_first_not_of(' ', line.find(' ', code + 1));
    const size_t end = line.find_last_not_of("\r\n");
    phrase.assign(text == std::string_view::npos || end == std::string_view::npos || end < text
                      ? std::string_view()
                      : line.substr(text, std::min(end + 1 - text, kMaxReasonPhrase)));
}

// Header lines are not kept, only counted, so that an endless stream of them ends the
// transfer; of each status line (a final one may follow interim ones) the reason phrase is.
size_t ReceiveHeader(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<ReceiveState*>(user);
    const size_t bytes = size * count;
    state->headerBytes += bytes;
    if (state->headerBytes > kMaxHeaderBytes) {
        state->overLimit = true;
        return 0;
    }
    KeepReasonPhrase(std::string_view(data, bytes), *state->reasonPhrase);
    return bytes;
}

// Stops the transfer as soon as the body would exceed the cap, so nothing beyond it is kept.
size_t ReceiveBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<ReceiveState*>(user);
    const size_t bytes = size * count;
    if (bytes > state->limit - state->body->size()) {
        state->overLimit = true;
        return 0;
    }
    if (!state->sized) {
        // Room for the announced length at once spares a large reply its copies while the
        // body grows; never beyond the cap, which the body may reach anyway.
        state->sized = true;
        curl_off_t length = -1;
        if (curl_easy_getinfo(state->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0 &&
            static_cast<curl_off_t>(state->limit) >= length) {
            try {
                state->body->reserve(static_cast<size_t>(length));
            } catch (const std::bad_alloc&) {
                // Only a saving: the body grows as it comes.
            }
        }
    }
    // No exception may cross libcurl's C frames: running out of memory ends the transfer.
    try {
        state->body->append(data, bytes);
    } catch (const std::bad_alloc&) {
        state->outOfMemory = true;
        return 0;
    }
    return bytes;
}

// The options every POST shares, set once on a new handle; false when libcurl refuses one.
bool ConfigureHandle(CURL* handle) {
    return curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_MAXCONNECTS, 1L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &ReceiveBody) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ReceiveHeader) == CURLE_OK;
}

// libcurl copies the body into its upload buffer a piece at a time. A body of 4 MiB or more
// goes in pieces of the largest size libcurl takes, a buffer of at most half the body's size;
// smaller ones keep libcurl's usual buffer, so that they hold no more memory than before.
long UploadBufferFor(const std::string& body) {
    constexpr long kDefault = 64 * 1024, kLargest = 2 * 1024 * 1024;
    return body.size() >= 2 * static_cast<size_t>(kLargest) ? kLargest : kDefault;
}

// The options of one POST: every one that points into this post's data or depends on the
// settings is set again, so nothing of the previous post is left in use.
bool Configure(CURL* handle, const std::string& url, CURLU* parsedUrl, const std::string& body, curl_slist* headers,
               const TransportSettings& settings, ReceiveState& received, bool freshConnection) {
    // A parsed URL takes precedence over the text; without one libcurl parses the text.
    return curl_easy_setopt(handle, CURLOPT_CURLU, parsedUrl) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, freshConnection ? 1L : 0L) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, settings.timeoutMs) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxReplyBytes)) ==
               CURLE_OK &&
           // Told outright when the environment names no proxy, which spares libcurl five
           // looks through the environment at every post; otherwise libcurl reads it.
           curl_easy_setopt(handle, CURLOPT_PROXY, settings.proxyVariables ? nullptr : "") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_NOPROXY, settings.proxyVariables ? nullptr : "") == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, UploadBufferFor(body)) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received) == CURLE_OK;
}

struct TraceState {
    WireSink* sink = nullptr;
    const std::string* url = nullptr;
    bool sending = false;
    bool receiving = false;
    // libcurl hands the debug function whole reads, so bytes a server sent past its reply
    // come along with the reply's last ones; libcurl drops them, and so does the trace.
    ReplyFraming framing;
    size_t dropped = 0;
};

// Wire bytes only; libcurl's informational text stays out of the trace.
int TraceWire(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* state = static_cast<TraceState*>(user);
    const bool outgoing = type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT;
    const bool incoming = type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN;
    if (!outgoing && !incoming) return 0;
    if (outgoing && !state->sending) {
        state->sink->BeginRequest(*state->url);
        state->framing = ReplyFraming();
    }
    if (incoming && !state->receiving) state->sink->BeginReply();
    state->sending = outgoing;
    state->receiving = incoming;
    if (type == CURLINFO_HEADER_IN) state->framing.TakeHead(data, size);
    const size_t taken = type == CURLINFO_DATA_IN ? state->framing.TakeBody(data, size) : size;
    state->dropped += size - taken;
    state->sink->Append(data, taken);
    return 0;
}

enum class KeptConnection { None, Clean, Dirty };

// The state of the connection that libcurl kept from the last post. Nothing is owed on an
// idle connection, so whatever waits there (bytes or its end) is not the reply to the next
// request: reusing it would hand that request an answer that is not its own.
KeptConnection KeptConnectionState(CURL* handle) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(handle, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return KeptConnection::None;
    pollfd waiting{socket, POLLIN, 0};
    return ::poll(&waiting, 1, 0) != 0 ? KeptConnection::Dirty : KeptConnection::Clean;
}

}  // namespace

bool IsUsableSoapAction(const std::string& soapAction) {
    for (unsigned char c : soapAction) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

HttpConnection::HttpConnection()
    : m_headers(nullptr, &curl_slist_free_all),
      m_url(nullptr, &curl_url_cleanup),
      m_handle(nullptr, &curl_easy_cleanup) {}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::Post(const std::string& url, const std::string& soapAction, const std::string& body,
                          HttpReply& reply) {
    return Post(url, soapAction, body, TransportSettings::FromEnvironment(), nullptr, reply);
}

bool HttpConnection::Post(const std::string& url, const std::string& soapAction, const std::string& body,
                          const TransportSettings& settings, WireSink* wire, HttpReply& reply) {
    reply = HttpReply{};
    reply.failure = "the HTTP request could not be made";
    if (!IsUsableSoapAction(soapAction)) reply.failure = "unusable SOAPAction: it holds a control character";
    if (!IsUsableSoapAction(soapAction) || !InitializeLibcurlOnce()) return false;
    const KeptConnection kept = m_handle ? KeptConnectionState(m_handle.get()) : KeptConnection::None;
    // Only dropping the handle closes a dirty connection for sure: a fresh one put beside it
    // need not push it out of libcurl's cache, e.g. when libcurl closes the fresh one itself.
    if (kept == KeptConnection::Dirty) m_handle.reset();
    if (!m_handle) {
        m_handle.reset(curl_easy_init());
        if (m_handle && !ConfigureHandle(m_handle.get())) m_handle.reset();
    }
    if (!m_handle) return false;
    CURL* handle = m_handle.get();

    if (!m_headers || soapAction != m_headersAction) {
        HeaderList headers(nullptr, &curl_slist_free_all);
        if (!AppendHeader(headers, "Content-Type: text/xml; charset=utf-8") ||
            !AppendHeader(headers, "SOAPAction: " + QuotedHeaderValue(soapAction)) ||
            // The body goes at once; waiting for "100 Continue" only costs a round trip.
            !AppendHeader(headers, "Expect:")) {
            return false;
        }
        // The handle may still point at the old list; it is set to the new one below.
        m_headers = std::move(headers);
        m_headersAction = soapAction;
    }
    if (!m_urlKnown || url != m_urlText) {
        // Parsed as libcurl parses a URL option; one it refuses is left to libcurl, which
        // then fails the post with its own words. The handle is pointed at the new parse
        // below, before the old one goes.
        m_urlKnown = false;
        std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
        if (!parsed) return false;
        if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) !=
            CURLUE_OK)
            parsed.reset();
        m_urlText = url;
        if (curl_easy_setopt(handle, CURLOPT_CURLU, parsed.get()) != CURLE_OK) return false;
        m_url = std::move(parsed);
        m_urlKnown = true;
    }
    ReceiveState received{&reply.body, &reply.reasonPhrase, settings.maxReplyBytes, handle};

    // Without a kept connection that was checked, whatever libcurl may still hold is unchecked
    // and not reused.
    bool configured =
        Configure(handle, url, m_url.get(), body, m_headers.get(), settings, received, kept != KeptConnection::Clean);
    TraceState traced;
    traced.sink = wire;
    traced.url = &url;
    if (configured && wire != nullptr) {
        // With a debug function set, libcurl hands its output to it and prints nothing itself.
        configured = curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &TraceWire) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_DEBUGDATA, &traced) == CURLE_OK &&
                     curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L) == CURLE_OK;
    }
    // The trace state dies with this frame; the handle, which outlives it, must not keep it.
    auto forget = [handle] {
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, nullptr);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    };
    if (!configured) {
        forget();
        return false;
    }

    const CURLcode result = curl_easy_perform(handle);
    forget();
    if (wire != nullptr && traced.dropped > 0)
        wire->Note(std::to_string(traced.dropped) + (traced.dropped == 1
                                                         ? " byte past the reply's end was not taken"
                                                         : " bytes past the reply's end were not taken"));
    if (result != CURLE_OK) {
        reply.failure = received.outOfMemory ? "out of memory while the reply was received"
                                             : TransferFailure(handle, result, received.overLimit, settings);
        if (wire != nullptr) wire->Note("failed: " + reply.failure);
        reply.body.clear();
        return false;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.failure.clear();
    return true;
}

}  // namespace velt
