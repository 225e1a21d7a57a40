// The element tree a reply is written from.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velt::server {

// An element of a reply, with its prefixed name and attributes as they are to be written.
// Either text or children: a simple value has text, a record or array has children.
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<XmlElement> children;

    XmlElement() = default;
    explicit XmlElement(std::string elementName) : name(std::move(elementName)) {}
};

inline XmlElement Renamed(XmlElement element, std::string name) {
    element.name = std::move(name);
    return element;
}

}  // namespace velt::server
