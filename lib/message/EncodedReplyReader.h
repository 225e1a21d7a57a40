// RPC/encoded: a value without a name is the next unread child, unless that child's xsi:type
// is of another kind than the one asked for and a later unread child carries the kind asked
// for: then that one (toolkits that serialise a struct from a hash table send its members in
// any order, typed). A name is matched by local name, then by xsi:type, then by position.
// References (href="#id") lead to the multi-reference value; an array is whatever items its
// element holds. Record callbacks get a FlatReader.
#pragma once

#include <unordered_set>

#include "KeyedHash.h"
#include "message/TreeReader.h"

namespace velt {

class EncodedReplyReader final : public TreeReader {
public:
    using TreeReader::TreeReader;

protected:
    uint32_t Find(const char* name, const char* ns, bool consume, const Wanted& wanted) override;
    bool Items(const char* name, const char* ns, bool simpleItems, std::vector<uint32_t>& items) override;
    int32_t ReadRecord(void* readFn, void* record, uint32_t element) override;

private:
    // The element that `element` refers to, itself when it holds no reference; kNone for a
    // reference to a missing id or a chain of references that does not end.
    uint32_t Resolve(uint32_t element, std::string* why = nullptr);
    // The first child from `child` on that no read has taken out of order.
    uint32_t Unread(uint32_t child) const;
    // The kind of value `child` (its reference followed) declares by its type.
    enum class Kind { Untyped, Simple, Array, Record };
    Kind KindOf(uint32_t child, std::string_view& typeName);
    bool Carries(uint32_t child, const Wanted& wanted);

    std::unordered_set<uint32_t, KeyedHash> m_takenOutOfOrder;
};

}  // namespace velt
