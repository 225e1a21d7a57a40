// One persistent HTTP/1.1 connection for one call object: each Post goes over the same
// connection while the server keeps it open, and over a fresh one, opened once and
// transparently, when the server has closed it or sent on it unasked. Knows nothing of XML.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include "transport/TransportSettings.h"
#include "transport/WireSink.h"

namespace velt {

struct HttpReply {
    long status = 0;
    std::string reasonPhrase;  // of the final status line, as the server sent it
    std::string body;
    std::string failure;  // why Post returned false
};

// False for a SOAPAction value that cannot travel in a quoted header value (control
// characters would let it end the header and start another).
bool IsUsableSoapAction(const std::string& soapAction);

class HttpConnection {
public:
    HttpConnection();
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // POSTs `body` as text/xml with the SOAPAction header. True when a complete reply came
    // back, whatever its status; false for an unusable SOAPAction, no connection, a
    // time-out, a reply over the size cap or a broken transfer. Limits come from `settings`,
    // or from TransportSettings::FromEnvironment() when none are given; the bytes on the
    // wire go to `wire` when there is one.
    bool Post(const std::string& url, const std::string& soapAction, const std::string& body, HttpReply& reply);
    bool Post(const std::string& url, const std::string& soapAction, const std::string& body,
              const TransportSettings& settings, WireSink* wire, HttpReply& reply);

private:
    // The request headers, made again only when the SOAPAction changes; declared first so
    // that they outlive the handle that points at them.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> m_headers;
    std::string m_headersAction;
    // The endpoint, parsed once while it stays the same instead of by libcurl at each post;
    // null when libcurl is to parse `m_urlText` itself (and say what is wrong with it).
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> m_url;
    std::string m_urlText;
    bool m_urlKnown = false;
    // Kept between posts: libcurl keeps the connection open inside it. Made again when that
    // connection turns dirty, since dropping it is what closes the connection for sure.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> m_handle;
};

}  // namespace velt
