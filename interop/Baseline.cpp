/*
 * Loads an earlier report into a map from place to verdict, then walks the current matrix and
 * looks up each cell there. The two halves meet in the key: server, service and operation joined
 * by single blanks, which has to match what PlaceName gives, or the call is passed over without a
 * word.
 */
#include "Baseline.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "Files.h"

namespace interop {

bool ReadBaseline(const std::string& path, Baseline& baseline, std::string& error) {
    std::string text;
    if (!ReadFile(path, text)) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    baseline.path = path;
    bool readable = true;
    try {
        const nlohmann::json report = nlohmann::json::parse(text);
        for (const nlohmann::json& server : report.at("servers")) {
            for (const nlohmann::json& cell : server.at("cells")) {
                const std::string verdict = cell.at("verdict").get<std::string>();
                // A verdict outside these three words marks the whole report as unreadable, and no
                // later cell can set the flag back to true.
                readable = readable && (verdict == VerdictName(Verdict::Ok) || verdict == VerdictName(Verdict::Failed) ||
                                        verdict == VerdictName(Verdict::NotRun));
                baseline.verdicts[server.at("name").get<std::string>() + " " + cell.at("service").get<std::string>() +
                                  " " + cell.at("operation").get<std::string>()] = verdict;
            }
        }
    } catch (const nlohmann::json::exception&) {
        readable = false;
    }
    if (!readable) error = path + ": not a report.json of velt-interop";
    return readable;
}

void CompareWithBaseline(const Baseline& baseline, Matrix& matrix) {
    matrix.baseline = baseline.path;
    for (size_t e = 0; e < matrix.endpoints.size(); ++e) {
        for (size_t row = 0; row < Rows().size(); ++row) {
            const Cell& cell = matrix.cells[e][row];
            if (!matrix.endpoints[e].runs[Rows()[row].client] || KindOf(cell) == CaseKind::Skipped) continue;
            const auto before = baseline.verdicts.find(PlaceName(matrix, {e, row}));
            // A place the earlier run lacks or did not run has nothing to compare with, so below
            // this line a verdict other than ok means failed.
            if (before == baseline.verdicts.end() || before->second == VerdictName(Verdict::NotRun)) continue;
            const bool wasOk = before->second == VerdictName(Verdict::Ok), isOk = cell.verdict == Verdict::Ok;
            if (wasOk && !isOk) matrix.regressions.push_back({e, row});
            if (!wasOk && isOk) matrix.fixes.push_back({e, row});
        }
    }
}

}  // namespace interop
