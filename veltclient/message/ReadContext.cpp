#include "ReadContext.h"

#include <algorithm>

namespace velt {

uint32_t ReadContext::ElementWithId(std::string_view id) {
    if (!m_idsIndexed) {
        m_idsIndexed = true;
        if (m_body != XmlTree::kNone) {
            std::string_view value;
            for (uint32_t e = m_body; e < m_tree.SubtreeEnd(m_body); ++e)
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
