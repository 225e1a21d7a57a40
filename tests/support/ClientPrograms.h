// The three clients as a tester runs them: where each program is, which endpoint it calls,
// and what it prints when every call is answered soundly. Every test of a client's
// console output takes the output from here.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace velt::test {

enum class Client { Core, Nest, Flat };

// One piece of a client's output: fixed text, or the verdict of one call.
struct OutputLine {
    std::string text;        // printed when the call is answered soundly (or always)
    std::string soapAction;  // the call this verdict belongs to; empty for fixed text
    std::string failedText;  // printed instead when that call fails
};

struct ClientProgram {
    std::string name;               // "echocore"
    std::string path;               // the built program
    std::string endpoint;           // "/velt/baseDL"
    std::string lsanSuppressions;   // what the driver keeps until exit, for sanitizer builds
    std::vector<OutputLine> lines;  // after the two header lines, in order
};

const ClientProgram& ProgramOf(Client client);
const std::vector<Client>& AllClients();
// Names the client in test listings.
void PrintTo(Client client, std::ostream* out);

// The whole standard output of `client` run as "<path> 127.0.0.1 <port>": every call
// successful, except those with `failedAction` (none when empty).
std::string ExpectedOutput(Client client, const std::string& port, const std::string& failedAction = "");

// What `client` prints after the two header lines, each verdict as `verdict` gives it for
// its line.
std::string ResultLines(Client client, const std::function<std::string(const OutputLine&)>& verdict);

// Environment entries every test run passes, for sanitizer builds (ignored otherwise): the
// client's LeakSanitizer suppressions, and the one-definition check told about the call
// table that the object-style clients export beside the runtime library.
std::vector<std::string> SanitizerEnvironment(Client client);

}  // namespace velt::test
