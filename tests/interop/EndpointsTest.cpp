// The endpoints file of velt-interop, and how a client's run becomes cells.
#include <gtest/gtest.h>

#include <cstdio>

#include "Endpoints.h"
#include "Files.h"
#include "Judging.h"
#include "Matrix.h"
#include "ReportPages.h"
#include "Wsdl.h"

namespace interop {
namespace {

// A server's reason goes into the HTML and junit.xml as it came: whatever XML cannot carry
// becomes '?', so that the files stay readable.
TEST(ReportText, MarkupKeepsOnlyWhatXmlCarries) {
    // A byte that belongs to no complete character becomes one '?' by itself, so the two bytes of
    // a cut-off character give two. A newline is kept as a character reference, since a parser
    // would turn a bare one in an attribute value into a space.
    const struct {
        std::string text;
        std::string markup;
    } cases[] = {
        {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
        {"caf\xc3\xa9 \xe2\x9c\x93", "caf\xc3\xa9 \xe2\x9c\x93"},
        {"bad \xff byte", "bad ? byte"},
        {"cut \xe2\x9c", "cut ??"},
        {"bell\x07", "bell?"},
        {"line\nend", "line&#10;end"},
    };
    for (const auto& c : cases) EXPECT_EQ(MarkupEscaped(c.text), c.markup) << c.text;
}

// A server's words in report.md are text: no link, image, markup, emphasis or entity of
// theirs is rendered, and nothing of theirs ends the cell.
TEST(ReportText, MarkdownShowsAServersWordsAsText) {
    Endpoint endpoint{"odd", {true, false, false}, std::vector<Target>(3), 1};
    Matrix matrix = EmptyMatrix({endpoint}, "2027-01-03T00:00:00Z", "1");
    Cell& cell = matrix.cells[0][0];
    cell.verdict = Verdict::Failed;
    cell.reason = "Fault x: [fix](http://e/) ![i](http://e/i) <img src=x onerror=alert(1)> &#x202E; *b* _i_ `c` "
                  "~~s~~ a|b \\";
    const std::string md = MarkdownReport(matrix);
    // Round brackets stay bare, as an escaped square bracket is enough to undo a link. The escaped
    // | keeps the table cell from ending early, and the final backslash is doubled because it
    // would otherwise work on what follows it at the end of the cell.
    EXPECT_NE(md.find("| echocore echoString | \u2717 failed: Fault x: \\[fix\\](http://e/) !\\[i\\](http://e/i) "
                      "\\<img src=x onerror=alert(1)\\> \\&#x202E; \\*b\\* \\_i\\_ \\`c\\` \\~\\~s\\~\\~ "
                      "a\\|b \\\\ |"),
              std::string::npos)
        << md;
}

TEST(EndpointsFile, TakesNamesBaseUrlsAndServices) {
    std::vector<Endpoint> endpoints;
    std::string error;
    // The text gathers the forms that are accepted: comment and empty lines, a CRLF ending,
    // leading and repeated blanks, a trailing slash on the base URL, a bracketed IPv6 host and a
    // URL without a port.
    ASSERT_TRUE(
        ParseEndpoints("# servers\n\nreference http://127.0.0.1:8080\r\n"
                       "  php   http://localhost:8081/  echonest cgroupB\n"
                       "v6 http://[::1]:9\n"
                       "plain http://example.test\n",
                       endpoints, error))
        << error;
    ASSERT_EQ(endpoints.size(), 4u);
    EXPECT_EQ(endpoints[0].name, "reference");
    EXPECT_EQ(endpoints[0].targets[0].host, "127.0.0.1");
    EXPECT_EQ(endpoints[0].targets[0].port, "8080");
    EXPECT_EQ(endpoints[0].runs, (std::vector<bool>{true, true, true}));
    // Lines are counted from 1 with comments and empty lines included: the reference line is 3 and
    // this one is 4.
    EXPECT_EQ(endpoints[1].line, 4);
    EXPECT_EQ(endpoints[1].targets[1].host, "localhost");
    // The positions are those of Clients(): baseDL, groupBDL, cgroupB. A client's name is taken as
    // well as a service's: echonest calls groupBDL and so sets the second.
    EXPECT_EQ(endpoints[1].runs, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(endpoints[2].targets[0].host, "[::1]");
    EXPECT_EQ(endpoints[2].targets[0].port, "9");
    EXPECT_EQ(endpoints[3].targets[0].port, "80");
}

TEST(EndpointsFile, RefusesALineWithItsNumber) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"a http://h:1\nlonely # no URL\n", "line 2: no URL after the name \"lonely\""},
        {"a https://h:1\n", "line 1: the base URL must start with http:// (the clients speak plain HTTP)"},
        {"a http://h:1/soap\n", "line 1: the base URL must not have a path: the services' paths are appended to it"
                                " (give each service its URL instead: baseDL=URL)"},
        {"a baseDL=https://h/soap\n", "line 1: https is not possible: the clients speak plain HTTP only"},
        {"a baseDL=http://h/a baseDL=http://h/b\n", "line 1: the service baseDL is given twice"},
        {"a baseDL=http://h/a soap12=http://h/b\n", "line 1: \"soap12=http://h/b\" is not SERVICE=URL"},
        {"a cgroupB=ftp://h/x\n", "line 1: \"ftp://h/x\" is no http:// URL, nor a .wsdl file"},
        {"a http://h:0\n", "line 1: the port must be a number from 1 to 65535"},
        {"a http://h:80x\n", "line 1: the port must be a number from 1 to 65535"},
        {"a http://:80\n", "line 1: no usable host in the base URL"},
        {"a http://h%20x:80\n", "line 1: no usable host in the base URL"},
        {"../up http://h:1\n",
         "line 1: the name \"../up\" must be letters, digits, '.', '_' or '-', not starting with '.'"},
        {"a http://h:1\n\na http://h:2\n", "line 3: the name \"a\" is taken by line 1"},
        {"a http://h:1 echocore soap12\n", "line 1: unknown service \"soap12\""},
        {"a baseDLL=http://h:1/x\n", "line 1: unknown service \"baseDLL\""},
        {"a http://" + std::string(240, 'h') + ":1\n", "line 1: the base URL is too long for the clients"},
    };
    for (const auto& c : cases) {
        std::vector<Endpoint> endpoints;
        std::string error;
        EXPECT_FALSE(ParseEndpoints(c.text, endpoints, error)) << c.text;
        EXPECT_EQ(error, c.error + " (expected NAME BASE-URL [SERVICE...] or NAME SERVICE=URL...)");
        // Nothing of a bad file is kept: in the first row, and in the one with the taken name, the
        // earlier line is fine by itself, yet the list stays empty.
        EXPECT_TRUE(endpoints.empty());
    }
    std::vector<Endpoint> endpoints;
    std::string error;
    EXPECT_FALSE(ParseEndpoints("# nothing\n\n", endpoints, error));
    EXPECT_EQ(error,
              "the file names no endpoint (expected lines NAME BASE-URL [SERVICE...] or NAME SERVICE=URL...)");
}

// A service at a path of its own reaches the clients through their port text: the path
// (and query) before a '#', so that the path the client appends is a fragment, never sent.
TEST(EndpointsFile, GivesEachServiceItsOwnUrl) {
    std::vector<Endpoint> endpoints;
    std::string error;
    // A '#' after a blank starts a comment, while one inside a word belongs to the URL: #old is
    // its fragment and is dropped. The name echoflat selects the same position as cgroupB.
    ASSERT_TRUE(ParseEndpoints("own baseDL=http://h:8080/soap/base.php cgroupB=http://[::1]/x/y?svc=b#old  # comment\n"
                               "described groupBDL=http://h:9/velt/groupBDL?wsdl echoflat=local/flat.wsdl\n",
                               endpoints, error))
        << error;
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(endpoints[0].runs, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(endpoints[0].targets[0].host, "h");
    // With a path /p appended, the text after the port number becomes /soap/base.php#/p, and a
    // request asks for /soap/base.php alone.
    EXPECT_EQ(endpoints[0].targets[0].port, "8080/soap/base.php#");
    EXPECT_EQ(endpoints[0].targets[0].url, "http://h:8080/soap/base.php");
    EXPECT_EQ(endpoints[0].targets[2].host, "[::1]");
    // A port that was not given must be written out as 80, because the path follows it in the same
    // text.
    EXPECT_EQ(endpoints[0].targets[2].port, "80/x/y?svc=b#");
    EXPECT_FALSE(endpoints[0].targets[2].wsdl);
    EXPECT_EQ(endpoints[1].runs, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(endpoints[1].targets[1].wsdl);
    EXPECT_TRUE(endpoints[1].targets[2].wsdl);
    EXPECT_EQ(endpoints[1].targets[2].url, "local/flat.wsdl");
}

TEST(Wsdl, GivesTheFirstSoapAddress) {
    // Elements are told apart by namespace, not by local name: other:address comes first but is
    // passed over. Of the two SOAP addresses, the first in document order is taken.
    EXPECT_EQ(SoapAddress("<definitions xmlns='http://schemas.xmlsoap.org/wsdl/' xmlns:s='http://schemas.xmlsoap.org/wsdl/soap/'>"
                          "<service><port><other:address xmlns:other='urn:x' location='http://wrong/'/>"
                          "<s:address location='http://h:1/a?b=c'/></port>"
                          "<port><s:address location='http://h:2/'/></port></service></definitions>"),
              "http://h:1/a?b=c");
    EXPECT_EQ(SoapAddress("<definitions><address location='http://h/'/></definitions>"), "");
    // Text that breaks off inside a tag gives an empty string as well, even with the namespace
    // declared.
    EXPECT_EQ(SoapAddress("<definitions xmlns:s='http://schemas.xmlsoap.org/wsdl/soap/'><s:address location="), "");
}

// A WSDL of another service than the client calls is not taken: its operations, or their
// style, tell it apart.
TEST(Wsdl, MustDescribeTheServiceCalled) {
    const struct {
        std::string file;
        size_t client;
        std::string why;
    } cases[] = {
        {"cgroupB.wsdl", 2, ""},
        {"baseDL.wsdl", 0, ""},
        {"baseDL.wsdl", 1, "the WSDL describes another service: it has no operation echoNestedArray"},
        {"groupBDL.wsdl", 2,
         "the WSDL describes another service: its messages are not encoded (cgroupB is rpc/encoded)"},
        {"cgroupB.wsdl", 1,
         "the WSDL describes another service: its messages are not literal (groupBDL is document/literal)"},
    };
    for (const auto& c : cases) {
        Target target;
        std::string why;
        // Starts as true so that the check below proves ResolveWsdl sets it to false. A file that
        // was read but refused is not a server that gave no answer.
        bool unanswered = true;
        ASSERT_TRUE(ServiceTarget(std::string(WSDL_DIR) + "/" + c.file, target, why)) << why;
        EXPECT_EQ(ResolveWsdl(target, Clients()[c.client], 1, why, unanswered), c.why.empty()) << c.file;
        EXPECT_FALSE(unanswered);
        EXPECT_EQ(why, c.why) << c.file;
        if (c.why.empty()) {
            EXPECT_EQ(target.host, "localhost");
        }
    }
}

// A WSDL's soap:address is the server's word: one the clients cannot call is refused with
// the address shown, cut and with nothing in it that could drive a terminal.
TEST(Wsdl, RefusesAnAddressTheClientsCannotCall) {
    // Each case starts from this WSDL with its address replaced, so the operations and style are
    // right for baseDL and the address is what gets refused.
    const std::string wsdl = FileText(std::string(WSDL_DIR) + "/baseDL.wsdl");
    // Must match the address in baseDL.wsdl to the letter: if find() found nothing, replace()
    // would throw std::out_of_range.
    const std::string sound = "http://localhost:8080/velt/baseDL";
    // The name ends in .wsdl so that the path is taken as a WSDL file. Each case overwrites the
    // same file.
    const std::string path = testing::TempDir() + "/odd-address.wsdl";
    // The character reference in the fifth address is read as a real newline, which the words then
    // show as an escape. In the last row the first 200 characters are shown: 11 up to the start of
    // the path and 189 times a.
    const struct {
        std::string address, why;
    } cases[] = {
        {"file:///etc/passwd", "\"file:///etc/passwd\" is no http:// URL, nor a .wsdl file"},
        {"/velt/baseDL", "\"/velt/baseDL\" is no http:// URL, nor a .wsdl file"},
        {"http://h:1/velt/baseDL?wsdl", "\"http://h:1/velt/baseDL?wsdl\" names a WSDL"},
        {"http://h:99999/x", "\"http://h:99999/x\" is no usable URL"},
        {"http://h:1/a&#10;b", "\"http://h:1/a\\x0Ab\" is no usable URL"},
        {"http://h:1/" + std::string(5000, 'a'), "\"http://h:1/" + std::string(189, 'a') + "...\" is too long for the clients"},
    };
    for (const auto& c : cases) {
        std::string text = wsdl;
        text.replace(text.find(sound), sound.size(), c.address);
        ASSERT_TRUE(WriteFile(path, text));
        Target target;
        std::string why;
        bool unanswered = true;
        // Succeeds for every row, as the path itself is in order; the address is found wrong when
        // ResolveWsdl goes through the WSDL.
        ASSERT_TRUE(ServiceTarget(path, target, why)) << why;
        EXPECT_FALSE(ResolveWsdl(target, Clients()[0], 1, why, unanswered)) << c.address;
        EXPECT_EQ(why, "the WSDL's soap:address " + c.why) << c.address;
    }

    // One they can call is called, and the reports show it as text.
    std::string text = wsdl;
    // The C1 control and the direction override do not make the address unusable, unlike the
    // newline above; they are escaped where the address is shown.
    text.replace(text.find(sound), sound.size(), "http://h:1/a&#x9b;b&#x202e;c");
    ASSERT_TRUE(WriteFile(path, text));
    Endpoint endpoint{"odd", {true, false, false}, std::vector<Target>(3), 1};
    std::string why;
    bool unanswered = true;
    ASSERT_TRUE(ServiceTarget(path, endpoint.targets[0], why)) << why;
    ASSERT_TRUE(ResolveWsdl(endpoint.targets[0], Clients()[0], 1, why, unanswered)) << why;
    const Matrix matrix = EmptyMatrix({endpoint}, "2027-01-03T00:00:00Z", "1");
    EXPECT_NE(HtmlReport(matrix).find("called at http://h:1/a\\u009Bb\\u202Ec"), std::string::npos);
    // Two backslashes where the HTML has one: the escape's own backslash is escaped again for
    // Markdown.
    EXPECT_NE(MarkdownReport(matrix).find("called at http://h:1/a\\\\u009Bb\\\\u202Ec"), std::string::npos);
}

// The runtime's report and the client's own lines must agree, and the echo be judged right
// from the trace, before a cell says ok; without a trace no echo can be judged.
TEST(Cells, AreCheckedAgainstTheClientsOwnLines) {
    const ClientInfo client{"echonest", "groupBDL", false, {"a", "b", "c", "d", "e"}};
    // The lists disagree on purpose: a is reported twice and printed successful twice, c is
    // reported ok but printed failed, d is the other way round, and e is in neither list.
    const std::vector<ReportedOperation> reported{{"a", "", true, ""},
                                                  {"a", "", true, ""},  // one call, two operations
                                                  {"b", "", false, "Fault x: y"},
                                                  {"c", "", true, ""},
                                                  {"d", "", false, "HTTP status 404: x"}};
    const std::vector<PrintedCall> printed = ParseOutput(
        "Usage :\n x <server> <port>\n\ninvoking a...\nsuccessful\nsuccessful\nDone\ninvoking b...\nfailed\n"
        "invoking c...\nfailed\ninvoking d...\nsuccessful\n",
        client.operations);
    // Receives, for each operation, the indices of its reported lines: a has 0 and 1, and e has
    // none.
    std::vector<std::vector<size_t>> linesOf;
    const std::vector<Cell> cells = JudgeCells(client, reported, printed, linesOf);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0].verdict, Verdict::Failed);
    EXPECT_EQ(cells[0].reason, "the echo cannot be judged: the trace holds no exchange of this call");
    EXPECT_EQ(linesOf[0], (std::vector<size_t>{0, 1}));
    EXPECT_EQ(cells[1].verdict, Verdict::Failed);
    EXPECT_EQ(cells[1].reason, "Fault x: y");
    EXPECT_EQ(cells[2].verdict, Verdict::Failed);
    // The client printed failed here, but the reason given is the missing exchange.
    EXPECT_EQ(cells[2].reason, "the echo cannot be judged: the trace holds no exchange of this call");
    EXPECT_EQ(cells[0].milliseconds, 0);
    EXPECT_EQ(cells[3].reason, "HTTP status 404: x (yet the client printed successful)");
    EXPECT_EQ(cells[4].verdict, Verdict::NotRun);
    EXPECT_TRUE(linesOf[4].empty());
}

// A value a client prints as it came may hold lines like its own: only the call it makes
// next begins with its "invoking" line.
TEST(Cells, AreTheClientsCallsInTheirOrder) {
    // After a the list expects b, so the first "invoking c" line counts as output of a. Once c is
    // under way b has had its turn, so the last "invoking b" line and its failed belong to c,
    // which then holds one line of each kind and is not successful.
    const std::vector<PrintedCall> printed = ParseOutput(
        "invoking a...\nsuccessful\nReturned String :\ninvoking c...\nsuccessful\n\ninvoking b...\nfailed\n"
        "invoking c...\nsuccessful\ninvoking b...\nfailed\n",
        {"a", "b", "c"});
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0].operation, "a");
    EXPECT_TRUE(printed[0].successful);
    EXPECT_EQ(printed[1].operation, "b");
    EXPECT_FALSE(printed[1].successful);
    EXPECT_EQ(printed[2].operation, "c");
    EXPECT_FALSE(printed[2].successful) << "its own lines and those printed after it";
}

TEST(Report, SkipsWhatIsNoReportLine) {
    // The broken line and the one without a verdict are skipped, while a line without an operation
    // is taken, as a call can fail before it has a name.
    const std::vector<ReportedOperation> reported = ParseOutcomeLines(
        "{\"operation\":\"echoString\",\"soapAction\":\"baseDL#echoString\",\"verdict\":\"failed\","
        "\"reason\":\"Fault \\\"q\\\" \\u00e9\\\\\",\"milliseconds\":3}\n"
        "half a line {\"operation\n{\"operation\":\"x\"}\n{\"verdict\":\"ok\",\"reason\":\"\"}\n");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].operation, "echoString");
    EXPECT_EQ(reported[0].soapAction, "baseDL#echoString");
    EXPECT_FALSE(reported[0].ok);
    EXPECT_EQ(reported[0].reason, "Fault \"q\" \xC3\xA9\\");
    EXPECT_TRUE(reported[1].ok);
}

// Each call's piece runs to its verdict line as the report gives it; requests and replies
// are passed over by their framing, whatever their bodies hold.
TEST(Trace, IsCutAtEachCallsVerdictLine) {
    const std::string posing = "\n==== verdict a: ok\n\n==== request T u\nPOST / HTTP/1.1\r\n\r\n";
    const std::string request = "\n==== request T u\nPOST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nsent";
    const std::string framed = request + "\n==== reply T\nHTTP/1.1 200 OK\r\nContent-Length: " +
                               std::to_string(posing.size()) + "\r\n\r\n" + posing + "\n==== verdict a: ok\n";
    // An interim reply, a chunk with an extension, the posing text as a chunk and a trailer must
    // all be followed. The verdict's reason spans lines and contains what looks like a's verdict,
    // so the cut needs the reported reason to know where it ends.
    const std::string chunked = request + "\n==== reply T\nHTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 x\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n3;x\r\nabc\r\n" +
                                [&] {
                                    char size[16];
                                    std::snprintf(size, sizeof size, "%zx", posing.size());
                                    return std::string(size);
                                }() +
                                "\r\n" + posing + "\r\n0\r\nTrailer: t\r\n\r\n"
                                "\n==== verdict b: failed: Fault x: two\n==== verdict a: ok\nlines\n";
    // With neither a length nor chunks the body runs until the connection closes, so nothing in
    // the text marks its end; the reported replyBytes tells it.
    const std::string closed = request + "\n==== reply T\nHTTP/1.0 200 OK\r\n\r\n" + posing +
                               "\n==== verdict c: ok\n";
    const std::string unsent = "\n==== verdict : failed: no endpoint URI was set\n";
    // The body breaks off short of its 90000 bytes, and what did arrive ends in a copy of the
    // genuine verdict line. The piece must run on to the second copy, after the line that records
    // the failure.
    const std::string cut = request + "\n==== reply T\nHTTP/1.1 200 OK\r\nContent-Length: 90000\r\n\r\n" +
                            posing + "\n==== verdict d: failed: connection reset\n"  // posing at the cut
                            "\n==== failed: connection reset\n\n==== verdict d: failed: connection reset\n";
    const std::string refused = request + "\n==== failed: connection refused\n\n==== verdict e: failed: x\n";
    // The last entry, f, is reported but has no verdict line in the trace: the lone request at the
    // end yields no piece, so seven reports give six.
    std::vector<ReportedOperation> reported{{"a", "", true, ""},
                                            {"b", "", false, "Fault x: two\n==== verdict a: ok\nlines"},
                                            {"c", "", true, ""},
                                            {"", "", false, "no endpoint URI was set"},
                                            {"d", "", false, "connection reset"},
                                            {"e", "", false, "x"},
                                            {"f", "", true, ""}};
    reported[0].replyBytes = static_cast<long long>(posing.size());
    reported[1].replyBytes = static_cast<long long>(posing.size() + 3);
    reported[2].replyBytes = static_cast<long long>(posing.size());
    EXPECT_EQ(SplitTrace(framed + chunked + closed + unsent + cut + refused + request, reported),
              (std::vector<std::string>{framed, chunked, closed, unsent, cut, refused}));
}

}  // namespace
}  // namespace interop
