/*
 * Renders a Matrix as a Markdown page and as an HTML page, with totals, the endpoints and their
 * services, changes since a baseline, and a table of operations by endpoints. Both pages draw on
 * the same helpers, ServiceLine, Changes and CellText among them, so their wording agrees, and
 * each page escapes the result for its own format. Rows() gives the row order, and a row's index
 * there is also its index in the cells of an endpoint. MarkupEscaped is shared with the JUnit
 * report, so its output has to suit XML as well as HTML.
 */
#include "ReportPages.h"

#include <algorithm>
#include <cstring>

#include "XmlText.h"

#include "EchoCells.h"
#include "ShownText.h"

namespace interop {
namespace {

// Text as Markdown shows it as text: what could end the cell or the row, or start a link, an
// image, markup, an entity, code or emphasis, is escaped.
std::string MarkdownEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // The break is markup of the page's own, so it is added as it is and skips the escaping
        // below, which would show it as text.
        if (c == '\n' || c == '\r') {
            out += "<br>";
            continue;
        }
        // The backslash is in the set itself, or one in the text would cancel the escape after it:
        // a backslash and a bar become three backslashes and a bar. strchr also finds the
        // terminating null, so a null character needs the second test to stay without a backslash.
        if (std::strchr("\\|[]<>&`*_~", c) != nullptr && c != '\0') out += '\\';
        out += c;
    }
    return out;
}

// Paths in the report are made of endpoint names, client and operation names only; the
// escaping is for safety's sake.
std::string LinkTarget(const std::string& path) { return MarkupEscaped(path); }

// "ok", "failed", "not-run".
std::string ClassOf(Verdict verdict) {
    // In a class attribute a space parts two classes, so "not run" needs its hyphen to match
    // td.not-run in the style sheet of HtmlReport.
    std::string name = VerdictName(verdict);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

// Gives "250 ms" for a call that was made and nothing for one that was not, whose count would say
// nothing.
std::string Milliseconds(const Cell& cell) {
    return cell.verdict == Verdict::NotRun ? "" : std::to_string(cell.milliseconds) + " ms";
}

// "URL", or "URL, called at ADDRESS" for a service described by its WSDL.
std::string ServiceLine(const Target& target) {
    const std::string url = ShownText(target.url);
    // The raw values are compared, before ShownText changes how they look. The address is named
    // where it adds something: with a WSDL, and when it differs from the URL.
    return target.wsdl && target.address != target.url ? url + ", called at " + ShownText(target.address) : url;
}

// The sections of a run compared with a baseline, those with something in them.
std::vector<std::pair<std::string, std::vector<Place>>> Changes(const Matrix& matrix) {
    // Regressions come before fixes. An empty list gets no entry, so a run without changes leaves
    // neither page with a bare heading.
    std::vector<std::pair<std::string, std::vector<Place>>> changes;
    if (!matrix.regressions.empty()) changes.emplace_back("Regressions since " + matrix.baseline, matrix.regressions);
    if (!matrix.fixes.empty()) changes.emplace_back("Fixes since " + matrix.baseline, matrix.fixes);
    return changes;
}

}  // namespace

std::string MarkupEscaped(const std::string& text) {
    std::string out;
    // Appends to `out`, which starts empty, with bytes that do not fit being replaced, so odd
    // bytes in a reason or URL do not make the JUnit XML unreadable.
    velt::AppendXmlEscaped(out, text, true, velt::UnfitBytes::Replace);
    return out;
}

std::string MarkdownReport(const Matrix& matrix) {
    // The loop below uses the index of a row for the cells too, so each endpoint needs a cell for
    // each entry of Rows().
    const std::vector<Row>& rows = Rows();
    std::string md = "# Interop report\n\n" + matrix.date + ", velt-interop " + matrix.version + "\n\n" +
                     kHowEchoesAreJudged + "\n\n**" + TotalsLine(matrix) + "**\n\n";
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
        md += "- " + MarkdownEscaped(SummaryLine(matrix, e)) + "\n";
        for (size_t c = 0; c < Clients().size(); ++c)
            if (matrix.endpoints[e].runs[c])
                md += "  - " + Clients()[c].service + ": " + MarkdownEscaped(ServiceLine(matrix.endpoints[e].targets[c])) +
                      "\n";
    }
    for (const auto& [title, places] : Changes(matrix)) {
        md += "\n## " + title + "\n\n";
        // A Place holds an endpoint index and a row index. The text shown is that of the cell in
        // this run, so a regression comes with its present reason.
        for (const Place& place : places)
            md += "- " + MarkdownEscaped(PlaceName(matrix, place) + ": " + CellText(matrix.cells[place.endpoint][place.row])) +
                  "\n";
    }
    // The leading line break leaves a blank line, which ends the list above; otherwise the table
    // header would run on from its last item.
    md += "\n| operation |";
    // Built beside the header so that both have the same number of columns, without which Markdown
    // shows no table: one endpoint gives "|---|---|".
    std::string rule = "|---|";
    for (const Endpoint& endpoint : matrix.endpoints) {
        md += " " + MarkdownEscaped(endpoint.name) + " |";
        rule += "---|";
    }
    md += "\n" + rule + "\n";
    for (size_t row = 0; row < rows.size(); ++row) {
        md += "| " + rows[row].name + " |";
        for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
            const Cell& cell = matrix.cells[e][row];
            md += " " + MarkdownEscaped(CellText(cell));
            // The link is put on after MarkdownEscaped has run over the cell text; inside it, the
            // brackets would be escaped and the link shown as plain text.
            if (!cell.exchange.empty()) md += " ([request and reply](" + cell.exchange + "))";
            md += " |";
        }
        md += "\n";
    }
    return md;
}

std::string HtmlReport(const Matrix& matrix) {
    const std::vector<Row>& rows = Rows();
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Interop report</title>\n"
        "<style>\n"
        "body { font-family: sans-serif; margin: 1.5em; }\n"
        "table { border-collapse: collapse; }\n"
        "th, td { border: 1px solid #888; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }\n"
        "thead th { position: sticky; top: 0; background: #fff; }\n"
        "td.ok { background: #d4f4d4; color: #0a4a0a; }\n"
        "td.failed { background: #f8d0d0; color: #6a0000; font-weight: bold; }\n"
        "td.not-run { background: #e8e8e8; color: #555; font-style: italic; }\n"
        "td.down { vertical-align: top; }\n"
        ".time { color: #555; font-size: 85%; font-weight: normal; }\n"
        "</style>\n</head>\n<body>\n<h1>Interop report</h1>\n<p id=\"run\">" +
        MarkupEscaped(matrix.date) + ", velt-interop " + MarkupEscaped(matrix.version) + "</p>\n<p id=\"judged\">" +
        MarkupEscaped(kHowEchoesAreJudged) + "</p>\n<p id=\"totals\"><b>" + MarkupEscaped(TotalsLine(matrix)) +
        "</b></p>\n<ul id=\"summary\">\n";
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
        html += "<li>" + MarkupEscaped(SummaryLine(matrix, e)) + "<ul>";
        for (size_t c = 0; c < Clients().size(); ++c)
            if (matrix.endpoints[e].runs[c])
                html += "<li>" + Clients()[c].service + ": " + MarkupEscaped(ServiceLine(matrix.endpoints[e].targets[c])) +
                        "</li>";
        html += "</ul></li>\n";
    }
    html += "</ul>\n";
    for (const auto& [title, places] : Changes(matrix)) {
        html += "<h2>" + MarkupEscaped(title) + "</h2>\n<ul class=\"changes\">\n";
        for (const Place& place : places)
            html += "<li>" + MarkupEscaped(PlaceName(matrix, place) + ": " + CellText(matrix.cells[place.endpoint][place.row])) +
                    "</li>\n";
        html += "</ul>\n";
    }
    html += "<table id=\"matrix\">\n<thead><tr><th>operation</th>";
    for (const Endpoint& endpoint : matrix.endpoints) html += "<th>" + MarkupEscaped(endpoint.name) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    std::vector<std::string> shared;
    // Each call may go through a whole column, so the answers are kept for the row loop instead of
    // being worked out again in each row.
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) shared.push_back(SharedReason(matrix, e));
    for (size_t row = 0; row < rows.size(); ++row) {
        html += "<tr><th>" + MarkupEscaped(rows[row].name) + "</th>";
        for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
            const Cell& cell = matrix.cells[e][row];
            // A server down for one reason says it once, across its whole column.
            if (!shared[e].empty()) {
                // The cell written in row 0 spans the height of the table, so the later rows leave
                // this endpoint out; one more cell would shift the columns to its right. The
                // verdict of row 0 can stand for the column because the text is shared.
                if (row == 0)
                    html += "<td class=\"" + ClassOf(cell.verdict) + " down\" rowspan=\"" +
                            std::to_string(rows.size()) + "\"><span class=\"verdict\">" + MarkupEscaped(shared[e]) +
                            "</span></td>";
                continue;
            }
            html += "<td class=\"" + ClassOf(cell.verdict) + "\"><span class=\"verdict\">" +
                    MarkupEscaped(CellText(cell)) + "</span>";
            // Skips the whole span for a call not run, so that no empty element is left in the
            // cell.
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
