// What every reader of one reply shares: the tree, the sticky error state, the id index of
// multi-reference values, the records being read (to refuse reference cycles), the
// budgets that bound what reading the reply may cost and the operation's deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "KeyedHash.h"
#include "message/ReasonText.h"
#include "message/XmlTree.h"

namespace velt {

class ReadContext {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // `replySize`: the bytes the tree was parsed from, the measure of both budgets. Reads
    // fail once `deadline` has passed.
    ReadContext(const XmlTree& tree, uint32_t body, size_t replySize, Deadline deadline = Deadline::max());

    const XmlTree& Tree() const { return m_tree; }

    // Every read failure goes through here; the first reason is the one kept. A read that
    // the budgets or the deadline stopped says so, whatever its site would have said.
    void Fail(std::string_view reason) {
        if (m_errors++ == 0)
            m_reason = m_outOfTime    ? kTimeRanOut
                       : m_overBudget ? "reading the reply would take more memory or time than its size allows"
                                      : reason;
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

    // Takes `bytes` of what the readers hand back (strings, binary data, array blocks,
    // records), all results and records together: about 4x the reply plus a constant, so that
    // a value shared by many references cannot multiply memory. False, and false from then
    // on, once that would be passed: the read fails before allocating.
    bool HandBack(size_t bytes) {
        if (m_overBudget || bytes > m_handBackLeft) return OverBudget();
        m_handBackLeft -= bytes;
        return true;
    }
    // Takes `steps` of looking through members; the same kind of bound on time, for lookups
    // repeated through shared references. False, from then on, once they are spent.
    bool Look(size_t steps);
    // Counts `work` units (an element visited, a value read) and looks at the clock every few
    // dozen of them, the first time at once. False, a read error, and false from then on,
    // once the deadline has passed.
    bool InTime(size_t work = 1) {
        if (m_outOfTime) return false;
        m_work += work;
        return m_work < m_nextClockCheck || LooksAtTheClock();
    }

private:
    // The slow side of InTime: reads the clock and sets when it is read next.
    bool LooksAtTheClock();
    // Always false.
    bool OverBudget();

    const XmlTree& m_tree;
    uint32_t m_body;
    uint64_t m_errors = 0;
    std::string m_reason;
    bool m_idsIndexed = false;
    std::unordered_map<std::string_view, uint32_t, KeyedHash> m_ids;
    std::vector<uint32_t> m_records;
    uint64_t m_recordsEntered = 0;
    uint64_t m_handBackLeft;
    uint64_t m_stepsLeft;
    bool m_overBudget = false;
    Deadline m_deadline;
    uint64_t m_work = 0;
    uint64_t m_nextClockCheck = 0;
    bool m_outOfTime = false;
};

}  // namespace velt
