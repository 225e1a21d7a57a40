// The element tree a reply is written from.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velt::server {

// An element's name, owned or borrowed. A borrowed name points into text that outlives the
// tree (the request's own nodes, a service's names), which spares a long array a copy of
// the same name per item.
class XmlName {
public:
    XmlName() = default;
    XmlName(std::string owned) : m_owned(std::move(owned)) {}
    XmlName(const char* owned) : m_owned(owned) {}
    static XmlName Borrowed(std::string_view text) {
        XmlName name;
        name.m_borrowed = text;
        name.m_isBorrowed = true;
        return name;
    }

    std::string_view View() const { return m_isBorrowed ? m_borrowed : std::string_view(m_owned); }
    operator std::string_view() const { return View(); }
    friend bool operator==(const XmlName& name, std::string_view text) { return name.View() == text; }

private:
    std::string m_owned;
    std::string_view m_borrowed;
    bool m_isBorrowed = false;
};

// An element of a reply, with its prefixed name and attributes as they are to be written.
// Either text or children: a simple value has text, a record or array has children.
struct XmlElement {
    XmlName name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<XmlElement> children;

    XmlElement() = default;
    explicit XmlElement(XmlName elementName) : name(std::move(elementName)) {}
};

inline XmlElement Renamed(XmlElement element, std::string name) {
    element.name = std::move(name);
    return element;
}

}  // namespace velt::server
