// Each client under valgrind's memcheck against the reference server: no invalid read or
// write, no use of uninitialised memory, and the same output as without it.
#include <gtest/gtest.h>

#include "ClientPrograms.h"
#include "Program.h"
#include "ServerProcess.h"

namespace {

class ValgrindTest : public testing::TestWithParam<Client> {};

TEST_P(ValgrindTest, NoMemoryErrorAgainstTheReferenceServer) {
    const ClientProgram& program = ProgramOf(GetParam());
    std::unique_ptr<ServerProcess> server = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(server) << "the reference server did not start";

    // Leaks are the sanitizer build's business; the drivers keep some results by design.
    const ProgramResult result = RunProgram(
        VALGRIND_PROGRAM,
        {VALGRIND_PROGRAM, "-q", "--error-exitcode=99", "--leak-check=no", program.path, server->host(), server->port()},
        {"VELT_TIMEOUT=60"}, std::chrono::seconds(240));

    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, ExpectedOutput(GetParam(), server->port()));
}

INSTANTIATE_TEST_SUITE_P(Clients, ValgrindTest, testing::ValuesIn(AllClients()),
                         [](const testing::TestParamInfo<Client>& info) { return ProgramOf(info.param).name; });

}  // namespace
