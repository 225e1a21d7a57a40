// velt-interop as a tester runs it: the reference server, the PHP peer and a server that
// breaks one operation on purpose, in one run; the matrix right cell by cell, the broken
// cell's reason and exchange, and the HTML report as a real browser shows it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "InteropRuns.h"
#include "MisbehavingServer.h"
#include "ReportPages.h"
#include "ScriptedServer.h"
#include "ServerProcess.h"

// POSIX leaves the declaration of this variable to the program. The interrupt test reads it to
// hand the child the environment of the test itself.
extern char** environ;

namespace velt::test {
namespace {

// The text between `open` and `close` from `at` on, `at` moved past it; false when absent.
bool Between(const std::string& text, const std::string& open, const std::string& close, size_t& at,
             std::string& inner) {
    // Both searches are done before anything is stored, so on false `at` and `inner` keep their
    // old values and a loop over the matches simply ends. With "<b>x</b>y", "<b>", "</b>" and at
    // 0, start is 0 and end is 4; inner becomes "x" and at becomes 8.
    const size_t start = text.find(open, at);
    if (start == std::string::npos) return false;
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) return false;
    inner = text.substr(start + open.size(), end - start - open.size());
    at = end + close.size();
    return true;
}

// The check for empty text is needed because find_first_not_of returns npos there too. A sign, a
// blank or a decimal point makes it false.
bool IsNumber(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The cells of the Markdown matrix: by row name, then by column.
using Cells = std::map<std::string, std::vector<std::string>>;

// Markdown escapes what it must; the cell text is compared unescaped.
std::string Unescaped(const std::string& text) {
    // One pass from left to right, so that text already unescaped is not unescaped again:
    // "&amp;lt;" gives "&lt;" and not "<".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash stands for the character after it, whatever that is, so an escaped "&" is
        // taken before the entity tests can see it. A backslash at the very end has nothing to
        // escape and is kept.
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i];
        } else if (text.compare(i, 4, "&lt;") == 0) {
            out += '<';
            // Together with the loop's own ++i this passes the four characters of the entity.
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

// Splits a table line at its unescaped bars. The line must begin with a bar, which the loop skips
// by starting at 1, and text after the last bar is dropped. "| a | b |" gives "a" and "b".
std::vector<std::string> SplitRow(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            // The pair is kept with its backslash: an escaped bar must not end the cell here, and
            // FromMarkdown still has to unescape the text once it has cut off the link.
            cell += line.substr(i, 2);
            ++i;
        } else if (line[i] == '|') {
            // Takes off the one blank on either side of the text, so each cell must be padded as
            // "| text |".
            cells.push_back(cell.substr(1, cell.size() - 2));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The row name is not part of `columns`, so index i means the same server in `columns` and in each
// row's vectors of `cells` and `links`.
struct Matrix {
    std::vector<std::string> columns;
    Cells cells;  // the visible text, without the link
    Cells links;
};

// Collects the table from the whole report text, with other lines passed over. A row name seen
// twice would add its cells to the same vectors, which the tests notice by the number of cells in
// a row.
Matrix FromMarkdown(const std::string& md) {
    Matrix matrix;
    std::istringstream lines(md);
    const std::string link = " ([request and reply](";
    for (std::string line; std::getline(lines, line);) {
        // Table rows begin with a bar and a blank; prose does not, nor does a separator such as
        // "|---|".
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> row = SplitRow(line);
        if (row.empty()) continue;
        const std::string name = row[0];
        row.erase(row.begin());
        // The header is known by its first cell. It gives the server names and must not become a
        // row of verdicts.
        if (name == "operation") {
            matrix.columns = row;
            continue;
        }
        for (std::string& cell : row) {
            std::string target;
            const size_t at = cell.find(link);
            // The link counts only when the cell also ends in "))", one bracket for the link and
            // one for the pair around it. The size test keeps those two characters from
            // overlapping the opening text. "ok ([request and reply](a/b.txt))" leaves the cell
            // "ok" and the target "a/b.txt".
            if (at != std::string::npos && cell.size() >= at + link.size() + 2 &&
                cell.compare(cell.size() - 2, 2, "))") == 0) {
                target = cell.substr(at + link.size(), cell.size() - 2 - at - link.size());
                cell = cell.substr(0, at);
            }
            // The text is unescaped only after the link was cut off, since unescaping could
            // produce the very characters the link is found by.
            matrix.cells[name].push_back(Unescaped(cell));
            // A cell without a link adds an empty target, which keeps the two vectors at the same
            // length.
            matrix.links[name].push_back(target);
        }
    }
    return matrix;
}

std::string HtmlUnescaped(std::string text) {
    // The order matters: "&amp;" comes last, so that "&amp;lt;" ends as "&lt;" and is not
    // unescaped twice.
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
        // The search goes on one past the character just put in, so an "&" that came from "&amp;"
        // is not read again as the start of an entity: "&amp;amp;" gives "&amp;".
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, entity.size(), character);
    }
    return text;
}

// The matrix as the browser's DOM holds it.
Matrix FromDom(const std::string& dom) {
    // Reads the table by the exact tags the report uses, "<tr>" and "<th>" without attributes and
    // "<td" with its class first. A change to that markup has to be followed here. A cell that
    // spans several rows stands in the DOM only under its first row, so only a matrix without such
    // cells compares equal to the Markdown one.
    Matrix matrix;
    size_t at = 0;
    std::string row;
    while (Between(dom, "<tr>", "</tr>", at, row)) {
        std::vector<std::string> headers;
        std::string header;
        // The loop has no step of its own: Between moves `h` past each header, and its false ends
        // the loop.
        for (size_t h = 0; Between(row, "<th>", "</th>", h, header);) headers.push_back(HtmlUnescaped(header));
        if (headers.empty()) continue;
        if (headers[0] == "operation") {
            matrix.columns.assign(headers.begin() + 1, headers.end());
            continue;
        }
        std::string cell;
        // The opening text stops inside the tag, so `cell` starts with the value of the class and
        // then holds the rest of the tag and its content.
        for (size_t c = 0; Between(row, "<td class=\"", "</td>", c, cell);) {
            std::string verdict, link;
            size_t v = 0;
            Between(cell, "<span class=\"verdict\">", "</span>", v, verdict);
            // The link is looked for after the verdict. A cell without one leaves `link` empty, as
            // FromMarkdown does, so that the two matrices can be compared whole.
            size_t l = v;
            Between(cell, "<a href=\"", "\"", l, link);
            matrix.cells[headers[0]].push_back(HtmlUnescaped(verdict));
            matrix.links[headers[0]].push_back(HtmlUnescaped(link));
        }
    }
    return matrix;
}

// The three servers are static and shared by the tests of the suite, while the folder is a plain
// member: googletest builds a new fixture object for each test, so no test finds the report of
// another.
class InteropRunTest : public testing::Test {
protected:
    // Runs once before the first test. Nothing is asserted here; a server that did not start is
    // found by the tests, each of which first asserts the pointers it needs. The broken server
    // fails one action, echoStruct, with a Fault and status 500.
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
    // Ends the servers with the suite instead of leaving them to the destruction of statics at
    // program exit.
    static void TearDownTestSuite() {
        s_broken.reset();
        s_php.reset();
        s_reference.reset();
    }

    // This member hides the free function of the same name, so the call inside has to be qualified
    // to reach it.
    ProgramResult RunInterop(const std::vector<std::string>& args) { return velt::test::RunInterop(m_dir, args); }

    static std::unique_ptr<ServerProcess> s_reference;
    static std::unique_ptr<ServerProcess> s_php;
    static std::unique_ptr<MisbehavingServer> s_broken;
    TempDir m_dir{"velt-interop"};
};

std::unique_ptr<ServerProcess> InteropRunTest::s_reference;
std::unique_ptr<ServerProcess> InteropRunTest::s_php;
std::unique_ptr<MisbehavingServer> InteropRunTest::s_broken;

// Checks one run from four sides: progress on stderr, the Markdown matrix, the file of the broken
// call, and the HTML as the browser parsed it. The Markdown matrix is checked against fixed values
// and then serves as the measure for the HTML.
TEST_F(InteropRunTest, OneRunGivesTheMatrixCellByCell) {
    ASSERT_TRUE(s_reference && s_php && s_broken) << "a server did not start";
    WriteFile(m_dir.File("endpoints.txt"), "# name base-url\nreference http://127.0.0.1:" + s_reference->port() +
                                               "\nphp http://127.0.0.1:" + s_php->port() +
                                               "\nbroken http://127.0.0.1:" + s_broken->Port() + "\n");
    const std::string out = m_dir.File("report");
    const ProgramResult run = RunInterop({m_dir.File("endpoints.txt"), "-o", out, "-j", "3"});
    // One failed cell out of 66 is enough for exit code 1.
    ASSERT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");

    // One progress line per client run, then the summary lines and the totals.
    std::vector<std::string> progress;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) progress.push_back(line);
    // Three servers times three clients make nine progress lines; three server summaries and one
    // line of totals follow.
    ASSERT_EQ(progress.size(), 13u) << run.err;
    std::vector<std::string> runs;
    for (size_t i = 0; i < 9; ++i) {
        // The counter has to rise line by line although the runs may finish in any order.
        const std::string count = "[" + std::to_string(i + 1) + "/9] ";
        ASSERT_EQ(progress[i].rfind(count, 0), 0u) << progress[i];
        const std::string line = progress[i].substr(count.size());
        const std::string failure =
            ", first failure echoStruct: Fault SOAP-ENV:Server: echoStruct broken on purpose";
        // The tail is compared in full, so a failure with another operation or reason leaves
        // `failed` false, and the position test below then rejects the line.
        const bool failed = line.size() > failure.size() && line.compare(line.size() - failure.size(), failure.size(), failure) == 0;
        // In "php echoflat: 4 of 4 ok (12 ms)" colon is 12, open is 20 and ms is 27, with a length
        // of 31. The tally is then the 6 characters from 14 on, and the time the 2 characters from
        // 25 on. " ms)" must end the line or stand right before the failure text.
        const size_t colon = line.find(": "), open = line.find(" ok ("), ms = line.rfind(" ms)");
        ASSERT_TRUE(colon != std::string::npos && open != std::string::npos &&
                    ms == line.size() - 4 - (failed ? failure.size() : 0))
            << line;
        runs.push_back(line.substr(0, colon));
        const std::string tally = line.substr(colon + 2, open - colon - 2);
        // Only the broken server's echocore may fall short, and only with the expected failure
        // behind it.
        EXPECT_TRUE(tally == "14 of 14" || tally == "4 of 4" ||
                    (runs.back() == "broken echocore" && tally == "13 of 14" && failed))
            << line;
        // The time differs from run to run, so only its form is checked.
        EXPECT_TRUE(IsNumber(line.substr(open + 5, ms - open - 5))) << line;
    }
    // With -j 3 the order of finishing is open, so the names are sorted before they are compared.
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<std::string>{"broken echocore", "broken echoflat", "broken echonest", "php echocore",
                                              "php echoflat", "php echonest", "reference echocore",
                                              "reference echoflat", "reference echonest"}));
    // Each server has 14 + 4 + 4 = 22 calls, and the totals are 3 times 22 = 66, of which one
    // fails.
    EXPECT_EQ(progress[9], "reference: 22 of 22 ok");
    EXPECT_EQ(progress[10], "php: 22 of 22 ok");
    EXPECT_EQ(progress[11], "broken: 21 of 22 ok, 1 failed");
    EXPECT_EQ(progress[12], "65 passed, 1 failed");

    const Matrix md = FromMarkdown(ReadFile(out + "/report.md"));
    EXPECT_EQ(md.columns, (std::vector<std::string>{"reference", "php", "broken"}));
    ASSERT_EQ(interop::Rows().size(), 22u);
    ASSERT_EQ(md.cells.size(), 22u);
    for (const interop::Row& each : interop::Rows()) {
        const std::string& row = each.name;
        // at() throws for a missing row, which fails the test instead of adding an empty row.
        ASSERT_EQ(md.cells.at(row).size(), 3u) << row;
        EXPECT_EQ(md.cells.at(row)[0], "\u2713 ok") << row;
        EXPECT_EQ(md.cells.at(row)[1], "\u2713 ok") << row;
        if (row != "echocore echoStruct") {
            EXPECT_EQ(md.cells.at(row)[2], "\u2713 ok") << row;
        }
    }
    EXPECT_EQ(md.cells.at("echocore echoStruct")[2],
              "\u2717 failed: Fault SOAP-ENV:Server: echoStruct broken on purpose");
    // The link is relative to the report folder, so the file is opened below by the same path a
    // reader's click would take.
    const std::string link = md.links.at("echocore echoStruct")[2];
    EXPECT_EQ(link, "broken/echocore/echoStruct.txt");
    const std::string exchange = ReadFile(out + "/" + link);
    EXPECT_NE(exchange.find("SOAPAction: \"baseDL#echoStruct\""), std::string::npos) << exchange;
    EXPECT_NE(exchange.find("<structInput><varString>"), std::string::npos) << "the request";
    EXPECT_NE(exchange.find("HTTP/1.1 500"), std::string::npos) << "the reply";
    EXPECT_NE(exchange.find("echoStruct broken on purpose</faultstring>"), std::string::npos);
    EXPECT_NE(exchange.find("==== verdict echoStruct: failed: Fault SOAP-ENV:Server: echoStruct broken on purpose"),
              std::string::npos);
    // The name of the neighbouring call begins with echoStruct too, so the longer name is what
    // tells a foreign exchange apart.
    EXPECT_EQ(exchange.find("echoStructArray"), std::string::npos) << "only this call's exchange";
    EXPECT_NE(ReadFile(out + "/reference/echocore/echoStringArray.txt").find("echoStringArray"), std::string::npos);

    // The HTML report stands alone and shows the same cells in a real browser.
    const std::string html = ReadFile(out + "/report.html");
    for (const char* outside : {"<script", "src=", "url(", "@import", "<link"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    // A profile of its own keeps this browser apart from a Chromium that is already running for
    // the same user.
    const std::string profile = m_dir.File("chromium-profile");
    std::vector<std::string> argv{CHROMIUM_PROGRAM,
                                  "--headless",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile};
    // Chromium refuses to start as root while its sandbox is on.
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    // Prints the document as the browser holds it after parsing, which is the text FromDom reads.
    argv.push_back("--dump-dom");
    argv.push_back("file://" + out + "/report.html");
    const ProgramResult browser = RunProgram(CHROMIUM_PROGRAM, argv, {}, std::chrono::seconds(90));
    ASSERT_EQ(browser.exitCode, 0) << browser.err;
    const Matrix dom = FromDom(browser.out);
    // Both readers undo their own escaping, so equal matrices mean that both reports say the same
    // to a reader.
    EXPECT_EQ(dom.columns, md.columns);
    EXPECT_EQ(dom.cells, md.cells);
    EXPECT_EQ(dom.links, md.links);
}

// Services at paths of their own (behind a proxy, one with a query, one by its WSDL), a
// port where nothing listens and a server that never answers: what a CI job reads.
TEST_F(InteropRunTest, ServersAtOwnPathsAndDownServersAsACiJobReadsThem) {
    ASSERT_TRUE(s_broken && s_reference) << "a server did not start";
    velt::test::ScriptedServer silent;
    velt::test::ScriptedReply never;
    never.action = velt::test::ScriptedReply::Action::NeverAnswer;
    silent.SetFallback(never);
    ASSERT_TRUE(silent.Start());
    // The long echo serves two checks: its reason must be shortened, and its exchange is long
    // enough to be cut in junit.xml.
    const auto wrong = MisbehavingServer::Start("baseDL#echoString", [](const std::string&) {
        return velt::test::ScriptedReply::Xml(
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
            "<ns1:echoStringResponse xmlns:ns1=\"http://soapinterop.org/\"><echoStringReturn>hello " +
            std::string(20000, 'w') + "</echoStringReturn></ns1:echoStringResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    });
    ASSERT_TRUE(wrong);
    // Under this path the broken server gives right answers, hence the 22 of 22 for "own"; at its
    // base address echoStruct still fails.
    const std::string proxy = s_broken->Url("/healthy/velt/");
    // The five lines make 22 + 22 + 14 + 14 + 4 = 76 calls. All 22 of "refused", all 4 of "silent"
    // and one each of "wrong" and "broken" fail, which gives the 48 passed and 28 failed checked
    // in the HTML. A service may be limited by client or by service name: "echocore" and "baseDL"
    // select the same 14 calls.
    WriteFile(m_dir.File("endpoints.txt"),
              "own baseDL=" + proxy + "baseDL groupBDL=" + proxy + "groupBDL?svc=b cgroupB=http://127.0.0.1:" + s_reference->port() +
                  "/velt/cgroupB?wsdl  # through the proxy, and by its WSDL\n"
                  "refused http://127.0.0.1:1\n"
                  "wrong http://127.0.0.1:" + wrong->Port() + " echocore\n"
                  "broken http://127.0.0.1:" + s_broken->Port() + " baseDL\n"
                  "silent http://127.0.0.1:" + std::to_string(silent.Port()) + " echoflat\n");
    const std::string out = m_dir.File("report");
    const auto started = std::chrono::steady_clock::now();
    const ProgramResult run = RunInterop({m_dir.File("endpoints.txt"), "-o", out, "--timeout", "1"});
    // Leaves room for the silent server's four calls at one second each, but not for a run that
    // hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("own: 22 of 22 ok\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("refused: 0 of 22 ok, 22 failed\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("silent echoflat: 0 of 4 ok"), std::string::npos) << run.err;
    // The value is shown up to 80 characters: "hello " is 6, and 74 of the 20000 letters follow
    // before the dots.
    const std::string wrongEcho = "sent \"hello world\", got \"hello " + std::string(74, 'w') +
                                  "...\" (the client printed \"failed\")";
    EXPECT_NE(run.err.find("wrong echocore: 13 of 14 ok"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("first failure echoString: " + wrongEcho), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the server stopped answering"), std::string::npos) << run.err;

    // The path and query reach the server; the clients' own path, a fragment, does not.
    bool sawQuery = false;
    for (const auto& request : s_broken->Requests()) sawQuery = sawQuery || request.target == "/healthy/velt/groupBDL?svc=b";
    EXPECT_TRUE(sawQuery);

    const ProgramResult junit = RunProgram(PYTHON_PROGRAM, {PYTHON_PROGRAM, JUNIT_COUNTS, out + "/junit.xml"});
    ASSERT_EQ(junit.exitCode, 0) << junit.err;
    EXPECT_NE(junit.out.find("own.baseDL 14 0 0 0\nown.baseDL echoString | out: request reply\n"), std::string::npos)
        << junit.out;
    // A server that cannot be reached or stops answering counts as an error, the third number
    // after the suite's name. A wrong value or a Fault counts as a failure, the second number.
    EXPECT_NE(junit.out.find("refused.groupBDL 4 0 4 0\nrefused.groupBDL echoNestedArray | error: connection refused by 127.0.0.1:1\n"),
              std::string::npos)
        << junit.out;
    EXPECT_NE(junit.out.find("silent.cgroupB echoStructAsSimpleTypes | error: the server stopped answering\n"),
              std::string::npos)
        << junit.out;
    EXPECT_NE(junit.out.find("wrong.baseDL echoString | failure: " + wrongEcho + "\n"), std::string::npos)
        << junit.out;
    EXPECT_NE(junit.out.find("broken.baseDL 14 1 0 0\nbroken.baseDL echoString | out: request reply\n"),
              std::string::npos)
        << junit.out;
    EXPECT_NE(junit.out.find("broken.baseDL echoStruct | failure: Fault SOAP-ENV:Server: echoStruct broken on purpose\n"
                             "broken.baseDL echoStruct | out: request reply\n"),
              std::string::npos)
        << junit.out;
    // A long exchange is cut in junit.xml, whole in its own file.
    const std::string xml = ReadFile(out + "/junit.xml");
    // The cut is measured from the last "<system-out>" before the marker, which is the element
    // that was cut. The range of 1000 leaves room for the tag.
    const size_t cut = xml.find("\n...[cut: ");
    ASSERT_NE(cut, std::string::npos);
    const size_t output = xml.rfind("<system-out>", cut);
    EXPECT_LT(cut - output, 17000u);
    EXPECT_GT(cut - output, 16000u);
    EXPECT_GT(ReadFile(out + "/wrong/echocore/echoString.txt").size(), 20000u);
    const std::string json = ReadFile(out + "/report.json");
    // The search runs over the raw text, so it depends on the order of the keys and on there being
    // no blanks between them.
    EXPECT_NE(json.find("\"wire\":\"wrong/echocore/echoString.txt\",\"sent\":\"hello world\",\"got\":\"hello w"),
              std::string::npos);
    const Matrix md = FromMarkdown(ReadFile(out + "/report.md"));
    // Columns follow the endpoints file: own, refused, wrong.
    EXPECT_EQ(md.cells.at("echocore echoString")[2], "\u2717 failed: " + wrongEcho);
    EXPECT_EQ(ReadFile(out + "/report.md").find('&'), std::string::npos) << "plain text, no entities";
    // A server down for one reason says it once across its column.
    const std::string html = ReadFile(out + "/report.html");
    // The refused server fails all 22 rows with one reason, so a single cell spans its column.
    EXPECT_NE(html.find("rowspan=\"22\"><span class=\"verdict\">\u2717 failed: connection refused by 127.0.0.1:1</span>"),
              std::string::npos);
    // Looks for a second "rowspan" behind the first. Were there none at all, npos + 1 would wrap
    // to 0 and this would pass as well; the check above rules that out. The silent server was
    // called for only 4 of the rows and gets no such cell.
    EXPECT_EQ(html.find("rowspan", html.find("rowspan") + 1), std::string::npos) << "one server down";
    // The totals first; for a service by its WSDL, the address called beside it.
    EXPECT_NE(html.find("<p id=\"totals\"><b>48 passed, 28 failed</b></p>"), std::string::npos) << html;
    EXPECT_NE(html.find("cgroupB: http://127.0.0.1:" + s_reference->port() + "/velt/cgroupB?wsdl, called at http://"),
              std::string::npos)
        << html;
    EXPECT_NE(json.find("\"operation\":\"echoNestedArray\",\"verdict\":\"failed\",\"reason\":\"connection refused by 127.0.0.1:1\""),
              std::string::npos);
}

// Ctrl-C mid-run: the children are ended, what finished is reported, the rest says why.
TEST_F(InteropRunTest, AnInterruptWritesWhatFinished) {
    ASSERT_TRUE(s_reference) << "a server did not start";
    velt::test::ScriptedServer silent;
    velt::test::ScriptedReply never;
    never.action = velt::test::ScriptedReply::Action::NeverAnswer;
    silent.SetFallback(never);
    ASSERT_TRUE(silent.Start());
    WriteFile(m_dir.File("endpoints.txt"), "reference http://127.0.0.1:" + s_reference->port() +
                                               "\nsilent http://127.0.0.1:" + std::to_string(silent.Port()) + "\n");
    // The child's stderr goes to a file so that the test can read its progress while it is still
    // running.
    const std::string out = m_dir.File("report"), err = m_dir.File("stderr.txt");
    // The program is spawned directly because the test needs its pid for the signal. The timeout
    // of 30 seconds keeps the silent server's call open until the interrupt.
    std::vector<std::string> args{VELT_INTEROP_PROGRAM, m_dir.File("endpoints.txt"), "-o", out, "-j", "2",
                                  "--timeout", "30"};
    // The settings override the test's own environment: the first of a name is the one read.
    std::vector<std::string> env = SanitizerSettings(m_dir);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // The name keeps its "=", so that a variable is not dropped because a longer name begins
        // the same way.
        const std::string name = variable.substr(0, variable.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& set) { return set.rfind(name, 0) == 0; }))
            env.push_back(variable);
    }
    // posix_spawn wants arrays of pointers ended by a null. They point into the strings of `args`
    // and `env`, so neither vector may change until the child is spawned.
    std::vector<char*> argp, envp;
    for (std::string& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);
    for (std::string& var : env) envp.push_back(var.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as its descriptor 2, and emptied first should the file exist.
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, VELT_INTEROP_PROGRAM, &actions, nullptr, argp.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Once the reference server's runs are done, the silent server holds its first call.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // When the limit passes, the loop just ends, and the checks that follow report what is
    // missing.
    while (ReadFile(err).find("reference echoflat") == std::string::npos && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The interrupt has to meet a call in flight, so the silent server must have received one.
    ASSERT_TRUE(silent.WaitForRequests(1, std::chrono::seconds(20)));
    const auto interrupted = std::chrono::steady_clock::now();
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Five seconds is far below the call's timeout of 30, so the run cannot have ended by merely
    // waiting the call out.
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(5));
    // A process killed by the signal has no exit code. The program must catch SIGINT, write its
    // report and exit by itself with 130, which is 128 plus the signal's number 2.
    ASSERT_TRUE(WIFEXITED(status)) << ReadFile(err);
    EXPECT_EQ(WEXITSTATUS(status), 130) << ReadFile(err);
    const std::string stderrText = ReadFile(err);
    EXPECT_NE(stderrText.find("reference: 22 of 22 ok\n"), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("silent: 0 of 22 ok, 22 not run\n"), std::string::npos) << stderrText;
    const Matrix md = FromMarkdown(ReadFile(out + "/report.md"));
    EXPECT_EQ(md.cells.at("echocore echoString")[0], "\u2713 ok");
    // This covers the call that was already under way as well: it counts as not run, not as
    // failed.
    EXPECT_EQ(md.cells.at("echocore echoString")[1], "\u25CB not run: interrupted");
    EXPECT_EQ(md.cells.at("echoflat echoNestedArray")[1], "\u25CB not run: interrupted");
}

// report.json names the address called: for a service by its WSDL, the WSDL's soap:address.
TEST_F(InteropRunTest, ReportJsonNamesTheAddressAWsdlGives) {
    ASSERT_TRUE(s_reference) << "a server did not start";
    const std::string address = "http://127.0.0.1:" + s_reference->port() + "/velt/cgroupB";
    // The shipped WSDL names a fixed port, while the reference server listens on another one for
    // each run, so the address is replaced in a copy.
    std::string wsdl = ReadFile(WSDL_DIR "/cgroupB.wsdl");
    const std::string shipped = "http://localhost:8080/velt/cgroupB";
    // replace() throws when its position is npos, so the address must be found first.
    ASSERT_NE(wsdl.find(shipped), std::string::npos);
    wsdl.replace(wsdl.find(shipped), shipped.size(), address);
    WriteFile(m_dir.File("cgroupB.wsdl"), wsdl);
    WriteFile(m_dir.File("endpoints.txt"), "described cgroupB=" + m_dir.File("cgroupB.wsdl") + "\n");
    const ProgramResult run = RunInterop({m_dir.File("endpoints.txt"), "-o", m_dir.File("report")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string json = ReadFile(m_dir.File("report/report.json"));
    // "url" repeats what the endpoints file says, here a file path, and "address" is what the
    // calls went to.
    EXPECT_NE(json.find("\"cgroupB\":{\"url\":\"" + m_dir.File("cgroupB.wsdl") + "\",\"address\":\"" + address + "\"}"),
              std::string::npos)
        << json;
}

// A run whose every call was not run is no success.
TEST_F(InteropRunTest, OnlyNotRunIsAFailedRun) {
    // The WSDL is never written, so none of the 14 calls has an address to go to.
    WriteFile(m_dir.File("endpoints.txt"), "nowhere baseDL=" + m_dir.File("missing.wsdl") + "\n");
    const ProgramResult run = RunInterop({m_dir.File("endpoints.txt"), "-o", m_dir.File("report")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("nowhere: 0 of 14 ok, 14 not run\n"), std::string::npos) << run.err;
}

// The report folder loses an earlier report and nothing else: a folder of the user's, even
// one holding a folder named as a client, stays.
TEST_F(InteropRunTest, TheReportFolderKeepsTheUsersFiles) {
    const std::string out = m_dir.File("report");
    // None of these names is in the endpoints file below. "old" holds the files of an earlier run
    // in its client folders, while "notes" shares only the folder name, so the name alone must not
    // be enough to delete it.
    for (const char* folder : {"photos/2026", "notes/echocore", "old/echocore", "old/echonest"})
        std::filesystem::create_directories(out + "/" + folder);
    WriteFile(out + "/photos/2026/a.jpg", "a photo");
    WriteFile(out + "/notes/echocore/todo.txt", "a note");
    for (const char* file : {"old/echocore/trace.txt", "old/echocore/echoString.txt", "old/echonest/output.txt"})
        WriteFile(out + "/" + file, "an earlier run's");
    WriteFile(m_dir.File("endpoints.txt"), "down http://127.0.0.1:1 echoflat\n");
    EXPECT_EQ(RunInterop({m_dir.File("endpoints.txt"), "-o", out}).exitCode, 1);
    EXPECT_EQ(ReadFile(out + "/photos/2026/a.jpg"), "a photo");
    EXPECT_EQ(ReadFile(out + "/notes/echocore/todo.txt"), "a note");
    EXPECT_FALSE(std::filesystem::exists(out + "/old")) << "an earlier report's server folder";
    // The new report is written although nothing listens at port 1.
    EXPECT_TRUE(std::filesystem::exists(out + "/down/echoflat/output.txt"));
}

// Goes through what is refused before any call is made, with exit code 2 for the command line or
// endpoints file and 3 for the output folder. Messages are compared in full where they are fixed.
TEST_F(InteropRunTest, AMalformedEndpointsFileIsRefusedByItsLine) {
    // The bad entry is the third line because the blank one counts too.
    WriteFile(m_dir.File("endpoints.txt"), "reference http://127.0.0.1:8080\n\nphp 127.0.0.1:8081\n");
    const ProgramResult run = RunInterop({m_dir.File("endpoints.txt"), "-o", m_dir.File("report")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "velt-interop: " + m_dir.File("endpoints.txt") +
                           ": line 3: the base URL must start with http:// (the clients speak plain HTTP)"
                           " (expected NAME BASE-URL [SERVICE...] or NAME SERVICE=URL...)\n");
    // A refused run must not leave a report folder behind.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("report")));

    const ProgramResult missing = RunInterop({m_dir.File("missing.txt")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_EQ(missing.err, "velt-interop: " + m_dir.File("missing.txt") + ": No such file or directory\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } commandLines[] = {
        {{}, "no endpoints file given"},
        {{"e.txt", "-j", "zero"}, "-j wants a number from 1 to 1024, not \"zero\""},
        {{"e.txt", "--colour"}, "unknown option --colour"},
        {{"e.txt", "--colour\x1b]0;x\x07"}, "unknown option --colour\\x1B]0;x\\x07"},
        {{"e.txt", "f.txt"}, "one endpoints file only, not also \"f.txt\""},
        {{"e.txt", "--timeout", "-1"}, "--timeout is out of range: \"-1\" (it takes more than 0 and at most 86400 seconds)"},
        {{"e.txt", "--timeout=x"}, "--timeout is not a number of seconds: \"x\""},
        {{"e.txt", "--quiet=yes"}, "--quiet takes no value"},
        {{"e.txt", "--junit="}, "--junit wants a value"},
        {{"e.txt", "--only", "echoString,echoNothing"}, "--only: no client calls an operation \"echoNothing\""},
        {{"e.txt", "--only=echoString", "--skip=echoVoid"}, "--only and --skip do not go together"},
    };
    // The files e.txt and f.txt are not created: the command line is refused before an endpoints
    // file is read, or the message would be about a missing file. Control characters of an unknown
    // option come back as "\x1B" and "\x07" in text, so a terminal does not act on them.
    for (const auto& c : commandLines) {
        const ProgramResult refused = RunInterop(c.args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.err, "velt-interop: " + c.message + " (see velt-interop --help)\n");
    }
    const ProgramResult help = RunInterop({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: velt-interop ENDPOINTS.txt", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\n  -h, --help "), std::string::npos) << "the help names itself";
    EXPECT_EQ(RunInterop({"-h"}).out, help.out);
    const ProgramResult version = RunInterop({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "velt-interop " VELT_VERSION_TEXT "\n");

    // The output folder is checked before any run.
    WriteFile(m_dir.File("file"), "");
    WriteFile(m_dir.File("endpoints.txt"), "a http://127.0.0.1:1\n");
    // A folder cannot be made below an ordinary file. Had the run started, the refused connection
    // would have given exit code 1 instead of 3.
    const ProgramResult folder = RunInterop({m_dir.File("endpoints.txt"), "-o", m_dir.File("file/report")});
    EXPECT_EQ(folder.exitCode, 3);
    EXPECT_EQ(folder.err.rfind("velt-interop: " + m_dir.File("file/report") + ": Not a directory", 0), 0u) << folder.err;
}

}  // namespace
}  // namespace velt::test
