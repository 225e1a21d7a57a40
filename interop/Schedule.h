// The order of a run: servers in parallel, the services of one server one after the other,
// as a tester would; each finished run told on the console and put into the matrix.
#pragma once

#include <string>
#include <vector>

#include "Console.h"
#include "Matrix.h"
#include "Runs.h"

namespace interop {

struct Schedule {
    std::vector<std::string> programs;  // the clients, by the index of Clients()
    std::string reportFolder;           // where each run keeps its files, in a folder of its own
    unsigned jobs = 1;                  // servers at a time
    RunSettings run;
    ConsoleLooks looks;
    // The operations reported (all when `only` is empty) and those not; the others' cells are
    // skipped, and a client none of whose operations is chosen is not run.
    std::vector<std::string> only, skip;
};

// Runs every listed service of every endpoint of `matrix`.
void RunEndpoints(Matrix& matrix, const Schedule& schedule);

}  // namespace interop
