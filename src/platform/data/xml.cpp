/*
 * Wraps pugixml so that callers get strings, optionals and XmlException. LoadXml() has to come
 * first, since it creates the tree that SelectNodes() searches. The nodes handed out only point
 * into that tree, so some copy of the XmlDocument must outlive them.
 */
#include "platform/data/xml.h"

namespace ls {

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        if (name == a.name()) return std::string(a.value());
    return std::nullopt;
}

XmlNode XmlNode::child(std::string_view name) const {
    for (pugi::xml_node c = node_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && name == c.name()) return XmlNode(c);
    return {};
}

std::string XmlNode::innerText() const {
    // Walks the subtree without recursion, so deep nesting cannot exhaust the stack.
    std::string out;
    pugi::xml_node n = node_.first_child();
    while (n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != node_ && !n.next_sibling()) n = n.parent();
        // Climbing stops at the starting element, so text in its own siblings is never read.
        if (!n || n == node_) break;
        n = n.next_sibling();
    }
    return out;
}

XmlDocument XmlDocument::LoadXml(std::string_view text) {
    XmlDocument d;
    // Copies of the document share this one tree.
    d.doc_ = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result r =
        d.doc_->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) throw XmlException(std::string(r.description()) + " at offset " + std::to_string(r.offset));
    if (!d.doc_->document_element()) throw XmlException("No root element");
    return d;
}

std::vector<XmlNode> XmlDocument::SelectNodes(const char* xpath) const {
    std::vector<XmlNode> out;
    try {
        // An XPath match on an attribute has no node and is skipped.
        for (const pugi::xpath_node& n : doc_->select_nodes(xpath))
            if (n.node()) out.emplace_back(n.node());
    } catch (const pugi::xpath_exception& e) {
        throw XmlException(e.what());
    }
    return out;
}

}  // namespace ls
