/*
 * Cuts one element out of an XML text so that it can stand alone. Procurar finds it by name and
 * position, it is copied into a new document, and the namespace declarations it inherited are
 * written on the copy before that is serialised. An unreadable text or an element not found gives
 * nullopt.
 */
#include "webservices/xml/ElementoComEscopo.h"

#include <libxml/tree.h>

#include <memory>

#include "platform/xml/XmlSupport.h"

namespace zori {
namespace {

// xmlGetNsList allocates the array but its entries belong to the document, so just the array is
// freed.
struct TNsListFree {
    void operator()(xmlNs** lista) const { xmlFree(lista); }
};

// The Ordem-th element named Nome at or below `no`, in document order; Ordem counts down.
xmlNode* Procurar(xmlNode* no, std::string_view Nome, std::size_t& Ordem) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        // With Ordem 2 the first match lowers it to 1 and its children are searched next; the
        // second match reaches 0 and is returned.
        if (xml::TextoDe(no->name) == Nome && --Ordem == 0) return no;
        if (xmlNode* achado = Procurar(no->children, Nome, Ordem)) return achado;
    }
    return nullptr;
}

bool Declara(const xmlNode* no, const xmlChar* prefixo) {
    for (const xmlNs* ns = no->nsDef; ns != nullptr; ns = ns->next)
        if (xmlStrEqual(ns->prefix, prefixo)) return true;
    return false;
}

}  // namespace

std::optional<std::string> ElementoComEscopo(std::string_view Texto, std::string_view Nome, std::size_t Ordem) {
    xml::TXmlErro erro;
    const xml::TXmlDoc origem = xml::ParseExterno(Texto, erro);
    // Zero is refused because the countdown in Procurar would wrap around.
    if (!origem || Ordem == 0) return std::nullopt;
    xmlNode* elemento = Procurar(xmlDocGetRootElement(origem.get()), Nome, Ordem);
    if (elemento == nullptr) return std::nullopt;

    xml::TXmlDoc destino(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode* copia = destino ? xmlDocCopyNode(elemento, destino.get(), 1) : nullptr;
    if (copia == nullptr) return std::nullopt;
    xmlDocSetRootElement(destino.get(), copia);
    // Every declaration in scope in the reply, declared again on the copy itself.
    bool temPadrao = false;
    const std::unique_ptr<xmlNs*, TNsListFree> emEscopo(xmlGetNsList(origem.get(), elemento));
    for (xmlNs** ns = emEscopo.get(); ns != nullptr && *ns != nullptr; ++ns) {
        temPadrao = temPadrao || (*ns)->prefix == nullptr;
        if (!Declara(copia, (*ns)->prefix)) xmlNewNs(copia, (*ns)->href, (*ns)->prefix);
    }
    // With no default namespace in scope an empty one is declared, so unprefixed names stay
    // outside any namespace when the text is placed under an element that has a default.
    if (!temPadrao && !Declara(copia, nullptr)) xmlNewNs(copia, BAD_CAST "", nullptr);
    return xml::SerializarNo(destino.get(), copia);
}

}  // namespace zori
