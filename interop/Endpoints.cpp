/*
 * Parses the endpoints file into one Endpoint per line, with a Target for each client that is to
 * run. A line takes one of two forms: a base URL, which SplitBaseUrl cuts into host and port and
 * shares among the services, or SERVICE=URL pairs, which ServiceTarget handles one by one. Either
 * way the result must fit the clients' fixed pattern of host, port and service path, so host and
 * port are pieces of text to be put into that pattern. The first bad line empties the whole list
 * and ends the parse with its line number.
 */
#include "Endpoints.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "ShownText.h"

namespace interop {
namespace {

// The clients format "http://<host>:<port>/velt/<service>" into 256 characters.
constexpr size_t kUrlBuffer = 256;

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

bool IsUsableName(const std::string& name) {
    return !name.empty() && name.size() <= 64 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), IsNameCharacter);
}

bool IsHostCharacter(char c) { return IsNameCharacter(c) || c == ':'; }

bool StartsWith(const std::string& text, const char* prefix) {
    return strncasecmp(text.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// Measures with "/velt/groupBDL", the longest of the service paths, so one check covers all
// clients. The fixed parts take 22 characters, and the strict comparison leaves one for the
// closing NUL: host and port together may have 233.
bool FitsTheClients(const Target& target) {
    return std::string("http://").size() + target.host.size() + 1 + target.port.size() +
               std::string("/velt/groupBDL").size() <
           kUrlBuffer;
}

// "http://host[:port][/]" into host and port (80 when none is given).
bool SplitBaseUrl(const std::string& url, Target& target, std::string& why) {
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        why = "the base URL must start with http:// (the clients speak plain HTTP)";
        return false;
    }
    std::string rest = url.substr(scheme.size());
    // One closing slash is forgiven; anything after it, a second slash included, counts as a path.
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find('/') != std::string::npos) {
        why = "the base URL must not have a path: the services' paths are appended to it"
              " (give each service its URL instead: baseDL=URL)";
        return false;
    }
    std::string& host = target.host;
    std::string& port = target.port;
    size_t portAt = std::string::npos;
    // An IPv6 address has colons of its own, so the port is looked for behind the bracket:
    // "[::1]:8080" gives host "[::1]", brackets kept, and port "8080".
    if (!rest.empty() && rest[0] == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) {
            why = "unclosed [ in the host";
            return false;
        }
        host = rest.substr(0, close + 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') {
                why = "junk after the host";
                return false;
            }
            portAt = close + 1;
        }
    } else {
        portAt = rest.find(':');
        // Without a colon portAt is npos, and substr then takes all of the rest.
        host = rest.substr(0, portAt);
    }
    port = portAt == std::string::npos ? "80" : rest.substr(portAt + 1);
    const std::string inner = host.size() > 1 && host[0] == '[' ? host.substr(1, host.size() - 2) : host;
    if (inner.empty() || !std::all_of(inner.begin(), inner.end(), IsHostCharacter) ||
        (host[0] != '[' && inner.find(':') != std::string::npos)) {
        why = "no usable host in the base URL";
        return false;
    }
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) || std::stoi(port) < 1 ||
        std::stoi(port) > 65535) {
        why = "the port must be a number from 1 to 65535";
        return false;
    }
    if (!FitsTheClients(target)) {
        why = "the base URL is too long for the clients";
        return false;
    }
    return true;
}

struct UrlPartDeleter {
    void operator()(char* part) const { curl_free(part); }
};
using UrlPart = std::unique_ptr<char, UrlPartDeleter>;

// Gives an empty string both for a part the URL lacks and for a failed lookup. curl allocates the
// text, and UrlPart frees it once it has been copied into the result.
std::string Part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK) return "";
    return UrlPart(text).get();
}

}  // namespace

std::string QuotedUrl(const std::string& url) { return "\"" + ShownText(url, 0, 200) + "\""; }

// Lines end at CR LF, a lone CR or a lone LF, and a leading byte order mark is dropped. Empty
// lines are kept, because ParseEndpoints counts them for its messages; a line end at the very end
// of the text adds no further line.
std::vector<std::string> ListLines(const std::string& text) {
    std::vector<std::string> lines;
    const std::string bom = "\xEF\xBB\xBF";
    size_t start = text.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

std::string WithoutComment(const std::string& line) {
    for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
        if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') return line.substr(0, at);
    return line;
}

bool ServiceTarget(const std::string& url, Target& target, std::string& why) {
    target.url = url;
    target.address = url;
    const bool http = StartsWith(url, "http://");
    target.wsdl = EndsWith(url, "?wsdl") || EndsWith(url, ".wsdl");
    if (StartsWith(url, "https://")) {
        why = "https is not possible: the clients speak plain HTTP only";
        return false;
    }
    if (!http) {
        // Here and for a WSDL over HTTP, host and port are not filled in: the URL names the
        // description, not yet the address to call.
        if (target.wsdl) return true;  // a local file
        why = QuotedUrl(url) + " is no http:// URL, nor a .wsdl file";
        return false;
    }
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        Part(parsed.get(), CURLUPART_HOST).empty()) {
        why = QuotedUrl(url) + " is no usable URL";
        return false;
    }
    if (target.wsdl) return true;
    target.host = Part(parsed.get(), CURLUPART_HOST);
    target.port = Part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT) + Part(parsed.get(), CURLUPART_PATH);
    const std::string query = Part(parsed.get(), CURLUPART_QUERY);
    if (!query.empty()) target.port += "?" + query;
    target.port += "#";
    if (!FitsTheClients(target)) {
        why = QuotedUrl(url) + " is too long for the clients";
        return false;
    }
    return true;
}

bool ParseEndpoints(const std::string& text, std::vector<Endpoint>& endpoints, std::string& error) {
    endpoints.clear();
    int number = 0;
    // Captures the line number by reference, so it names the line being read when it is called. It
    // returns false so that callers can return its result directly.
    auto refuse = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why +
                " (expected NAME BASE-URL [SERVICE...] or NAME SERVICE=URL...)";
        endpoints.clear();
        return false;
    };
    for (const std::string& line : ListLines(text)) {
        ++number;
        std::istringstream words(WithoutComment(line));
        std::string name, first, word;
        // Blank lines and pure comments are passed over, but were counted above.
        if (!(words >> name)) continue;
        if (!(words >> first)) return refuse("no URL after the name \"" + name + "\"");
        if (!IsUsableName(name))
            return refuse("the name \"" + name + "\" must be letters, digits, '.', '_' or '-', not starting with '.'");
        for (const Endpoint& other : endpoints)
            if (other.name == name)
                return refuse("the name \"" + name + "\" is taken by line " + std::to_string(other.line));
        Endpoint endpoint{name, std::vector<bool>(Clients().size(), false),
                          std::vector<Target>(Clients().size()), number};
        std::string why;
        const size_t equals = first.find('=');
        // The first word after the name decides the form of the line: a known service before its
        // first equals sign means pairs, and then every further word must be one too.
        if (equals != std::string::npos && ClientIndex(first.substr(0, equals)) >= 0) {
            std::vector<std::string> pairs{first};
            while (words >> word) pairs.push_back(word);
            for (const std::string& pair : pairs) {
                const size_t at = pair.find('=');
                const int index = at == std::string::npos ? -1 : ClientIndex(pair.substr(0, at));
                if (index < 0) return refuse("\"" + pair + "\" is not SERVICE=URL");
                const size_t c = static_cast<size_t>(index);
                // Program and service names lead to the same index, so "baseDL=..." and
                // "echocore=..." on one line count as the same service twice.
                if (endpoint.runs[c]) return refuse("the service " + Clients()[c].service + " is given twice");
                // Cut at the first equals sign, so those in the URL's query stay.
                if (!ServiceTarget(pair.substr(at + 1), endpoint.targets[c], why)) return refuse(why);
                endpoint.runs[c] = true;
            }
        } else if (equals != std::string::npos && first.find_first_of(":/") > equals) {
            return refuse("unknown service \"" + first.substr(0, equals) + "\"");
        } else {
            Target base;
            if (!SplitBaseUrl(first, base, why)) return refuse(why);
            bool any = false;
            while (words >> word) {
                const int index = ClientIndex(word);
                if (index < 0) return refuse("unknown service \"" + word + "\"");
                endpoint.runs[static_cast<size_t>(index)] = true;
                any = true;
            }
            // No service named means all of them.
            if (!any) endpoint.runs.assign(Clients().size(), true);
            std::string url = first;
            // Without this, a base URL with a closing slash would give "//velt/" in the addresses
            // below. SplitBaseUrl has accepted the word, so it cannot be empty.
            if (url.back() == '/') url.pop_back();
            for (size_t c = 0; c < Clients().size(); ++c) {
                if (!endpoint.runs[c]) continue;
                endpoint.targets[c] = base;
                endpoint.targets[c].url = endpoint.targets[c].address = url + "/velt/" + Clients()[c].service;
            }
        }
        endpoints.push_back(std::move(endpoint));
    }
    if (endpoints.empty()) {
        error = "the file names no endpoint (expected lines NAME BASE-URL [SERVICE...] or NAME SERVICE=URL...)";
        return false;
    }
    return true;
}

}  // namespace interop
