// A cell's verdict and words from the judge of echoes, once the runtime has read the reply
// and the client has printed its line: ok only when every value came back as it was sent.
#pragma once

#include <string>
#include <vector>

#include "Judging.h"

namespace interop {

// The reports' header line on what a cell's verdict means.
inline constexpr char kHowEchoesAreJudged[] =
    "Every echo is judged by its values: a cell is ok only when the runtime read the reply, the client printed "
    "\"successful\" and every value came back as it was sent, compared by its schema type.";

// `calls` are the trace pieces of the operation's calls (two for echoStringArray);
// `service` the endpoint path's last part ("baseDL").
void JudgeEchoCell(const std::string& service, const std::string& operation, const std::vector<std::string>& calls,
                   bool clientSuccessful, Cell& cell);

// `exchange` with its closing verdict line telling the cell's verdict and reason.
std::string WithCellVerdict(const std::string& exchange, const std::string& operation, const Cell& cell);

}  // namespace interop
