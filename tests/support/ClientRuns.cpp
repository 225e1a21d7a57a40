/*
 * Builds the text a client prints first and the sanitizer variables for its run.
 */
#include "ClientRuns.h"

#include <cstdlib>
#include <filesystem>

namespace velt::test {

std::string ExpectedHeader(const std::string& program, const std::string& host, const std::string& port) {
    return "Usage :\n " + program + " <server> <port>\n\nSending Requests to Server http://" + host + ":" + port +
           " ........\n\n";
}

std::vector<std::string> ClientSanitizerSettings(const std::string& leakSuppressions) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Options the test already has come first, joined by a colon: "detect_leaks=0" becomes
    // "ASAN_OPTIONS=detect_leaks=0:suppressions=" plus the path. An unset variable adds nothing.
    std::vector<std::string> settings{std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                                      "suppressions=" VELT_ODR_SUPPRESSIONS};
    // LeakSanitizer refuses to start with a suppression file that is not there.
    if (std::filesystem::exists(leakSuppressions))
        settings.push_back("LSAN_OPTIONS=print_suppressions=0:suppressions=" + leakSuppressions);
    return settings;
}

}  // namespace velt::test
