/*
 * Feeds whole documents as strings to XmlDocument::LoadXml and checks which are refused with
 * XmlException, then what the accepted ones yield through SelectNodes and the node handles it
 * returns. Text and attribute values are compared byte for byte as UTF-8, with references to
 * declared entities expected to come back unexpanded. The entity test also writes a temporary file
 * and starts a local HTTP server, so that reading from outside would leave a trace.
 */
#include "platform/data/xml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/net/http_fixture.h"

namespace ls::test {
namespace {

// Only XmlException counts as a refusal. Any other exception passes through and fails the test, so
// a crash of another kind is not mistaken for a document properly turned down.
bool wellFormed(const std::string& text) {
    try {
        XmlDocument::LoadXml(text);
        return true;
    } catch (const XmlException&) {
        return false;
    }
}

// Each kind of fault the old reader let through, with a document that breaks the rule and
// well-formed ones that come close to it.
TEST(Xml, RefusesEveryDocumentThatIsNotWellFormedAndReadsTheRest) {
    // The pairs differ by as little as possible. Names are case-sensitive, so id with ID is sound
    // while id twice is not. A < brought into an attribute through a declared entity is as wrong
    // as a literal one. Byte 7f is allowed in text, as the sound list shows, so its broken twin
    // must fail for the U+FFFE after it.
    struct Case {
        const char* kind;
        std::vector<std::string> broken;
        std::vector<std::string> sound;
    } cases[] = {
        {"attribute given twice",
         {"<games><count id=\"1\" id=\"2\"/></games>", "<g a='1' b='2' a='3'/>"},
         {"<games><count id=\"1\" ID=\"2\"/></games>", "<g a='1' b='1'/>"}},
        {"two root elements",
         {"<games/><games/>", "<a></a>\n<b/>", "<?xml version=\"1.0\"?><a/><!-- c --><b/>"},
         {"<games><a/><b/></games>", "<?xml version=\"1.0\"?>\n<!-- c --><a/>\n<!-- d -->\n"}},
        {"bare ampersand",
         {"<games><Link>a&b</Link></games>", "<g a='x&y'/>", "<g>& </g>", "<g>&#;</g>"},
         {"<games><Link>a&amp;b</Link></games>", "<g a='x&amp;y&#38;'/>", "<g>&lt;&gt;&apos;&quot;</g>"}},
        {"undeclared entity",
         {"<games>&nbsp;</games>", "<g a='&nbsp;'/>", "<!DOCTYPE g [<!ENTITY x 'y'>]><g>&z;</g>"},
         {"<!DOCTYPE g [<!ENTITY nbsp '&#160;'>]><g>&nbsp;</g>", "<g>&#160;&#xA0;</g>",
          // With an external subset the declaration may live there: only a validity matter.
          "<!DOCTYPE g SYSTEM \"g.dtd\"><g>&nbsp;</g>"}},
        {"< inside an attribute value",
         {"<g a='<'/>", "<g a=\"x<y\"/>", "<!DOCTYPE g [<!ENTITY l '<'>]><g a='&l;'/>"},
         {"<g a='&lt;'/>", "<g a='>'/>", "<g a=\"'\" b='\"'/>"}},
        {"text after the root element",
         {"<games/>x", "<games/>&amp;", "<games/><![CDATA[x]]>", "<a/>\n<"},
         {"<games/>\n\t \r\n", "<games/><?pi x?>"}},
        {"control characters",
         {"<g>\x01</g>", "<g a='\x1f'/>", "<g>&#1;</g>", "<g>&#0;</g>", "<g>&#xD800;</g>",
          "<g>\x7f\xef\xbf\xbe</g>"},
         {"<g>\t\n\r</g>", "<g>&#9;&#xA;&#xD;</g>", "<g>\x7f\xc2\x85</g>"}},
        {"no root element",
         {"", " ", "<?xml version=\"1.0\"?>", "<!-- only a comment -->", "<!DOCTYPE g>"},
         {"<g/>"}},
        {"structure",
         {"<games><a></b></games>", "<games>", "<games><a></games></a>", "<g a=1/>", "<g a/>",
          "<g a='1'b='2'/>", "<1g/>", "<g><!-- a -- b --></g>", "<g>]]></g>", "<g><?xml version='1.0'?></g>",
          " <?xml version=\"1.0\"?><g/>", "<?xml encoding='utf-8'?><g/>",
          "<?xml version='1.0' standalone='maybe'?><g/>", "<g/><!DOCTYPE g>",
          "<!DOCTYPE g [<!ENTITY a '&a;'>]><g>&a;</g>", "\xff\xfe<g/>", "<g>\xc3</g>", "<g>\xed\xa0\x80</g>"},
         {"\xef\xbb\xbf<g/>", "<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?><g/>",
          "<g><![CDATA[<&>]]></g>", "<p:g xmlns:p='urn:x'><p:a/></p:g>", "<caf\xc3\xa9 n\xc3\xa9='1'/>",
          "<g>\xf0\x9f\x8e\xae</g>", "<!DOCTYPE g [<!ELEMENT g ANY><!ATTLIST g a CDATA '1'>]><g/>",
          "<g\n  a = '1'\n/>"}},
    };
    for (const Case& c : cases) {
        // The trace names the kind and the message prints the document. EXPECT rather than ASSERT
        // lets one run report every wrong verdict in the table.
        SCOPED_TRACE(c.kind);
        for (const std::string& doc : c.broken) EXPECT_FALSE(wellFormed(doc)) << doc;
        for (const std::string& doc : c.sound) EXPECT_TRUE(wellFormed(doc)) << doc;
    }
}

TEST(Xml, ErrorsSayWhereTheyStopped) {
    try {
        XmlDocument::LoadXml("<games>\n  <a>\x01</a></games>");
        // Without this, a reader that accepted the document would skip the catch block and the
        // test would pass with nothing checked.
        FAIL() << "accepted";
    } catch (const XmlException& e) {
        EXPECT_NE(std::string(e.what()).find("line 2, column 6 (offset 13)"), std::string::npos) << e.what();
    }
}

// Declared entities stay references: no bomb grows, no file is read, nothing is fetched.
TEST(Xml, ExpandsNoEntityAndTouchesNoNetwork) {
    std::string bomb = "<!DOCTYPE g [<!ENTITY a0 'lol'>";
    // Each entity refers ten times to the one before it, so a9 stands for 10^9 copies of a0, about
    // 3 GB of text from a document of a few hundred bytes.
    for (int i = 1; i <= 9; ++i) {
        bomb += "<!ENTITY a" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) bomb += "&a" + std::to_string(i - 1) + ";";
        bomb += "'>";
    }
    bomb += "]>";
    // The parser's own bound on what entities would amount to refuses a bomb outright.
    EXPECT_THROW(XmlDocument::LoadXml(bomb + "<g>&a9;</g>"), XmlException);
    // A reference in an attribute value must be refused just like one in element text.
    EXPECT_THROW(XmlDocument::LoadXml(bomb + "<g id='&a9;'/>"), XmlException);
    // Here b amounts to just six letters, so the document loads and shows what a caller gets: the
    // declared reference stays as written, while the predefined &amp; becomes a plain ampersand.
    const XmlDocument doc =
        XmlDocument::LoadXml("<!DOCTYPE g [<!ENTITY a 'lol'><!ENTITY b '&a;&a;'>]><g id='1&b;'>&b;&amp;</g>");
    const auto g = doc.SelectNodes("g");
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].innerText(), "&b;&");
    EXPECT_EQ(g[0].attribute("id"), "1&b;");

    // The file has real content, so reading it in for &f; would change the text compared below.
    const std::string secret = testing::TempDir() + "/lodestone_xml_secret.txt";
    std::ofstream(secret) << "secret";
    TestServer server;
    server.setXml("/evil.dtd", "<!ENTITY e 'from the network'>");
    // Tries each way to point outside: an external DTD, a general entity on a file, another on the
    // server, and a parameter entity used inside the DTD itself. The entity e is declared only in
    // the external DTD, so its reference can be resolved only by fetching that.
    const XmlDocument outside = XmlDocument::LoadXml(
        "<!DOCTYPE g SYSTEM \"" + server.url("/evil.dtd") + "\" [<!ENTITY f SYSTEM \"file://" + secret +
        "\"><!ENTITY n SYSTEM \"" + server.url("/n.xml") + "\"><!ENTITY % p SYSTEM \"" +
        server.url("/p.dtd") + "\">%p;]><g>&f;&n;&e;</g>");
    EXPECT_EQ(outside.SelectNodes("g")[0].innerText(), "&f;&n;&e;");
    // Intact references would not reveal a download whose answer was thrown away, so the requests
    // are counted as well. Counts cannot be negative, so a sum of zero clears all three.
    EXPECT_EQ(server.hits("/evil.dtd") + server.hits("/n.xml") + server.hits("/p.dtd"), 0);
    std::remove(secret.c_str());
}

TEST(Xml, SelectsElementsInDocumentOrder) {
    const XmlDocument doc = XmlDocument::LoadXml(
        "<games><count id='2'/><game id='1'><game id='9'/></game><!-- x --><other><game id='8'/></other>"
        "<game id='2' x=''/>text</games>");
    // Each step of the path goes down one level, so the games with id 9 (inside another game) and
    // id 8 (inside other) are left out.
    const auto games = doc.SelectNodes("games/game");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0].attribute("id"), "1");
    EXPECT_EQ(games[1].attribute("id"), "2");
    // An attribute that is present but empty gives an empty string, and a missing one gives
    // nullopt. Callers can tell the two apart.
    EXPECT_EQ(games[1].attribute("x"), "");
    EXPECT_EQ(games[1].attribute("X"), std::nullopt);
    EXPECT_EQ(games[1].name(), "game");
    EXPECT_TRUE(doc.SelectNodes("Games/game").empty());
    // Selections of attributes or text give no nodes rather than empty handles.
    EXPECT_TRUE(doc.SelectNodes("games/count/@id").empty());
    EXPECT_TRUE(doc.SelectNodes("games/text()").empty());
    // A valid path that matches nothing gives an empty list, but these throw. Among them are
    // broken syntax, an undeclared prefix, an unknown function and an expression whose result is a
    // number rather than nodes.
    for (const char* bad : {"games/[", "", "count(games)", "p:games", "games/game[", "nosuch(1)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(doc.SelectNodes(bad), XmlException);
    }
}

TEST(Xml, ChildrenAndTextOfAnElement) {
    std::string deep;
    // Two hundred nested elements around a single x check that gathering text reaches the bottom
    // of a deep tree.
    for (int i = 0; i < 200; ++i) deep += "<d>";
    deep += "x";
    for (int i = 0; i < 200; ++i) deep += "</d>";
    const XmlDocument doc = XmlDocument::LoadXml(
        "<games><game>loose<!-- note --><Link>a<!-- c --><b>b<i>c</i></b><![CDATA[<d>]]>&amp;&#233;<?pi "
        "q?></Link>"
        "<Link>second</Link><link>lower</link><promoText/><deep>" +
        deep + "</deep></game></games>");
    const XmlNode game = doc.SelectNodes("games/game").at(0);
    // The first of the two Link elements wins. Its text joins a, the nested b and c, the CDATA
    // content taken literally as <d>, and both decoded references, while the comment and the
    // processing instruction add nothing.
    EXPECT_EQ(game.child("Link").innerText(), "abc<d>&\xc3\xa9");
    EXPECT_EQ(game.child("link").innerText(), "lower");
    // A handle is true when the element exists, even with no text in it. Testing innerText instead
    // would confuse an empty element with a missing one.
    EXPECT_TRUE(game.child("promoText"));
    EXPECT_EQ(game.child("promoText").innerText(), "");
    EXPECT_FALSE(game.child("thumbURL"));
    // The game element does hold loose text and a comment, so a lookup that considered every kind
    // of node might return one of them here.
    EXPECT_FALSE(game.child("text")) << "only elements are children by name";
    EXPECT_FALSE(game.child("comment"));
    // A missing child gives a false handle that can still be asked for children and attributes, so
    // lookups can be chained without a test at each step.
    EXPECT_FALSE(game.child("thumbURL").child("x"));
    EXPECT_EQ(game.child("thumbURL").attribute("id"), std::nullopt);
    EXPECT_EQ(game.child("deep").innerText(), "x");
}

}  // namespace
}  // namespace ls::test
