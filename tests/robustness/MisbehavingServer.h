// An echo server that misbehaves for one operation only: every request is answered by the
// reference server behind it, except those carrying the chosen SOAPAction, which get what
// the test scripts. Requests under /healthy are always forwarded (with that prefix taken
// off), so that a scripted reply can point a client at a sound answer. Started rewriting, it
// is a proxy that hands every reply of the reference server to the test to change.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedServer.h"
#include "ServerProcess.h"

class MisbehavingServer {
public:
    // Called for every request that carries the chosen SOAPAction; `serverUrl` is
    // "http://127.0.0.1:<port>" of this server.
    using Misbehaviour = std::function<velt::test::ScriptedReply(const std::string& serverUrl)>;

    // Gives the body to send for the reference server's reply `body` to a request with `soapAction`.
    using Rewrite = std::function<std::string(const std::string& soapAction, const std::string& body)>;

    // Null when the reference server or the scripted server did not come up.
    static std::unique_ptr<MisbehavingServer> Start(std::string soapAction, Misbehaviour misbehaviour);
    static std::unique_ptr<MisbehavingServer> StartRewriting(Rewrite rewrite);
    ~MisbehavingServer();

    std::string Port() const { return std::to_string(m_scripted.Port()); }
    std::string Url(const std::string& path = "") const { return m_scripted.Url(path); }
    std::vector<velt::test::RecordedRequest> Requests() const { return m_scripted.Requests(); }

private:
    MisbehavingServer(std::unique_ptr<velt::test::ServerProcess> reference) : m_reference(std::move(reference)) {}
    velt::test::ScriptedReply Forward(const velt::test::RecordedRequest& request, const std::string& target) const;

    std::unique_ptr<velt::test::ServerProcess> m_reference;
    velt::test::ScriptedServer m_scripted;
};
