// Allocation and release of record blocks, the same for every record type.
#pragma once

#include <cstdint>
#include <cstdlib>

template <typename Record>
void* NewRecordBlock(bool array, int32_t count) {
    std::size_t records = array && count > 0 ? static_cast<std::size_t>(count) : 1;
    return std::calloc(records, sizeof(Record));
}

template <typename Record>
void FreeRecordBlock(void* block, bool array, int32_t count, void (*releaseMembers)(Record& record)) {
    if (block == nullptr) return;
    Record* records = static_cast<Record*>(block);
    int32_t filled = array ? count : 1;
    for (int32_t i = 0; i < filled; ++i) releaseMembers(records[i]);
    std::free(block);
}
