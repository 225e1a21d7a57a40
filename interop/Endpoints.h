// The endpoints file of velt-interop: one endpoint a line, `NAME BASE-URL [SERVICE...]`.
#pragma once

#include <string>
#include <vector>

namespace interop {

// One of the three clients, the service it calls and the operations it calls, in order.
struct ClientInfo {
    std::string name;      // "echocore"
    std::string service;   // "baseDL", the last part of its endpoint path
    std::string buildDir;  // where it is built, beside the folder of velt-interop
    std::vector<std::string> operations;
};

const std::vector<ClientInfo>& Clients();
// 22: every operation of every client.
size_t OperationCount();

struct Endpoint {
    std::string name;  // a file name: letters, digits, '.', '_', '-'
    std::string host;  // as the clients take it, "[::1]" for an IPv6 address
    std::string port;
    std::vector<bool> runs;  // by the index of Clients()
    int line = 0;
};

// Parses the text of an endpoints file. Blank lines and lines starting with '#' are
// skipped; a line naming no service runs all three. False with `error` naming the line.
bool ParseEndpoints(const std::string& text, std::vector<Endpoint>& endpoints, std::string& error);

}  // namespace interop
