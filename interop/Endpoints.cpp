#include "Endpoints.h"

#include <algorithm>
#include <sstream>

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

// "http://host[:port][/]" into host and port (80 when none is given).
bool SplitBaseUrl(const std::string& url, std::string& host, std::string& port, std::string& why) {
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        why = "the base URL must start with http:// (the clients speak plain HTTP)";
        return false;
    }
    std::string rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find('/') != std::string::npos) {
        why = "the base URL must not have a path: the services' paths are appended to it";
        return false;
    }
    size_t portAt = std::string::npos;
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
    if (scheme.size() + host.size() + 1 + port.size() + std::string("/velt/groupBDL").size() >= kUrlBuffer) {
        why = "the base URL is too long for the clients";
        return false;
    }
    return true;
}

int ClientIndex(const std::string& word) {
    const std::vector<ClientInfo>& clients = Clients();
    for (size_t i = 0; i < clients.size(); ++i)
        if (word == clients[i].name || word == clients[i].service) return static_cast<int>(i);
    return -1;
}

}  // namespace

const std::vector<ClientInfo>& Clients() {
    static const std::vector<ClientInfo> clients{
        {"echocore",
         "baseDL",
         "base",
         {"echoString", "echoStringArray", "echoInteger", "echoIntegerArray", "echoFloat", "echoFloatArray",
          "echoStruct", "echoStructArray", "echoVoid", "echoBase64", "echoDate", "echoHexBinary", "echoDecimal",
          "echoBoolean"}},
        {"echonest",
         "groupBDL",
         "groupb",
         {"echoNestedArray", "echoNestedStruct", "echoSimpleTypesAsStruct", "echoStructAsSimpleTypes"}},
        {"echoflat",
         "cgroupB",
         "flat",
         {"echoNestedArray", "echoNestedStruct", "echoSimpleTypesAsStruct", "echoStructAsSimpleTypes"}},
    };
    return clients;
}

size_t OperationCount() {
    size_t count = 0;
    for (const ClientInfo& client : Clients()) count += client.operations.size();
    return count;
}

bool ParseEndpoints(const std::string& text, std::vector<Endpoint>& endpoints, std::string& error) {
    endpoints.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto refuse = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why + " (expected NAME BASE-URL [SERVICE...])";
        endpoints.clear();
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string name, url, word;
        if (!(words >> name) || name[0] == '#') continue;
        if (!(words >> url)) return refuse("no base URL after the name \"" + name + "\"");
        if (!IsUsableName(name))
            return refuse("the name \"" + name + "\" must be letters, digits, '.', '_' or '-', not starting with '.'");
        for (const Endpoint& other : endpoints)
            if (other.name == name)
                return refuse("the name \"" + name + "\" is taken by line " + std::to_string(other.line));
        Endpoint endpoint{name, "", "", std::vector<bool>(Clients().size(), false), number};
        std::string why;
        if (!SplitBaseUrl(url, endpoint.host, endpoint.port, why)) return refuse(why);
        bool any = false;
        while (words >> word) {
            const int index = ClientIndex(word);
            if (index < 0) return refuse("unknown service \"" + word + "\"");
            endpoint.runs[static_cast<size_t>(index)] = true;
            any = true;
        }
        if (!any) endpoint.runs.assign(Clients().size(), true);
        endpoints.push_back(std::move(endpoint));
    }
    if (endpoints.empty()) {
        error = "the file names no endpoint (expected lines NAME BASE-URL [SERVICE...])";
        return false;
    }
    return true;
}

}  // namespace interop
