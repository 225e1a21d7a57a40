/*
 * Learns from a WSDL where a service is and checks that it is the one a client calls. ResolveWsdl
 * gets the text through curl or from disk, lets Summarize collect the address, operations and body
 * uses with expat, compares them with the client and takes host and port from the address. The
 * target is changed only after every check has passed; a refusal leaves its reason in `why`.
 */
#include "Wsdl.h"

#include <curl/curl.h>
#include <expat.h>
#include <strings.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "Files.h"

namespace interop {
namespace {

// A description larger than this is no WSDL of an echo service.
constexpr size_t kMaxWsdlBytes = 4 << 20;

// Expat reports names as "namespace|local" with this separator.
constexpr char kNamespaceSeparator = '|';
// The names hold the namespace itself, so the prefix a document picks for it makes no difference.
// An address element of another namespace, such as that of SOAP 1.2, does not match.
const char kSoapAddress[] = "http://schemas.xmlsoap.org/wsdl/soap/|address";
const char kSoapBody[] = "http://schemas.xmlsoap.org/wsdl/soap/|body";
const char kWsdlOperation[] = "http://schemas.xmlsoap.org/wsdl/|operation";

// Expat passes names and values in turn, ended by a null pointer. An attribute without a prefix
// has no namespace, so its plain name is compared.
const char* Attribute(const XML_Char** attributes, const char* name) {
    for (const XML_Char** at = attributes; at[0] != nullptr; at += 2)
        if (std::strcmp(at[0], name) == 0) return at[1];
    return nullptr;
}

// Expat calls this for each start tag, with the summary that Summarize registered as `data`. The
// first address that has a location is kept. Operations recur in port types and bindings, which
// the set folds into one.
void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& summary = *static_cast<WsdlSummary*>(data);
    if (std::strcmp(name, kSoapAddress) == 0) {
        const char* location = Attribute(attributes, "location");
        if (summary.address.empty() && location != nullptr) summary.address = location;
    } else if (std::strcmp(name, kWsdlOperation) == 0) {
        if (const char* operation = Attribute(attributes, "name")) summary.operations.insert(operation);
    } else if (std::strcmp(name, kSoapBody) == 0) {
        if (const char* use = Attribute(attributes, "use")) summary.bodyUses.insert(use);
    }
}

// Why the WSDL describes another service than the one `client` calls; empty when it does not.
std::string OtherService(const WsdlSummary& summary, const ClientInfo& client) {
    // Every operation of the client must be there; further ones in the WSDL do no harm.
    for (const std::string& operation : client.operations)
        if (summary.operations.count(operation) == 0)
            return "the WSDL describes another service: it has no operation " + operation;
    const char* use = client.encoded ? "encoded" : "literal";
    // A WSDL that states no use at all is accepted, and so is one with both uses, since it is
    // enough that the client's is among them.
    if (!summary.bodyUses.empty() && summary.bodyUses.count(use) == 0)
        return "the WSDL describes another service: its messages are not " + std::string(use) + " (" +
               client.service + " is " + (client.encoded ? "rpc/encoded" : "document/literal") + ")";
    return "";
}

// Returning less than was offered makes curl give up with CURLE_WRITE_ERROR, which Fetch turns
// into the message about size. The bound is 4 << 20 = 4194304 bytes, and a body of exactly that
// size still passes.
size_t Collect(char* data, size_t size, size_t count, void* text) {
    auto& body = *static_cast<std::string*>(text);
    if (body.size() + size * count > kMaxWsdlBytes) return 0;
    body.append(data, size * count);
    return size * count;
}

bool Fetch(const std::string& url, double timeoutSeconds, std::string& body, std::string& why, bool& unanswered) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle) {
        why = "could not set up a transfer";
        return false;
    }
    // Starts empty, so that Fetch can tell whether curl wrote a message and otherwise use the
    // general text for the code. It must live as long as the transfer.
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http");
    // Fetch runs on the schedule's worker threads, where curl must not use signals for its
    // time-outs.
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    // Limits the whole transfer, not just the connection; 2.5 s are passed as 2500.
    curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
    curl_easy_setopt(handle.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle.get());
    if (result != CURLE_OK) {
        // Only a time-out counts as unanswered. A refused connection does not, so the endpoint's
        // next client still makes its own attempt.
        unanswered = result == CURLE_OPERATION_TIMEDOUT;
        why = *error != '\0' ? error : curl_easy_strerror(result);
        // Collect refuses only what would pass the bound.
        if (result == CURLE_WRITE_ERROR) why = "it is larger than " + std::to_string(kMaxWsdlBytes >> 20) + " MB";
        return false;
    }
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    // Redirects are not followed, as curl does so only on request: a 301 ends here as "HTTP status
    // 301".
    if (status != 200) {
        why = "HTTP status " + std::to_string(status);
        return false;
    }
    return true;
}

bool ReadLocal(const std::string& url, std::string& body, std::string& why) {
    const std::string path = strncasecmp(url.c_str(), "file://", 7) == 0 ? url.substr(7) : url;
    if (ReadFile(path, body)) return true;
    why = std::strerror(errno);
    return false;
}

}  // namespace

WsdlSummary Summarize(const std::string& wsdl) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator),
                                                                       &XML_ParserFree);
    WsdlSummary summary;
    if (!parser) return summary;
    XML_SetUserData(parser.get(), &summary);
    XML_SetStartElementHandler(parser.get(), OnStart);
    // XML_TRUE marks this as the last piece of the text, so a document that breaks off, or an
    // empty one, is an error.
    if (XML_Parse(parser.get(), wsdl.data(), static_cast<int>(wsdl.size()), XML_TRUE) != XML_STATUS_OK) {
        // The handler may have stored an address or operations before the error; they are thrown
        // away so that nothing from a broken text is used.
        summary = WsdlSummary();
        summary.problem = std::string(XML_ErrorString(XML_GetErrorCode(parser.get()))) + " at line " +
                          std::to_string(XML_GetCurrentLineNumber(parser.get()));
    }
    return summary;
}

std::string SoapAddress(const std::string& wsdl) { return Summarize(wsdl).address; }

bool ResolveWsdl(Target& target, const ClientInfo& client, double timeoutSeconds, std::string& why,
                 bool& unanswered) {
    // Cleared first, because Fetch sets it only when a transfer fails and ReadLocal not at all.
    unanswered = false;
    std::string body;
    const bool http = strncasecmp(target.url.c_str(), "http://", 7) == 0;
    if (!(http ? Fetch(target.url, timeoutSeconds, body, why, unanswered) : ReadLocal(target.url, body, why))) {
        why = "the WSDL could not be read: " + why;
        return false;
    }
    const WsdlSummary summary = Summarize(body);
    if (!summary.problem.empty()) {
        why = "the WSDL is no well-formed XML: " + summary.problem;
        return false;
    }
    const std::string& location = summary.address;
    if (location.empty()) {
        why = "the WSDL names no soap:address";
        return false;
    }
    why = OtherService(summary, client);
    if (!why.empty()) return false;
    // Parsed into a target of its own, so an unusable address leaves the caller's target as it
    // was.
    Target called;
    if (!ServiceTarget(location, called, why)) {
        why = "the WSDL's soap:address " + why;
        return false;
    }
    // The address must be the service itself; a second WSDL is refused, not followed.
    if (called.wsdl) {
        why = "the WSDL's soap:address " + QuotedUrl(location) + " names a WSDL";
        return false;
    }
    // The target's url and wsdl members keep their values; only the place to call is filled in.
    target.address = location;
    target.host = called.host;
    target.port = called.port;
    return true;
}

}  // namespace interop
