// velt-interop run as a tester runs it, for the tests of whole runs.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClientRuns.h"
#include "TestFiles.h"

namespace velt::test {

// Sanitizer builds of the clients keep some memory until they end, by design; their
// suppression files, joined, serve all three.
inline std::vector<std::string> SanitizerSettings(const TempDir& dir) {
    std::string joined;
    for (const char* file : {ECHOCORE_LSAN, ECHONEST_LSAN, ECHOFLAT_LSAN}) joined += ReadFile(file);
    WriteFile(dir.File("lsan.supp"), joined);
    return ClientSanitizerSettings(dir.File("lsan.supp"));
}

// velt-interop with `args`, the clients' sanitizer settings and `env` over the test's
// environment, each call's time-out 20 s unless `args` says otherwise.
inline ProgramResult RunInterop(const TempDir& dir, const std::vector<std::string>& args,
                                const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv{VELT_INTEROP_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> settings = SanitizerSettings(dir);
    settings.push_back("VELT_TIMEOUT=20");
    settings.insert(settings.end(), env.begin(), env.end());
    return RunProgram(VELT_INTEROP_PROGRAM, argv, settings, std::chrono::seconds(200));
}

}  // namespace velt::test
