#include "Report.h"

namespace interop {
namespace {

// Each verdict has a colour and a symbol of its own, so that the report reads in grey too.
const char kOkMark[] = "\u2713";      // check mark
const char kFailedMark[] = "\u2717";  // ballot x
const char kNotRunMark[] = "\u25CB";  // white circle

std::string MarkdownEscaped(const std::string& text) {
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
            case '|':
            case '\\':
            case '`':
            case '*':
            case '_':
            case '[':
            case ']':
            case '#':
                out += '\\';
                out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string HtmlEscaped(const std::string& text) {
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
            default:
                out += c;
        }
    }
    return out;
}

// Paths in the report are made of endpoint names, client and operation names only; the
// escaping is for safety's sake.
std::string LinkTarget(const std::string& path) { return HtmlEscaped(path); }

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

}  // namespace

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
    return std::string(kNotRunMark) + " not run";
}

std::string MarkdownReport(const Matrix& matrix) {
    const std::vector<std::string> rows = RowNames();
    std::string md = "# Interop report\n\n| operation |";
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
            if (cell.verdict == Verdict::Failed && !cell.exchange.empty())
                md += " ([request and reply](" + cell.exchange + "))";
            md += " |";
        }
        md += "\n";
    }
    md += "\n## Summary\n\n";
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) md += "- " + MarkdownEscaped(SummaryLine(matrix, e)) + "\n";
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
        "td.ok { background: #d4f4d4; color: #0a4a0a; }\n"
        "td.failed { background: #f8d0d0; color: #6a0000; font-weight: bold; }\n"
        "td.notrun { background: #e8e8e8; color: #555; font-style: italic; }\n"
        "</style>\n</head>\n<body>\n<h1>Interop report</h1>\n<table id=\"matrix\">\n<tr><th>operation</th>";
    for (const Endpoint& endpoint : matrix.endpoints) html += "<th>" + HtmlEscaped(endpoint.name) + "</th>";
    html += "</tr>\n";
    for (size_t row = 0; row < rows.size(); ++row) {
        html += "<tr><th>" + HtmlEscaped(rows[row]) + "</th>";
        for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
            const Cell& cell = matrix.cells[e][row];
            html += "<td class=\"" + std::string(ClassOf(cell.verdict)) + "\"><span class=\"verdict\">" +
                    HtmlEscaped(CellText(cell)) + "</span>";
            if (cell.verdict == Verdict::Failed && !cell.exchange.empty())
                html += " (<a href=\"" + LinkTarget(cell.exchange) + "\">request and reply</a>)";
            html += "</td>";
        }
        html += "</tr>\n";
    }
    html += "</table>\n<h2>Summary</h2>\n<ul id=\"summary\">\n";
    for (size_t e = 0; e < matrix.endpoints.size(); ++e)
        html += "<li>" + HtmlEscaped(SummaryLine(matrix, e)) + "</li>\n";
    return html + "</ul>\n</body>\n</html>\n";
}

}  // namespace interop
