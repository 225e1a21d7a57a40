// Document/literal: no types on the wire, arrays as repeated elements, and record callbacks
// that get this writer with the record's start tag left open for them to close.
#pragma once

#include "message/MarkupWriter.h"

namespace velt {

class LiteralWriter final : public MarkupWriter {
public:
    using MarkupWriter::MarkupWriter;

    void WriteCmplxObject(void* record, void* writeFn, const char* name, const char* ns) override;
    void WriteCmplxArray(Velt_Array* array, void* writeFn, void* sizeFn, const char* name, const char* ns) override;
    void WriteBasicArray(Velt_Array* array, XSDTYPETag type, const char* name) override;
    void WriteTypedStart(const char* typeName, const char* ns, const char* prefix) override;
    bool Typed() const override { return false; }

private:
    // `<name`, the callback (which writes `>` and the members), `</name>`.
    void WriteRecord(void* record, void* writeFn, const std::string& name, bool arrayElement);
};

}  // namespace velt
