/*
 * Accepts a URL for posting only when two tests agree: a look at the text itself for scheme and
 * first host character, then a parse by libcurl that must yield a non-empty host. The text comes
 * first because the parser is the more lenient of the two.
 */
#include "transport/EndpointUrl.h"

#include <curl/curl.h>

#include <strings.h>

#include <memory>
#include <string>

namespace velt {
namespace {

struct UrlPartDeleter {
    void operator()(char* part) const { curl_free(part); }
};
using UrlPart = std::unique_ptr<char, UrlPartDeleter>;

// Null stands for any failure, including a part the URL lacks; otherwise the caller owns the text.
UrlPart Part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return nullptr;
    return UrlPart(text);
}

// "http://" or "https://" right before the host; libcurl alone would also read more
// slashes ("http:///name") as if the host followed.
bool StartsWithHost(const char* url) {
    for (const char* scheme : {"http://", "https://"}) {
        const size_t length = std::char_traits<char>::length(scheme);
        if (strncasecmp(url, scheme, length) == 0) return url[length] != '\0' && url[length] != '/';
    }
    return false;
}

}  // namespace

bool IsUsableEndpoint(const char* url) {
    if (url == nullptr || !StartsWithHost(url)) return false;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed) return false;
    if (curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return false;
    UrlPart host = Part(parsed.get(), CURLUPART_HOST);
    return host && *host != '\0';
}

}  // namespace velt
