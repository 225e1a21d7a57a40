// Why a reply with an HTTP status other than 200 (and no SOAP Fault) failed, in words: the
// status, its reason phrase, and the body's text as a person would read it, not its markup.
#pragma once

#include <string>

namespace velt {

// "HTTP status 404 Not Found from <url>: <text>", the URL without its fragment (which is
// never sent), the text being the title of an HTML page, or else the
// body's text without tags, comments, scripts and styles, white space collapsed and cut to
// 80 characters; "(empty body)" or "(no text)" when there is none.
std::string HttpErrorReason(long status, const std::string& reasonPhrase, const std::string& url,
                            const std::string& body);

}  // namespace velt
