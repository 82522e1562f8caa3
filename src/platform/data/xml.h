#pragma once
// XML documents on pugixml: load from text, select nodes by an XPath path, read attributes,
// children and text. pugixml never expands DTD entities, so a document cannot grow on load.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace ls {

// A body that is not well-formed XML; what() is the parser's description and where it stopped.
class XmlException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A handle to an element of a live XmlDocument (empty when nothing was found).
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(pugi::xml_node n) : node_(n) {}

    explicit operator bool() const { return static_cast<bool>(node_); }
    std::string name() const { return node_.name(); }
    // The attribute's value; nullopt when the element has none of that (case-sensitive) name.
    std::optional<std::string> attribute(std::string_view name) const;
    // The first child element of that name; empty if there is none.
    XmlNode child(std::string_view name) const;
    // All text inside the element, joined in document order.
    std::string innerText() const;

private:
    pugi::xml_node node_;
};

class XmlDocument {
public:
    // Parses `text`; throws XmlException if it is not well-formed XML with a root element.
    static XmlDocument LoadXml(std::string_view text);
    // The elements the XPath path selects from the document, in document order. Throws
    // XmlException for a path that does not compile.
    std::vector<XmlNode> SelectNodes(const char* xpath) const;

private:
    std::shared_ptr<pugi::xml_document> doc_;
};

}  // namespace ls
