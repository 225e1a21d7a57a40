// Reply envelopes read back to what was written: every text and attribute value, whatever
// characters it holds, and the wrapper in the operations namespace.

#include "ReplyWriter.h"
#include "SoapNamespaces.h"
#include "XmlDocument.h"

#include <gtest/gtest.h>

namespace {

using namespace velt::server;
using velt::kEnvelopeNs;
using velt::kOperationsNs;

// Builds a reply or a Fault as an envelope string, parses it with ParseUntrustedXml and compares
// the strings in the tree with those put in. Both tests find their nodes by position: the root's
// first element child is taken as the body, and the body's first as the wrapper or the Fault. As
// the comparison comes after parsing, the writer may choose how it escapes.
TEST(ReplyWriter, TextAndAttributesReadBackAsWritten) {
    // An XML parser turns a literal carriage return into a line feed, and a literal tab or line
    // end in an attribute into a space. The row with "\r\n", "\r" and "\t" therefore reads back
    // only if the writer uses character references.
    const std::string texts[] = {
        "",
        "plain text",
        "a&b<c>d",
        "&&<<>>",
        "ends with &",
        "<starts",
        "line\r\nends\rand\ttabs\n",
        "quotes \" and ' apostrophes",
        "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        XmlElement wrapper("echoStringResponse");
        wrapper.attributes = {{"note", text}};
        XmlElement item("return");
        item.text = text;
        item.attributes = {{"a", text}};
        wrapper.children = {item, item};
        for (EnvelopeStyle style : {EnvelopeStyle::Literal, EnvelopeStyle::Encoded}) {
            const XmlDocPtr doc = ParseUntrustedXml(WriteReplyEnvelope(wrapper, style));
            const xmlNode* body = ElementChildren(xmlDocGetRootElement(doc.get())).at(0);
            const xmlNode* response = ElementChildren(body).at(0);
            EXPECT_TRUE(IsElement(response, kOperationsNs, "echoStringResponse"));
            std::string value;
            ASSERT_TRUE(GetAttribute(response, nullptr, "note", value));
            EXPECT_EQ(value, text);
            const std::vector<xmlNode*> items = ElementChildren(response);
            // Asserted, as the loop below would check nothing if the list were empty.
            ASSERT_EQ(items.size(), 2u);
            for (const xmlNode* written : items) {
                EXPECT_EQ(TextContent(written), text);
                // `value` may still hold the wrapper's note, which equals `text`, so the return
                // value has to show that the attribute is there.
                ASSERT_TRUE(GetAttribute(written, nullptr, "a", value));
                EXPECT_EQ(value, text);
            }
        }
    }
}

TEST(ReplyWriter, FaultTextReadsBackAsWritten) {
    const std::string reason = "bad <input> & \"more\"\r\n";
    const XmlDocPtr doc = ParseUntrustedXml(WriteFaultEnvelope("Client", reason));
    const xmlNode* body = ElementChildren(xmlDocGetRootElement(doc.get())).at(0);
    const xmlNode* fault = ElementChildren(body).at(0);
    EXPECT_TRUE(IsElement(fault, kEnvelopeNs, "Fault"));
    const std::vector<xmlNode*> parts = ElementChildren(fault);
    ASSERT_EQ(parts.size(), 2u);
    // The writer was given a bare "Client" and puts the envelope prefix before it.
    EXPECT_EQ(TextContent(parts[0]), "SOAP-ENV:Client");
    EXPECT_EQ(TextContent(parts[1]), reason);
}

}  // namespace
