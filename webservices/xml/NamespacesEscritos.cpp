#include "webservices/xml/NamespacesEscritos.h"

#include <string_view>

namespace zori {
namespace {

// The characters an attribute value is written with a reference for, and the references.
struct TReferencia {
    char caractere;
    std::string_view texto;
};
constexpr TReferencia kReferencias[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\t', "&#9;"}, {'\n', "&#10;"}, {'\r', "&#13;"},
};

// The characters that libxml2's writing of a name leaves wrong: the rest of the table is
// only escaped along with them.
constexpr std::string_view kPrecisamDeReferencia = "&<\t\n\r";

std::string_view Texto(const xmlChar* s) { return s != nullptr ? reinterpret_cast<const char*>(s) : ""; }

std::string Escapado(std::string_view nome) {
    std::string saida;
    saida.reserve(nome.size() + 16);
    for (const char c : nome) {
        std::string_view troca(&c, 1);
        for (const TReferencia& r : kReferencias)
            if (r.caractere == c) troca = r.texto;
        saida.append(troca);
    }
    return saida;
}

}  // namespace

TNamespacesEscritos::TNamespacesEscritos(xmlNode* Raiz) {
    std::vector<xmlNode*> pilha;
    if (Raiz != nullptr) pilha.push_back(Raiz);
    while (!pilha.empty()) {
        xmlNode* no = pilha.back();
        pilha.pop_back();
        if (no->type == XML_ELEMENT_NODE)
            for (xmlNs* ns = no->nsDef; ns != nullptr; ns = ns->next)
                if (Texto(ns->href).find_first_of(kPrecisamDeReferencia) != std::string_view::npos)
                    FTrocas.push_back({ns, ns->href, std::make_unique<std::string>(Escapado(Texto(ns->href)))});
        if (no->type == XML_ELEMENT_NODE || no->type == XML_DOCUMENT_NODE)
            for (xmlNode* filho = no->children; filho != nullptr; filho = filho->next) pilha.push_back(filho);
    }
    for (TTroca& troca : FTrocas) troca.ns->href = reinterpret_cast<const xmlChar*>(troca.escapado->c_str());
}

TNamespacesEscritos::~TNamespacesEscritos() {
    for (TTroca& troca : FTrocas) troca.ns->href = troca.original;
}

}  // namespace zori
