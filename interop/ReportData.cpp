/*
 * Writes the matrix as JUnit XML and as JSON, building both as strings by hand. Both functions
 * walk endpoints, then clients, then operations, pass over the services an endpoint does not run,
 * and find a cell at the client's firstRow plus the operation's index. JunitReport gathers counts
 * on the way, because the XML states them ahead of the cases. JsonReport keeps no counts and takes
 * its summary from SummaryLine. Text reaches the output through JsonString in one and through the
 * XML escaping in the other.
 */
#include "ReportData.h"

#include <cstdio>

#include "JsonText.h"
#include "XmlText.h"
#include "ReportPages.h"
#include "ShownText.h"

namespace interop {
namespace {

// JSON holds UTF-8 only: a byte that is none (a URL of the user's may hold one) is shown as
// the pages show it.
std::string JsonString(const std::string& text) {
    std::string out;
    velt::AppendJsonString(out, ShownText(text));
    return out;
}

std::string Seconds(long long milliseconds) {
    char text[32];
    // Dividing as double keeps the fraction: 1234 becomes "1.234" and 5 becomes "0.005". The
    // longest long long needs 21 characters here, so 32 are enough.
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(milliseconds) / 1000);
    return text;
}

}  // namespace

std::string JunitReport(const Matrix& matrix) {
    // Used twice over: a fresh one for each testsuite, and `all` for the testsuites element around
    // them.
    struct Counts {
        size_t tests = 0, failures = 0, errors = 0, skipped = 0;
        long long milliseconds = 0;
        // Starts with a space so that it can follow an element name or another attribute directly.
        std::string Attributes() const {
            return " tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
                   "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" + std::to_string(skipped) +
                   "\" time=\"" + Seconds(milliseconds) + "\"";
        }
        void Add(const Counts& other) {
            tests += other.tests;
            failures += other.failures;
            errors += other.errors;
            skipped += other.skipped;
            milliseconds += other.milliseconds;
        }
    } all;
    std::string suites;
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
        const Endpoint& endpoint = matrix.endpoints[e];
        for (size_t c = 0; c < Clients().size(); ++c) {
            if (!endpoint.runs[c]) continue;
            const ClientInfo& client = Clients()[c];
            // Already escaped here, as it goes into both the suite's name and the classname of its
            // cases; escaping it again would spoil it.
            const std::string suite = MarkupEscaped(endpoint.name + "." + client.service);
            Counts counts;
            std::string cases;
            for (size_t i = 0; i < client.operations.size(); ++i) {
                // A client's operations take consecutive rows: with firstRow 11, the operation at
                // index 2 is in row 13.
                const Cell& cell = matrix.cells[e][client.firstRow + i];
                ++counts.tests;
                counts.milliseconds += cell.milliseconds;
                cases += "    <testcase classname=\"" + suite + "\" name=\"" + MarkupEscaped(client.operations[i]) +
                         "\" time=\"" + Seconds(cell.milliseconds) + "\">\n";
                const std::string message = MarkupEscaped(cell.reason);
                // Each cell counts as a test whatever its kind, and at most one of the other three
                // counts goes up with it.
                switch (KindOf(cell)) {
                    case CaseKind::Passed:
                        break;
                    case CaseKind::Failed:
                        ++counts.failures;
                        cases += "      <failure message=\"" + message + "\">" + message + "</failure>\n";
                        break;
                    case CaseKind::Error:
                        ++counts.errors;
                        cases += "      <error message=\"" + message + "\">" + message + "</error>\n";
                        break;
                    case CaseKind::Skipped:
                        ++counts.skipped;
                        // The prefix tells a failure that was foreseen from a call that was
                        // skipped for another reason, since both end up here.
                        cases += "      <skipped message=\"" +
                                 (cell.expected ? "expected failure: " + message : message) + "\"/>\n";
                        break;
                }
                // Comes after the failure, error or skipped element, the order the usual JUnit
                // schemas ask for.
                if (!cell.wire.empty()) {
                    cases += "      <system-out>";
                    velt::AppendXmlEscaped(cases, cell.wire, false, velt::UnfitBytes::Replace);
                    cases += "</system-out>\n";
                }
                cases += "    </testcase>\n";
            }
            all.Add(counts);
            // The cases are collected before the opening tag is written, because its attributes
            // need the finished counts. The outermost element is put together last for the same
            // reason.
            suites += "  <testsuite name=\"" + suite + "\"" + counts.Attributes() + " timestamp=\"" +
                      MarkupEscaped(matrix.date) + "\">\n" + cases + "  </testsuite>\n";
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"velt-interop\"" + all.Attributes() +
           ">\n" + suites + "</testsuites>\n";
}

std::string JsonReport(const Matrix& matrix) {
    std::string json = "{\"date\":" + JsonString(matrix.date) + ",\"version\":" + JsonString(matrix.version) +
                       ",\"servers\":[";
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
        const Endpoint& endpoint = matrix.endpoints[e];
        json += std::string(e ? "," : "") + "\n {\"name\":" + JsonString(endpoint.name) +
                ",\"summary\":" + JsonString(SummaryLine(matrix, e)) + ",\"urls\":{";
        // Testing c for 0 would not do for the commas: when the first client is passed over, the
        // second is the first one written.
        bool first = true;
        for (size_t c = 0; c < Clients().size(); ++c) {
            if (!endpoint.runs[c]) continue;
            json += std::string(first ? "" : ",") + JsonString(Clients()[c].service) + ":{\"url\":" +
                    JsonString(endpoint.targets[c].url) + ",\"address\":" + JsonString(endpoint.targets[c].address) +
                    "}";
            first = false;
        }
        json += "},\"cells\":[";
        // Reset once for the endpoint, not per client, as the cells of all its clients form one
        // array.
        first = true;
        for (size_t c = 0; c < Clients().size(); ++c) {
            if (!endpoint.runs[c]) continue;
            for (size_t i = 0; i < Clients()[c].operations.size(); ++i) {
                const Cell& cell = matrix.cells[e][Clients()[c].firstRow + i];
                // Note that "wire" carries cell.exchange, which the report pages use as a link
                // target, and not the text in cell.wire that JunitReport prints. The time is in
                // whole milliseconds here, not in seconds.
                json += std::string(first ? "" : ",") + "\n  {\"client\":" + JsonString(Clients()[c].name) +
                        ",\"service\":" + JsonString(Clients()[c].service) +
                        ",\"operation\":" + JsonString(Clients()[c].operations[i]) +
                        ",\"verdict\":" + JsonString(VerdictName(cell.verdict)) +
                        ",\"reason\":" + JsonString(cell.reason) +
                        ",\"milliseconds\":" + std::to_string(cell.milliseconds) +
                        ",\"wire\":" + JsonString(cell.exchange);
                // Written when true and left out otherwise, so a reader must take a missing
                // "expected" as false.
                if (cell.expected) json += ",\"expected\":true";
                // The two go together: if one has text, the other is written even when empty, so
                // the pair can be compared.
                if (!cell.sent.empty() || !cell.got.empty())
                    json += ",\"sent\":" + JsonString(cell.sent) + ",\"got\":" + JsonString(cell.got);
                json += "}";
                first = false;
            }
        }
        json += "]}";
    }
    return json + "\n]}\n";
}

}  // namespace interop
