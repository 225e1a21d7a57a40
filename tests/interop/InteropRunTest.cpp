// velt-interop as a tester runs it: the reference server, the PHP peer and a server that
// breaks one operation on purpose, in one run; the matrix right cell by cell, the broken
// cell's reason and exchange, and the HTML report as a real browser shows it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ChildProcess.h"
#include "ClientRuns.h"
#include "MisbehavingServer.h"
#include "Report.h"
#include "ServerProcess.h"
#include "TestFiles.h"

namespace velt::test {
namespace {

// Sanitizer builds of the clients keep some memory until they end, by design; their
// suppression files, joined, serve all three.
std::vector<std::string> SanitizerSettings(const TempDir& dir) {
    std::string joined;
    for (const char* file : {ECHOCORE_LSAN, ECHONEST_LSAN, ECHOFLAT_LSAN}) joined += ReadFile(file);
    WriteFile(dir.File("lsan.supp"), joined);
    return ClientSanitizerSettings(dir.File("lsan.supp"));
}

// The text between `open` and `close` from `at` on, `at` moved past it; false when absent.
bool Between(const std::string& text, const std::string& open, const std::string& close, size_t& at,
             std::string& inner) {
    const size_t start = text.find(open, at);
    if (start == std::string::npos) return false;
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) return false;
    inner = text.substr(start + open.size(), end - start - open.size());
    at = end + close.size();
    return true;
}

bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The cells of the Markdown matrix: by row name, then by column.
using Cells = std::map<std::string, std::vector<std::string>>;

// Markdown escapes what it must; the cell text is compared unescaped.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text.compare(i, 4, "&lt;") == 0) {
            out += '<';
            i += 3;
        } else if (text.compare(i, 4, "&gt;") == 0) {
            out += '>';
            i += 3;
        } else if (text.compare(i, 5, "&amp;") == 0) {
            out += '&';
            i += 4;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> SplitRow(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            cell += line.substr(i, 2);
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(cell.substr(1, cell.size() - 2));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

struct Matrix {
    std::vector<std::string> columns;
    Cells cells;  // the visible text, without the link
    Cells links;
};

Matrix FromMarkdown(const std::string& md) {
    Matrix matrix;
    std::istringstream lines(md);
    const std::string link = " ([request and reply](";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> row = SplitRow(line);
        if (row.empty()) continue;
        const std::string name = row[0];
        row.erase(row.begin());
        if (name == "operation") {
            matrix.columns = row;
            continue;
        }
        for (std::string& cell : row) {
            std::string target;
            const size_t at = cell.find(link);
            if (at != std::string::npos && cell.size() >= at + link.size() + 2 &&
                cell.compare(cell.size() - 2, 2, "))") == 0) {
                target = cell.substr(at + link.size(), cell.size() - 2 - at - link.size());
                cell = cell.substr(0, at);
            }
            matrix.cells[name].push_back(Unescaped(cell));
            matrix.links[name].push_back(target);
        }
    }
    return matrix;
}

std::string HtmlUnescaped(std::string text) {
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), character);
    }
    return text;
}

// The matrix as the browser's DOM holds it.
Matrix FromDom(const std::string& dom) {
    Matrix matrix;
    size_t at = 0;
    std::string row;
    while (Between(dom, "<tr>", "</tr>", at, row)) {
        std::vector<std::string> headers;
        std::string header;
        for (size_t h = 0; Between(row, "<th>", "</th>", h, header);) headers.push_back(HtmlUnescaped(header));
        if (headers.empty()) continue;
        if (headers[0] == "operation") {
            matrix.columns.assign(headers.begin() + 1, headers.end());
            continue;
        }
        std::string cell;
        for (size_t c = 0; Between(row, "<td class=\"", "</td>", c, cell);) {
            std::string verdict, link;
            size_t v = 0;
            Between(cell, "<span class=\"verdict\">", "</span>", v, verdict);
            size_t l = v;
            Between(cell, "<a href=\"", "\"", l, link);
            matrix.cells[headers[0]].push_back(HtmlUnescaped(verdict));
            matrix.links[headers[0]].push_back(HtmlUnescaped(link));
        }
    }
    return matrix;
}

class InteropRunTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_reference = ServerProcess::StartReferenceServer();
        s_php = ServerProcess::StartPhpPeer();
        s_broken = MisbehavingServer::Start("baseDL#echoStruct", [](const std::string&) {
            return velt::test::ScriptedReply::Xml(
                "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
                "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>echoStruct broken on purpose"
                "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>",
                500);
        });
    }
    static void TearDownTestSuite() {
        s_broken.reset();
        s_php.reset();
        s_reference.reset();
    }

    ProgramResult RunInterop(const std::vector<std::string>& args) {
        std::vector<std::string> argv{VELT_INTEROP_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = SanitizerSettings(m_dir);
        env.push_back("VELT_TIMEOUT=20");
        return RunProgram(VELT_INTEROP_PROGRAM, argv, env, std::chrono::seconds(200));
    }

    static std::unique_ptr<ServerProcess> s_reference;
    static std::unique_ptr<ServerProcess> s_php;
    static std::unique_ptr<MisbehavingServer> s_broken;
    TempDir m_dir{"velt-interop"};
};

std::unique_ptr<ServerProcess> InteropRunTest::s_reference;
std::unique_ptr<ServerProcess> InteropRunTest::s_php;
std::unique_ptr<MisbehavingServer> InteropRunTest::s_broken;

TEST_F(InteropRunTest, OneRunGivesTheMatrixCellByCell) {
    ASSERT_TRUE(s_reference && s_php && s_broken) << "a server did not start";
    WriteFile(m_dir.File("endpoints.txt"), "# name base-url\nreference http://127.0.0.1:" + s_reference->port() +
                                               "\nphp http://127.0.0.1:" + s_php->port() +
                                               "\nbroken http://127.0.0.1:" + s_broken->Port() + "\n");
    const std::string out = m_dir.File("report");
    const ProgramResult run = RunInterop({m_dir.File("endpoints.txt"), "-o", out, "-j", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");

    // One progress line per client run, then the summary lines.
    std::vector<std::string> progress;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) progress.push_back(line);
    ASSERT_EQ(progress.size(), 12u) << run.err;
    std::vector<std::string> runs;
    for (size_t i = 0; i < 9; ++i) {
        const std::string count = "[" + std::to_string(i + 1) + "/9] ";
        ASSERT_EQ(progress[i].rfind(count, 0), 0u) << progress[i];
        const std::string line = progress[i].substr(count.size());
        const size_t colon = line.find(": "), open = line.find(" ok ("), ms = line.rfind(" ms)");
        ASSERT_TRUE(colon != std::string::npos && open != std::string::npos && ms == line.size() - 4) << line;
        runs.push_back(line.substr(0, colon));
        const std::string tally = line.substr(colon + 2, open - colon - 2);
        EXPECT_TRUE(tally == "14 of 14" || tally == "4 of 4" ||
                    (runs.back() == "broken echocore" && tally == "13 of 14"))
            << line;
        EXPECT_TRUE(IsNumber(line.substr(open + 5, ms - open - 5))) << line;
    }
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<std::string>{"broken echocore", "broken echoflat", "broken echonest", "php echocore",
                                              "php echoflat", "php echonest", "reference echocore",
                                              "reference echoflat", "reference echonest"}));
    EXPECT_EQ(progress[9], "reference: 22 of 22 ok");
    EXPECT_EQ(progress[10], "php: 22 of 22 ok");
    EXPECT_EQ(progress[11], "broken: 21 of 22 ok, 1 failed");

    const Matrix md = FromMarkdown(ReadFile(out + "/report.md"));
    EXPECT_EQ(md.columns, (std::vector<std::string>{"reference", "php", "broken"}));
    const std::vector<std::string> rows = interop::RowNames();
    ASSERT_EQ(rows.size(), 22u);
    ASSERT_EQ(md.cells.size(), 22u);
    for (const std::string& row : rows) {
        ASSERT_EQ(md.cells.at(row).size(), 3u) << row;
        EXPECT_EQ(md.cells.at(row)[0], "\u2713 ok") << row;
        EXPECT_EQ(md.cells.at(row)[1], "\u2713 ok") << row;
        if (row != "echocore echoStruct") {
            EXPECT_EQ(md.cells.at(row)[2], "\u2713 ok") << row;
        }
    }
    EXPECT_EQ(md.cells.at("echocore echoStruct")[2],
              "\u2717 failed: Fault SOAP-ENV:Server: echoStruct broken on purpose");
    const std::string link = md.links.at("echocore echoStruct")[2];
    EXPECT_EQ(link, "broken/echocore/echoStruct.txt");
    const std::string exchange = ReadFile(out + "/" + link);
    EXPECT_NE(exchange.find("SOAPAction: \"baseDL#echoStruct\""), std::string::npos) << exchange;
    EXPECT_NE(exchange.find("<structInput><varString>"), std::string::npos) << "the request";
    EXPECT_NE(exchange.find("HTTP/1.1 500"), std::string::npos) << "the reply";
    EXPECT_NE(exchange.find("echoStruct broken on purpose</faultstring>"), std::string::npos);
    EXPECT_NE(exchange.find("==== verdict echoStruct: failed: Fault SOAP-ENV:Server: echoStruct broken on purpose"),
              std::string::npos);
    EXPECT_EQ(exchange.find("echoStructArray"), std::string::npos) << "only this call's exchange";
    EXPECT_NE(ReadFile(out + "/reference/echocore/echoStringArray.txt").find("echoStringArray"), std::string::npos);

    // The HTML report stands alone and shows the same cells in a real browser.
    const std::string html = ReadFile(out + "/report.html");
    for (const char* outside : {"<script", "src=", "url(", "@import", "<link"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    const std::string profile = m_dir.File("chromium-profile");
    std::vector<std::string> argv{CHROMIUM_PROGRAM,
                                  "--headless",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile};
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.push_back("--dump-dom");
    argv.push_back("file://" + out + "/report.html");
    const ProgramResult browser = RunProgram(CHROMIUM_PROGRAM, argv, {}, std::chrono::seconds(90));
    ASSERT_EQ(browser.exitCode, 0) << browser.err;
    const Matrix dom = FromDom(browser.out);
    EXPECT_EQ(dom.columns, md.columns);
    EXPECT_EQ(dom.cells, md.cells);
    EXPECT_EQ(dom.links, md.links);
}

TEST_F(InteropRunTest, AMalformedEndpointsFileIsRefusedByItsLine) {
    WriteFile(m_dir.File("endpoints.txt"), "reference http://127.0.0.1:8080\n\nphp 127.0.0.1:8081\n");
    const ProgramResult run = RunInterop({m_dir.File("endpoints.txt"), "-o", m_dir.File("report")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "velt-interop: " + m_dir.File("endpoints.txt") +
                           ": line 3: the base URL must start with http:// (the clients speak plain HTTP)"
                           " (expected NAME BASE-URL [SERVICE...])\n");
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("report")));

    EXPECT_EQ(RunInterop({m_dir.File("missing.txt")}).exitCode, 2);
    EXPECT_EQ(RunInterop({}).exitCode, 1);
    EXPECT_EQ(RunInterop({m_dir.File("endpoints.txt"), "-j", "zero"}).exitCode, 1);
}

}  // namespace
}  // namespace velt::test
