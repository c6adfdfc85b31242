/*
 * Runs each search twice over small documents, once as written and once in a parenthesised form,
 * and requires both to agree. Every table case gets a fresh document, has the ds prefix bound on
 * it, and is searched from the document and then from its root element. Agreement means that both
 * find nothing or both return the same underlying libxml2 node. A closing part uses a separate
 * document to show that a prefix is refused until it is bound.
 */
#include "platform/windows/msxml/DOMDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace zori::msxml {
namespace {

std::string Id(const IXMLDOMNode& no) {
    // xmlGetProp returns an allocated string that the caller must free, or null when the attribute
    // is absent, so valor holds it while the text is read.
    const xml::TXmlTexto valor(xmlGetProp(no->No(), BAD_CAST "Id"));
    return xml::TextoDe(valor.get());
}

// ".//name" and ".//prefix:name" find, from the document or from a node, the node the XPath
// engine finds first for the same search written another way; a prefix without a namespace
// is refused as the engine refuses it.
TEST(DOMDocument50, ADescendantByNameIsTheFirstTheXPathEngineFinds) {
    struct TCaso {
        const char* nome;
        std::string xml;
        std::string busca;  // from the document
    };
    // The element to be found carries Id 1. Signatures that must lose carry 0 when the name or
    // namespace differs, or 2 when they match but come later.
    const TCaso casos[] = {
        {"the signature after the signed element",
         "<NFe xmlns=\"urn:n\"><infNFe Id=\"a\"><x/></infNFe><Signature xmlns=\"urn:ds\" Id=\"1\"/></NFe>",
         ".//ds:Signature"},
        {"the first in document order, deeper before later",
         "<r><a><b><ds:Signature xmlns:ds=\"urn:ds\" Id=\"1\"/></b></a><Signature xmlns=\"urn:ds\" Id=\"2\"/></r>",
         ".//ds:Signature"},
        {"the same name in another namespace or in none is passed over",
         "<r><Signature Id=\"0\"/><Signature xmlns=\"urn:x\" Id=\"0\"/><s:Signature xmlns:s=\"urn:ds\" Id=\"1\"/></r>",
         ".//ds:Signature"},
        {"without a prefix only an element in no namespace",
         "<r xmlns=\"urn:ds\"><Signature Id=\"0\"/><q xmlns=\"\"><Signature Id=\"1\"/></q></r>", ".//Signature"},
        {"the root itself is a descendant of the document", "<ds:Signature xmlns:ds=\"urn:ds\" Id=\"1\"/>",
         ".//ds:Signature"},
        {"nothing found", "<r><ds:Sig xmlns:ds=\"urn:ds\"/><!--Signature--><?Signature?>text</r>", ".//ds:Signature"},
        {"names with dots, hyphens and digits", "<r><a.b-1 xmlns=\"urn:ds\" Id=\"1\"/></r>", ".//ds:a.b-1"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TDOMDocument50 documento;
        documento.preserveWhiteSpace = true;
        ASSERT_TRUE(documento.loadXML(caso.xml));
        documento.setProperty("SelectionNamespaces", "xmlns:ds='urn:ds'");
        const IXMLDOMNode direto = documento.selectSingleNode(caso.busca);
        // The parentheses matter: (.//ds:Signature)[1] takes the first of all matches in document
        // order, while .//ds:Signature[1] would take the first under each parent.
        const IXMLDOMNode pelaXPath = documento.selectSingleNode("(" + caso.busca + ")[1]");
        // Stops the test when only one form finds a node, so pelaXPath can be dereferenced below
        // once direto is known to be set.
        ASSERT_EQ(direto == nullptr, pelaXPath == nullptr);
        if (direto) {
            EXPECT_EQ(direto->No(), pelaXPath->No());
            EXPECT_EQ(Id(direto), "1");
        }

        // From the root: only below it.
        const IXMLDOMNode raiz = documento.selectSingleNode("/*");
        ASSERT_TRUE(raiz);
        // The result may differ from the search above, so no Id is checked here: when the root is
        // itself the ds:Signature, the document finds it but the root finds nothing below itself.
        const IXMLDOMNode abaixo = raiz->selectSingleNode(caso.busca);
        const IXMLDOMNode abaixoPelaXPath = raiz->selectSingleNode("(" + caso.busca + ")[1]");
        ASSERT_EQ(abaixo == nullptr, abaixoPelaXPath == nullptr);
        if (abaixo) {
            EXPECT_EQ(abaixo->No(), abaixoPelaXPath->No());
        }
    }
    TDOMDocument50 documento;
    ASSERT_TRUE(documento.loadXML("<r><x:a xmlns:x=\"urn:x\"/></r>"));
    // The document declares x on the element itself, yet the search still throws: a prefix in the
    // search is resolved through SelectionNamespaces, not through the XML.
    EXPECT_THROW(documento.selectSingleNode(".//x:a"), com::EOleException);
    documento.setProperty("SelectionNamespaces", "xmlns:x=\"urn:x\"");
    EXPECT_TRUE(documento.selectSingleNode(".//x:a"));
}

}  // namespace
}  // namespace zori::msxml
