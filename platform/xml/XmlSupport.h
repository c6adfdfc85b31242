#pragma once
// What the XML signers share over libxml2: owners for its handles, a parser that never
// reaches the network nor reads an external entity, Canonical XML 1.0 of a document or of
// one element (optionally leaving a subtree out), serialisation without touching any of
// libxml2's process-wide settings, the Signature node search and template insertion, and
// compiled XSD schemas kept per file.
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <string>
#include <string_view>

namespace zori::xml {

struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TXmlDoc = std::unique_ptr<xmlDoc, TDocFree>;
struct TBufferFree {
    void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
using TXmlBuffer = std::unique_ptr<xmlBuffer, TBufferFree>;
// Closing a save context flushes what it still holds into its output.
struct TSaveClose {
    void operator()(xmlSaveCtxt* c) const { xmlSaveClose(c); }
};
using TXmlSaveCtxt = std::unique_ptr<xmlSaveCtxt, TSaveClose>;
// A string libxml2 allocated for the caller (node content, attribute value).
struct TXmlCharFree {
    void operator()(xmlChar* s) const { xmlFree(s); }
};
using TXmlTexto = std::unique_ptr<xmlChar, TXmlCharFree>;

// libxml2 strings are UTF-8 bytes, as ours are: these only change the pointer type.
inline std::string TextoDe(const xmlChar* Texto) {
    return Texto != nullptr ? std::string(reinterpret_cast<const char*>(Texto)) : std::string();
}
inline const xmlChar* XmlChar(const std::string& Texto) { return reinterpret_cast<const xmlChar*>(Texto.c_str()); }

// libxml2's error record: code, message (trimmed) and where it was found.
struct TXmlErro {
    int codigo = 0;
    std::string mensagem;
    int linha = 0;
    int coluna = 0;
    bool Vazio() const { return codigo == 0 && mensagem.empty(); }
    // " --> " + code + " - " + message, or empty.
    std::string Detalhe() const;
};

// Parses UTF-8 bytes without network access. Internal entities are expanded; a document
// that declares an external entity is refused without reading it. Null on failure, with
// libxml2's error in Erro.
TXmlDoc ParseSeguro(std::string_view Bytes, TXmlErro& Erro);
// Parses text from outside the store (TextoExterno.h): refused, before any parsing, when it
// holds a document type declaration or a comment with "--"; otherwise as ParseSeguro
// (there is then no entity to expand).
TXmlDoc ParseExterno(std::string_view Bytes, TXmlErro& Erro);
// The same as ParseSeguro for a file (schema files), giving the document its URL for relative includes.
TXmlDoc ParseArquivoSeguro(const std::string& Caminho, TXmlErro& Erro);

// Canonical XML 1.0 without comments of the subtree at Apice (the whole document when
// null or the root), leaving out the subtree at Excluido (when given). Empty on failure.
std::string C14N(xmlDoc* Doc, xmlNode* Apice, xmlNode* Excluido = nullptr);

// Canonical XML 1.0 without comments of the subtree at Apice, an element (nothing outside
// it, not even beside the root, is written), leaving out the subtree at Excluido (when
// given), into Saida. False when libxml2 fails.
bool C14NDaSubarvore(xmlDoc* Doc, xmlNode* Apice, xmlNode* Excluido, xmlOutputBuffer* Saida);

// The document as UTF-8 text, without XML declaration and without adding any whitespace;
// empty elements are written as a start tag and an end tag, and a line feed in text
// content as the reference "&#10;", so an element's text never spans lines.
std::string Serializar(xmlDoc* Doc);
// One node serialised the same way.
std::string SerializarNo(xmlDoc* Doc, xmlNode* No);

// Text content of a node.
std::string Conteudo(xmlNode* No);
// The name without any prefix ("ds:Signature" -> "Signature").
std::string_view SemPrefixo(std::string_view Nome);

// Whether Node is an element named exactly Name and, when Namespace is given, in it.
bool LibXmlNodeWasFound(xmlNode* Node, std::string_view Name, std::string_view Namespace);
// Start itself when Name is blank or Start matches; otherwise its first matching
// descendant in document order.
xmlNode* LibXmlLookUpNode(xmlNode* Start, std::string_view Name, std::string_view Namespace);
// The Signature node for a signed element: among the signed element's parent's children
// from the last back to it, then its following siblings, then the root's last child or
// the root's following siblings. SignatureNode and SelectionNamespaces are the element
// name and namespace sought (the caller applies its defaults).
xmlNode* LibXmlFindSignatureNode(xmlDoc* Doc, std::string_view SignatureNode, std::string_view infElement,
                                 std::string_view SelectionNamespaces);
// The element whose attribute IdAttr has the value Id (first in document order).
xmlNode* ElementoPorId(xmlNode* Start, std::string_view IdAttr, std::string_view Id);
// Appends the Template element(s) as the last children of the first docElement (the root
// when empty) and returns the first appended node. Raises EZORiDFeException with
// MsgNaoEncontrado when there is no such element.
xmlNode* AdicionarNode(xmlDoc* Doc, std::string_view Template, std::string_view docElement,
                       const std::string& MsgNaoEncontrado);

// The compiled schema of a file; schemas are kept per file (until the file changes), and
// every file they include or import must lie in the schema's own folder.
struct TSchemaCompilado {
    enum class TFalha { Nenhuma, Leitura, Contexto, Schema };
    std::shared_ptr<xmlSchema> schema;
    TFalha falha = TFalha::Nenhuma;
    TXmlErro erro;
};
TSchemaCompilado ObterSchema(const std::string& ArqSchema);

// Validates a document against a compiled schema. False with the error reported: the last
// one, or the first with PrimeiroErro.
bool ValidarContraSchema(xmlDoc* Doc, xmlSchema* Schema, TXmlErro& Erro, bool& ContextoFalhou,
                         bool PrimeiroErro = false);

}  // namespace zori::xml
