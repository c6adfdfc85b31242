#pragma once
// TZORiXmlDocument: a small object model over one libxml2 document, for the messages the
// newer services write and the replies they read. The document owns its libxml2 record and
// the wrapper of its root element, which owns the rest of the tree (ZORiXmlNode.h).
//
// Parsing never reaches the network and never loads an external entity or DTD. Text given
// and taken is UTF-8; Xml gives the serialised bytes as libxml2 writes them in UTF-8.
#include <libxml/xmlsave.h>

#include <filesystem>
#include <initializer_list>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "security/XmlSupport.h"
#include "webservices/xml/ZORiXmlNode.h"

namespace zori {

// Serialisation options, each worth the libxml2 save flag of the same meaning.
enum class TSaveOption : unsigned {
    xmlNone = 0,
    xmlFormat = XML_SAVE_FORMAT,     // indent the output
    xmlNoDecl = XML_SAVE_NO_DECL,    // no XML declaration
    xmlNoEmpty = XML_SAVE_NO_EMPTY,  // an empty element as a start and an end tag
    xmlNoXHtml = XML_SAVE_NO_XHTML,
    xmlXHtml = XML_SAVE_XHTML,
    xmlAsXml = XML_SAVE_AS_XML,
    xmlAsHtml = XML_SAVE_AS_HTML,
    xmlWsNonSig = XML_SAVE_WSNONSIG,  // format with non-significant whitespace only
};

// A set of save options; Valor is what libxml2 receives (the members' bits together).
class TSaveOptions {
public:
    constexpr TSaveOptions() = default;
    constexpr TSaveOptions(std::initializer_list<TSaveOption> Opcoes) {
        for (TSaveOption o : Opcoes) FValor |= static_cast<unsigned>(o);
    }
    constexpr bool Contem(TSaveOption o) const { return (FValor & static_cast<unsigned>(o)) != 0; }
    constexpr unsigned Valor() const { return FValor; }
    friend constexpr bool operator==(TSaveOptions, TSaveOptions) = default;

private:
    unsigned FValor = 0;
};

class TZORiXmlDocument {
public:
    // A document of XML version "1.0" saved with {xmlFormat, xmlAsXml}. With a name, it has
    // a root element of that name, on which ANamespace (when not empty) is declared with
    // APrefix; without a name, it has no root.
    explicit TZORiXmlDocument(std::string_view AName = {}, std::string_view ANamespace = {},
                              std::string_view APrefix = {});
    // Destroys the root wrapper (and every wrapper below it), then frees the document.
    ~TZORiXmlDocument();
    TZORiXmlDocument(const TZORiXmlDocument&) = delete;
    TZORiXmlDocument& operator=(const TZORiXmlDocument&) = delete;

    // The libxml2 document's own name (empty for documents made or parsed here).
    std::string Name() const;
    // The root element's wrapper, or null.
    TZORiXmlNode* Root() const { return xmlRootElement.get(); }
    // Frees the current root with its subtree and makes ARootNode the root, owned by the
    // document. Handing back the node that is already the root changes nothing; a null
    // node leaves the document without root.
    void SetRootElement(std::unique_ptr<TZORiXmlNode> ARootNode);
    // Frees the root and its subtree; the document stays, without root.
    void Clear();

    TSaveOptions SaveOptions() const { return FSaveOptions; }
    void SetSaveOptions(TSaveOptions Value) { FSaveOptions = Value; }

    // A new element of this document, owned by the caller until appended or made root. With
    // ANamespace, SetNamespace(ANamespace, APrefix) on it. An empty name raises "O nome do
    // nó não pode ser vazio.".
    std::unique_ptr<TZORiXmlNode> CreateElement(std::string_view AName, std::string_view ANamespace = {},
                                                std::string_view APrefix = {});
    // A new CDATA node holding AContent, owned by the caller until appended.
    std::unique_ptr<TZORiXmlNode> CreateCDATA(std::string_view AContent);

    // The document serialised in UTF-8 with SaveOptions. A save libxml2 refuses raises
    // EZORiXmlException with libxml2's message.
    std::string Xml() const;
    // The same written to a file; a file that cannot be written raises EZORiXmlException.
    void SaveToFile(const std::filesystem::path& AFilename) const;
    void SaveToStream(std::ostream& AStream) const;

    // Replaces the tree by the one parsed from the bytes. A text that does not parse
    // raises EZORiXmlException with libxml2's message and leaves the document as it was.
    void LoadFromXml(std::string_view AXmlDocument);
    void LoadFromFile(const std::filesystem::path& AFilename);
    // Reads the stream from its current position to its end.
    void LoadFromStream(std::istream& AStream);

    xmlDoc* Interno() const { return xmlDocInternal.get(); }

private:
    void Substituir(xml::TXmlDoc Novo, const xml::TXmlErro& Erro);

    xml::TXmlDoc xmlDocInternal;
    std::unique_ptr<TZORiXmlNode> xmlRootElement;
    TSaveOptions FSaveOptions{TSaveOption::xmlFormat, TSaveOption::xmlAsXml};
};

}  // namespace zori
