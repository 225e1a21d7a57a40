// Every client against a server that answers one operation badly and the rest soundly:
// the bad call prints "failed", every other call passes, nothing reaches standard error,
// the program exits 0 within its time-outs, and nothing of what the reply should not have
// got at (local files, other servers) shows up anywhere.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "ChildProcess.h"
#include "ClientPrograms.h"
#include "HostileReplies.h"
#include "MisbehavingServer.h"
#include "NumberPlaceholders.h"
#include "Runs.h"
#include "TestFiles.h"

namespace velt::test {
namespace {

struct Run {
    const HostileCase* hostile;
    Client client;
};

// Names the run in test listings, instead of a dump of its bytes.
void PrintTo(const Run& run, std::ostream* out) { *out << run.hostile->name << " on " << ProgramOf(run.client).name; }

std::vector<Run> AllRuns() {
    std::vector<Run> runs;
    for (const HostileCase& hostile : HostileCases()) {
        for (Client client : hostile.clients) {
            if (TargetOf(client, hostile.slot)) runs.push_back({&hostile, client});
        }
    }
    return runs;
}

std::string RunName(const testing::TestParamInfo<Run>& info) {
    return info.param.hostile->name + "_" + ProgramOf(info.param.client).name;
}

std::string UniqueMarker() {
    std::random_device random;
    return "velt-leaked-marker-" + std::to_string(random()) + "-" + std::to_string(random());
}

class HostileServerTest : public testing::TestWithParam<Run> {};

TEST_P(HostileServerTest, EachCallJudgedByItsReply) {
    const HostileCase& hostile = *GetParam().hostile;
    const Client client = GetParam().client;
    const ClientProgram& program = ProgramOf(client);
    const Target target = *TargetOf(client, hostile.slot);

    const TempDir dir("velt-hostile");
    ASSERT_TRUE(dir.Ok());
    const std::string marker = UniqueMarker();
    CaseContext context{"", dir.File("answer.txt"), dir.File("marker.txt")};
    WriteFile(context.answerFile, target.sound);
    WriteFile(context.markerFile, marker);
    const std::string trace = dir.File("trace");
    const std::string report = dir.File("report");

    std::unique_ptr<MisbehavingServer> server =
        MisbehavingServer::Start(target.soapAction, [&hostile, &target, context](const std::string& serverUrl) {
            CaseContext here = context;
            here.serverUrl = serverUrl;
            return hostile.reply(target, here);
        });
    ASSERT_TRUE(server) << "the echo servers did not start";

    std::vector<std::string> env{"VELT_TIMEOUT=" + std::to_string(hostile.timeoutSeconds), "VELT_CONNECT_TIMEOUT=5",
                                 "VELT_TRACE=" + trace, "VELT_REPORT=" + report};
    for (const std::string& entry : SanitizerEnvironment(client)) env.push_back(entry);
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult result =
        RunProgram(program.path, {program.path, "127.0.0.1", server->Port()}, env, std::chrono::seconds(150));
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_FALSE(result.timedOut) << "still running after 150 s";
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const std::string failed = hostile.verdict == Verdict::Fails ? target.soapAction : "";
    EXPECT_EQ(result.out, ExpectedOutput(client, server->Port(), failed));

    // Each affected call ends within its time-out; the sound ones take moments.
    const auto affected = std::count_if(program.lines.begin(), program.lines.end(),
                                        [&](const OutputLine& line) { return line.soapAction == target.soapAction; });
    EXPECT_LT(took, std::chrono::seconds(hostile.timeoutSeconds * affected + 10));

#ifndef VELT_SANITIZE  // the sanitizers' shadow memory and quarantine would count too
    // The largest reply is streamed past the reply limit: it must never be held whole.
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    EXPECT_LT(children.ru_maxrss, 192L * 1024) << "kilobytes resident in the client at most";
#endif

    // The runtime says why: every operation but the broken one is ok, and the broken one
    // failed for the reason of its case.
    const std::vector<interop::ReportedOperation> reported = interop::ParseOutcomeLines(ReadFile(report));
    // One report line per operation, and each verdict line of a client is one operation.
    EXPECT_EQ(reported.size(),
              static_cast<size_t>(std::count_if(program.lines.begin(), program.lines.end(),
                                                [](const OutputLine& line) { return !line.soapAction.empty(); })));
    for (const interop::ReportedOperation& operation : reported) {
        if (operation.soapAction != target.soapAction || hostile.verdict == Verdict::Passes) {
            EXPECT_TRUE(operation.ok) << operation.soapAction << ": " << operation.reason;
        } else {
            const std::optional<std::string> expected = ExpectedReason(hostile.name, target);
            ASSERT_TRUE(expected) << "no expected reason for " << hostile.name << "; it was: " << operation.reason;
            EXPECT_EQ(operation.ok, expected->empty()) << operation.soapAction;
            EXPECT_PRED2(MatchesWithNumbers, operation.reason, *expected) << operation.soapAction;
        }
    }

    EXPECT_EQ(result.out.find(marker), std::string::npos);
    EXPECT_EQ(result.err.find(marker), std::string::npos);
    EXPECT_EQ(ReadFile(trace).find(marker), std::string::npos) << "the trace holds what a reply's entity named";
    for (const velt::test::RecordedRequest& request : server->Requests())
        EXPECT_NE(request.target, "/xxe") << "a reply's entity made the client fetch from a server";
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileServerTest, testing::ValuesIn(AllRuns()), RunName);

}  // namespace
}  // namespace velt::test
