/*
 * Parses a SOAP reply and settles what the caller may read from it. The constructor runs the steps
 * in order: parse the tree, find the Body, pick the wrapper and note a Fault, then build the
 * encoded or literal reader over that wrapper. A step that fails leaves its element at kNone,
 * which stops the later searches and makes CheckMessage return 1.
 */
#include "message/Reply.h"

#include <optional>

#include "SoapNamespaces.h"
#include "message/EncodedReplyReader.h"
#include "message/LiteralReader.h"
#include "message/ReadContext.h"
#include "message/ReasonText.h"
#include "message/XmlTree.h"

namespace velt {
namespace {

class SoapReply final : public Reply {
public:
    SoapReply(PROVIDERTYPE style, const char* data, size_t size, Deadline deadline);

    bool IsEnvelope() const override { return m_body != XmlTree::kNone; }
    const std::string& ParseError() const override { return m_tree.Error(); }
    bool IsFault() const override { return m_fault; }
    int32_t CheckMessage(const char* name, const char* ns) override;
    MessageReader& Results() override { return *m_results; }
    std::string FailureReason() const override;

private:
    bool Is(uint32_t element, const char* local) const {
        return m_tree.LocalName(element) == local && m_tree.Namespace(element) == kEnvelopeNs;
    }
    void FindBody();
    void FindWrapper(PROVIDERTYPE style);
    // The first reason wins: later problems follow from it.
    void Refuse(std::string reason) {
        if (m_reason.empty()) m_reason = std::move(reason);
    }
    std::string FaultReason(uint32_t fault) const;
    std::string Name(uint32_t element) const {
        return ExpandedName(m_tree.LocalName(element), m_tree.Namespace(element));
    }

    // The context keeps a reference to this tree, and the reader is built on the context. Members
    // are destroyed in reverse order, so the reader goes first and the tree last.
    XmlTree m_tree;
    uint32_t m_body = XmlTree::kNone;
    uint32_t m_wrapper = XmlTree::kNone;
    bool m_fault = false;
    std::optional<ReadContext> m_context;
    std::unique_ptr<TreeReader> m_results;
    std::string m_reason;
};

SoapReply::SoapReply(PROVIDERTYPE style, const char* data, size_t size, Deadline deadline) {
    // Searching backwards from position 0 is a prefix test: a timeout is told apart from bad XML
    // even when the parser's error goes on after those words.
    if (m_tree.Parse(data, size, deadline))
        FindBody();
    else if (m_tree.Error().rfind(kTimeRanOut, 0) == 0)
        Refuse(std::string(kTimeRanOut) + " while the reply was parsed");
    else
        Refuse("not XML: " + ReasonText(m_tree.Error(), 160));
    FindWrapper(style);
    // Built even when parsing failed, because the reader and FailureReason both dereference it.
    m_context.emplace(m_tree, m_body, size, deadline);
    if (style == PROVIDER_FLAT_ENCODED)
        m_results = std::make_unique<EncodedReplyReader>(*m_context, m_wrapper, BlockAllocation::Malloc,
                                                         AttributesOf::LastRead);
    else
        m_results =
            std::make_unique<LiteralReader>(*m_context, m_wrapper, BlockAllocation::Malloc, AttributesOf::LastRead);
}

// An Envelope in the SOAP 1.1 namespace with exactly one Body.
void SoapReply::FindBody() {
    uint32_t root = m_tree.Root();
    if (!Is(root, "Envelope")) return Refuse("not a SOAP 1.1 envelope: the root element is " + ReasonText(Name(root)));
    uint32_t body = XmlTree::kNone;
    for (uint32_t child = m_tree.FirstChild(root); child != XmlTree::kNone; child = m_tree.NextSibling(root, child)) {
        if (!Is(child, "Body")) continue;
        if (body != XmlTree::kNone) return Refuse("not a SOAP 1.1 envelope: more than one Body");
        body = child;
    }
    if (body == XmlTree::kNone) return Refuse("not a SOAP 1.1 envelope: no Body");
    // Set only after the whole scan, so a reply with two Bodies does not pass IsEnvelope.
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
        if (Is(child, "Fault") && !m_fault) {
            m_fault = true;
            Refuse(FaultReason(child));
        }
        std::string_view id;
        // With children `r` and `x id="1"`, encoded style has one candidate, `r`; literal style
        // counts both and refuses the reply.
        if (style == PROVIDER_FLAT_ENCODED && m_tree.FindAttribute(child, "id", "", id)) continue;
        wrapper = child;
        ++candidates;
    }
    // After a Fault these two refusals change nothing, since its reason was recorded first.
    if (candidates == 0) Refuse("no response wrapper: the Body is empty");
    if (candidates > 1) Refuse("no response wrapper: the Body holds " + std::to_string(candidates) + " elements");
    if (candidates == 1 && !m_fault) m_wrapper = wrapper;
}

// Children are matched by local name alone, whatever their namespace. A missing one leaves its
// part empty, and the last of several wins.
std::string SoapReply::FaultReason(uint32_t fault) const {
    std::string_view code, text;
    for (uint32_t child = m_tree.FirstChild(fault); child != XmlTree::kNone; child = m_tree.NextSibling(fault, child)) {
        if (m_tree.LocalName(child) == "faultcode") code = m_tree.Text(child);
        if (m_tree.LocalName(child) == "faultstring") text = m_tree.Text(child);
    }
    return "Fault " + ReasonText(code) + ": " + ReasonText(text);
}

// Returns 0 on a match. A null or empty `ns` skips the namespace comparison, while a null `name`
// is refused. Without a wrapper the reason has already been recorded, so none is added here.
int32_t SoapReply::CheckMessage(const char* name, const char* ns) {
    if (m_wrapper == XmlTree::kNone) return 1;
    if (!name || m_tree.LocalName(m_wrapper) != name || (ns && *ns && m_tree.Namespace(m_wrapper) != ns)) {
        Refuse("wrong response wrapper: expected " + ReasonText(ExpandedName(name ? name : "", ns ? ns : "")) +
               ", found " + ReasonText(Name(m_wrapper)));
        return 1;
    }
    return 0;
}

// A problem with the envelope or wrapper hides read errors; the context's first error shows only
// when there was none, and with neither the result is empty.
std::string SoapReply::FailureReason() const { return m_reason.empty() ? m_context->Reason() : m_reason; }

}  // namespace

std::unique_ptr<Reply> Reply::Parse(PROVIDERTYPE style, const char* data, size_t size, Deadline deadline) {
    return std::make_unique<SoapReply>(style, data, size, deadline);
}

}  // namespace velt
