// An earlier run's report.json (--baseline), and what changed since: the calls that went
// from ok to not ok (regressions) and from not ok to ok (fixes).
#pragma once

#include <map>
#include <string>

#include "Matrix.h"

namespace interop {

struct Baseline {
    std::string path;
    std::map<std::string, std::string> verdicts;  // by PlaceName: "ok", "failed", "not run"
};

// Reads the report at `path`; false with `error` when it is none.
bool ReadBaseline(const std::string& path, Baseline& baseline, std::string& error);

// Sets the matrix's baseline, regressions and fixes. Only calls that both runs made count,
// and neither a skipped call nor a known failure is a regression.
void CompareWithBaseline(const Baseline& baseline, Matrix& matrix);

}  // namespace interop
