// The values of an operation's parts as one SOAP message holds them, read by their schema
// types: literal parts and members found by name, an array as its repeated elements;
// encoded ones by name or else by position, `href` references followed, an array as the
// children of its element; `xsi:nil` a nil value; `xsi:type` not needed anywhere.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "EchoSchemas.h"
#include "WireTree.h"

namespace interop {

struct WireValue {
    enum class Kind { Missing, Nil, Text, Items, Members, Unreadable };
    Kind kind = Kind::Missing;
    std::string text;  // Text: the decoded text; Unreadable: why
    std::vector<WireValue> items;
    std::vector<std::pair<std::string, WireValue>> members;  // in the order of the type's members
};

// The values of `parts` among the children of `parent` (an operation or response element).
std::vector<WireValue> ReadParts(const WireTree& tree, size_t parent, const std::vector<Part>& parts, WireStyle style,
                                 WireTree::Deadline deadline);

}  // namespace interop
