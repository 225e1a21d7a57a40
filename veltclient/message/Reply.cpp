/*
 * Parses a SOAP reply and picks out the element that holds the results. The constructor does all
 * the work in order: parse the tree, find the Body, find the wrapper inside it, then build the
 * shared context and the reader for the call's style on top of them. A step that fails leaves its
 * index at kNone, and the later ones cope with that.
 */
#include "Reply.h"

#include <optional>

#include "EncodedReader.h"
#include "LiteralReader.h"
#include "Namespaces.h"
#include "ReadContext.h"
#include "XmlTree.h"

namespace velt {
namespace {

class SoapReply final : public Reply {
public:
    SoapReply(PROVIDERTYPE style, const char* data, size_t size);

    bool IsEnvelope() const override { return m_body != XmlTree::kNone; }
    bool IsFault() const override { return m_fault; }
    int32_t CheckMessage(const char* name, const char* ns) override;
    MessageReader& Results() override { return *m_results; }

private:
    // Compares the namespace rather than the prefix, so an Envelope counts whatever prefix the
    // server chose.
    bool Is(uint32_t element, const char* local) const {
        return m_tree.LocalName(element) == local && m_tree.Namespace(element) == kEnvelopeNs;
    }
    void FindBody();
    void FindWrapper(PROVIDERTYPE style);

    XmlTree m_tree;
    uint32_t m_body = XmlTree::kNone;
    uint32_t m_wrapper = XmlTree::kNone;
    bool m_fault = false;
    // Refers to m_tree, and m_results refers to it in turn. The order of these members matters, as
    // they are destroyed from last to first.
    std::optional<ReadContext> m_context;
    std::unique_ptr<TreeReader> m_results;
};

SoapReply::SoapReply(PROVIDERTYPE style, const char* data, size_t size) {
    if (m_tree.Parse(data, size)) FindBody();
    FindWrapper(style);
    m_context.emplace(m_tree, m_body);
    if (style == PROVIDER_FLAT_ENCODED)
        m_results =
            std::make_unique<EncodedReader>(*m_context, m_wrapper, BlockAllocation::Malloc, AttributesOf::LastRead);
    else
        m_results =
            std::make_unique<LiteralReader>(*m_context, m_wrapper, BlockAllocation::Malloc, AttributesOf::LastRead);
}

// An Envelope in the SOAP 1.1 namespace with exactly one Body.
void SoapReply::FindBody() {
    uint32_t root = m_tree.Root();
    if (!Is(root, "Envelope")) return;
    uint32_t body = XmlTree::kNone;
    for (uint32_t child = m_tree.FirstChild(root); child != XmlTree::kNone; child = m_tree.NextSibling(root, child)) {
        if (!Is(child, "Body")) continue;
        // A second Body returns with m_body still kNone, so the reply does not count as an
        // envelope.
        if (body != XmlTree::kNone) return;
        body = child;
    }
    m_body = body;
}

// Literal: the Body's one element. Encoded: its one element without an id; the others,
// with ids, are the multi-reference values that the results refer to.
void SoapReply::FindWrapper(PROVIDERTYPE style) {
    if (m_body == XmlTree::kNone) return;
    uint32_t wrapper = XmlTree::kNone;
    size_t candidates = 0;
    for (uint32_t child = m_tree.FirstChild(m_body); child != XmlTree::kNone;
         child = m_tree.NextSibling(m_body, child)) {
        // Tested before elements with an id are skipped, so a Fault that carries one is still
        // noticed.
        if (Is(child, "Fault")) m_fault = true;
        std::string_view id;
        if (style == PROVIDER_FLAT_ENCODED && m_tree.FindAttribute(child, "id", "", id)) continue;
        wrapper = child;
        ++candidates;
    }
    if (candidates == 1 && !m_fault) m_wrapper = wrapper;
}

int32_t SoapReply::CheckMessage(const char* name, const char* ns) {
    if (m_wrapper == XmlTree::kNone || !name || m_tree.LocalName(m_wrapper) != name) return 1;
    // Stricter than TreeReader::Matches: when ns is given, a wrapper without a namespace is
    // refused.
    if (ns && *ns && m_tree.Namespace(m_wrapper) != ns) return 1;
    return 0;
}

}  // namespace

// Returns an object even for data that does not parse; IsEnvelope() tells the caller whether there
// is anything to read.
std::unique_ptr<Reply> Reply::Parse(PROVIDERTYPE style, const char* data, size_t size) {
    return std::make_unique<SoapReply>(style, data, size);
}

}  // namespace velt
