// The table of broken and hostile replies. Each case corrupts the reply of one operation
// of a client (its target) and says how the client must judge that call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ClientPrograms.h"
#include "ScriptedServer.h"

// What a case corrupts: the reply as a whole (Structure), or one value of a kind.
enum class Slot { Structure, String, Int, Float, DateTime, Base64, Hex, Array };

// An operation of a client together with a sound reply to start from.
struct Target {
    std::string soapAction;
    std::string endpoint;
    bool encoded = false;
    std::string wrapper;  // the response wrapper element, in the operations namespace
    std::string results;  // the result elements, with "{}" where the slot's value goes
    std::string sound;    // the slot's value in a sound reply
};

// The operation of `client` that a case of `slot` corrupts; none when the client has none.
std::optional<Target> TargetOf(velt::test::Client client, Slot slot);

// What a case may refer to: this server, and files a reply must never get at.
struct CaseContext {
    std::string serverUrl;   // "http://127.0.0.1:<port>"
    std::string answerFile;  // holds the target's sound value
    std::string markerFile;  // holds a text that must show up nowhere
};

enum class Verdict { Fails, Passes };

struct HostileCase {
    std::string name;
    Slot slot;
    std::function<velt::test::ScriptedReply(const Target&, const CaseContext&)> reply;
    Verdict verdict = Verdict::Fails;
    int timeoutSeconds = 20;  // VELT_TIMEOUT of the run
    std::vector<velt::test::Client> clients =
        velt::test::AllClients();  // where it applies, if the client has the target
};

const std::vector<HostileCase>& HostileCases();

// Why the runtime says the call broken by the case `name` failed, exactly, on `target`;
// none for a case the table does not know. "{n}" in it stands for any number.
std::optional<std::string> ExpectedReason(const std::string& name, const Target& target);
