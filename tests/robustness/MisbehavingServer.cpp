/*
 * Puts a scripted HTTP server in front of a reference server process and decides per request
 * whether to relay it or let the test shape the answer. Both factories bring up the reference
 * server, install the handler and only then start listening, so no request can arrive before the
 * handler is set. The handler keeps a raw pointer to the object, which stays valid because
 * returning the unique_ptr moves ownership and not the object.
 */
#include "MisbehavingServer.h"

#include <httplib.h>
#include <strings.h>

using velt::test::ServerProcess;

using velt::test::RecordedRequest;
using velt::test::ScriptedReply;

namespace {

const char kHealthyPrefix[] = "/healthy";

// The SOAPAction header without its quotes.
std::string SoapActionOf(const RecordedRequest& request) {
    std::string action = request.Header("SOAPAction");
    // The size test keeps a lone quote from counting as both ends. "\"a#b\"" becomes a#b, and an
    // unquoted value comes back unchanged.
    if (action.size() >= 2 && action.front() == '"' && action.back() == '"')
        action = action.substr(1, action.size() - 2);
    return action;
}

}  // namespace

std::unique_ptr<MisbehavingServer> MisbehavingServer::Start(std::string soapAction, Misbehaviour misbehaviour) {
    std::unique_ptr<ServerProcess> reference = ServerProcess::StartReferenceServer();
    if (!reference) return nullptr;
    std::unique_ptr<MisbehavingServer> server(new MisbehavingServer(std::move(reference)));
    MisbehavingServer* self = server.get();
    server->m_scripted.SetHandler([self, soapAction, misbehaviour](const RecordedRequest& request) {
        // Tested before the SOAPAction, so a client sent here with the chosen action still gets a
        // sound answer. sizeof counts the terminating NUL, hence the - 1: "/healthy/velt" loses 8
        // characters and becomes "/velt".
        if (request.target.rfind(kHealthyPrefix, 0) == 0)
            return self->Forward(request, request.target.substr(sizeof kHealthyPrefix - 1));
        if (SoapActionOf(request) == soapAction) return misbehaviour(self->Url());
        return self->Forward(request, request.target);
    });
    if (!server->m_scripted.Start()) return nullptr;
    return server;
}

std::unique_ptr<MisbehavingServer> MisbehavingServer::StartRewriting(Rewrite rewrite) {
    std::unique_ptr<ServerProcess> reference = ServerProcess::StartReferenceServer();
    if (!reference) return nullptr;
    std::unique_ptr<MisbehavingServer> server(new MisbehavingServer(std::move(reference)));
    MisbehavingServer* self = server.get();
    server->m_scripted.SetHandler([self, rewrite](const RecordedRequest& request) {
        ScriptedReply reply = self->Forward(request, request.target);
        // Only the body changes; status and Content-Type stay those of the reference server. A
        // failed forward passes through here too, with an empty body.
        reply.body = rewrite(SoapActionOf(request), reply.body);
        return reply;
    });
    if (!server->m_scripted.Start()) return nullptr;
    return server;
}

// Stopped while both members still exist, since the handler reaches m_reference through its raw
// pointer.
MisbehavingServer::~MisbehavingServer() { m_scripted.Stop(); }

ScriptedReply MisbehavingServer::Forward(const RecordedRequest& request, const std::string& target) const {
    httplib::Client reference(m_reference->host(), std::stoi(m_reference->port()));
    reference.set_read_timeout(30, 0);
    httplib::Headers headers;
    for (const auto& [name, value] : request.headers) {
        // Header names are case-insensitive. Content-Type goes to Post separately, and httplib
        // writes the connection's own headers such as Host and Content-Length.
        if (strcasecmp(name.c_str(), "SOAPAction") == 0) headers.emplace(name, value);
    }
    const std::string contentType = request.Header("Content-Type");
    httplib::Result answer = reference.Post(target.c_str(), headers, request.body, contentType.c_str());
    ScriptedReply reply;
    // No HTTP answer at all becomes a 502 with an empty body, which keeps it apart from an error
    // status the reference server sent itself.
    if (!answer) {
        reply.status = 502;
        return reply;
    }
    reply.status = answer->status;
    reply.headers.emplace_back("Content-Type", answer->get_header_value("Content-Type"));
    reply.body = answer->body;
    return reply;
}
