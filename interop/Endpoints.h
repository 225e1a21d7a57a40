// The endpoints file of velt-interop: one server a line, either `NAME BASE-URL [SERVICE...]`
// or `NAME SERVICE=URL...`, each service then at a URL of its own (a WSDL's among them).
#pragma once

#include <string>
#include <vector>

#include "ClientTable.h"

namespace interop {

// Where one client is sent, as it takes it: `<server> <port>`, to which it appends
// "/velt/<service>". For a service at a path of its own, the port text carries that path
// and ends in '#', so that the client's own path becomes a fragment, which is never sent.
struct Target {
    std::string url;      // as the tester gave it: the service's URL or its WSDL's
    bool wsdl = false;    // `url` names a WSDL, over HTTP or a local file
    std::string address;  // the URL called: `url`, or the WSDL's soap:address once read
    std::string host;  // as the clients take it, "[::1]" for an IPv6 address
    std::string port;  // "8080", or "8080/soap/base.php#"
};

struct Endpoint {
    std::string name;             // a file name: letters, digits, '.', '_', '-'
    std::vector<bool> runs;       // by the index of Clients()
    std::vector<Target> targets;  // by the index of Clients(); set where `runs` is
    int line = 0;
};

// A URL as a message quotes it: in quotes, cut to 200 characters and shown with nothing
// that could drive a terminal (it may be a server's word, from its WSDL).
std::string QuotedUrl(const std::string& url);

// The lines of a list file, as any editor writes them: ended by LF, CR LF or CR alone, a
// byte order mark at the start left out.
std::vector<std::string> ListLines(const std::string& text);

// A line of a list file without its comment: a '#' at the start or after a blank, and what
// follows it.
std::string WithoutComment(const std::string& line);

// Parses the text of an endpoints file. Blank lines, lines starting with '#' and what
// follows a '#' after a blank are skipped; a base URL naming no service runs all three.
// False with `error` naming the line.
bool ParseEndpoints(const std::string& text, std::vector<Endpoint>& endpoints, std::string& error);

// The client's host and port text for the service at `url` (http only, any path and
// query, port 80 when none); false with `why`.
bool ServiceTarget(const std::string& url, Target& target, std::string& why);

}  // namespace interop
