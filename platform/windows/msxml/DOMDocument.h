#pragma once
// MSXML's document and schema cache objects of this platform, over libxml2: a document parsed
// from text (never reaching the network, never loading an external entity or DTD), searched
// with XPath under the prefixes of its "SelectionNamespaces" property, serialised, and
// validated against the schemas of a cache. Failing calls raise com::EOleException; parse
// and validation findings come back as a parse error record.
#include "platform/windows/com/Com.h"
#include "platform/xml/XmlSupport.h"

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zori::msxml {

// What a load or a validation found: errorCode 0 when nothing.
struct TParseError {
    long errorCode = 0;
    long line = 0;
    long linepos = 0;
    std::string reason;
};

struct TDocumentoXml;

class TXMLDOMNode {
public:
    TXMLDOMNode(std::shared_ptr<TDocumentoXml> Documento, xmlNode* No) : FDocumento(std::move(Documento)), FNo(No) {}
    std::string text() const;
    // The first node the XPath selects from this node, or null.
    std::shared_ptr<TXMLDOMNode> selectSingleNode(std::string_view XPath) const;

    // For the other objects of this platform: the libxml2 node and its document, which lives
    // as long as this node object.
    xmlNode* No() const { return FNo; }
    xmlDoc* Documento() const;

private:
    std::shared_ptr<TDocumentoXml> FDocumento;
    xmlNode* FNo;
};
using IXMLDOMNode = std::shared_ptr<TXMLDOMNode>;

class TXMLSchemaCache50 {
public:
    // Compiles the schema file for the namespace. Raises when the file does not compile or
    // its target namespace is another.
    void add(std::string_view NamespaceURI, const std::string& Arquivo);
    // The schema of a namespace, null when the cache has none.
    std::shared_ptr<xmlSchema> Schema(std::string_view NamespaceURI) const;

private:
    std::map<std::string, std::shared_ptr<xmlSchema>, std::less<>> FSchemas;
};

class TDOMDocument50 {
public:
    TDOMDocument50();
    ~TDOMDocument50();
    TDOMDocument50(const TDOMDocument50&) = delete;
    TDOMDocument50& operator=(const TDOMDocument50&) = delete;

    // loadXML is synchronous whatever async says; validateOnParse has no effect at load (the
    // document is validated by validate()); external resources are never resolved whatever
    // resolveExternals says. Without preserveWhiteSpace, text nodes made only of blanks are
    // dropped at load.
    bool async = true;
    bool validateOnParse = true;
    bool preserveWhiteSpace = false;
    bool resolveExternals = false;

    // Parses the text (UTF-8); false with parseError filled when it is not well-formed.
    bool loadXML(std::string_view Texto);
    const TParseError& parseError() const { return FErro; }
    // "SelectionNamespaces": declarations such as xmlns:ds='uri' separated by blanks, whose
    // prefixes the XPath searches use. Raises for another property or a malformed value.
    void setProperty(std::string_view Nome, std::string_view Valor);
    IXMLDOMNode selectSingleNode(std::string_view XPath) const;
    // The document serialised, without XML declaration and without added whitespace.
    std::string xml() const;
    void SetSchemas(std::shared_ptr<TXMLSchemaCache50> Schemas) { FSchemas = std::move(Schemas); }
    // For this platform's signers: the parsed tree given away (the document is empty
    // afterwards), and a tree taken in as loadXML takes in the tree it parses.
    xml::TXmlDoc LiberarDocumento();
    void AdotarDocumento(xml::TXmlDoc Doc);
    // Validates the whole document against the cache's schema of its root's namespace; the
    // first error found.
    TParseError validate();

private:
    std::shared_ptr<TDocumentoXml> FDocumento;
    std::shared_ptr<TXMLSchemaCache50> FSchemas;
    TParseError FErro;
};

}  // namespace zori::msxml
