// The report folder: made ready before any run, so that a folder that cannot be written is
// told at once, and emptied of an earlier report, so that no stale server remains; each
// client's run keeps its files in a folder of its own there, and the report files go on top.
#pragma once

#include <string>

#include "Matrix.h"

namespace interop {

// Creates `dir` when missing, removes what an earlier velt-interop report left in it, checks
// that it can be written and makes the folder of each endpoint's clients; false with `error`
// naming the folder and the reason.
bool PrepareReportFolder(const std::string& dir, const std::vector<Endpoint>& endpoints, std::string& error);

// Writes report.md, report.html, report.json and junit.xml; false with `error`.
bool WriteReportFiles(const std::string& dir, const Matrix& matrix, std::string& error);

}  // namespace interop
