#include "message/ReadContext.h"

#include <algorithm>

namespace velt {
namespace {

// What may be handed back per byte of the reply, and beyond that in any case: a record
// array of empty items, or a short value shared a few thousand times, stays well inside.
constexpr uint64_t kHandBackPerReplyByte = 4;
constexpr uint64_t kHandBackConstant = 1 << 20;
// Member lookups per element of the reply, and beyond that in any case.
constexpr uint64_t kStepsPerElement = 64;
constexpr uint64_t kStepsConstant = 1 << 20;
// Units of reading between two looks at the clock: each costs well under a microsecond,
// a look at the clock a few dozen nanoseconds.
constexpr uint64_t kWorkPerClockCheck = 32;

}  // namespace

ReadContext::ReadContext(const XmlTree& tree, uint32_t body, size_t replySize, Deadline deadline)
    : m_tree(tree),
      m_body(body),
      m_handBackLeft(kHandBackPerReplyByte * replySize + kHandBackConstant),
      m_stepsLeft(kStepsPerElement * tree.ElementCount() + kStepsConstant),
      m_deadline(deadline) {}

bool ReadContext::LooksAtTheClock() {
    if (m_deadline == Deadline::max()) return true;
    m_nextClockCheck = m_work + kWorkPerClockCheck;
    if (std::chrono::steady_clock::now() <= m_deadline) return true;
    m_outOfTime = true;
    Fail(kTimeRanOut);
    return false;
}

bool ReadContext::OverBudget() {
    m_overBudget = true;
    return false;
}

bool ReadContext::Look(size_t steps) {
    if (m_overBudget || steps > m_stepsLeft) {
        m_overBudget = true;
        return false;
    }
    m_stepsLeft -= steps;
    return true;
}

uint32_t ReadContext::ElementWithId(std::string_view id) {
    if (!m_idsIndexed) {
        m_idsIndexed = true;
        if (m_body != XmlTree::kNone) {
            std::string_view value;
            for (uint32_t e = m_body; e < m_tree.SubtreeEnd(m_body) && InTime(); ++e)
                if (m_tree.FindAttribute(e, "id", "", value)) m_ids.emplace(value, e);  // the first one wins
        }
    }
    auto found = m_ids.find(id);
    return found == m_ids.end() ? XmlTree::kNone : found->second;
}

namespace {

// Each element may be read as a record a few times over (a value several references share).
constexpr uint64_t kRecordReadsPerElement = 4;

}  // namespace

bool ReadContext::EnterRecord(uint32_t element) {
    if (m_records.size() >= XmlTree::kMaxDepth) return false;
    if (++m_recordsEntered > kRecordReadsPerElement * m_tree.ElementCount()) return false;
    if (std::find(m_records.begin(), m_records.end(), element) != m_records.end()) return false;
    m_records.push_back(element);
    return true;
}

}  // namespace velt
