/*
 * Compares two XML documents by meaning rather than by bytes. Both are parsed with libxml2 and
 * their trees walked in step, depth first, until the first difference, which is returned as a path
 * and a message; an empty string means equivalent. Prefixes, attribute order, comments and
 * indentation do not count, while namespaces, the order of child elements and trimmed text do. The
 * walk uses pointers into both documents, so XmlDifference() keeps them alive until it ends.
 */
#include "XmlEquivalent.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>
#include <memory>
#include <vector>

namespace velt::test {
namespace {

using Document = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

const char* const kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
const char* const kEncNs = "http://schemas.xmlsoap.org/soap/encoding/";

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : ""; }

std::string Trim(const std::string& text) {
    const char* space = " \t\r\n";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Puts the namespace in place of the prefix: a:Item and b:Item are both "{urn:x}Item" when a and b
// are bound to urn:x.
std::string ExpandedName(const xmlNs* ns, const xmlChar* local) {
    return ns && ns->href ? "{" + Text(ns->href) + "}" + Text(local) : Text(local);
}

// A QName-valued attribute (xsi:type, SOAP-ENC:arrayType) is compared with its prefix
// replaced by the namespace it is bound to; an array type keeps its "[n]" suffix.
bool IsQNameValued(const xmlAttr* attr) {
    // An attribute without a namespace, such as a plain "type", is compared as literal text even
    // when its value looks like a QName.
    if (!attr->ns) return false;
    std::string ns = Text(attr->ns->href), name = Text(attr->name);
    return (ns == kXsiNs && name == "type") || (ns == kEncNs && name == "arrayType");
}

// With a bound to urn:x, "a:Item[2]" becomes "{urn:x}Item[2]". The binding is looked up from the
// element outwards through its ancestors, and a value without a prefix takes the default
// namespace.
std::string ResolveQName(xmlNode* element, const std::string& value) {
    size_t colon = value.find(':');
    std::string prefix = colon == std::string::npos ? "" : value.substr(0, colon);
    std::string rest = colon == std::string::npos ? value : value.substr(colon + 1);
    xmlNs* ns =
        xmlSearchNs(element->doc, element, prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
    // Without a default namespace a bare name stays as it is. An undeclared prefix is spelled out
    // in the result, so it shows in the message and differs from a bound one.
    if (!ns) return colon == std::string::npos ? rest : "{unbound " + prefix + "}" + rest;
    return "{" + Text(ns->href) + "}" + rest;
}

std::map<std::string, std::string> Attributes(xmlNode* element) {
    std::map<std::string, std::string> attributes;
    for (xmlAttr* attr = element->properties; attr; attr = attr->next) {
        // libxml2 allocates this string for the caller, so it is copied and then released with
        // xmlFree().
        xmlChar* raw = xmlNodeListGetString(element->doc, attr->children, 1);
        std::string value = Text(raw);
        xmlFree(raw);
        // Only QName values are trimmed; in other attributes leading and trailing blanks count as
        // differences.
        attributes[ExpandedName(attr->ns, attr->name)] =
            IsQNameValued(attr) ? ResolveQName(element, Trim(value)) : value;
    }
    return attributes;
}

std::vector<xmlNode*> ChildElements(xmlNode* element) {
    std::vector<xmlNode*> children;
    for (xmlNode* child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) children.push_back(child);
    return children;
}

// Joins the element's direct text and CDATA pieces, so a comment or CDATA section that splits the
// text makes no difference. Where the text stands among the child elements is not compared.
std::string OwnText(xmlNode* element) {
    std::string text;
    for (xmlNode* child = element->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) text += Text(child->content);
    return Trim(text);
}

std::string Compare(xmlNode* expected, xmlNode* actual, const std::string& parentPath) {
    std::string expectedName = ExpandedName(expected->ns, expected->name);
    std::string actualName = ExpandedName(actual->ns, actual->name);
    std::string path = parentPath + "/" + expectedName;
    if (expectedName != actualName) return path + ": element is " + actualName;

    auto expectedAttributes = Attributes(expected), actualAttributes = Attributes(actual);
    for (const auto& [name, value] : expectedAttributes) {
        auto found = actualAttributes.find(name);
        if (found == actualAttributes.end()) return path + ": attribute " + name + " missing";
        if (found->second != value)
            return path + ": attribute " + name + " is \"" + found->second + "\", expected \"" + value + "\"";
    }
    // The first loop finds missing and changed attributes; this one finds those only the actual
    // element has.
    for (const auto& [name, value] : actualAttributes)
        if (!expectedAttributes.count(name)) return path + ": unexpected attribute " + name + "=\"" + value + "\"";

    std::string expectedText = OwnText(expected), actualText = OwnText(actual);
    if (expectedText != actualText) return path + ": text is \"" + actualText + "\", expected \"" + expectedText + "\"";

    auto expectedChildren = ChildElements(expected), actualChildren = ChildElements(actual);
    // Pairs children by position and reports a difference inside a pair before a difference in
    // number. An element inserted in the middle therefore shows up as a wrong name at that place.
    for (size_t i = 0; i < expectedChildren.size() && i < actualChildren.size(); ++i) {
        std::string difference = Compare(expectedChildren[i], actualChildren[i], path);
        if (!difference.empty()) return difference;
    }
    // The shorter list's length is the index of the first child without a partner: with three
    // expected and two actual, expectedChildren[2] is named.
    if (expectedChildren.size() > actualChildren.size())
        return path + ": missing child " +
               ExpandedName(expectedChildren[actualChildren.size()]->ns, expectedChildren[actualChildren.size()]->name);
    if (actualChildren.size() > expectedChildren.size())
        return path + ": unexpected child " +
               ExpandedName(actualChildren[expectedChildren.size()]->ns, actualChildren[expectedChildren.size()]->name);
    return "";
}

// Malformed input gives a null document, which the caller must check. The options keep the parser
// off the network and its messages out of the test output.
Document Parse(std::string_view text) {
    return Document(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                    &xmlFreeDoc);
}

}  // namespace

std::string XmlDifference(std::string_view expected, std::string_view actual) {
    Document expectedDoc = Parse(expected), actualDoc = Parse(actual);
    if (!expectedDoc) return "expected document is not well-formed XML";
    if (!actualDoc) return "actual document is not well-formed XML:\n" + std::string(actual);
    xmlNode* expectedRoot = xmlDocGetRootElement(expectedDoc.get());
    xmlNode* actualRoot = xmlDocGetRootElement(actualDoc.get());
    if (!expectedRoot || !actualRoot) return "a document has no root element";
    return Compare(expectedRoot, actualRoot, "");
}

::testing::AssertionResult XmlEquivalent(std::string_view expected, std::string_view actual) {
    std::string difference = XmlDifference(expected, actual);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference << "\nactual document:\n" << actual;
}

}  // namespace velt::test
