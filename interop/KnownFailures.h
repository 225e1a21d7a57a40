// The known-failures file of --expect-failures: one failure a line, `SERVER SERVICE
// OPERATION`, '#' starting a comment. A known failure is reported as expected and leaves
// the exit status 0; one that passes is reported as fixed.
#pragma once

#include <string>
#include <vector>

#include "Matrix.h"

namespace interop {

// The places the file names in `matrix`; false with `error` naming the line when a line
// names no server, service or operation of the matrix (a stale line).
bool ParseKnownFailures(const std::string& text, const Matrix& matrix, std::vector<Place>& known, std::string& error);

// Marks the known failures' cells as expected.
void MarkExpected(Matrix& matrix, const std::vector<Place>& known);

}  // namespace interop
