// RPC/encoded: a value without a name is the next child; a name is matched by local name,
// then by xsi:type, then by position. References (href="#id") lead to the multi-reference
// value; an array is whatever items its element holds. Record callbacks get a FlatReader.
#pragma once

#include "TreeReader.h"

namespace velt {

class EncodedReader final : public TreeReader {
public:
    using TreeReader::TreeReader;

protected:
    uint32_t Find(const char* name, const char* ns, bool consume) override;
    bool Items(const char* name, const char* ns, bool simpleItems, std::vector<uint32_t>& items) override;
    int32_t ReadRecord(void* readFn, void* record, uint32_t element) override;

private:
    // The element that `element` refers to, itself when it holds no reference; kNone for a
    // reference to a missing id or a chain of references that does not end.
    uint32_t Resolve(uint32_t element, std::string* why = nullptr);
};

}  // namespace velt
