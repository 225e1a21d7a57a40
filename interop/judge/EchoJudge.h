// The judge of echoes: for one call, the values sent and the values returned as the trace
// holds them, compared by their schema types, apart from the runtime's reader so that a
// fault there cannot hide a wrong echo. Equivalent forms of one value are equal: strings
// after XML decoding, numbers, booleans, instants and bytes by value.
#pragma once

#include <string>

#include "WireTree.h"

namespace interop {

struct EchoJudgement {
    enum class Outcome { Equal, Differs, Unreadable };
    Outcome outcome = Outcome::Unreadable;
    // Differs: where and what, "varStruct.varInt: sent 54321, got 54322"; Unreadable: why.
    std::string words;
    std::string sent, got;  // Differs: the two values as shown in `words`, unquoted
};

// `piece` is the call's part of the trace (its request, the reply and the verdict line);
// `service` the endpoint path's last part ("baseDL").
EchoJudgement JudgeEcho(const std::string& service, const std::string& operation, const std::string& piece,
                        WireTree::Deadline deadline);

}  // namespace interop
