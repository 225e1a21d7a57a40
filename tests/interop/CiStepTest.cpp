// velt-interop as a step of a CI job: the CI examples under bash -e, junit.xml as two CI
// readers take it, the options CI users expect, known failures, a baseline, and a dead server
// that costs no more than its time-outs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "InteropRuns.h"
#include "MisbehavingServer.h"
#include "ScriptedServer.h"

namespace velt::test {
namespace {

const char kFault[] = "Fault SOAP-ENV:Server: echoStruct broken on purpose";

// The last line of `text`.
std::string LastLine(const std::string& text) {
    std::string line, last;
    std::istringstream lines(text);
    while (std::getline(lines, line)) last = line;
    return last;
}

class CiStepTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Every service as the reference server answers it, but echoStruct's Fault.
        s_broken = MisbehavingServer::Start("baseDL#echoStruct", [](const std::string&) {
            return ScriptedReply::Xml(
                "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>echoStruct broken on purpose"
                "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
                500);
        });
    }
    static void TearDownTestSuite() { s_broken.reset(); }

    void SetUp() override { ASSERT_TRUE(s_broken) << "the server did not start"; }

    std::string Broken() const { return "http://127.0.0.1:" + s_broken->Port(); }

    // Runs velt-interop on `endpoints` with the report in the folder "report".
    ProgramResult Run(const std::string& endpoints, std::vector<std::string> args = {},
                      const std::vector<std::string>& env = {}) {
        WriteFile(m_dir.File("endpoints.txt"), endpoints);
        args.insert(args.begin(), {m_dir.File("endpoints.txt"), "-o", m_dir.File("report")});
        return RunInterop(m_dir, args, env);
    }

    // `command` run by bash, with the clients' sanitizer settings.
    ProgramResult Shell(const std::string& command, std::vector<std::string> env = {}) {
        const std::vector<std::string> settings = SanitizerSettings(m_dir);
        env.insert(env.begin(), settings.begin(), settings.end());
        return RunProgram("/bin/bash", {"bash", "-c", command}, env, std::chrono::seconds(200));
    }

    static std::unique_ptr<MisbehavingServer> s_broken;
    TempDir m_dir{"velt-interop-ci"};
};

std::unique_ptr<MisbehavingServer> CiStepTest::s_broken;

// Under bash -e, as both CIs run their scripts, the job stops at velt-interop's exit 1; the
// reports it names are there all the same, and the CI keeps them whatever the status.
TEST_F(CiStepTest, TheExamplesKeepTheReportsOfAFailingRun) {
    for (const char* ci : {"github", "gitlab"}) {
        SCOPED_TRACE(ci);
        TempDir checkout{"velt-interop-checkout"};
        std::filesystem::create_directories(checkout.File("build/bin"));
        std::filesystem::create_directories(checkout.File("ci"));
        std::filesystem::create_symlink(VELT_INTEROP_PROGRAM, checkout.File("build/bin/velt-interop"));
        WriteFile(checkout.File("ci/endpoints.txt"), "broken " + Broken() + " baseDL\n");
        const std::string example = std::string(CI_EXAMPLES) + "/" + ci + "-interop.yml";
        const ProgramResult steps =
            RunProgram(PYTHON_PROGRAM, {PYTHON_PROGRAM, CI_STEPS, ci, example, checkout.File("")},
                       SanitizerSettings(m_dir), std::chrono::seconds(200));
        ASSERT_EQ(steps.exitCode, 0) << steps.err;
        const std::string when = std::string(ci) == "github" ? "${{ !cancelled() }}" : "when: always";
        const std::string junit = "kept velt-interop-junit.xml | " + when + "\n";
        const std::string report = "kept velt-interop-report/ | " + when + "\n";
        EXPECT_EQ(steps.out, "exit 1\n" + (std::string(ci) == "github" ? junit + report : report + junit)) << steps.err;
        EXPECT_NE(ReadFile(checkout.File("velt-interop-junit.xml")).find(kFault), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(checkout.File("velt-interop-report/report.html")));
    }
}

// A wrong answer is a failure, no answer an error, what the user left out skipped; the totals
// on <testsuites> and on each <testsuite>; the request and reply of each call beside it. Read
// back as two CI tools read it.
TEST_F(CiStepTest, JunitTellsFailuresErrorsAndSkipsApart) {
    const std::string junit = m_dir.File("elsewhere.xml");
    const ProgramResult run = Run("broken " + Broken() + " baseDL\n"
                                  "refused http://127.0.0.1:1 groupBDL\n"
                                  "nowsdl cgroupB=" + Broken() + "/nowhere?wsdl\n",
                                  {"--skip", "echoVoid", "--junit", junit, "-j", "1"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(ReadFile(junit), ReadFile(m_dir.File("report/junit.xml")));

    const ProgramResult parsed = RunProgram(PYTHON_PROGRAM, {PYTHON_PROGRAM, JUNIT_COUNTS, junit});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    for (const std::string& line : std::vector<std::string>{
             "testsuites 22 1 8 1 timed\nbroken.baseDL 14 1 0 1\n",
             "broken.baseDL echoStruct | failure: " + std::string(kFault) + "\nbroken.baseDL echoStruct | out: request reply\n",
             "broken.baseDL echoVoid | skipped: skipped\n",
             "refused.groupBDL 4 0 4 0\nrefused.groupBDL echoNestedArray | error: connection refused by 127.0.0.1:1\n",
             "nowsdl.cgroupB 4 0 4 0\nnowsdl.cgroupB echoNestedArray | error: the WSDL could not be read: HTTP status 404\n",
         })
        EXPECT_NE(parsed.out.find(line), std::string::npos) << line << "\nin\n" << parsed.out;

    const ProgramResult converted = RunProgram(JUNIT2JSON_PROGRAM, {JUNIT2JSON_PROGRAM, junit});
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    const nlohmann::json root = nlohmann::json::parse(converted.out);
    EXPECT_EQ(root["tests"], 22);
    EXPECT_EQ(root["failures"], 1);
    EXPECT_EQ(root["errors"], 8);
    EXPECT_EQ(root["skipped"], 1);
    EXPECT_TRUE(root["time"].is_number());
    std::map<std::string, std::string> kinds;  // "suite operation" to its result's kind and message
    for (const nlohmann::json& suite : root["testsuite"]) {
        size_t failures = 0, errors = 0, skipped = 0;
        for (const nlohmann::json& test : suite["testcase"]) {
            std::string kind = "passed";
            for (const char* name : {"failure", "error", "skipped"})
                if (test.contains(name)) kind = std::string(name) + ": " + test[name][0]["message"].get<std::string>();
            failures += test.contains("failure");
            errors += test.contains("error");
            skipped += test.contains("skipped");
            kinds[suite["name"].get<std::string>() + " " + test["name"].get<std::string>()] = kind;
            if (kind.rfind("failure", 0) == 0) {
                EXPECT_NE(test["system-out"][0].get<std::string>().find("POST /velt/baseDL"), std::string::npos);
            }
        }
        EXPECT_EQ(suite["tests"], suite["testcase"].size());
        EXPECT_EQ(suite["failures"], failures);
        EXPECT_EQ(suite["errors"], errors);
        EXPECT_EQ(suite["skipped"], skipped);
    }
    EXPECT_EQ(kinds["broken.baseDL echoString"], "passed");
    EXPECT_EQ(kinds["broken.baseDL echoStruct"], "failure: " + std::string(kFault));
    EXPECT_EQ(kinds["broken.baseDL echoVoid"], "skipped: skipped");
    EXPECT_EQ(kinds["refused.groupBDL echoNestedStruct"], "error: connection refused by 127.0.0.1:1");
    EXPECT_EQ(kinds["nowsdl.cgroupB echoNestedStruct"], "error: the WSDL could not be read: HTTP status 404");
}

// The totals close the run, over the listed services only; --only and --skip choose what is
// reported; '-' reads the endpoints from standard input; --opt=value as --opt value.
TEST_F(CiStepTest, TotalsAndChosenOperations) {
    WriteFile(m_dir.File("endpoints.txt"), "broken " + Broken() + " baseDL\n");
    const struct {
        std::string options;
        int status;
        std::string summary;
        std::string totals;
    } cases[] = {
        {"", 1, "broken: 13 of 14 ok, 1 failed", "13 passed, 1 failed"},
        {"--only=echoString,echoStruct", 1, "broken: 1 of 2 ok, 1 failed, 12 skipped", "1 passed, 1 failed, 12 skipped"},
        // Nothing run is no success.
        {"--only echoNestedArray", 1, "broken: 0 of 0 ok, 14 skipped", "0 passed, 0 failed, 14 skipped"},
        {"--skip=echoStruct --timeout=5", 0, "broken: 13 of 13 ok, 1 skipped", "13 passed, 0 failed, 1 skipped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const ProgramResult run = Shell(std::string(VELT_INTEROP_PROGRAM) + " - -o " + m_dir.File("report") + " " +
                                        c.options + " < " + m_dir.File("endpoints.txt"));
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        EXPECT_NE(("\n" + run.err).find("\n" + c.summary + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(LastLine(run.err), c.totals) << run.err;
        EXPECT_EQ(run.err.find("not listed"), std::string::npos);
        EXPECT_EQ(run.err.find("groupBDL"), std::string::npos);
    }
}

// On a terminal: the runs in progress redrawn and the totals in colour, unless asked not to;
// TERM=dumb gets no escape at all.
TEST_F(CiStepTest, TheConsoleWritesEscapesOnlyWhereWanted) {
    WriteFile(m_dir.File("endpoints.txt"), "broken " + Broken() + " baseDL\n");
    const struct {
        std::string env;
        std::string options;
        bool live, colour;
    } cases[] = {
        {"TERM=xterm", "", true, true},
        {"TERM=xterm", "--quiet", false, true},
        {"TERM=xterm", "--no-color", true, false},
        {"TERM=xterm NO_COLOR=1", "", true, false},
        {"TERM=dumb", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env + " " + c.options);
        // script(1) gives velt-interop a terminal of its own.
        const ProgramResult run =
            Shell("env " + c.env + " script -qec '" + VELT_INTEROP_PROGRAM + " " + m_dir.File("endpoints.txt") + " -o " +
                  m_dir.File("report") + " " + c.options + "' /dev/null < /dev/null");
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_EQ(run.out.find(" calls, ") != std::string::npos, c.live) << run.out;
        EXPECT_EQ(run.out.find("\033[1;31m13 passed, 1 failed\033[0m") != std::string::npos, c.colour) << run.out;
        if (!c.live && !c.colour) {
            EXPECT_EQ(run.out.find('\033'), std::string::npos) << run.out;
        }
        EXPECT_NE(run.out.find("13 passed, 1 failed"), std::string::npos) << run.out;
    }
}

// A known failure is reported as expected and leaves the status 0; one that passes is told as
// fixed; a line naming what is not there is refused before any run.
TEST_F(CiStepTest, KnownFailuresAreExpected) {
    const std::string endpoints = "broken " + Broken() + " baseDL\nrefused http://127.0.0.1:1 echonest\n";
    WriteFile(m_dir.File("known.txt"), "# known to fail\n"
                                       "broken baseDL echoStruct   # the Fault\n"
                                       "broken echocore echoString\n"
                                       "refused groupBDL echoNestedArray\nrefused groupBDL echoNestedStruct\n"
                                       "refused groupBDL echoSimpleTypesAsStruct\n"
                                       "refused groupBDL echoStructAsSimpleTypes\n");
    const ProgramResult run = Run(endpoints, {"--expect-failures", m_dir.File("known.txt")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("\nbroken: 13 of 14 ok, 1 failed as expected\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\nfixed: broken baseDL echoString passed, though listed as a known failure\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(LastLine(run.err), "13 passed, 0 failed, 5 failed as expected") << run.err;
    const std::string md = ReadFile(m_dir.File("report/report.md"));
    EXPECT_NE(md.find("\u2717 failed as expected: " + std::string(kFault)), std::string::npos) << md;
    EXPECT_NE(ReadFile(m_dir.File("report/junit.xml")).find("<skipped message=\"expected failure: " + std::string(kFault)),
              std::string::npos);
    EXPECT_NE(ReadFile(m_dir.File("report/report.json")).find("\"operation\":\"echoStruct\",\"verdict\":\"failed\""),
              std::string::npos);
    EXPECT_NE(ReadFile(m_dir.File("report/report.json")).find("echoStruct.txt\",\"expected\":true}"), std::string::npos);

    const struct {
        std::string line;
        std::string why;
    } stale[] = {
        {"gone baseDL echoString", "no server \"gone\" in the endpoints file"},
        {"broken groupBDL echoNestedArray", "the server broken lists no service \"groupBDL\""},
        {"broken baseDL echoNestedArray", "the service baseDL has no operation \"echoNestedArray\""},
        {"broken baseDL", "not three words"},
    };
    for (const auto& c : stale) {
        WriteFile(m_dir.File("known.txt"), "broken baseDL echoStruct\n" + c.line + "\n");
        const ProgramResult refused = Run(endpoints, {"--expect-failures", m_dir.File("known.txt")});
        EXPECT_EQ(refused.exitCode, 2) << c.line;
        EXPECT_EQ(refused.err, "velt-interop: " + m_dir.File("known.txt") + ": line 2: " + c.why +
                                   " (expected SERVER SERVICE OPERATION)\n");
    }
}

// Against an earlier run's report.json: what went from ok to failed is a regression, and only
// a regression fails the run; what went the other way is a fix. Both are named in the console,
// report.md and report.html.
TEST_F(CiStepTest, ABaselineNamesRegressionsAndFixes) {
    const std::string endpoints = "broken " + Broken() + " baseDL\n";
    ASSERT_EQ(Run(endpoints).exitCode, 1);
    const std::string earlier = ReadFile(m_dir.File("report/report.json"));
    WriteFile(m_dir.File("same.json"), earlier);
    const ProgramResult same = Run(endpoints, {"--baseline", m_dir.File("same.json")});
    EXPECT_EQ(same.exitCode, 0) << "a failure known from before is no regression\n" << same.err;
    EXPECT_EQ(same.err.find("regression"), std::string::npos) << same.err;

    // The earlier run had echoStruct ok and echoString failed.
    std::string changed = earlier;
    const std::string structFailed = "\"operation\":\"echoStruct\",\"verdict\":\"failed\"";
    const std::string stringOk = "\"operation\":\"echoString\",\"verdict\":\"ok\"";
    ASSERT_NE(changed.find(structFailed), std::string::npos) << changed;
    ASSERT_NE(changed.find(stringOk), std::string::npos) << changed;
    changed.replace(changed.find(structFailed), structFailed.size(), "\"operation\":\"echoStruct\",\"verdict\":\"ok\"");
    changed.replace(changed.find(stringOk), stringOk.size(), "\"operation\":\"echoString\",\"verdict\":\"failed\"");
    WriteFile(m_dir.File("old.json"), changed);
    const ProgramResult run = Run(endpoints, {"--baseline=" + m_dir.File("old.json")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("\nregression: broken baseDL echoStruct: \u2717 failed: " + std::string(kFault) + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\nfixed since the baseline: broken baseDL echoString\n"), std::string::npos) << run.err;
    EXPECT_EQ(LastLine(run.err), "13 passed, 1 failed");
    for (const char* file : {"report/report.md", "report/report.html"}) {
        const std::string text = ReadFile(m_dir.File(file));
        EXPECT_NE(text.find("Regressions since " + m_dir.File("old.json")), std::string::npos) << file;
        EXPECT_NE(text.find("broken baseDL echoStruct: \u2717 failed: " + std::string(kFault)), std::string::npos) << file;
        EXPECT_NE(text.find("Fixes since " + m_dir.File("old.json")), std::string::npos) << file;
        EXPECT_NE(text.find("broken baseDL echoString: \u2713 ok"), std::string::npos) << file;
    }

    WriteFile(m_dir.File("bad.json"), "{\"servers\": 3}");
    const ProgramResult bad = Run(endpoints, {"--baseline", m_dir.File("bad.json")});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "velt-interop: " + m_dir.File("bad.json") + ": not a report.json of velt-interop\n");
}

// A server that never answers costs its first client two time-outs (the client is ended after
// the second, so two calls failed, not three); its other services are not waited for again.
TEST_F(CiStepTest, ADeadServerCostsAboutOneTimeout) {
    ScriptedServer silent;
    ScriptedReply never;
    never.action = ScriptedReply::Action::NeverAnswer;
    silent.SetFallback(never);
    ASSERT_TRUE(silent.Start());
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult run =
        Run("silent http://127.0.0.1:" + std::to_string(silent.Port()) + "\n", {"--timeout", "2"});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("\nsilent: 0 of 22 ok, 2 failed, 20 not run\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("silent echonest: 0 of 4 ok (0 ms), the server stopped answering"), std::string::npos)
        << run.err;
    EXPECT_EQ(LastLine(run.err), "0 passed, 22 failed");
    const std::string junit = ReadFile(m_dir.File("report/junit.xml"));
    EXPECT_NE(junit.find("<testsuites name=\"velt-interop\" tests=\"22\" failures=\"0\" errors=\"22\" skipped=\"0\""),
              std::string::npos)
        << junit;

    // Described by WSDLs the server never sends: the first costs a time-out, the others none.
    const std::string silentUrl = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/velt/";
    const ProgramResult described = Run("silent baseDL=" + silentUrl + "baseDL?wsdl groupBDL=" + silentUrl +
                                            "groupBDL?wsdl cgroupB=" + silentUrl + "cgroupB?wsdl\n",
                                        {"--timeout", "2"});
    EXPECT_EQ(described.exitCode, 1) << described.err;
    EXPECT_NE(described.err.find("silent echocore: 0 of 14 ok (0 ms), the WSDL could not be read: "), std::string::npos)
        << described.err;
    EXPECT_NE(described.err.find("silent echonest: 0 of 4 ok (0 ms), the server stopped answering"), std::string::npos)
        << described.err;
    EXPECT_NE(described.err.find("silent echoflat: 0 of 4 ok (0 ms), the server stopped answering"), std::string::npos)
        << described.err;
}

}  // namespace
}  // namespace velt::test
