/*
 * Describes what three client programs print, as ordered lists of lines, and builds expected
 * output from them. A line that depends on a call carries that call's SOAP action together with
 * its text for success and for failure; other lines have an empty action. ProgramOf holds the one
 * copy of each description, and the functions after it walk its lines, choosing a text by action
 * or asking a callback for it.
 */
#include "ClientPrograms.h"

#include "ClientRuns.h"

namespace velt::test {

namespace {

OutputLine Text(std::string text) { return {std::move(text), "", ""}; }

OutputLine Verdict(std::string soapAction, std::string passed = "successful\n") {
    return {std::move(passed), std::move(soapAction), "failed\n"};
}

const char kReturnedText[] =
    "successful\nReturned String :\nsome string that is sent encoded to either base64Binary or hexBinary\n";

ClientProgram Echocore() {
    ClientProgram program{"echocore", ECHOCORE_PROGRAM, "/velt/baseDL", ECHOCORE_LSAN, {}};
    // One operation yields two lines: simple("echoDate") adds "invoking echoDate..." and a verdict
    // under the action baseDL#echoDate.
    auto simple = [&program](const std::string& operation, std::string passed = "successful\n") {
        program.lines.push_back(Text("invoking " + operation + "...\n"));
        program.lines.push_back(Verdict("baseDL#" + operation, std::move(passed)));
    };
    simple("echoString");
    program.lines.push_back(Text("invoking echoStringArray...\n"));
    // Two verdicts share one action, so a failure of echoStringArray turns both into "failed"
    // while "Done" stays.
    program.lines.push_back(Verdict("baseDL#echoStringArray"));
    program.lines.push_back(Verdict("baseDL#echoStringArray"));
    program.lines.push_back(Text("Done\n"));
    for (const char* operation :
         {"echoInteger", "echoIntegerArray", "echoFloat", "echoFloatArray", "echoStruct", "echoStructArray"})
        simple(operation);
    program.lines.push_back(Text("invoking echoVoid...\n"));
    // Both texts are equal, so a failing echoVoid leaves the expected output unchanged. The action
    // is still set, so ResultLines asks its callback about this line.
    program.lines.push_back({"successful\n", "baseDL#echoVoid", "successful\n"});  // judged by nothing
    simple("echoBase64", kReturnedText);
    simple("echoDate");
    simple("echoHexBinary", kReturnedText);
    simple("echoDecimal");
    simple("echoBoolean");
    return program;
}

// The prefix goes straight before the operation, so it must bring its own '#': "cgroupB#" gives
// cgroupB#echoNestedArray.
ClientProgram GroupB(std::string name, std::string path, std::string endpoint, std::string lsan,
                     const std::string& actionPrefix) {
    ClientProgram program{std::move(name), std::move(path), std::move(endpoint), std::move(lsan), {}};
    for (const char* operation :
         {"echoNestedArray", "echoNestedStruct", "echoSimpleTypesAsStruct", "echoStructAsSimpleTypes"}) {
        program.lines.push_back(Text(std::string("invoking ") + operation + "...\n"));
        program.lines.push_back(Verdict(actionPrefix + operation));
    }
    return program;
}

}  // namespace

const ClientProgram& ProgramOf(Client client) {
    // The first call builds all three, whichever client is asked for; the returned references stay
    // valid from then on.
    static const ClientProgram core = Echocore();
    static const ClientProgram nest =
        GroupB("echonest", ECHONEST_PROGRAM, "/velt/groupBDL", ECHONEST_LSAN, "groupBDL#");
    static const ClientProgram flat = GroupB("echoflat", ECHOFLAT_PROGRAM, "/velt/cgroupB", ECHOFLAT_LSAN, "cgroupB#");
    switch (client) {
        case Client::Core:
            return core;
        case Client::Nest:
            return nest;
        case Client::Flat:
            break;
    }
    // Flat leaves the switch by its break, so that each path through the function returns a
    // program.
    return flat;
}

const std::vector<Client>& AllClients() {
    static const std::vector<Client> all{Client::Core, Client::Nest, Client::Flat};
    return all;
}

// GoogleTest looks for a function of this name to print a value, so messages show the program's
// name, not raw bytes.
void PrintTo(Client client, std::ostream* out) { *out << ProgramOf(client).name; }

std::string ExpectedOutput(Client client, const std::string& port, const std::string& failedAction) {
    const ClientProgram& program = ProgramOf(client);
    std::string out = ExpectedHeader(program.path, "127.0.0.1", port);
    for (const OutputLine& line : program.lines) {
        // Without the test for empty, a run with no failure would match the plain lines, whose
        // action is empty too, and replace them with their empty failedText. An action that no
        // line carries gives the same output as full success.
        const bool failed = !failedAction.empty() && line.soapAction == failedAction;
        out += failed ? line.failedText : line.text;
    }
    return out;
}

std::string ResultLines(Client client, const std::function<std::string(const OutputLine&)>& verdict) {
    std::string out;
    // The callback sees only lines with an action, in printing order, and its result is added as
    // it is, so it must supply the line break itself.
    for (const OutputLine& line : ProgramOf(client).lines) out += line.soapAction.empty() ? line.text : verdict(line);
    return out;
}

std::vector<std::string> SanitizerEnvironment(Client client) {
    return ClientSanitizerSettings(ProgramOf(client).lsanSuppressions);
}

}  // namespace velt::test
