// velt-interop against two proxies in front of the reference server: one damages one value
// of every reply, the other writes every value in another form of the same value. Each
// damaged echo is a failed cell that says where and what, in every report alike; each
// rewritten one is ok; and the clients print what their own checks say in both.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include "ChildProcess.h"
#include "ClientRuns.h"
#include "EchoCells.h"
#include "Judging.h"
#include "MisbehavingServer.h"
#include "ReportPages.h"
#include "ServerProcess.h"
#include "TestFiles.h"

namespace velt::test {
namespace {

using Edit = std::function<std::string(const std::string& body)>;

// Patterns an edit looked for and did not find: a rewrite that changed nothing proves nothing.
std::mutex g_missedMutex;
// Both sides hold g_missedMutex: the edits append here while replies pass through the proxies, and
// the test reads the list once the run has ended but with both proxies still up.
std::vector<std::string> g_missed;

// Hands `body` back unchanged so that an edit can end with `return Missed(...)`. The reply still
// reaches the client and the run goes on; the test fails later, when it finds g_missed not empty.
std::string Missed(const std::string& body, const std::string& pattern) {
    std::lock_guard<std::mutex> lock(g_missedMutex);
    g_missed.push_back(pattern);
    return body;
}

// `body` with the first (or the last) `from` made `to`.
Edit Replace(std::string from, std::string to, bool last = false) {
    // Captures by copy, because the edit is stored in the table of cases and called long after the
    // arguments of Replace are gone.
    return [=](const std::string& body) {
        // `last` is for text that ends more than one item. "array</echoStringArrayReturn>" closes
        // both strings of the echoed array, and rfind damages the second, which the expected
        // reason then calls item 2 of 2.
        const size_t at = last ? body.rfind(from) : body.find(from);
        if (at == std::string::npos) return Missed(body, from);
        return body.substr(0, at) + to + body.substr(at + from.size());
    };
}

Edit ReplaceAll(std::string from, std::string to) {
    return [=](std::string body) {
        if (body.find(from) == std::string::npos) return Missed(body, from);
        // The search goes on behind the inserted text. Starting again at `at` would loop for ever
        // if `to` contained `from`.
        for (size_t at = body.find(from); at != std::string::npos; at = body.find(from, at + to.size()))
            body.replace(at, from.size(), to);
        return body;
    };
}

Edit Both(Edit first, Edit second) {
    // `second` sees what `first` left, so its pattern must match the text after the first edit.
    // Each of the two reports its own miss, and the other is still applied.
    return [=](const std::string& body) { return second(first(body)); };
}

// The element `name` of `body` (the first), from its start tag to its end tag.
bool FindElement(const std::string& body, const std::string& name, size_t& start, size_t& end) {
    // Only the beginning of the tag is matched, so that attributes may follow the name. For the
    // same reason no earlier tag may begin with the same letters: "varInt" would also stop at a
    // <varInteger>.
    start = body.find("<" + name);
    if (start == std::string::npos) return false;
    // Takes the nearest end tag, so the element must not contain another of its own name. An
    // element written as <name/> has no end tag and counts as not found, unless a later one of
    // that name supplies it.
    end = body.find("</" + name + ">", start);
    if (end == std::string::npos) return false;
    // The 3 are the characters of "</" and ">", which puts `end` just past the end tag. The
    // callers subtract the same name.size() + 3 to get back to where the content stops.
    end += name.size() + 3;
    return true;
}

// An encoded value moved out of the response into a multi-reference element after it.
Edit Referenced(const std::string& element, const std::string& response) {
    return [=](const std::string& body) {
        size_t start = 0, end = 0;
        // The prefix is the one the reference server writes, which is why an edit must see the
        // reply before OtherPrefixes renames anything.
        const std::string responseEnd = "</ns1:" + response + ">";
        const size_t after = body.find(responseEnd);
        // FindElement has to come first, since it sets the `end` that `after` is compared with. An
        // element that ends behind the response's end tag is not inside the response and cannot be
        // moved out of it.
        if (!FindElement(body, element, start, end) || after == std::string::npos || after < end)
            return Missed(body, element);
        const size_t tagEnd = body.find('>', start);
        // The attributes keep their leading space, so they can be appended directly to the
        // multiRef tag. In <varArray xsi:type="x"> the name takes 8 characters and '>' is at 22,
        // so 22 - 8 - 1 = 13 characters are taken from position 9.
        const std::string attributes = body.substr(start + element.size() + 1, tagEnd - start - element.size() - 1);
        const std::string content = body.substr(tagEnd + 1, end - tagEnd - 1 - element.size() - 3);
        // Puts the empty href element where the value was, then the rest of the response and its
        // end tag, then the multiRef as the response's next sibling. The id is the constant "r1",
        // so one reply can take this edit only once.
        return body.substr(0, start) + "<" + element + " href=\"#r1\"/>" + body.substr(end, after - end) + responseEnd +
               "<multiRef id=\"r1\"" + attributes + ">" + content + "</multiRef>" +
               body.substr(after + responseEnd.size());
    };
}

// The element `name` moved before the element `before`.
Edit MovedBefore(const std::string& name, const std::string& before) {
    return [=](const std::string& body) {
        size_t start = 0, end = 0;
        const size_t at = body.find("<" + before);
        // An element that already stands before `before` is a miss, because moving it would change
        // nothing. The check also keeps the length `start - at` below from wrapping.
        if (!FindElement(body, name, start, end) || at == std::string::npos || at > start) return Missed(body, name);
        // Four pieces: what precedes `before`, the moved element, what lay between the two, and
        // the rest. Moving f in <s>a</s><f>1</f> before s gives <f>1</f><s>a</s>.
        return body.substr(0, at) + body.substr(start, end - start) + body.substr(at, start - at) + body.substr(end);
    };
}

// The children of the element `name` taken out.
Edit Emptied(const std::string& name) {
    return [=](const std::string& body) {
        size_t start = 0, end = 0;
        if (!FindElement(body, name, start, end)) return Missed(body, name);
        const size_t tagEnd = body.find('>', start);
        // Keeps the start tag with its attributes and the end tag, so the reply stays well formed
        // and an array in it has a count of 0 instead of being absent.
        return body.substr(0, tagEnd + 1) + body.substr(end - name.size() - 3);
    };
}

// Takes out every xsi:type attribute, so that a reader has to know the types from the operation
// and not from the reply. It looks for the prefix "xsi", and so has to run before the prefixes are
// renamed.
Edit Untyped() {
    return [](std::string body) {
        const std::string attribute = " xsi:type=\"";
        if (body.find(attribute) == std::string::npos) return Missed(body, attribute);
        // Erases from the space before the attribute through its closing quote. The text behind it
        // moves up to `at`, so the next search starts there without skipping anything.
        for (size_t at = body.find(attribute); at != std::string::npos; at = body.find(attribute, at))
            body.erase(at, body.find('"', at + attribute.size()) + 1 - at);
        return body;
    };
}

// The echoed dateTime "YYYY-MM-DDThh:mm:ssZ" moved by `seconds`, written at the zone
// offset `offsetMinutes` with `fraction` after the seconds.
Edit Instant(long seconds, int offsetMinutes, const std::string& fraction) {
    return [=](const std::string& body) {
        const std::string open = "<echoDateReturn>";
        const size_t at = body.find(open);
        if (at == std::string::npos) return Missed(body, open);
        std::tm utc{};
        // "YYYY-MM-DDThh:mm:ssZ" is exactly 20 characters, the length that is also cut out of the
        // reply at the end. A value in another form is reported as a miss.
        if (!strptime(body.substr(at + open.size(), 20).c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc))
            return Missed(body, "a dateTime");
        // timegm reads the fields as UTC whatever the machine's zone is. The offset is added to
        // the clock time because the zone written behind it takes it away again: with (0, 60,
        // ".000"), 10:00:00Z becomes 11:00:00.000+01:00, the same instant, while (1, 0, "") gives
        // 10:00:01Z, a different one.
        const std::time_t shifted = timegm(&utc) + seconds + offsetMinutes * 60;
        std::tm local{};
        gmtime_r(&shifted, &local);
        char text[64];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
        std::string zone = "Z";
        if (offsetMinutes != 0) {
            char offset[16];
            // The sign is written on its own and the numbers without it, so that -90 minutes gives
            // -01:30; plain division and remainder would put a minus on both parts.
            std::snprintf(offset, sizeof offset, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                          std::abs(offsetMinutes) / 60, std::abs(offsetMinutes) % 60);
            zone = offset;
        }
        return body.substr(0, at + open.size()) + text + fraction + zone + body.substr(at + open.size() + 20);
    };
}

// Base64 in lines of 76 characters, as MIME writes it.
Edit InLines() {
    return [](const std::string& body) {
        const std::string open = "<echoBase64Return>";
        const size_t at = body.find(open), end = body.find("</echoBase64Return>");
        if (at == std::string::npos || end == std::string::npos) return Missed(body, open);
        const std::string value = body.substr(at + open.size(), end - at - open.size());
        std::string lines;
        // The value starts with a line break and gets one more after its last line. The 92
        // characters of kBase64 become lines of 76 and 16, so a reader that does not skip white
        // space inside Base64 sees a different value.
        for (size_t i = 0; i < value.size(); i += 76) lines += "\r\n" + value.substr(i, 76);
        return body.substr(0, at + open.size()) + lines + "\r\n" + body.substr(end);
    };
}

Edit LowerCaseHex() {
    return [](std::string body) {
        const std::string open = "<echoHexBinaryReturn>";
        const size_t at = body.find(open);
        if (at == std::string::npos) return Missed(body, open);
        // Stops at the next '<', so only the digits of the value are changed and the end tag keeps
        // its capitals.
        for (size_t i = at + open.size(); i < body.size() && body[i] != '<'; ++i)
            if (body[i] >= 'A' && body[i] <= 'F') body[i] = static_cast<char>(body[i] - 'A' + 'a');
        return body;
    };
}

// Every prefix of a reply renamed: a reader goes by namespace URIs.
std::string OtherPrefixes(std::string body) {
    // A prefix that a reply does not use is no miss, as replies differ in the namespaces they
    // declare. None of the new prefixes equals an old one, so a later pair cannot rename the
    // result of an earlier pair.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"SOAP-ENV", "e"}, {"SOAP-ENC", "enc"}, {"ns1", "m"}, {"ns2", "t"}, {"xsd", "s"}, {"xsi", "i"}}) {
        // Uses and declarations need separate forms, since a declaration has '=' after the prefix
        // and not ':'. The first form also reaches prefixes inside attribute values:
        // xsi:type="xsd:string" ends as i:type="s:string", which stays right because xmlns:xsd
        // becomes xmlns:s as well.
        for (const std::string& form : {from + ":", "xmlns:" + from + "="}) {
            const std::string replacement = form.back() == ':' ? to + ":" : "xmlns:" + to + "=";
            for (size_t at = body.find(form); at != std::string::npos; at = body.find(form, at + replacement.size()))
                body.replace(at, form.size(), replacement);
        }
    }
    return body;
}

// The values as the clients send them. The damage changes the first characters in the reply, and
// the expected reason is built from the same constant with the same change, so the two must be
// edited together.
const char kBase64[] = "c29tZSBzdHJpbmcgdGhhdCBpcyBzZW50IGVuY29kZWQgdG8gZWl0aGVyIGJhc2U2NEJpbmFyeSBvciBoZXhCaW5hcnk=";
const char kHex[] =
    "736F6D6520737472696E6720746861742069732073656E7420656E636F64656420746F206569746865722062617365363442696E6172"
    "79206F722068657842696E617279";
// The text as it is after XML parsing; in the reply its <, > and & are escaped. It also holds a
// '|' and a quote, which the Markdown, HTML, JUnit and JSON reports have to escape each in their
// own way.
const char kArrayElement[] = "1th element <@#$^&*()~`'\"?/><.,-_=+ ][}{|of string array";

// The end of a reason tells what the client itself printed. The cell is failed either way, so this
// ending must agree with printedSuccessful in the same case.
const char kSaidSuccessful[] = " (the client printed \"successful\"; the echo differs)";
const char kSaidFailed[] = " (the client printed \"failed\")";

struct EchoCase {
    std::string row;  // as in the report: "echocore echoString"
    // Must be unique in the table, as ByOperation takes the first match. echonest and echoflat
    // share operation names and are told apart by "groupBDL#" and "cgroupB#".
    std::string soapAction;
    Edit damage;
    // Empty where the words depend on the time of the run, as for echoDate; the test then builds
    // them from the recorded exchange.
    std::string reason;      // the damaged cell's words
    // False where the client compares the echoed value itself, true where its check passes over
    // the difference.
    bool printedSuccessful;  // the client's own check on the damaged echo
    Edit rewrite;            // another form of the same values
};

// Meant for the reasons on kBase64 and kHex, both longer than 80 characters. The dots are added
// whatever the length, so a shorter text must not go through here.
std::string Cut(const std::string& text) { return text.substr(0, 80) + "..."; }

// A client's cases stand in the order in which its failures are reported: the test takes the first
// one of each client as the "first failure" of the console line. Putting a new case in front of
// the others changes what is expected there.
const std::vector<EchoCase>& Cases() {
    // The float forms rest on xsd:float being single precision. Near 12345 its values lie 1/1024
    // apart, so 12345.679, 12345.6787109375 and 1.23456787E4 all round to the same float, while
    // the damaged 12345.68 rounds to the next one, 12345.6796875. A decimal has no such rounding,
    // so its rewrite only adds a sign and zeros.
    static const std::vector<EchoCase> cases{
        {"echocore echoString", "baseDL#echoString", Replace(">hello world<", ">hello wOrld<"),
         "sent \"hello world\", got \"hello wOrld\"" + std::string(kSaidFailed), false,
         Replace(">hello world<", "><![CDATA[hello]]>&#32;w&#x6F;rld<")},
        {"echocore echoStringArray", "baseDL#echoStringArray",
         Replace("array</echoStringArrayReturn>", "arraY</echoStringArrayReturn>", true),
         "call 1 of 2: item 2 of 2: sent \"" + std::string(kArrayElement) + "\", got \"" +
             std::string(kArrayElement).substr(0, sizeof kArrayElement - 2) + "Y\"" + kSaidSuccessful,
         true, Both(ReplaceAll("&lt;", "&#60;"), Both(ReplaceAll("&gt;", ">"), ReplaceAll("&amp;", "&#x26;")))},
        {"echocore echoInteger", "baseDL#echoInteger", Replace(">56<", ">57<"),
         "sent 56, got 57" + std::string(kSaidFailed), false, Replace(">56<", "> +056 <")},
        {"echocore echoIntegerArray", "baseDL#echoIntegerArray",
         Replace("<echoIntegerArrayReturn>1</echoIntegerArrayReturn>", ""),
         "count: sent 2, got 1" + std::string(kSaidSuccessful), true,
         Both(Replace(">0<", ">-0<"), Replace(">1<", ">+01<"))},
        {"echocore echoFloat", "baseDL#echoFloat", Replace(">1.4214<", ">1.4215<"),
         "sent 1.4214, got 1.4215" + std::string(kSaidSuccessful), true,
         Replace(">1.4214<", ">1.42139995098114013671875<")},
        {"echocore echoFloatArray", "baseDL#echoFloatArray",
         Replace("<echoFloatArrayReturn>0</echoFloatArrayReturn><echoFloatArrayReturn>1.1111</echoFloatArrayReturn>",
                 "<echoFloatArrayReturn>1.1111</echoFloatArrayReturn><echoFloatArrayReturn>0</echoFloatArrayReturn>"),
         "item 1 of 2: sent 0, got 1.1111" + std::string(kSaidSuccessful), true,
         Both(Replace(">0<", ">0.0E0<"), Replace(">1.1111<", ">+11.111e-1<"))},
        {"echocore echoStruct", "baseDL#echoStruct", Replace("<varInt>5000</varInt>", "<varInt>5001</varInt>"),
         "varInt: sent 5000, got 5001" + std::string(kSaidSuccessful), true,
         Replace(
             "<varString>This is string in SOAPStruct</varString><varInt>5000</varInt><varFloat>12345.734</varFloat>",
             "<varFloat>12345.734375</varFloat><varInt>05000</varInt><varString>This is string in SOAPStruct"
             "</varString>")},
        {"echocore echoStructArray", "baseDL#echoStructArray", Emptied("ns1:echoStructArrayResponse"),
         "count: sent 2, got 0" + std::string(kSaidFailed), false,
         Both(Replace("</structArrayReturn><structArrayReturn>", "</structArrayReturn>\n <structArrayReturn>"),
              Both(Replace("<varInt>1</varInt>", "<varInt> 1 </varInt>"),
                   Replace("<varFloat>1.1111</varFloat>", "<varFloat>1.11110</varFloat>")))},
        {"echocore echoVoid", "baseDL#echoVoid",
         Replace("soapinterop.org/\"/>", "soapinterop.org/\"><extra/></ns1:echoVoidResponse>"),
         "the response holds <extra>; echoVoid returns nothing" + std::string(kSaidSuccessful), true,
         Replace("soapinterop.org/\"/>", "soapinterop.org/\">\n</ns1:echoVoidResponse>")},
        {"echocore echoBase64", "baseDL#echoBase64", Replace(">c29t", ">d29t"),
         "sent " + Cut(kBase64) + ", got " + Cut("d" + std::string(kBase64 + 1)) + kSaidSuccessful, true, InLines()},
        {"echocore echoDate", "baseDL#echoDate", Instant(1, 0, ""), "", false, Instant(0, 60, ".000")},
        {"echocore echoHexBinary", "baseDL#echoHexBinary", Replace(">736F", ">746F"),
         "sent " + Cut(kHex) + ", got " + Cut("74" + std::string(kHex + 2)) + kSaidSuccessful, true, LowerCaseHex()},
        {"echocore echoDecimal", "baseDL#echoDecimal", Replace(">1234.56789<", ">1234.56788<"),
         "sent 1234.56789, got 1234.56788" + std::string(kSaidSuccessful), true,
         Replace(">1234.56789<", ">+1234.5678900000<")},
        {"echocore echoBoolean", "baseDL#echoBoolean", Replace(">true<", ">false<"),
         "sent true, got false" + std::string(kSaidFailed), false, Replace(">true<", ">1<")},
        {"echonest echoNestedArray", "groupBDL#echoNestedArray",
         Replace("element</varArray>", "elemenT</varArray>", true),
         "varArray, item 5 of 5: sent \"content of string array element\", got \"content of string array elemenT\"" +
             std::string(kSaidSuccessful),
         true,
         Both(ReplaceAll(">content of string array element<", "><![CDATA[content of string array element]]><"),
              Replace("<varInt>5000</varInt>", "<varInt>+5000</varInt>"))},
        {"echonest echoNestedStruct", "groupBDL#echoNestedStruct",
         Replace("<varInt>54321</varInt>", "<varInt>54322</varInt>"),
         "varStruct.varInt: sent 54321, got 54322" + std::string(kSaidSuccessful), true,
         Both(Replace("<varFloat>12345.679</varFloat>", "<varFloat>12345.6787109375</varFloat>"),
              Replace("<varFloat>67890.125</varFloat>", "<varFloat>6.7890125E4</varFloat>"))},
        {"echonest echoSimpleTypesAsStruct", "groupBDL#echoSimpleTypesAsStruct",
         Replace("<varFloat>12345.679</varFloat>", "<varFloat>12345.68</varFloat>"),
         "varFloat: sent 12345.679, got 12345.68" + std::string(kSaidSuccessful), true,
         Both(Replace("<varFloat>12345.679</varFloat>", "<varFloat>1.23456787E4</varFloat>"),
              Replace("content of string passed", "content&#x20;of string passed"))},
        {"echonest echoStructAsSimpleTypes", "groupBDL#echoStructAsSimpleTypes",
         Replace("passed</String>", "passeD</String>"),
         "String: sent \"content of string passed\", got \"content of string passeD\"" + std::string(kSaidFailed),
         false,
         Both(Replace("<Int>5000</Int>", "<Int>\n5000\n</Int>"),
              Replace("<Float>12345.679</Float>", "<Float>12345.6787109375</Float>"))},
        {"echoflat echoNestedArray", "cgroupB#echoNestedArray",
         Replace("<item xsi:type=\"xsd:string\">content of string array element</item>", ""),
         "varArray, count: sent 2, got 1" + std::string(kSaidSuccessful), true,
         Both(Referenced("varArray", "echoNestedArrayResponse"), Untyped())},
        {"echoflat echoNestedStruct", "cgroupB#echoNestedStruct",
         Replace("<varString xsi:type=\"xsd:string\">varString content of SOAPStruct</varString>",
                 "<varString xsi:nil=\"true\"/>"),
         "varStruct.varString: sent \"varString content of SOAPStruct\", got nil" + std::string(kSaidSuccessful), true,
         Referenced("varStruct", "echoNestedStructResponse")},
        {"echoflat echoSimpleTypesAsStruct", "cgroupB#echoSimpleTypesAsStruct",
         Both(Referenced("return", "echoSimpleTypesAsStructResponse"), Replace(">5000</varInt>", ">4999</varInt>")),
         "varInt: sent 5000, got 4999" + std::string(kSaidSuccessful), true,
         Both(Referenced("return", "echoSimpleTypesAsStructResponse"), Untyped())},
        {"echoflat echoStructAsSimpleTypes", "cgroupB#echoStructAsSimpleTypes",
         Replace(">5000</outputInteger>", ">5001</outputInteger>"),
         "outputInteger: sent 5000, got 5001" + std::string(kSaidFailed), false,
         Both(MovedBefore("outputFloat", "outputString"), Untyped())},
    };
    return cases;
}

// The pointer to member picks the column of the table, so one function serves both proxies. The
// table is only read here and its static initialisation is thread-safe, so calls may overlap.
MisbehavingServer::Rewrite ByOperation(Edit EchoCase::*edit, bool otherPrefixes) {
    return [=](const std::string& soapAction, const std::string& body) {
        for (const EchoCase& echo : Cases()) {
            if (echo.soapAction != soapAction) continue;
            const std::string edited = (echo.*edit)(body);
            // The prefixes are renamed last, because the patterns of the edits are written with
            // the prefixes of the reference server.
            return otherPrefixes ? OtherPrefixes(edited) : edited;
        }
        // A call that no case covers is recorded as a miss, so an operation added to a client
        // without a case here fails the test instead of passing unedited.
        return Missed(body, "a case for " + soapAction);
    };
}

// Escapes only quotes and backslashes, which is enough for the reasons in the table. A reason with
// a line break or another control character would need more to match valid JSON.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The reason of every failed cell of one column of the Markdown report, by row.
std::map<std::string, std::string> FailedCells(const std::string& md, size_t column) {
    // `column` counts the endpoints from 0 in the order of endpoints.txt. The first cell of a row
    // is its name, hence the `column + 1` below.
    std::map<std::string, std::string> reasons;
    std::istringstream lines(md);
    const std::string failed = "\u2717 failed: ";
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::string cell;
        // Starts behind the leading '|', and a cell is stored when its closing '|' is met, so
        // anything after the last one is dropped.
        for (size_t i = 1; i < line.size(); ++i) {
            // A backslash takes the next character as it is. Without this the '|' inside
            // kArrayElement, escaped in the table, would split its cell in two.
            if (line[i] == '\\' && i + 1 < line.size()) {
                cell += line[++i];
            } else if (line[i] == '|') {
                // Takes off the one space of padding on each side, so "| a |" gives "a"; spaces
                // that belong to the cell's text are kept.
                cells.push_back(cell.size() >= 2 ? cell.substr(1, cell.size() - 2) : cell);
                cell.clear();
            } else {
                cell += line[i];
            }
        }
        // Skips prose, the table's header and its ruler as well as cells that are not failed, so
        // an empty map means that the column has no failure.
        if (cells.size() <= column + 1 || cells[column + 1].rfind(failed, 0) != 0) continue;
        std::string reason = cells[column + 1].substr(failed.size());
        // The link to the exchange follows the reason in the same cell. It is searched from the
        // end, because a reason has brackets of its own, such as "(the client printed ...".
        const size_t link = reason.rfind(" ([request and reply](");
        if (link != std::string::npos) reason = reason.substr(0, link);
        reasons[cells[0]] = reason;
    }
    return reasons;
}

std::vector<std::string> SanitizerSettings(const TempDir& dir) {
    std::string joined;
    // Nothing is put between the files, so each has to end in a line break; otherwise its last
    // suppression would run into the first one of the next file.
    for (const char* file : {ECHOCORE_LSAN, ECHONEST_LSAN, ECHOFLAT_LSAN}) joined += ReadFile(file);
    WriteFile(dir.File("lsan.supp"), joined);
    return ClientSanitizerSettings(dir.File("lsan.supp"));
}

TEST(JudgedEchoes, EveryDamagedValueIsToldAndEveryOtherFormOfTheSameValueIsOk) {
    // The damaged replies keep their prefixes, so a failed cell can only come from the edit of its
    // case. The rewritten ones change the prefixes on top of the value's form.
    const auto damaged = MisbehavingServer::StartRewriting(ByOperation(&EchoCase::damage, false));
    const auto rewritten = MisbehavingServer::StartRewriting(ByOperation(&EchoCase::rewrite, true));
    const auto reference = ServerProcess::StartReferenceServer();
    ASSERT_TRUE(damaged && rewritten && reference) << "a server did not start";
    TempDir dir("velt-judged");
    // The order of these lines is the order of the report's columns: FailedCells is asked for 0,
    // damaged, and for 1, rewritten.
    WriteFile(dir.File("endpoints.txt"), "damaged http://127.0.0.1:" + damaged->Port() +
                                             "\nrewritten http://127.0.0.1:" + rewritten->Port() +
                                             "\nreference http://127.0.0.1:" + reference->port() + "\n");
    const std::string out = dir.File("report");
    std::vector<std::string> env = SanitizerSettings(dir);
    env.push_back("VELT_TIMEOUT=20");
    const ProgramResult run =
        RunProgram(VELT_INTEROP_PROGRAM, {VELT_INTEROP_PROGRAM, dir.File("endpoints.txt"), "-o", out, "-j", "3"}, env,
                   std::chrono::seconds(200));
    // 1 is the expected result here, since the damaged endpoint has failed cells.
    ASSERT_EQ(run.exitCode, 1) << run.err;
    {
        std::lock_guard<std::mutex> lock(g_missedMutex);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(g_missed.empty()) << "an edit found nothing to change, first: " << g_missed.front();
    }
    // 22 is the size of the table: 14 cases for echocore and 4 each for echonest and echoflat. A
    // new case changes the three summaries below as well.
    EXPECT_NE(run.err.find("\ndamaged: 0 of 22 ok, 22 failed\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\nrewritten: 22 of 22 ok\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\nreference: 22 of 22 ok"), std::string::npos) << run.err;

    // The date is the run's own: its words are taken from the exchange.
    const std::string dateExchange = ReadFile(out + "/damaged/echocore/echoDate.txt");
    // Reads the 20 characters behind the start tag, or gives an empty string without the tag. The
    // damaged date fits too, because Instant(1, 0, "") writes it in the same 20-character form.
    const auto value = [&](const std::string& name) {
        const size_t at = dateExchange.find("<" + name + ">");
        return at == std::string::npos ? "" : dateExchange.substr(at + name.size() + 2, 20);
    };
    const std::string dateSent = value("inputDate"), dateGot = value("echoDateReturn");
    ASSERT_FALSE(dateSent.empty() || dateGot.empty()) << dateExchange;

    const std::string md = ReadFile(out + "/report.md");
    const std::map<std::string, std::string> reasons = FailedCells(md, 0);
    const std::string html = ReadFile(out + "/report.html");
    const std::string junit = ReadFile(out + "/junit.xml");
    const std::string json = ReadFile(out + "/report.json");
    EXPECT_NE(md.find(std::string("\n\n") + interop::kHowEchoesAreJudged + "\n\n"), std::string::npos) << md;
    EXPECT_NE(html.find("<p id=\"judged\">" + interop::MarkupEscaped(interop::kHowEchoesAreJudged) + "</p>"),
              std::string::npos);
    std::map<std::string, std::string> firstFailures;  // by client: its first operation's words
    for (const EchoCase& echo : Cases()) {
        const std::string reason =
            echo.reason.empty() ? "sent " + dateSent + ", got " + dateGot + kSaidFailed : echo.reason;
        ASSERT_TRUE(reasons.count(echo.row)) << echo.row << " is not failed in\n" << md;
        EXPECT_EQ(reasons.at(echo.row), reason) << echo.row;
        const std::string client = echo.row.substr(0, echo.row.find(' '));
        const std::string operation = echo.row.substr(echo.row.find(' ') + 1);
        // emplace keeps the entry that is already there, so only the first case of each client
        // stays.
        firstFailures.emplace(client, ", first failure " + operation + ": " + reason);
        EXPECT_NE(
            html.find("<span class=\"verdict\">" + interop::MarkupEscaped("\u2717 failed: " + reason) + "</span>"),
            std::string::npos)
            << echo.row;
        // JUnit carries the reason twice, as an attribute and as text, and the same escaped form
        // is expected in both places.
        const std::string message = interop::MarkupEscaped(reason);
        EXPECT_NE(junit.find("<failure message=\"" + message + "\">" + message + "</failure>"), std::string::npos)
            << echo.row;
        EXPECT_NE(json.find("\"operation\":" + JsonString(operation) +
                            ",\"verdict\":\"failed\",\"reason\":" + JsonString(reason)),
                  std::string::npos)
            << echo.row;
        const std::string wire = ReadFile(out + "/damaged/" + client + "/" + operation + ".txt");
        const std::string verdict = "\n==== verdict " + operation + ": failed: " + reason + "\n";
        // The last verdict in the file must also be its end, so nothing may be written behind it.
        // The next check compares the words themselves, which shows the difference when they are
        // not the same.
        EXPECT_EQ(wire.rfind("\n==== verdict "), wire.size() - verdict.size()) << wire;
        EXPECT_EQ(wire.substr(wire.size() - std::min(wire.size(), verdict.size())), verdict);
    }
    // The console line of each damaged run names its first failure in the same words.
    for (const auto& [client, words] : firstFailures) {
        std::istringstream lines(run.err);
        std::string found;
        // Keeps the last line that matches, should a client's name come up more than once in the
        // output.
        for (std::string line; std::getline(lines, line);)
            if (line.find("] damaged " + client + ": ") != std::string::npos) found = line;
        EXPECT_GE(found.size(), words.size()) << client << "\n" << run.err;
        // Compares only the end of the line, since what stands before the first failure is not
        // checked here. The min keeps substr in range when no line was found.
        EXPECT_EQ(found.substr(found.size() - std::min(found.size(), words.size())), words) << run.err;
    }
    EXPECT_TRUE(FailedCells(md, 1).empty()) << md;

    // The clients print what their own checks find: the rewritten echoes exactly as the
    // reference server's, the damaged ones failed where a check looks at the value.
    for (const std::string client : {"echocore", "echonest", "echoflat"}) {
        // The output against the reference server is what the client should print for the
        // rewritten replies too, once the port is exchanged.
        std::string plain = ReadFile(out + "/reference/" + client + "/output.txt");
        // The colon and the space around the port keep it from matching part of a longer number.
        const std::string port = ":" + reference->port() + " ";
        ASSERT_NE(plain.find(port), std::string::npos) << plain;
        plain.replace(plain.find(port), port.size(), ":" + rewritten->Port() + " ");
        EXPECT_EQ(ReadFile(out + "/rewritten/" + client + "/output.txt"), plain) << client;
        std::map<std::string, bool> printed;
        for (const interop::PrintedCall& call :
             interop::ParseOutput(ReadFile(out + "/damaged/" + client + "/output.txt"),
                                  interop::Clients()[static_cast<size_t>(interop::ClientIndex(client))].operations))
            printed[call.operation] = call.successful;
        for (const EchoCase& echo : Cases()) {
            // The space behind the name makes the whole client name match and not just its
            // beginning.
            if (echo.row.rfind(client + " ", 0) != 0) continue;
            const std::string operation = echo.row.substr(client.size() + 1);
            ASSERT_TRUE(printed.count(operation)) << echo.row;
            EXPECT_EQ(printed.at(operation), echo.printedSuccessful) << echo.row;
        }
    }
}

}  // namespace
}  // namespace velt::test
