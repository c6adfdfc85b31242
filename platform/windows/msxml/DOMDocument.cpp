/*
 * Keeps a libxml2 tree and its search prefixes together in one TDocumentoXml, which the document
 * object shares with the nodes it hands out. A text goes through xml::ParseSeguro, loses its blank
 * text nodes unless preserveWhiteSpace is set, and can then be searched, serialised or validated.
 * Both selectSingleNode methods end in Selecionar, which walks the tree itself for simple
 * descendant searches and builds an XPath context for the rest. Prefixes must be set before a
 * search that uses them, and a schema cache before validate, which picks the schema by the root's
 * namespace.
 */
#include "platform/windows/msxml/DOMDocument.h"

#include "platform/xml/XmlSupport.h"

#include <libxml/schemasInternals.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace zori::msxml {

// Held by shared_ptr from the document and from its nodes, so a node can outlive the
// TDOMDocument50 it came from. The prefixes sit beside the tree, so loading another text keeps
// them.
struct TDocumentoXml {
    xml::TXmlDoc doc;
    // Prefix -> namespace of the "SelectionNamespaces" property.
    std::map<std::string, std::string> prefixos;
};

namespace {

using com::EOleException;

struct TXPathContextFree {
    void operator()(xmlXPathContext* c) const { xmlXPathFreeContext(c); }
};
struct TXPathObjectFree {
    void operator()(xmlXPathObject* o) const { xmlXPathFreeObject(o); }
};

// Stands in for libxml2's default handler, which would print to stderr; a bad expression still
// shows as a null result.
void IgnorarErro(void*, xmlErrorPtr) {}

bool EhCaractereDeNome(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// A slash, bracket, star or colon makes the test fail, and the whole expression then goes to the
// XPath engine.
bool EhNomeSimples(std::string_view nome) {
    return !nome.empty() && !std::isdigit(static_cast<unsigned char>(nome.front())) && nome.front() != '-' &&
           nome.front() != '.' && std::all_of(nome.begin(), nome.end(), EhCaractereDeNome);
}

// An element sought among all the descendants: ".//name" or ".//prefix:name".
struct TDescendente {
    std::string_view prefixo;
    std::string_view nome;
};

// ".//ds:Signature" loses its first three characters, the colon is found at index 2, and the
// result is prefix "ds" with name "Signature"; ".//Signature" gives an empty prefix. Richer paths
// such as ".//a/b" or ".//a[1]" answer nothing. The views point into the caller's text, which must
// outlive them.
std::optional<TDescendente> DescendentePorNome(std::string_view xpath) {
    if (!xpath.starts_with(".//")) return std::nullopt;
    xpath.remove_prefix(3);
    TDescendente r{{}, xpath};
    if (const std::size_t doisPontos = xpath.find(':'); doisPontos != std::string_view::npos)
        r = {xpath.substr(0, doisPontos), xpath.substr(doisPontos + 1)};
    if ((!r.prefixo.empty() || xpath.front() == ':') && !EhNomeSimples(r.prefixo)) return std::nullopt;
    if (!EhNomeSimples(r.nome)) return std::nullopt;
    return r;
}

std::string_view Vista(const xmlChar* texto) { return reinterpret_cast<const char*>(texto); }

// The first element below the node, in document order, with that name in that namespace
// (none: in no namespace).
xmlNode* PrimeiroDescendente(xmlNode* no, std::string_view nome, const std::string* uri) {
    // Each child is tested before its own descendants, and those before its next sibling: that
    // order makes the first hit the first in the document. The starting node itself is not tested,
    // as with ".//".
    for (xmlNode* filho = no->children; filho != nullptr; filho = filho->next) {
        if (filho->type != XML_ELEMENT_NODE) continue;
        const xmlChar* href = filho->ns != nullptr ? filho->ns->href : nullptr;
        // Compares namespace URIs, not the document's own prefixes, so a search with ds: also
        // finds an element that has the same URI as its default namespace.
        const bool mesmoNamespace = uri == nullptr ? href == nullptr : href != nullptr && Vista(href) == *uri;
        if (mesmoNamespace && Vista(filho->name) == nome) return filho;
        if (xmlNode* achado = PrimeiroDescendente(filho, nome, uri)) return achado;
    }
    return nullptr;
}

IXMLDOMNode Selecionar(const std::shared_ptr<TDocumentoXml>& d, xmlNode* contexto, std::string_view xpath) {
    if (!d || !d->doc) throw EOleException("O documento não foi carregado", com::E_UNEXPECTED);
    // The search the signers make, walked directly instead of through the XPath engine; a
    // prefix without a namespace is left to the engine, which refuses it.
    if (const std::optional<TDescendente> busca = DescendentePorNome(xpath)) {
        const auto uri = d->prefixos.find(std::string(busca->prefixo));
        if (busca->prefixo.empty() || uri != d->prefixos.end()) {
            // A null context starts at the document node, so the root element is among the
            // candidates.
            xmlNode* inicio = contexto ? contexto : reinterpret_cast<xmlNode*>(d->doc.get());
            // With an empty prefix the iterator may be end(), so it is dereferenced only when
            // there is a prefix.
            xmlNode* achado = PrimeiroDescendente(inicio, busca->nome, busca->prefixo.empty() ? nullptr : &uri->second);
            return achado ? std::make_shared<TXMLDOMNode>(d, achado) : nullptr;
        }
    }
    std::unique_ptr<xmlXPathContext, TXPathContextFree> ctx(xmlXPathNewContext(d->doc.get()));
    if (!ctx) throw EOleException("Falha ao criar o contexto XPath", com::E_FAIL);
    ctx->error = IgnorarErro;
    for (const auto& [prefixo, uri] : d->prefixos)
        xmlXPathRegisterNs(ctx.get(), BAD_CAST prefixo.c_str(), BAD_CAST uri.c_str());
    ctx->node = contexto ? contexto : reinterpret_cast<xmlNode*>(d->doc.get());
    // libxml2 needs a zero-terminated text, which a string_view does not promise.
    const std::string expressao(xpath);
    std::unique_ptr<xmlXPathObject, TXPathObjectFree> r(xmlXPathEvalExpression(BAD_CAST expressao.c_str(), ctx.get()));
    if (!r) throw EOleException("Expressão XPath inválida: " + expressao, com::E_INVALIDARG);
    // An expression with another kind of result, such as "count(//a)", is valid but selects no
    // node, so it answers null and does not raise.
    if (r->type != XPATH_NODESET || r->nodesetval == nullptr) return nullptr;
    for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
        xmlNode* no = r->nodesetval->nodeTab[i];
        // Namespace nodes in a result belong to the XPath object and are freed with it, so they
        // cannot be handed out.
        if (no != nullptr && no->type != XML_NAMESPACE_DECL) return std::make_shared<TXMLDOMNode>(d, no);
    }
    return nullptr;
}

// A null or empty text counts as blank.
bool SoBrancos(const xmlChar* texto) {
    for (const xmlChar* p = texto; p && *p; ++p)
        if (!std::isspace(*p)) return false;
    return true;
}

// Changes the tree for good, and with it the canonical form that signature digests are computed
// from: a document signed with its blanks must be loaded with preserveWhiteSpace. CDATA sections
// are another node type and stay.
void RemoverTextosEmBranco(xmlNode* no) {
    for (xmlNode* filho = no ? no->children : nullptr; filho != nullptr;) {
        // Taken before the node may be freed, as its next pointer is gone afterwards.
        xmlNode* proximo = filho->next;
        if (filho->type == XML_TEXT_NODE && SoBrancos(filho->content)) {
            xmlUnlinkNode(filho);
            xmlFreeNode(filho);
        } else if (filho->type == XML_ELEMENT_NODE) {
            RemoverTextosEmBranco(filho);
        }
        filho = proximo;
    }
}

// "xmlns:ds='uri' xmlns:x=\"uri\"" -> prefix -> uri. Nothing for a malformed value.
std::optional<std::map<std::string, std::string>> LerPrefixos(std::string_view valor) {
    std::map<std::string, std::string> prefixos;
    std::size_t p = 0;
    const auto pularBrancos = [&] {
        while (p < valor.size() && std::isspace(static_cast<unsigned char>(valor[p]))) ++p;
    };
    // For "xmlns:ds='uri'", p goes to 6, the equals sign is found at 8 and gives "ds", the quote
    // is at 9, the value runs from 10 to 13, and p ends at 14. An empty text gives an empty map.
    for (pularBrancos(); p < valor.size(); pularBrancos()) {
        // A default declaration, "xmlns='uri'", is refused here, since the sixth character must be
        // the colon.
        if (valor.substr(p, 6) != "xmlns:") return std::nullopt;
        p += 6;
        const std::size_t igual = valor.find('=', p);
        if (igual == std::string_view::npos || igual == p) return std::nullopt;
        const std::string prefixo(valor.substr(p, igual - p));
        p = igual + 1;
        if (p >= valor.size() || (valor[p] != '\'' && valor[p] != '"')) return std::nullopt;
        const char aspas = valor[p++];
        // Only the quote that opened the value closes it, so the other kind may appear inside.
        const std::size_t fim = valor.find(aspas, p);
        if (fim == std::string_view::npos) return std::nullopt;
        // A prefix declared twice keeps the last URI.
        prefixos[prefixo] = std::string(valor.substr(p, fim - p));
        p = fim + 1;
    }
    return prefixos;
}

}  // namespace

std::string TXMLDOMNode::text() const { return xml::Conteudo(FNo); }

IXMLDOMNode TXMLDOMNode::selectSingleNode(std::string_view XPath) const { return Selecionar(FDocumento, FNo, XPath); }

xmlDoc* TXMLDOMNode::Documento() const { return FDocumento ? FDocumento->doc.get() : nullptr; }

void TXMLSchemaCache50::add(std::string_view NamespaceURI, const std::string& Arquivo) {
    const xml::TSchemaCompilado compilado = xml::ObterSchema(Arquivo);
    if (!compilado.schema) throw EOleException("Schema inválido: " + Arquivo + compilado.erro.Detalhe(), com::E_FAIL);
    const std::string alvo = xml::TextoDe(compilado.schema->targetNamespace);
    // Checked before storing, so a key in FSchemas always equals its schema's target namespace and
    // validate can look up by the root's namespace alone.
    if (alvo != NamespaceURI)
        throw EOleException("O namespace de destino do schema \"" + alvo + "\" não é \"" + std::string(NamespaceURI) +
                                "\"",
                            com::E_FAIL);
    // Adding a namespace again replaces its schema; whoever already holds the former one keeps it
    // alive through the shared_ptr.
    FSchemas[std::string(NamespaceURI)] = compilado.schema;
}

std::shared_ptr<xmlSchema> TXMLSchemaCache50::Schema(std::string_view NamespaceURI) const {
    // The map's std::less<> lets the string_view be looked up without building a string.
    const auto it = FSchemas.find(NamespaceURI);
    return it == FSchemas.end() ? nullptr : it->second;
}

// The holder is created once and never reset, so the methods test only the tree inside it.
TDOMDocument50::TDOMDocument50() : FDocumento(std::make_shared<TDocumentoXml>()) {}

TDOMDocument50::~TDOMDocument50() = default;

bool TDOMDocument50::loadXML(std::string_view Texto) {
    FErro = {};
    xml::TXmlErro erro;
    // The former tree is replaced even when the parse fails, after which the object holds no
    // document.
    FDocumento->doc = xml::ParseSeguro(Texto, erro);
    if (!FDocumento->doc) {
        // errorCode 0 means no error to the caller, so a failure that brings no code of its own
        // becomes 1.
        FErro = {erro.codigo != 0 ? erro.codigo : 1, erro.linha, erro.coluna, erro.mensagem};
        return false;
    }
    // The cast works because xmlDoc begins with the same fields as xmlNode, children included.
    if (!preserveWhiteSpace) RemoverTextosEmBranco(reinterpret_cast<xmlNode*>(FDocumento->doc.get()));
    return true;
}

// Until another tree is loaded or adopted, searches raise E_UNEXPECTED, xml() answers an empty
// text and validate() answers E_FAIL. The prefixes stay.
xml::TXmlDoc TDOMDocument50::LiberarDocumento() { return std::move(FDocumento->doc); }

void TDOMDocument50::AdotarDocumento(xml::TXmlDoc Doc) {
    FErro = {};
    FDocumento->doc = std::move(Doc);
    if (FDocumento->doc && !preserveWhiteSpace)
        RemoverTextosEmBranco(reinterpret_cast<xmlNode*>(FDocumento->doc.get()));
}

void TDOMDocument50::setProperty(std::string_view Nome, std::string_view Valor) {
    if (Nome != "SelectionNamespaces")
        throw EOleException("Propriedade desconhecida: " + std::string(Nome), com::E_INVALIDARG);
    // Parsed in full before anything is assigned, so a malformed value leaves the former prefixes
    // in force; a good one replaces the whole set.
    auto prefixos = LerPrefixos(Valor);
    if (!prefixos) throw EOleException("Declaração de namespaces inválida: " + std::string(Valor), com::E_INVALIDARG);
    FDocumento->prefixos = std::move(*prefixos);
}

IXMLDOMNode TDOMDocument50::selectSingleNode(std::string_view XPath) const {
    return Selecionar(FDocumento, nullptr, XPath);
}

std::string TDOMDocument50::xml() const {
    return FDocumento->doc ? xml::Serializar(FDocumento->doc.get()) : std::string();
}

// The findings are only returned: parseError() goes on telling about the last load.
TParseError TDOMDocument50::validate() {
    xmlNode* raiz = FDocumento->doc ? xmlDocGetRootElement(FDocumento->doc.get()) : nullptr;
    if (raiz == nullptr) return {com::E_FAIL, 0, 0, "O documento não foi carregado"};
    // A root in no namespace looks for a schema stored under the empty name.
    const std::string ns = raiz->ns ? xml::TextoDe(raiz->ns->href) : std::string();
    const std::shared_ptr<xmlSchema> schema = FSchemas ? FSchemas->Schema(ns) : nullptr;
    if (!schema) return {com::E_FAIL, 0, 0, "Nenhum schema no cache para o namespace \"" + ns + "\""};
    xml::TXmlErro erro;
    bool contextoFalhou = false;
    if (xml::ValidarContraSchema(FDocumento->doc.get(), schema.get(), erro, contextoFalhou, true)) return {};
    if (contextoFalhou) return {com::E_FAIL, 0, 0, "Falha ao criar o contexto de validação"};
    // A finding without a code gets E_FAIL, so that a failure never looks like errorCode 0.
    return {erro.codigo != 0 ? erro.codigo : com::E_FAIL, erro.linha, erro.coluna, erro.mensagem};
}

}  // namespace zori::msxml
