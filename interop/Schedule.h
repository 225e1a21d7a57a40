// The order of a run: servers in parallel, the services of one server one after the other,
// as a tester would; each finished run told on the console and put into the matrix.
#pragma once

#include <string>
#include <vector>

#include "Matrix.h"
#include "Runs.h"

namespace interop {

// Runs every listed service of every endpoint of `matrix`, `jobs` servers at a time, with
// the clients at `programs` (by the index of Clients()), keeping each run's files in its
// folder of `reportFolder`.
void RunEndpoints(Matrix& matrix, const std::vector<std::string>& programs, const std::string& reportFolder,
                  const RunSettings& settings, unsigned jobs);

}  // namespace interop
