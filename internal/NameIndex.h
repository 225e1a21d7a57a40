// The numbers of the distinct names of one document, found by their text. A reply names a
// handful of things, found quickest by comparing them in turn, without hashing at all; past
// kListed names a table on the keyed hash takes over, so that names a peer made to collide
// cost no more than any others.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "KeyedHash.h"

namespace velt {

class NameIndex {
public:
    struct Entry {
        std::string_view key;  // the text added, not the one looked for
        uint32_t number;
    };

    // False when `key` was never added.
    bool Find(std::string_view key, Entry& found) const {
        if (m_count > kListed) {
            const auto entry = m_table.find(key);
            if (entry == m_table.end()) return false;
            found = {entry->first, entry->second};
            return true;
        }
        for (uint32_t number = 0; number < m_count; ++number) {
            if (m_listed[number] == key) {
                found = {m_listed[number], number};
                return true;
            }
        }
        return false;
    }
    // Numbers `key` by the count of keys added before it. The text must stay where it is
    // while the index lives; `key` must not have been added yet.
    void Add(std::string_view key);
    size_t Size() const { return m_count; }

private:
    static constexpr uint32_t kListed = 16;
    std::array<std::string_view, kListed> m_listed;
    std::unordered_map<std::string_view, uint32_t, KeyedHash> m_table;
    uint32_t m_count = 0;
};

}  // namespace velt
