// The report for people: the matrix as Markdown (report.md) and as one self-contained HTML
// file (report.html).
#pragma once

#include <string>

#include "Matrix.h"

namespace interop {

// `text` for HTML or XML text and attribute values.
std::string MarkupEscaped(const std::string& text);

std::string MarkdownReport(const Matrix& matrix);
std::string HtmlReport(const Matrix& matrix);

}  // namespace interop
