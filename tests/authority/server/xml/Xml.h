#pragma once
// The double's XML at hand: strict reading (no network, no DTD, no entity of its own),
// finding elements by local name and namespace, and writing replies as text.
#include "tests/authority/server/xml/Donos.h"

#include <string>
#include <string_view>
#include <vector>

namespace zori::autoridade {

// Process-wide set-up of libxml2 and xmlsec, once, before any request is read: no external
// entity is ever loaded from the network.
void IniciarBibliotecasXml();

// The document, or nullptr when the text is not well-formed or carries a document type
// declaration; erro receives the parser's first complaint.
TDocumento LerXml(std::string_view texto, std::string* erro = nullptr);

// Element children of pai with that local name (any when empty) and namespace (any when
// empty), in document order.
std::vector<xmlNode*> Filhos(const xmlNode* pai, std::string_view nome = {}, std::string_view ns = {});
xmlNode* Filho(const xmlNode* pai, std::string_view nome, std::string_view ns = {});
bool EhElemento(const xmlNode* no, std::string_view nome, std::string_view ns);
std::string Texto(const xmlNode* no);
// The text of the child element; empty when there is none.
std::string TextoDoFilho(const xmlNode* pai, std::string_view nome);
std::string Atributo(const xmlNode* no, std::string_view nome);
std::string NamespaceDe(const xmlNode* no);

// The element as a stand-alone text: every namespace it uses is declared on it.
std::string XmlExterno(const xmlNode* no);
// A document of its own holding a copy of the element (the namespaces it inherited are
// declared on the copy), so that it is seen as the sender wrote it outside the envelope.
TDocumento CopiarParaDocumento(const xmlNode* no);

// The text as XML can carry it, in whole UTF-8 characters and at most `caracteres` of them:
// a byte that starts no valid character, a character cut short and a character XML forbids
// (the control characters but tab and line breaks) each become U+FFFD. For texts that come
// from outside (a request, the parser's complaint about it, a test's setting).
std::string TextoXmlValido(std::string_view texto, std::size_t caracteres = std::string_view::npos);
// Text for element content and attribute values: & < > and " escaped.
std::string Escapar(std::string_view texto);
// "<nome>" + escaped value + "</nome>".
std::string Elemento(std::string_view nome, std::string_view valor);

}  // namespace zori::autoridade
