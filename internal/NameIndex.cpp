/*
 * Keeps the first names in an array and moves them all to the hash table, numbers unchanged, when
 * one more arrives.
 */
#include "NameIndex.h"

namespace velt {

void NameIndex::Add(std::string_view key) {
    if (m_count < kListed) {
        m_listed[m_count++] = key;
        return;
    }
    if (m_count == kListed) {
        m_table.reserve(2 * kListed);
        for (uint32_t number = 0; number < kListed; ++number) m_table.emplace(m_listed[number], number);
    }
    m_table.emplace(key, m_count++);
}

}  // namespace velt
