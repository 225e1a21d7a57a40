// The judge of echoes on exchanges made by hand: the forms of one value that are equal and
// the near ones that are not, and replies it must refuse to read, each with its reason.
#include "EchoJudge.h"
#include "ShownText.h"

#include <gtest/gtest.h>

namespace interop {
namespace {

const std::string kEnvelope = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">";

// Takes the Content-Length from the body itself, so text that looks like trace lines is still
// framed exactly. A case that needs wrong or chunked framing writes its header lines by hand
// instead.
std::string Http(const std::string& firstLine, const std::string& body) {
    return firstLine + "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

std::string Envelope(const std::string& inBody) { return kEnvelope + "<e:Body>" + inBody + "</e:Body></e:Envelope>"; }

// A call's piece of the trace, as the runtime writes it.
std::string Piece(const std::string& request, const std::string& reply, const std::string& operation) {
    // The request gets its HTTP framing here, but the reply must arrive with its own, which lets a
    // test pass chunked, interim or short replies. The verdict line says ok whatever the reply
    // holds.
    return "\n==== request 2027-01-03T00:00:00Z http://h/velt/baseDL\n" + Http("POST /velt/baseDL HTTP/1.1", request) +
           "\n==== reply 2027-01-03T00:00:00Z\n" + reply + "\n==== verdict " + operation + ": ok\n";
}

// echo<Operation> of the base suite sending `sent` and answered `got`.
std::string BaseCall(const std::string& operation, const std::string& sent, const std::string& got) {
    const std::string part = operation == "Integer" ? "inputInteger" : "input" + operation;
    // Both values go in as raw XML without escaping, so a caller picks the spelling: an entity in
    // one and a CDATA section in the other can stand for the same text.
    return Piece(
        Envelope("<m:echo" + operation + " xmlns:m=\"http://soapinterop.org/\"><" + part + ">" + sent + "</" + part +
                 "></m:echo" + operation + ">"),
        Http("HTTP/1.1 200 OK",
             Envelope("<m:echo" + operation + "Response xmlns:m=\"http://soapinterop.org/\"><echo" + operation +
                      "Return>" + got + "</echo" + operation + "Return></m:echo" + operation + "Response>")),
        "echo" + operation);
}

EchoJudgement Judge(const std::string& service, const std::string& operation, const std::string& piece) {
    return JudgeEcho(service, operation, piece, std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

TEST(EchoJudge, TellsEqualValuesFromNearOnesByType) {
    // Where got breaks the rules of its type, the words quote it and name the type. A valid but
    // different value is shown bare, except for strings, which are quoted on both sides.
    const struct {
        std::string operation, sent, got;
        std::string difference;  // empty: equal
    } cases[] = {
        {"String", "a &amp; b", "<![CDATA[a & ]]>&#x62;", ""},
        {"String", "a b", "a  b", "sent \"a b\", got \"a  b\""},
        {"String", "x",
         "x\n\xC2\x9B"
         "2J",
         "sent \"x\", got \"x\\x0A\\u009B2J\""},
        {"Integer", "56", " +0056 ", ""},
        {"Integer", "56", "56.0", "sent 56, got \"56.0\", not an int"},
        {"Float", "1.4214", "+14.214E-1", ""},
        {"Float", "1.4214", "1.42139995098114013671875", ""},
        {"Float", "INF", "INF", ""},
        {"Float", "NaN", "NaN", ""},
        {"Float", "1.4214", "1.4214001", "sent 1.4214, got 1.4214001"},
        {"Decimal", "1234.56789", "+01234.5678900000", ""},
        {"Decimal", "1234.56789", "1234.5679", "sent 1234.56789, got 1234.5679"},
        {"Boolean", "true", "1", ""},
        {"Boolean", "false", " 0 ", ""},
        {"Boolean", "true", "yes", "sent true, got \"yes\", not a boolean"},
        {"Date", "2027-01-03T21:05:17Z", "2027-01-03T16:05:17.000-05:00", ""},
        {"Date", "2027-01-03T21:05:17Z", "2027-01-03T21:05:17.5Z",
         "sent 2027-01-03T21:05:17Z, got 2027-01-03T21:05:17.5Z"},
        {"Base64", "c29tZQ==", "c29t\r\n ZQ==", ""},
        {"Base64", "c29tZQ==", "c29tZR==", "sent c29tZQ==, got \"c29tZR==\", not a base64Binary"},
        {"HexBinary", "7A0F", "7a0f", ""},
        {"HexBinary", "7A0F", "7A0E", "sent 7A0F, got 7A0E"},
    };
    for (const auto& c : cases) {
        const EchoJudgement judgement = Judge("baseDL", "echo" + c.operation, BaseCall(c.operation, c.sent, c.got));
        EXPECT_EQ(judgement.outcome,
                  c.difference.empty() ? EchoJudgement::Outcome::Equal : EchoJudgement::Outcome::Differs)
            << c.operation << " " << c.got << ": " << judgement.words;
        EXPECT_EQ(judgement.words, c.difference) << c.operation << " " << c.got;
    }
}

// A long string that differs late is shown from shortly before the difference.
TEST(EchoJudge, ShowsALongValueAroundItsDifference) {
    const std::string sent = std::string(300, 'a'), got = std::string(150, 'a') + "b" + std::string(149, 'a');
    const EchoJudgement judgement = Judge("baseDL", "echoString", BaseCall("String", sent, got));
    // The window starts 20 characters before the difference at index 150 and holds 80, so it
    // covers 130 to 209. In got that is 20 times a, the b and 59 more a. Text is left out at both
    // ends, hence the dots on either side.
    EXPECT_EQ(judgement.words, "sent \"..." + std::string(80, 'a') + "...\", got \"..." + std::string(20, 'a') + "b" +
                                   std::string(59, 'a') + "...\"");
}

// Members are matched by position, so p, q and r stand for varString, varInt and varFloat, and the
// words begin with the member's name as it was sent. A nil, an absent member, a circular reference
// and a dangling one give Differs, not Unreadable.
TEST(EchoJudge, ReadsEncodedRepliesByPositionReferenceAndNil) {
    const std::string request = Envelope(
        "<m:echoNestedStruct xmlns:m=\"http://soapinterop.org/\"><inputStruct><varString>s</varString>"
        "<varInt>5000</varInt><varFloat>1.5</varFloat><varStruct><varString>t</varString><varInt>1</varInt>"
        "<varFloat>2</varFloat></varStruct></inputStruct></m:echoNestedStruct>");
    // What is passed as after lands in the Body behind the response element, as its sibling, where
    // a reference can find it by its id.
    const auto reply = [](const std::string& inResponse, const std::string& after = "") {
        return Http("HTTP/1.1 200 OK", Envelope("<m:echoNestedStructResponse xmlns:m=\"http://soapinterop.org/\">" +
                                                inResponse + "</m:echoNestedStructResponse>" + after));
    };
    // The inner record under other names, and with 2.0 for the 2 that was sent: it equals the
    // request's varStruct by position and by float value.
    const std::string nested = "<a>t</a><b>1</b><c>2.0</c>";
    const struct {
        std::string reply;
        EchoJudgement::Outcome outcome;
        std::string words;
    } cases[] = {
        // A multi-reference value before the response element.
        {Http("HTTP/1.1 200 OK",
              Envelope("<n id=\"n\">" + nested +
                       "</n><m:echoNestedStructResponse xmlns:m=\"http://soapinterop.org/\"><x><p>s</p>"
                       "<q>5000</q><r>1.5</r><varStruct href=\"#n\"/></x></m:echoNestedStructResponse>")),
         EchoJudgement::Outcome::Equal, ""},
        {reply("<x><p>s</p><q>5000</q><r>1.5</r><varStruct href=\"#n\"/></x>", "<n id=\"n\">" + nested + "</n>"),
         EchoJudgement::Outcome::Equal, ""},
        {reply("<x href=\"#o\"/>",
               "<o id=\"o\"><varString>s</varString><varInt>5000</varInt><varFloat>1.5</varFloat>"
               "<varStruct>" +
                   nested + "</varStruct></o>"),
         EchoJudgement::Outcome::Equal, ""},
        {reply("<x><p>s</p><q>5000</q><r>1.5</r><varStruct xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
               "i:nil=\"true\"/></x>"),
         EchoJudgement::Outcome::Differs, "varStruct: sent a record, got nil"},
        {reply("<x><p>s</p><q>5000</q><r>1.5</r></x>"), EchoJudgement::Outcome::Differs,
         "varStruct: sent a record, got nothing"},
        {reply("<x><p>s</p><q>5000</q><r>1.5</r><varStruct href=\"#n\"/></x>", "<n id=\"n\" href=\"#n\"/>"),
         EchoJudgement::Outcome::Differs, "varStruct: references lead in a circle"},
        {reply("<x><p>s</p><q>5000</q><r>1.5</r><varStruct href=\"#gone\"/></x>"), EchoJudgement::Outcome::Differs,
         "varStruct: a reference leads nowhere: no element has the id \"gone\""},
        {reply("<x><p>s</p><q><n>5000</n></q></x>"), EchoJudgement::Outcome::Differs,
         "varInt: <q> holds elements, not a simple value"},
    };
    for (const auto& c : cases) {
        const EchoJudgement judgement =
            Judge("cgroupB", "echoNestedStruct", Piece(request, c.reply, "echoNestedStruct"));
        EXPECT_EQ(judgement.outcome, c.outcome) << c.reply << ": " << judgement.words;
        EXPECT_EQ(judgement.words, c.words) << c.reply;
    }
}

// The reply is untrusted: what cannot be read within the bounds is a reason, never a hang.
TEST(EchoJudge, RefusesRepliesItCannotReadWithTheReason) {
    const std::string sound = Envelope(
        "<m:echoStringResponse xmlns:m=\"http://soapinterop.org/\"><echoStringReturn>a</echoStringReturn>"
        "</m:echoStringResponse>");
    std::string deep, manyAttributes = "<x";
    // 300 levels are past the bound of 256. The tags are left open, so the expected reason also
    // shows that the bound is noticed before the missing end tags.
    for (int i = 0; i < 300; ++i) deep += "<d>";
    // Names run from a0 to a299, since a repeated name would make the element ill-formed for
    // another reason than the count.
    for (int i = 0; i < 300; ++i) manyAttributes += " a" + std::to_string(i) + "=\"\"";
    const struct {
        std::string reply;
        std::string why;
    } cases[] = {
        {Http("HTTP/1.1 200 OK", "<!DOCTYPE e:Envelope [<!ENTITY a \"aaaa\">]>" + sound),
         "the reply cannot be read: a DOCTYPE"},
        {Http("HTTP/1.1 200 OK", kEnvelope + deep), "the reply cannot be read: nesting deeper than 256 elements"},
        {Http("HTTP/1.1 200 OK", kEnvelope + manyAttributes + "/>"),
         "the reply cannot be read: more than 256 attributes on <x>"},
        {Http("HTTP/1.1 200 OK", Envelope("<e:Fault><faultstring>no</faultstring></e:Fault>")),
         "the reply cannot be read: it is a Fault"},
        {Http("HTTP/1.1 200 OK", "<Envelope/>"), "the reply cannot be read: it is not a SOAP 1.1 envelope"},
        {Http("HTTP/1.1 200 OK", Envelope("<m:other xmlns:m=\"urn:x\"/>")),
         "the reply cannot be read: its Body holds <other>, not <echoStringResponse>"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 9999\r\n\r\n" + sound,
         "the reply in the trace cannot be read: it is shorter than its Content-Length"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         "the reply in the trace cannot be read: its chunks are broken"},
    };
    const std::string request =
        Envelope("<m:echoString xmlns:m=\"http://soapinterop.org/\"><inputString>a</inputString></m:echoString>");
    for (const auto& c : cases) {
        const EchoJudgement judgement = Judge("baseDL", "echoString", Piece(request, c.reply, "echoString"));
        EXPECT_EQ(judgement.outcome, EchoJudgement::Outcome::Unreadable) << c.why;
        // Compared as a prefix, so the judge may add detail after the reason. Words shorter than
        // the reason still fail, as substr then yields all of them.
        EXPECT_EQ(judgement.words.substr(0, c.why.size()), c.why);
    }
    // Out of time before the reply is read.
    const EchoJudgement late =
        JudgeEcho("baseDL", "echoString", Piece(request, Http("HTTP/1.1 200 OK", sound), "echoString"),
                  std::chrono::steady_clock::now() - std::chrono::seconds(1));
    // Calling rfind at position 0 tests how the words begin. The request is read before the reply,
    // so a deadline one second past is reported against the request.
    EXPECT_EQ(late.words.rfind("the request cannot be read: the time to judge ran out", 0), 0u) << late.words;
}

// The reply is cut by its own framing, so a body cannot pose as the trace's lines; chunks
// and interim replies are followed.
TEST(EchoJudge, CutsTheReplyByItsHttpFraming) {
    // The request sends a and the genuine reply brings b, so each expectation in this test is a
    // difference. A judge that took the posing text instead would find an equal echo and give no
    // words.
    const std::string request =
        Envelope("<m:echoString xmlns:m=\"http://soapinterop.org/\"><inputString>a</inputString></m:echoString>");
    const std::string body = Envelope(
        "<m:echoStringResponse xmlns:m=\"http://soapinterop.org/\"><echoStringReturn>b</echoStringReturn>"
        "</m:echoStringResponse>");
    // The interim 100 reply has no body and ends at its blank line; the judge must go on to the
    // 200 reply, whose header says how the body is framed.
    std::string chunked = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunks of 50 bytes cut the XML in the middle of a tag, so the judge must join them before
    // reading. The last chunk holds what is left.
    for (size_t at = 0; at < body.size(); at += 50) {
        const std::string chunk = body.substr(at, 50);
        char size[16];
        // Chunk sizes are hexadecimal: a full chunk of 50 bytes is announced as 32.
        std::snprintf(size, sizeof size, "%zx", chunk.size());
        chunked += std::string(size) + ";ext=1\r\n" + chunk + "\r\n";
    }
    chunked += "0\r\n\r\n";
    EXPECT_EQ(Judge("baseDL", "echoString", Piece(request, chunked, "echoString")).words, "sent \"a\", got \"b\"");

    // An XML comment may follow the root element, so the document stays readable. Inside it stand
    // a reply marker and a response that echoes a. The Content-Length covers it all; cutting at
    // the marker would give the wrong reply.
    const std::string posing = body + "<!--\n==== reply x\nHTTP/1.1 200 OK\r\n\r\n" +
                               Envelope(
                                   "<m:echoStringResponse xmlns:m=\"http://soapinterop.org/\"><echoStringReturn>a"
                                   "</echoStringReturn></m:echoStringResponse>") +
                               "-->";
    EXPECT_EQ(Judge("baseDL", "echoString", Piece(request, Http("HTTP/1.1 200 OK", posing), "echoString")).words,
              "sent \"a\", got \"b\"");

    // A whole exchange posing in the body, whose echo would be right.
    const std::string forged = body + "<!--" +
                               Piece(Envelope("<m:echoString xmlns:m=\"http://soapinterop.org/\"><inputString>b"
                                              "</inputString></m:echoString>"),
                                     Http("HTTP/1.1 200 OK", body), "echoString") +
                               "-->";
    EXPECT_EQ(Judge("baseDL", "echoString", Piece(request, Http("HTTP/1.1 200 OK", forged), "echoString")).words,
              "sent \"a\", got \"b\"");
}

// A peer's text is shown with nothing in it that could drive a terminal or reorder a line.
TEST(ShownText, WritesWhatCouldDriveATerminalAsEscapes) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"a\x1B[2Jb\rc\nd\x07\x7F", "a\\x1B[2Jb\\x0Dc\\x0Ad\\x07\\x7F"},
        {"\xC2\x9B""31m \xC2\x85", "\\u009B31m \\u0085"},
        {"\xE2\x80\xAE""evil \xE2\x80\xA8 \xE2\x81\xA6", "\\u202E""evil \\u2028 \\u2066"},
        {"a\xE2\x80\x8B""b\xEF\xBB\xBF""c", "a\\u200B""b\\uFEFF""c"},
        {"\xFF\xC3\x28 \xED\xA0\x80 \xC0\xAF \xE2\x82", "\\xFF\\xC3( \\xED\\xA0\\x80 \\xC0\\xAF \\xE2\\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
    EXPECT_EQ(ShownText("abcdef", 2, 3), "...cde...");
    // Index 1 is the second byte of the first character, so the start moves back to 0 and no dots
    // are put in front.
    EXPECT_EQ(ShownText("\xC3\xA9\xC3\xA9", 1), "\xC3\xA9\xC3\xA9") << "from the start of a character";
}

}  // namespace
}  // namespace interop
