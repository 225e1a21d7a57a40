// Document/literal: a value is the child element of its name, wherever it stands among its
// siblings; an array is every child of its name; record callbacks get this reader.
#pragma once

#include "message/TreeReader.h"

namespace velt {

class LiteralReader final : public TreeReader {
public:
    using TreeReader::TreeReader;

protected:
    uint32_t Find(const char* name, const char* ns, bool consume, const Wanted& wanted) override;
    bool Items(const char* name, const char* ns, bool simpleItems, std::vector<uint32_t>& items) override;
    int32_t ReadRecord(void* readFn, void* record, uint32_t element) override;
};

}  // namespace velt
