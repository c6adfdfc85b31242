#include "webservices/xml/ZORiXmlNamespace.h"

#include "security/XmlSupport.h"
#include "webservices/xml/ZORiXmlException.h"
#include "webservices/xml/ZORiXmlNode.h"

namespace zori {
namespace {

using xml::TextoDe;
using xml::XmlChar;

// Every element and attribute of the subtree that was in `antigo` goes to `novo`.
void Redirecionar(xmlNode* no, const xmlNs* antigo, xmlNs* novo) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        if (no->ns == antigo) no->ns = novo;
        for (xmlAttr* a = no->properties; a != nullptr; a = a->next)
            if (a->ns == antigo) a->ns = novo;
        Redirecionar(no->children, antigo, novo);
    }
}

void RedirecionarSubarvore(xmlNode* raiz, const xmlNs* antigo, xmlNs* novo) {
    xmlNode* proximo = raiz->next;
    raiz->next = nullptr;  // the walk covers siblings: stop it at this element
    Redirecionar(raiz, antigo, novo);
    raiz->next = proximo;
}

// Takes `ns` out of the element's chain; the address of the link that pointed at it, so
// that a replacement can take its place.
xmlNs** Desencadear(xmlNode* elemento, const xmlNs* ns) {
    for (xmlNs** elo = &elemento->nsDef; *elo != nullptr; elo = &(*elo)->next) {
        if (*elo != ns) continue;
        *elo = ns->next;
        return elo;
    }
    return nullptr;
}

}  // namespace

std::string TZORiXmlNamespace::Prefixo() const { return TextoDe(xmlNsInternal->prefix); }

std::string TZORiXmlNamespace::Content() const { return TextoDe(xmlNsInternal->href); }

void TZORiXmlNamespace::SetPrefixo(std::string_view APrefixo) { Substituir(Content(), APrefixo); }

void TZORiXmlNamespace::SetContent(std::string_view AContent) { Substituir(AContent, Prefixo()); }

void TZORiXmlNamespace::Substituir(std::string_view AHref, std::string_view APrefixo) {
    const std::string href(AHref);
    const std::string prefixo(APrefixo);
    // Made unattached, then put where the old one was.
    xmlNs* novo = xmlNewNs(nullptr, XmlChar(href), prefixo.empty() ? nullptr : XmlChar(prefixo));
    if (novo == nullptr) throw EZORiXmlException("Erro ao adicionar namespace");
    xmlNode* elemento = FParentNode->Interno();
    xmlNs* antigo = xmlNsInternal;
    xmlNs** elo = Desencadear(elemento, antigo);
    if (elo == nullptr) elo = &elemento->nsDef;
    novo->next = *elo;
    *elo = novo;
    RedirecionarSubarvore(elemento, antigo, novo);
    antigo->next = nullptr;
    xmlFreeNs(antigo);
    xmlNsInternal = novo;
}

void TZORiXmlNamespace::Liberar() {
    if (xmlNsInternal == nullptr) return;
    xmlNode* elemento = FParentNode->Interno();
    Desencadear(elemento, xmlNsInternal);
    xmlNs* substituto = elemento->parent != nullptr && elemento->parent->type == XML_ELEMENT_NODE
                            ? xmlSearchNsByHref(elemento->doc, elemento->parent, xmlNsInternal->href)
                            : nullptr;
    RedirecionarSubarvore(elemento, xmlNsInternal, substituto);
    xmlNsInternal->next = nullptr;
    xmlFreeNs(xmlNsInternal);
    xmlNsInternal = nullptr;
}

}  // namespace zori
