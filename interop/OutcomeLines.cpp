/*
 * Turns a report text into ReportedOperation records and sorts failure reasons by how they begin.
 * ParseOutcomeLines hands the text line by line to ParseFlatObject, which walks a line with one
 * index and lets ParseJsonString read keys and quoted values and move that index on. A line that
 * fails to parse, or has no verdict, adds no record and does not stop the lines after it.
 * IsTimeout and IsUnreachable look at the reason text alone.
 */
#include "OutcomeLines.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include "Utf8.h"

namespace interop {
namespace {

// The value of one JSON string starting at `at` (its opening quote); false when malformed.
bool ParseJsonString(const std::string& text, size_t& at, std::string& value) {
    // On success `at` stands just past the closing quote, where ParseFlatObject goes on; on
    // failure `value` may hold part of the string.
    if (at >= text.size() || text[at] != '"') return false;
    value.clear();
    for (++at; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++at >= text.size()) return false;
        switch (text[at]) {
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case 'b':
                value += '\b';
                break;
            case 'f':
                value += '\f';
                break;
            case 'u': {
                // The hex digits sit at at + 1 to at + 4, so with the u at index 2 the text needs
                // at least 7 characters.
                if (at + 4 >= text.size()) return false;
                unsigned code = 0;
                for (int i = 1; i <= 4; ++i) {
                    const char h = text[at + static_cast<size_t>(i)];
                    code <<= 4;
                    if (h >= '0' && h <= '9')
                        code |= static_cast<unsigned>(h - '0');
                    else if (h >= 'a' && h <= 'f')
                        code |= static_cast<unsigned>(h - 'a' + 10);
                    else if (h >= 'A' && h <= 'F')
                        code |= static_cast<unsigned>(h - 'A' + 10);
                    else
                        return false;
                }
                // Stops on the last digit, since the loop's own ++at steps past it.
                at += 4;
                // Half of a surrogate pair is no character by itself; each half becomes U+FFFD, so
                // a pair gives two.
                if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
                velt::AppendUtf8(value, code);
                break;
            }
            default:
                value += text[at];
        }
    }
    return false;
}

// A flat JSON object of strings and numbers; false when the line is none.
bool ParseFlatObject(const std::string& line, std::vector<std::pair<std::string, std::string>>& fields) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '{') return false;
    ++at;
    while (at < line.size()) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return false;
        // An empty object gives true with no fields, and whatever follows the brace is not looked
        // at.
        if (line[at] == '}') return true;
        if (line[at] == ',') ++at;
        at = line.find_first_not_of(" \t", at);
        std::string key, value;
        if (at == std::string::npos || !ParseJsonString(line, at, key)) return false;
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos || line[at] != ':') return false;
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos) return false;
        if (line[at] == '"') {
            if (!ParseJsonString(line, at, value)) return false;
        } else {
            // An unquoted value must be followed by a comma, brace or blank. One that runs to the
            // end of the line may be cut short, as 12 of 1234, so the line is refused.
            const size_t end = line.find_first_of(",} \t", at);
            if (end == std::string::npos) return false;
            value = line.substr(at, end - at);
            at = end;
        }
        fields.emplace_back(std::move(key), std::move(value));
    }
    return false;
}

}  // namespace

std::vector<ReportedOperation> ParseOutcomeLines(const std::string& text) {
    std::vector<ReportedOperation> reported;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::pair<std::string, std::string>> fields;
        if (!ParseFlatObject(line, fields)) continue;
        ReportedOperation operation;
        bool hasVerdict = false;
        for (const auto& [key, value] : fields) {
            if (key == "operation") operation.operation = value;
            if (key == "soapAction") operation.soapAction = value;
            if (key == "reason") operation.reason = value;
            // atoll reads quoted and bare numbers alike, gives 0 for text that starts with no
            // number and drops a fraction: 12.7 becomes 12.
            if (key == "milliseconds") operation.milliseconds = std::atoll(value.c_str());
            if (key == "replyBytes") operation.replyBytes = std::atoll(value.c_str());
            if (key == "verdict") {
                hasVerdict = true;
                operation.ok = value == "ok";
            }
        }
        if (hasVerdict) reported.push_back(std::move(operation));
    }
    return reported;
}

bool IsTimeout(const std::string& reason) {
    // rfind from position 0 can match at the start alone, so the phrase further inside a reason
    // does not count.
    return reason.rfind("no complete reply within", 0) == 0 || reason.rfind("connection timed out", 0) == 0;
}

bool IsUnreachable(const std::string& reason) {
    for (const char* start : {"connection refused", "could not connect", "host name not resolved",
                              "proxy name not resolved"})
        if (reason.rfind(start, 0) == 0) return true;
    return IsTimeout(reason);
}

}  // namespace interop
