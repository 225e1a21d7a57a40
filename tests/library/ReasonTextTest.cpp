// The pieces of a reason and of a report line: text quoted from a reply, the JSON line, and
// the append that is whole or nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestFiles.h"
#include "message/ReasonText.h"
#include "outcome/OperationReport.h"

namespace velt {
namespace {

TEST(ReasonText, QuotesUntrustedTextAsOneShortLineOfUtf8) {
    const std::string long100(100, 'x');
    // Runs of white space become one space and the ends are trimmed. A control character becomes
    // U+FFFD, the bytes EF BF BD. So does each byte that is not valid UTF-8: the overlong pair
    // gives two and the surrogate three, while C3 28 gives one and keeps the "(". The dots come
    // only when something was cut, so exactly 80 characters stay as they are.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"  plain  text\r\n\twith\n\nbreaks  ", "plain text with breaks"},
        {"bell\x07 and del\x7f", "bell\xEF\xBF\xBD and del\xEF\xBF\xBD"},
        {"caf\xC3\xA9 caf\xC3\x28 \xFF\xFE", "caf\xC3\xA9 caf\xEF\xBF\xBD( \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF surrogate \xED\xA0\x80",
         "overlong \xEF\xBF\xBD\xEF\xBF\xBD surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {long100, std::string(80, 'x') + "..."},
        {std::string(80, 'x'), std::string(80, 'x')},
        // Characters are counted, not bytes: 80 two-byte letters fit.
        {[] {
             std::string s;
             // 81 letters take 162 bytes; the cut keeps 80 letters, or 160 bytes, and adds the
             // dots.
             for (int i = 0; i < 81; ++i) s += "\xC3\xA9";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 80; ++i) s += "\xC3\xA9";
             return s + "...";
         }()},
    };
    for (const auto& c : cases) EXPECT_EQ(ReasonText(c.text), c.expected) << c.text;
}

TEST(ReportLine, IsOneJsonObjectWhateverTheTextHolds) {
    // The reason holds a quote, a backslash and a control character, each of which JSON requires
    // to be escaped.
    OperationOutcome outcome{
        "echoString", "baseDL#echoString", "http://127.0.0.1:1/velt/baseDL", false, "Fault \"q\" \\ back\x01", 12, 345,
        678};
    EXPECT_EQ(ReportLine(outcome),
              "{\"operation\":\"echoString\",\"soapAction\":\"baseDL#echoString\","
              "\"endpoint\":\"http://127.0.0.1:1/velt/baseDL\",\"verdict\":\"failed\","
              "\"reason\":\"Fault \\\"q\\\" \\\\ back\\u0001\",\"milliseconds\":12,\"requestBytes\":345,"
              "\"replyBytes\":678}\n");
}

// A line that does not fit under the file size limit leaves the file as it was.
TEST(ReportLine, IsAppendedWholeOrNotAtAll) {
    test::TemporaryFile report("velt-report");
    ASSERT_EQ(AppendWholeLine(report.Path(), "first\n"), 0);
    // The size limit and the ignored signal apply to a whole process, so a child takes them on and
    // the parent can still append afterwards.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process; ignored, it lets the write fail with an error
        // instead.
        signal(SIGXFSZ, SIG_IGN);
        // The file holds 6 bytes and the line has 41, so only 14 would fit. A plain write could
        // leave those 14 behind.
        rlimit limit{20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool appended = AppendWholeLine(report.Path(), std::string(40, 'y') + "\n") == 0;
        // Leaves without running the exit handlers or flushing the output buffers copied from the
        // parent.
        _exit(appended ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the line was taken as appended";
    EXPECT_EQ(test::ReadFile(report.Path()), "first\n");
    EXPECT_EQ(AppendWholeLine(report.Path(), "second\n"), 0);
    EXPECT_EQ(test::ReadFile(report.Path()), "first\nsecond\n");
}

}  // namespace
}  // namespace velt
