// velt-interop as a careless tester runs it: list files as other editors write them, a
// folder or standard input given where a file is wanted, a baseline that is no report, and
// a machine out of file descriptors. Each is taken as meant or refused with its reason.
#include <gtest/gtest.h>

#include <filesystem>

#include "InteropRuns.h"

namespace velt::test {
namespace {

class CarelessTesterTest : public testing::Test {
protected:
    // velt-interop on `endpoints`, with `files` written beside it and `args` after its own.
    ProgramResult Run(const std::string& endpoints, const std::vector<std::pair<std::string, std::string>>& files,
                      std::vector<std::string> args) {
        WriteFile(m_dir.File("endpoints.txt"), endpoints);
        for (const auto& [name, text] : files) WriteFile(m_dir.File(name), text);
        std::filesystem::create_directories(m_dir.File("folder"));
        for (std::string& arg : args)
            if (arg.rfind("@", 0) == 0) arg = m_dir.File(arg.substr(1));
        args.insert(args.begin(), {m_dir.File("endpoints.txt"), "-o", m_dir.File("report"), "--quiet"});
        return RunInterop(m_dir, args);
    }

    TempDir m_dir{"velt-interop-careless"};
};

const char kDown[] = "down http://127.0.0.1:1 echoflat\n";

// List files with a byte order mark, or lines ended by CR alone, read as their editors show them.
TEST_F(CarelessTesterTest, ListFilesAreReadAsTheirEditorsShowThem) {
    const struct {
        std::string endpoints, failures;
    } cases[] = {
        {"\xEF\xBB\xBF" "down http://127.0.0.1:1 echoflat\n", "\xEF\xBB\xBF" "down cgroupB echoNestedArray\n"},
        {"# old editor\rdown http://127.0.0.1:1 echoflat\r", "# a comment\rdown cgroupB echoNestedArray\r"},
        {"down http://127.0.0.1:1 echoflat\r\n", "down cgroupB echoNestedArray\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult run = Run(c.endpoints, {{"known.txt", c.failures}}, {"--expect-failures", "@known.txt"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("down: 0 of 4 ok, 3 failed, 1 failed as expected\n"), std::string::npos) << run.err;
    }
}

// What cannot be what the tester meant is refused before any run, with its reason.
TEST_F(CarelessTesterTest, WhatCannotBeMeantIsRefused) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> files;
        std::string error;
    } cases[] = {
        {{"--expect-failures", "@folder"}, {}, "@folder: Is a directory"},
        {{"--baseline", "@folder"}, {}, "@folder: Is a directory"},
        {{"--baseline", "@old.json"},
         {{"old.json", R"({"servers":[{"name":"down","cells":[{"service":"groupBDL","operation":"echoNestedArray",)"
                       R"("verdict":"fine"}]}]})"}},
         "@old.json: not a report.json of velt-interop"},
    };
    for (const auto& c : cases) {
        const ProgramResult run = Run(kDown, c.files, c.args);
        std::string error = c.error;
        error.replace(0, 1, m_dir.File(""));
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(run.err, "velt-interop: " + error + "\n");
    }
    const ProgramResult folder = RunInterop(m_dir, {m_dir.File("folder"), "-o", m_dir.File("report")});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_EQ(folder.err, "velt-interop: " + m_dir.File("folder") + ": Is a directory\n");

    // Standard input holds one file.
    const ProgramResult twice = RunInterop(m_dir, {"-", "--expect-failures", "-"});
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_EQ(twice.err,
              "velt-interop: the endpoints and --expect-failures cannot both be read from standard input"
              " (see velt-interop --help)\n");
}

// A report folder given by mistake, one holding a file of the user's named as a report
// file, is refused before any run, and the file stays; an earlier report is replaced.
TEST_F(CarelessTesterTest, AUsersFileNamedAsAReportFileIsKept) {
    for (const char* name : {"report.md", "report.html", "report.json", "junit.xml"}) {
        std::filesystem::create_directories(m_dir.File("project"));
        WriteFile(m_dir.File("project/") + name, "my own notes\n");
        WriteFile(m_dir.File("endpoints.txt"), kDown);
        const ProgramResult run = RunInterop(m_dir, {m_dir.File("endpoints.txt"), "-o", m_dir.File("project")});
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_EQ(run.err, "velt-interop: " + m_dir.File("project/") + name +
                               ": not a file of a report of velt-interop; give -o a folder of its own\n");
        EXPECT_EQ(ReadFile(m_dir.File("project/") + name), "my own notes\n");
        std::filesystem::remove_all(m_dir.File("project"));
    }
    WriteFile(m_dir.File("endpoints.txt"), kDown);
    const std::vector<std::string> args{m_dir.File("endpoints.txt"), "-o", m_dir.File("report"), "--quiet"};
    EXPECT_EQ(RunInterop(m_dir, args).exitCode, 1);
    EXPECT_EQ(RunInterop(m_dir, args).exitCode, 1) << "an earlier report is no file of the user's";
}

// A URL with bytes that are no UTF-8 still makes a report.json that reads back, as the
// baseline of the next run.
TEST_F(CarelessTesterTest, AnOddUrlMakesAReportThatReadsBack) {
    WriteFile(m_dir.File("endpoints.txt"), "odd baseDL=http://127.0.0.1:1/\xFF\xFE\xC3\n");
    const std::vector<std::string> args{m_dir.File("endpoints.txt"), "-o", m_dir.File("report"), "--quiet"};
    ASSERT_EQ(RunInterop(m_dir, args).exitCode, 1);
    std::filesystem::rename(m_dir.File("report/report.json"), m_dir.File("old.json"));
    std::vector<std::string> again = args;
    again.insert(again.end(), {"--baseline", m_dir.File("old.json")});
    const ProgramResult run = RunInterop(m_dir, again);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(m_dir.File("report/report.json")).find("\"url\":\"http://127.0.0.1:1/\\\\xFF\\\\xFE\\\\xC3\""),
              std::string::npos);
}

// A client that cannot be started for want of file descriptors is told with why.
TEST_F(CarelessTesterTest, AClientThatCannotStartIsToldWithWhy) {
    WriteFile(m_dir.File("endpoints.txt"), kDown);
    const std::vector<std::string> settings = SanitizerSettings(m_dir);
    const ProgramResult run =
        RunProgram("/bin/bash",
                   {"bash", "-c", "ulimit -n 8 && exec \"$0\" \"$1\" -o \"$2\" --quiet", VELT_INTEROP_PROGRAM,
                    m_dir.File("endpoints.txt"), m_dir.File("report")},
                   settings, std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("echoflat: Too many open files\n"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace velt::test
