/*
 * Renders a Matrix as a Markdown page and as an HTML page, both returned as strings. Cells are
 * found by endpoint and then by row, and the row order comes from walking Clients() and the
 * operations of each; RowNames and RowClients repeat that walk, so the cells must be filled in the
 * same order. Both pages take their wording from SummaryLine and CellText and differ in escaping
 * and layout. The HTML page also asks SharedReason whether a whole column can be told in one cell.
 * Indexes are not checked against the sizes of the vectors.
 */
#include "Report.h"

#include "EchoCells.h"

namespace interop {
namespace {

// Each verdict has a colour and a symbol of its own, so that the report reads in grey too.
const char kOkMark[] = "\u2713";      // check mark
const char kFailedMark[] = "\u2717";  // ballot x
const char kNotRunMark[] = "\u25CB";  // white circle

// Markdown shows the text as it is; only what would end the cell or the row is escaped.
std::string MarkdownEscaped(const std::string& text) {
    // A carriage return and a line feed are replaced one by one, so a CR LF pair gives two breaks.
    std::string out;
    for (char c : text) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n' || c == '\r')
            out += "<br>";
        else
            out += c;
    }
    return out;
}

// Paths in the report are made of endpoint names, client and operation names only; the
// escaping is for safety's sake.
std::string LinkTarget(const std::string& path) { return MarkupEscaped(path); }

// The names must match the td classes in the style sheet of HtmlReport, or the cells lose their
// colours.
const char* ClassOf(Verdict verdict) {
    switch (verdict) {
        case Verdict::Ok:
            return "ok";
        case Verdict::Failed:
            return "failed";
        case Verdict::NotRun:
            break;
    }
    return "notrun";
}

// A cell that was not run has no time to show, so its text is empty rather than "0 ms".
std::string Milliseconds(const Cell& cell) {
    return cell.verdict == Verdict::NotRun ? "" : std::to_string(cell.milliseconds) + " ms";
}

}  // namespace

// Goes through the text once, so an ampersand it writes is not escaped again. Calling it twice on
// the same text does show: a less-than sign would then read as its entity. Both kinds of quote are
// covered, so the result fits an attribute in either.
std::string MarkupEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            // The cast keeps UTF-8 intact: where char is signed, byte 0xE2 is -30 and would count
            // as a control character, while as unsigned it is 226.
            default:
                // XML allows no other control characters, not even as references.
                out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' ? '?' : c;
        }
    }
    return out;
}

std::vector<std::string> RowNames() {
    std::vector<std::string> rows;
    for (const ClientInfo& client : Clients())
        for (const std::string& operation : client.operations) rows.push_back(client.name + " " + operation);
    return rows;
}

std::string SummaryLine(const Matrix& matrix, size_t endpoint) {
    size_t ok = 0, failed = 0, notRun = 0;
    for (const Cell& cell : matrix.cells[endpoint]) {
        if (cell.verdict == Verdict::Ok) ++ok;
        if (cell.verdict == Verdict::Failed) ++failed;
        if (cell.verdict == Verdict::NotRun) ++notRun;
    }
    // The total is the size of the column, cells not run included: 20 ok, 1 failed and 1 not run
    // read "20 of 22 ok, 1 failed, 1 not run".
    std::string line = matrix.endpoints[endpoint].name + ": " + std::to_string(ok) + " of " +
                       std::to_string(matrix.cells[endpoint].size()) + " ok";
    if (failed) line += ", " + std::to_string(failed) + " failed";
    if (notRun) line += ", " + std::to_string(notRun) + " not run";
    return line;
}

std::string CellText(const Cell& cell) {
    switch (cell.verdict) {
        case Verdict::Ok:
            return std::string(kOkMark) + " ok";
        case Verdict::Failed:
            return std::string(kFailedMark) + " failed: " + cell.reason;
        case Verdict::NotRun:
            break;
    }
    // The colon is left out when there is no reason, whereas a failed cell has it even then.
    return std::string(kNotRunMark) + " not run" + (cell.reason.empty() ? "" : ": " + cell.reason);
}

std::vector<size_t> RowClients() {
    std::vector<size_t> rows;
    // Holds an index into Clients() per row, not a name: two clients with 3 and 2 operations give
    // 0, 0, 0, 1, 1.
    for (size_t c = 0; c < Clients().size(); ++c) rows.insert(rows.end(), Clients()[c].operations.size(), c);
    return rows;
}

// Compares each cell of the column with the first one and gives up at the first difference. Failed
// cells can share a reason as well as cells not run, but the two verdicts do not mix.
std::string SharedReason(const Matrix& matrix, size_t endpoint) {
    const std::vector<Cell>& cells = matrix.cells[endpoint];
    const std::vector<size_t> clients = RowClients();
    const Cell* first = nullptr;
    for (size_t row = 0; row < cells.size(); ++row) {
        // An endpoint that lacks one of the services gets no shared text, as its cells for that
        // service are empty for another cause than the server being down.
        if (!matrix.endpoints[endpoint].runs[clients[row]]) return "";
        if (cells[row].verdict == Verdict::Ok || cells[row].reason.empty()) return "";
        if (first == nullptr) first = &cells[row];
        if (cells[row].verdict != first->verdict || cells[row].reason != first->reason) return "";
    }
    // `first` is still null when the column has no cells.
    return first == nullptr ? "" : CellText(*first);
}


std::string MarkdownReport(const Matrix& matrix) {
    const std::vector<std::string> rows = RowNames();
    std::string md = "# Interop report\n\n" + matrix.date + ", velt-interop " + matrix.version + "\n\n" +
                     kHowEchoesAreJudged + "\n\n";
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
        md += "- " + MarkdownEscaped(SummaryLine(matrix, e)) + "\n";
        // The two leading spaces nest the service lines under the summary of their endpoint.
        for (size_t c = 0; c < Clients().size(); ++c)
            if (matrix.endpoints[e].runs[c])
                md += "  - " + Clients()[c].service + ": " + MarkdownEscaped(matrix.endpoints[e].targets[c].url) + "\n";
    }
    // The leading line break leaves a blank line, which ends the list; without it the table header
    // would be read as part of the last item.
    md += "\n| operation |";
    // Grows by one column with each endpoint, since Markdown takes the lines for a table when
    // header and rule have the same number of columns: two endpoints give "|---|---|---|".
    std::string rule = "|---|";
    for (const Endpoint& endpoint : matrix.endpoints) {
        md += " " + MarkdownEscaped(endpoint.name) + " |";
        rule += "---|";
    }
    md += "\n" + rule + "\n";
    for (size_t row = 0; row < rows.size(); ++row) {
        md += "| " + rows[row] + " |";
        for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
            const Cell& cell = matrix.cells[e][row];
            md += " " + MarkdownEscaped(CellText(cell));
            // Added after the cell text has been escaped, so that the link's own signs stay
            // Markdown.
            if (!cell.exchange.empty()) md += " ([request and reply](" + cell.exchange + "))";
            md += " |";
        }
        md += "\n";
    }
    return md;
}

std::string HtmlReport(const Matrix& matrix) {
    const std::vector<std::string> rows = RowNames();
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Interop report</title>\n"
        "<style>\n"
        "body { font-family: sans-serif; margin: 1.5em; }\n"
        "table { border-collapse: collapse; }\n"
        "th, td { border: 1px solid #888; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }\n"
        "thead th { position: sticky; top: 0; background: #fff; }\n"
        "td.ok { background: #d4f4d4; color: #0a4a0a; }\n"
        "td.failed { background: #f8d0d0; color: #6a0000; font-weight: bold; }\n"
        "td.notrun { background: #e8e8e8; color: #555; font-style: italic; }\n"
        "td.down { vertical-align: middle; text-align: center; }\n"
        ".time { color: #555; font-size: 85%; font-weight: normal; }\n"
        "</style>\n</head>\n<body>\n<h1>Interop report</h1>\n<p id=\"run\">" +
        MarkupEscaped(matrix.date) + ", velt-interop " + MarkupEscaped(matrix.version) + "</p>\n<p id=\"judged\">" +
        MarkupEscaped(kHowEchoesAreJudged) + "</p>\n<ul id=\"summary\">\n";
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
        html += "<li>" + MarkupEscaped(SummaryLine(matrix, e)) + "<ul>";
        for (size_t c = 0; c < Clients().size(); ++c)
            if (matrix.endpoints[e].runs[c])
                html += "<li>" + Clients()[c].service + ": " + MarkupEscaped(matrix.endpoints[e].targets[c].url) + "</li>";
        html += "</ul></li>\n";
    }
    html += "</ul>\n<table id=\"matrix\">\n<thead><tr><th>operation</th>";
    for (const Endpoint& endpoint : matrix.endpoints) html += "<th>" + MarkupEscaped(endpoint.name) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    std::vector<std::string> shared;
    // Worked out once per endpoint before the rows, as SharedReason goes through a whole column
    // and the answer is needed in each row.
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) shared.push_back(SharedReason(matrix, e));
    for (size_t row = 0; row < rows.size(); ++row) {
        html += "<tr><th>" + MarkupEscaped(rows[row]) + "</th>";
        for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
            const Cell& cell = matrix.cells[e][row];
            // A server down for one reason says it once, across its whole column.
            if (!shared[e].empty()) {
                // The first row writes one cell spanning all rows, and later rows write none for
                // this endpoint. A cell there would push the rest of the row one column to the
                // right.
                if (row == 0)
                    html += "<td class=\"" + std::string(ClassOf(cell.verdict)) + " down\" rowspan=\"" +
                            std::to_string(rows.size()) + "\"><span class=\"verdict\">" + MarkupEscaped(shared[e]) +
                            "</span></td>";
                continue;
            }
            html += "<td class=\"" + std::string(ClassOf(cell.verdict)) + "\"><span class=\"verdict\">" +
                    MarkupEscaped(CellText(cell)) + "</span>";
            if (cell.verdict != Verdict::NotRun) html += " <span class=\"time\">" + Milliseconds(cell) + "</span>";
            if (!cell.exchange.empty())
                html += " (<a href=\"" + LinkTarget(cell.exchange) + "\">request and reply</a>)";
            html += "</td>";
        }
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table>\n</body>\n</html>\n";
}

}  // namespace interop
