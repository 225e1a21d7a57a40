// RPC/encoded: every simple value typed, arrays as SOAP arrays, and record callbacks that
// get a FlatWriter over this writer and open their record with a typed start.
#pragma once

#include <velt/FlatBinding.h>
#include "message/MarkupWriter.h"

namespace velt {

class EncodedWriter final : public MarkupWriter {
public:
    EncodedWriter(std::string& body, NamespaceTable& namespaces);

    void WriteCmplxObject(void* record, void* writeFn, const char* name, const char* ns) override;
    void WriteCmplxArray(Velt_Array* array, void* writeFn, void* sizeFn, const char* name, const char* ns) override;
    void WriteBasicArray(Velt_Array* array, XSDTYPETag type, const char* name) override;
    void WriteTypedStart(const char* typeName, const char* ns, const char* prefix) override;
    bool Typed() const override { return true; }

private:
    // `<name xsi:type="SOAP-ENC:Array" SOAP-ENC:arrayType="itemType[count]">`.
    void OpenArray(const std::string& name, const std::string& itemType, int32_t count);

    FlatWriter m_flat;
};

}  // namespace velt
