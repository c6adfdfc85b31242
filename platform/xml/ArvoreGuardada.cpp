#include "platform/xml/ArvoreGuardada.h"

#include "platform/TextoXMLDocumento.h"

#include <libxml/parser.h>

namespace zori::xml {
namespace {

// The options of the first pass of ParseSeguro: a document with a document type is never
// kept, so there is no entity to expand.
constexpr int kOpcoesFragmento = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

bool EhElemento(const xmlNode* no) { return no != nullptr && no->type == XML_ELEMENT_NODE; }

// The rest of a later text is parsed in the encoding the tree was read in, and a parse of the
// whole text reads it in the encoding the text declares: both must be UTF-8. The text is a
// serialisation, with no declaration or with the UTF-8 one in front.
bool LidoComoUtf8(const xmlDoc* doc, std::string_view texto) {
    const bool arvoreUtf8 = doc->encoding == nullptr || xmlStrcasecmp(doc->encoding, BAD_CAST "UTF-8") == 0;
    const bool textoUtf8 =
        texto.starts_with(kDeclaracaoUTF8) || (texto.starts_with('<') && !texto.starts_with("<?xml"));
    return arvoreUtf8 && textoUtf8;
}

std::string FimDaRaiz(const xmlNode* raiz) {
    std::string fim = "</";
    if (raiz->ns != nullptr && raiz->ns->prefix != nullptr)
        fim.append(reinterpret_cast<const char*>(raiz->ns->prefix)) += ':';
    return fim.append(reinterpret_cast<const char*>(raiz->name)) += '>';
}

// Where the start tag of the root's last child is in Texto, when the text ends with that
// child and the root's end tag; npos otherwise.
std::size_t InicioDoUltimoFilho(xmlDoc* doc, std::string_view texto) {
    if (doc->intSubset != nullptr || doc->extSubset != nullptr || !LidoComoUtf8(doc, texto)) return std::string::npos;
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (raiz == nullptr || raiz->next != nullptr || !EhElemento(raiz->last) || !EhElemento(raiz->last->prev))
        return std::string::npos;
    const std::string final = SerializarNo(doc, raiz->last) + FimDaRaiz(raiz);
    if (!texto.ends_with(final)) return std::string::npos;
    return texto.size() - final.size();
}

}  // namespace

void TArvoreGuardada::Guardar(TXmlDoc Doc, std::string_view Texto) {
    Descartar();
    if (!Doc) return;
    const std::size_t inicio = InicioDoUltimoFilho(Doc.get(), Texto);
    if (inicio == std::string::npos) return;
    FDoc = std::move(Doc);
    FInicio.assign(Texto.substr(0, inicio));
}

void TArvoreGuardada::Descartar() {
    FDoc.reset();
    FInicio.clear();
}

TXmlDoc TArvoreGuardada::Retirar(std::string_view Texto) {
    TXmlDoc doc = std::move(FDoc);
    const std::string inicio = std::move(FInicio);
    Descartar();
    if (!doc || !Texto.starts_with(inicio)) return nullptr;
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    const std::string fim = FimDaRaiz(raiz);
    if (Texto.size() < inicio.size() + fim.size() || !Texto.ends_with(fim)) return nullptr;
    const std::string_view resto = Texto.substr(inicio.size(), Texto.size() - inicio.size() - fim.size());
    // The parse of a fragment ends quietly at a NUL, where a parse of the whole text fails.
    if (resto.find('\0') != std::string_view::npos) return nullptr;

    // The text up to the last child gave the tree without it; the rest is parsed where a
    // parse of the whole text would parse it: inside the root, after the element before.
    xmlNode* lista = nullptr;
    if (!resto.empty()) {
        const xmlParserErrors r =
            xmlParseInNodeContext(raiz, resto.data(), static_cast<int>(resto.size()), kOpcoesFragmento, &lista);
        if (r != XML_ERR_OK) {
            if (lista != nullptr) xmlFreeNodeList(lista);
            return nullptr;
        }
    }
    xmlNode* ultimo = raiz->last;
    xmlUnlinkNode(ultimo);
    xmlFreeNode(ultimo);
    // Linked as they are, so no text of the list is joined to a neighbour: the parse left
    // them as a parse of the whole text would (the node before is an element).
    xmlNode* anterior = raiz->last;
    for (xmlNode* no = lista; no != nullptr; no = no->next) {
        no->parent = raiz;
        no->prev = anterior;
        anterior->next = no;
        anterior = no;
    }
    raiz->last = anterior;
    return doc;
}

}  // namespace zori::xml
