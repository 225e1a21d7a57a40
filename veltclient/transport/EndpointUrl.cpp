#include "EndpointUrl.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace velt {
namespace {

struct UrlPartDeleter {
    void operator()(char* part) const { curl_free(part); }
};
using UrlPart = std::unique_ptr<char, UrlPartDeleter>;

// libcurl allocates the text, so it goes straight to an owner that releases it with curl_free;
// null when the part cannot be had.
UrlPart Part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK) return nullptr;
    return UrlPart(text);
}

}  // namespace

bool IsUsableEndpoint(const char* url) {
    if (url == nullptr) return false;
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed) return false;
    // Without a default scheme, a URL lacking "http://" is rejected rather than guessed at.
    if (curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return false;
    UrlPart scheme = Part(parsed.get(), CURLUPART_SCHEME);
    UrlPart host = Part(parsed.get(), CURLUPART_HOST);
    if (!scheme || !host || *host == '\0') return false;
    const std::string name = scheme.get();
    return name == "http" || name == "https";
}

}  // namespace velt
