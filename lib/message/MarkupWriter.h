// What the literal and the encoded writer share: the body text, its structure (the open
// elements and the raw markup of record callbacks, checked as they come), the namespace
// prefixes and the sticky status. Every name and text is checked and escaped as it is
// written, so a body whose status stayed 0 is well-formed. Any operation that cannot be
// carried out as asked (a bad name, text XML cannot carry, raw markup that breaks the
// structure, an operation in the middle of a tag, an unknown type code, a callback that
// failed or left elements open) sets the status; the message is then not sent.
#pragma once

#include <string>
#include <vector>

#include <velt/MessageWriter.h>
#include "message/MarkupScanner.h"
#include "message/NamespaceTable.h"

namespace velt {

class MarkupWriter : public MessageWriter {
public:
    MarkupWriter(std::string& body, NamespaceTable& namespaces)
        : m_out(body), m_namespaces(namespaces), m_structure(namespaces) {}
    virtual ~MarkupWriter() = default;

    void WriteStartElement(const char* name, const char* ns) override;
    const char* PrefixFor(const char* ns) override;
    void WriteEndElement() override;
    int32_t WriteStatus() override { return m_failed ? 1 : 0; }
    void WriteNil(const char* name, XSDTYPETag type) override;
    void WriteCharacters(const char* text) override;
    void WriteElement(const char* name, void* value, XSDTYPETag type) override;
    void WriteText(const char* piece, ...) override;
    void NameNextTypedStart(const char* name) override;
    void WriteTypedEnd(const char* typeName) override;

    // Whether this style carries xsi:type on simple values.
    virtual bool Typed() const = 0;

    // Whether the body is whole: nothing failed, no tag left unfinished, every element closed.
    bool Complete() const { return !m_failed && m_structure.InContent() && m_structure.Depth() == 0; }

protected:
    void Fail() { m_failed = true; }
    std::string& Out() { return m_out; }
    // False (and failed) when the body is in the middle of a tag or of raw markup, where
    // the writer's own markup cannot go.
    bool Writable();

    // `prefix:name` for a non-empty ns, else `name`; false for a name that is not an NCName.
    bool QualifiedName(const char* name, const char* ns, std::string& qualified);
    // ` prefix:local="value"` with `value` escaped.
    void AppendAttribute(const char* ns, const char* local, const std::string& value);
    // The schema type as an xsi:type value, e.g. "xsd:int".
    std::string SchemaType(XSDTYPETag type);

    // `<name xsi:nil="true"/>`, with xsi:type when `xsiType` is not empty.
    void AppendNil(const std::string& name, const std::string& xsiType);
    // One simple value as a whole element, typed when the style wants it.
    void AppendSimple(const std::string& name, const void* value, XSDTYPETag type);
    // Every item of a checked basic array the same way, each named `name`.
    void AppendItems(const std::string& name, const Velt_Array& array, XSDTYPETag type);
    // AppendItems for strings that all go into content as they are; false, with nothing
    // appended, when one does not.
    bool AppendPlainTextItems(const std::string& open, const std::string& close, const Velt_Array& array);

    // The element stack, shared by start elements, typed starts and raw markup.
    void Open(const std::string& name) { m_structure.Opened(name); }
    // `<name`, its start tag left open for a record callback to go on with.
    void OpenTag(const std::string& name);
    void CloseLatest();
    size_t OpenCount() const { return m_structure.Depth(); }

    // Takes the name set by NameNextTypedStart, or `fallback` when none is set.
    std::string TakeTypedStartName(const char* fallback);
    bool HasPendingName() const { return !m_pendingName.empty(); }

    // Calls `each(record)` for every record of `array`, stepping by sizeFn().
    template <class Each>
    void ForEachRecord(const Velt_Array* array, void* sizeFn, Each each);
    // Checks an array of simple values; false (and failed) when it cannot be written.
    bool CheckBasicArray(const Velt_Array* array, XSDTYPETag type);
    // Calls a record's write callback and checks that it succeeded and closed what it opened.
    void CallWrite(void* writeFn, void* record, void* writer, bool arrayElement);

private:
    std::string& m_out;
    NamespaceTable& m_namespaces;
    MarkupScanner m_structure;
    std::string m_pendingName;
    bool m_failed = false;
};

template <class Each>
void MarkupWriter::ForEachRecord(const Velt_Array* array, void* sizeFn, Each each) {
    if (!array || array->count < 0 || (array->count > 0 && (!array->elements || !sizeFn))) return Fail();
    if (!Writable()) return;
    if (array->count == 0) return;
    int32_t stride = reinterpret_cast<SizeCallback>(sizeFn)();
    if (stride <= 0) return Fail();
    char* record = static_cast<char*>(array->elements);
    for (int32_t i = 0; i < array->count && !m_failed; ++i, record += stride) each(record);
}

}  // namespace velt
