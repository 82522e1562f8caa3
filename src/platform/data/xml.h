#pragma once
// XML documents on libxml2: a strict XML 1.0 reader (every document that is not well-formed is
// refused) with XPath 1.0. It never touches the network, loads no DTD and expands no entity the
// document declares: a reference to one reads as its own text ("&name;").

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace ls {

// A body that is not well-formed XML; what() is the parser's description and where it stopped.
class XmlException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A handle to an element of an XmlDocument (empty when nothing was found). It keeps the document
// alive.
class XmlNode {
public:
    XmlNode() = default;
    XmlNode(std::shared_ptr<_xmlDoc> doc, _xmlNode* n) : doc_(std::move(doc)), node_(n) {}

    explicit operator bool() const { return node_ != nullptr; }
    std::string name() const;
    // The attribute's value; nullopt when the element has none of that (case-sensitive) name.
    std::optional<std::string> attribute(std::string_view name) const;
    // The first child element of that name; empty if there is none.
    XmlNode child(std::string_view name) const;
    // All text inside the element, joined in document order.
    std::string innerText() const;

private:
    std::shared_ptr<_xmlDoc> doc_;
    _xmlNode* node_ = nullptr;
};

class XmlDocument {
public:
    // Parses UTF-8 `text`; throws XmlException if it is not well-formed XML with a root element.
    static XmlDocument LoadXml(std::string_view text);
    // The elements the XPath path selects from the document, in document order (other kinds of
    // node are left out). Throws XmlException for a path that does not compile or selects no set.
    std::vector<XmlNode> SelectNodes(const char* xpath) const;

private:
    std::shared_ptr<_xmlDoc> doc_;
};

}  // namespace ls
