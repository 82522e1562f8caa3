/*
 * Parses UTF-8 text into a libxml2 tree and answers XPath, name, attribute and text queries on it.
 * LoadXml puts the tree under a shared pointer that frees it with xmlFreeDoc; SelectNodes and
 * child copy that pointer into the handles they return, so a raw node pointer stays valid while
 * its handle lives, even after the XmlDocument is gone. Failures to load or select become
 * XmlException, while lookups on an empty handle return empty values.
 */
#include "platform/data/xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <climits>
#include <mutex>

namespace ls {

namespace {

void ignoreError(void*, xmlErrorPtr) {}
void ignoreMessage(void*, const char*, ...) {}

// libxml2 would print every error to standard error; we report them through XmlException. Its
// handlers are per thread, so this runs on every call.
void prepare() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    xmlSetStructuredErrorFunc(nullptr, ignoreError);
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
}

const char* str(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

// A name with its prefix, as written in the document.
std::string qualifiedName(const xmlChar* name, const xmlNs* ns) {
    std::string out;
    // A default namespace has no prefix, so an element in one yields its bare name.
    if (ns && ns->prefix) out.append(str(ns->prefix)).push_back(':');
    if (name) out.append(str(name));
    return out;
}

void appendEntityRef(std::string& out, const xmlNode* n) {
    out.append("&").append(n->name ? str(n->name) : "").append(";");
}

// The byte offset of a 1-based line and character column in UTF-8 text.
std::size_t offsetOf(std::string_view text, int line, int column) {
    std::size_t i = 0;
    for (int l = 1; l < line && i < text.size(); ++i)
        if (text[i] == '\n') ++l;
    for (int c = 1; c < column && i < text.size(); ++c) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) ++i;
    }
    return i;
}

std::string describe(const xmlError* e, std::string_view text) {
    if (!e || !e->message) return "The document is not well-formed XML";
    // libxml2 ends its messages with a newline, which has to go before the position is appended.
    std::string message = e->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message + " at line " + std::to_string(e->line) + ", column " + std::to_string(e->int2) +
           " (offset " + std::to_string(offsetOf(text, e->line, e->int2)) + ")";
}

}  // namespace

std::string XmlNode::name() const {
    return node_ ? qualifiedName(node_->name, node_->ns) : std::string();
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const {
    if (!node_) return std::nullopt;
    for (const xmlAttr* a = node_->properties; a; a = a->next) {
        if (qualifiedName(a->name, a->ns) != name) continue;
        // The value is a list of nodes, because entity references stay unexpanded between the text
        // pieces. An attribute with an empty value gives an empty string, not nullopt.
        std::string value;
        for (const xmlNode* c = a->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE && c->content)
                value.append(str(c->content));
            else if (c->type == XML_ENTITY_REF_NODE)
                appendEntityRef(value, c);
        }
        return value;
    }
    return std::nullopt;
}

XmlNode XmlNode::child(std::string_view name) const {
    if (!node_) return {};
    for (xmlNode* c = node_->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && qualifiedName(c->name, c->ns) == name) return XmlNode(doc_, c);
    return {};
}

std::string XmlNode::innerText() const {
    // Walks the subtree without recursion, so deep nesting cannot exhaust the stack. An entity
    // reference's children belong to its declaration: it is never entered.
    std::string out;
    if (!node_) return out;
    const xmlNode* n = node_->children;
    while (n) {
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
            out.append(str(n->content));
        else if (n->type == XML_ENTITY_REF_NODE)
            appendEntityRef(out, n);
        // After a leaf the walk climbs until an ancestor has a next sibling, and ends on reaching
        // node_ again. If a holds x, an element b with y, then z: from y it climbs to b, moves on
        // to z, climbs to a and stops with "xyz".
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        while (n && n != node_ && !n->next) n = n->parent;
        if (!n || n == node_) break;
        n = n->next;
    }
    return out;
}

XmlDocument XmlDocument::LoadXml(std::string_view text) {
    prepare();
    // The parser takes the length as an int, so a larger size would not survive the cast below.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw XmlException("The document is too large");
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw XmlException("The XML parser could not start");
    // No network, no DTD loading, no entity substitution; the text is UTF-8 whatever its
    // declaration says, since the download has decoded it already.
    const int options =
        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC | XML_PARSE_COMPACT;
    xmlDocPtr raw =
        xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options);
    if (!raw || !ctxt->wellFormed) {
        // The error belongs to the parser context, so its text is copied while the context lives.
        // A tree returned along with it has no owner yet and is freed by hand.
        const std::string why = describe(xmlCtxtGetLastError(ctxt.get()), text);
        if (raw) xmlFreeDoc(raw);
        throw XmlException(why);
    }
    XmlDocument d;
    // From here the shared pointer owns the tree, so the throw below frees it too.
    d.doc_ = std::shared_ptr<_xmlDoc>(raw, xmlFreeDoc);
    if (!xmlDocGetRootElement(raw)) throw XmlException("No root element");
    return d;
}

std::vector<XmlNode> XmlDocument::SelectNodes(const char* xpath) const {
    prepare();
    if (!xpath) throw XmlException("No XPath path given");
    // No namespace prefixes are registered, so an unprefixed name in the path matches only
    // elements in no namespace.
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> ctx(xmlXPathNewContext(doc_.get()),
                                                                       xmlXPathFreeContext);
    if (!ctx) throw XmlException("The XPath evaluator could not start");
    ctx->node = reinterpret_cast<xmlNodePtr>(doc_.get());  // relative paths start at the document
    const std::string shown = "The XPath '" + std::string(xpath).substr(0, 100) + "' ";
    auto failure = [&](const char* what) {
        std::string message = ctx->lastError.message ? ctx->lastError.message : "";
        while (!message.empty() && message.back() == '\n') message.pop_back();
        return XmlException(shown + what + (message.empty() ? "" : ": " + message));
    };
    std::unique_ptr<xmlXPathCompExpr, void (*)(xmlXPathCompExprPtr)> comp(
        xmlXPathCtxtCompile(ctx.get(), reinterpret_cast<const xmlChar*>(xpath)), xmlXPathFreeCompExpr);
    if (!comp) throw failure("does not compile");
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
        xmlXPathCompiledEval(comp.get(), ctx.get()), xmlXPathFreeObject);
    if (!result) throw failure("cannot be evaluated");
    // A path such as count(//a) gives a number and is refused. An empty node set is no error, and
    // neither is one of attributes, as from //@id: nothing in it passes the element test below, so
    // the result is an empty vector.
    if (result->type != XPATH_NODESET) throw XmlException(shown + "does not select nodes");
    std::vector<XmlNode> out;
    if (const xmlNodeSet* set = result->nodesetval) {
        out.reserve(static_cast<std::size_t>(set->nodeNr));
        for (int i = 0; i < set->nodeNr; ++i)
            if (set->nodeTab[i]->type == XML_ELEMENT_NODE) out.emplace_back(doc_, set->nodeTab[i]);
    }
    return out;
}

}  // namespace ls
