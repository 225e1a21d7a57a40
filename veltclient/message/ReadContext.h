// What every reader of one reply shares: the tree, the sticky error state, the id index of
// multi-reference values and the records being read (to refuse reference cycles).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "XmlTree.h"

namespace velt {

class ReadContext {
public:
    ReadContext(const XmlTree& tree, uint32_t body) : m_tree(tree), m_body(body) {}

    const XmlTree& Tree() const { return m_tree; }

    // Every read failure goes through here; the first reason is the one kept.
    void Fail(std::string_view reason) {
        if (m_errors++ == 0) m_reason = reason;
    }
    const std::string& Reason() const { return m_reason; }
    // Counts every read error, so that a caller can tell whether one happened meanwhile.
    uint64_t Errors() const { return m_errors; }

    // The element of the Body carrying id="`id`", or kNone.
    uint32_t ElementWithId(std::string_view id);

    // Records being read, innermost last. Enter is false for a record already being read
    // (a reference cycle), nested too deep, or once the reply's records have been read far
    // more often than it holds elements: shared references fanning out level by level would
    // otherwise multiply the reads beyond any time limit.
    bool EnterRecord(uint32_t element);
    void LeaveRecord() { m_records.pop_back(); }

private:
    const XmlTree& m_tree;
    uint32_t m_body;
    uint64_t m_errors = 0;
    std::string m_reason;
    bool m_idsIndexed = false;
    std::unordered_map<std::string_view, uint32_t> m_ids;
    std::vector<uint32_t> m_records;
    uint64_t m_recordsEntered = 0;
};

}  // namespace velt
