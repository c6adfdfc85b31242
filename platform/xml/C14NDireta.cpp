#include "platform/xml/C14NDireta.h"

#include "platform/LibraryHandle.h"

#include <libxml/uri.h>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace zori::xml {
namespace {

std::string_view Texto(const xmlChar* s) {
    return s != nullptr ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// The test libxml2's canonical form puts to every namespace name it meets.
bool LidoPelaBiblioteca(const xmlChar* href) {
    const TLibraryHandle<xmlURI, xmlFreeURI> uri(xmlParseURI(reinterpret_cast<const char*>(href)));
    return uri && uri->scheme != nullptr && *uri->scheme != '\0';
}

// A namespace name every URI parser takes as absolute and reads alike: http(s) and only
// characters without a meaning of their own in a URI's syntax, which libxml2's URI parser
// also takes (it refuses, among others, a port that is not a number or a second "#"), so
// that the canonical form fails here where libxml2's fails.
bool NomeSimples(const xmlChar* href) {
    const std::string_view h = Texto(href);
    if (h.empty()) return true;
    if (!h.starts_with("http://") && !h.starts_with("https://")) return false;
    const bool caracteresSimples = std::all_of(h.begin(), h.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == '_' || c == '/' || c == ':' || c == '#' || c == '~';
    });
    return caracteresSimples && LidoPelaBiblioteca(href);
}

// A declaration without a name is what libxml2 gives an element brought in by an entity;
// libxml2 does not write it, where the writer here would write an empty default.
bool DeclaracoesSimples(const xmlNode* elemento) {
    for (const xmlNs* ns = elemento->nsDef; ns != nullptr; ns = ns->next)
        if (ns->href == nullptr || !NomeSimples(ns->href) || (ns->prefix != nullptr && Texto(ns->href).empty()))
            return false;
    return true;
}

bool PrefixoXml(const xmlNs* ns) { return ns != nullptr && Texto(ns->prefix) == "xml"; }

bool IrmaosSemEfeito(const xmlNode* no) {
    for (const xmlNode* irmao = no->parent->children; irmao != nullptr; irmao = irmao->next)
        if (irmao != no && !SemEfeitoNaC14N(irmao)) return false;
    return true;
}

// The element's ancestors and everything beside the path from the root to it: no xml:
// attribute to inherit, nothing libxml2 would stop at.
bool CaminhoSimples(xmlDoc* Doc, const xmlNode* Apice) {
    const xmlNode* no = Apice;
    while (no->parent != nullptr && no->parent->type == XML_ELEMENT_NODE) {
        if (!IrmaosSemEfeito(no)) return false;
        no = no->parent;
        if (!DeclaracoesSimples(no)) return false;
        for (const xmlAttr* a = no->properties; a != nullptr; a = a->next)
            if (PrefixoXml(a->ns)) return false;
    }
    if (no == Apice || no->parent != reinterpret_cast<xmlNode*>(Doc)) return false;
    for (const xmlNode* filho = Doc->children; filho != nullptr; filho = filho->next) {
        if (filho == no) continue;
        if (filho->type != XML_PI_NODE && filho->type != XML_COMMENT_NODE && filho->type != XML_DTD_NODE) return false;
    }
    return true;
}

using TDeclaracao = std::pair<std::string_view, std::string_view>;  // prefix ("" default), name

class TEscritor {
public:
    TEscritor(const xmlNode* Excluido, std::string& Saida) : FExcluido(Excluido), FSaida(Saida) {}

    // The namespaces in scope of the element's parent, outermost first.
    void Herdar(const xmlNode* pai) {
        std::vector<const xmlNode*> ancestrais;
        for (const xmlNode* no = pai; no != nullptr && no->type == XML_ELEMENT_NODE; no = no->parent)
            ancestrais.push_back(no);
        for (auto no = ancestrais.rbegin(); no != ancestrais.rend(); ++no) Declarar(*no);
    }

    bool Elemento(const xmlNode* no, bool apice) {
        if (!DeclaracoesSimples(no)) return false;
        const std::size_t escopoDoPai = FEscopo.size();
        std::vector<TDeclaracao> escritas = apice ? TodasNoEscopo(no) : NovasDoElemento(no);
        Declarar(no);
        std::sort(escritas.begin(), escritas.end());

        FSaida.push_back('<');
        Nome(no->ns, no->name);
        for (const auto& [prefixo, nome] : escritas) {
            FSaida.append(prefixo.empty() ? " xmlns" : " xmlns:").append(prefixo).append("=\"").append(nome);
            FSaida.push_back('"');
        }
        if (!Atributos(no)) return false;
        FSaida.push_back('>');
        for (const xmlNode* filho = no->children; filho != nullptr; filho = filho->next)
            if (!Filho(filho)) return false;
        FSaida.append("</");
        Nome(no->ns, no->name);
        FSaida.push_back('>');
        FEscopo.resize(escopoDoPai);
        return true;
    }

private:
    void Declarar(const xmlNode* elemento) {
        for (const xmlNs* ns = elemento->nsDef; ns != nullptr; ns = ns->next)
            if (!PrefixoXml(ns)) FEscopo.emplace_back(Texto(ns->prefix), Texto(ns->href));
    }

    const TDeclaracao* NoEscopo(std::string_view prefixo) const {
        for (auto d = FEscopo.rbegin(); d != FEscopo.rend(); ++d)
            if (d->first == prefixo) return &*d;
        return nullptr;
    }

    // The first element written carries every namespace in scope but an empty default.
    std::vector<TDeclaracao> TodasNoEscopo(const xmlNode* no) {
        const std::size_t antes = FEscopo.size();
        Declarar(no);
        std::vector<TDeclaracao> todas;
        std::vector<std::string_view> vistos;  // the nearest declaration of a prefix hides the others
        for (auto d = FEscopo.rbegin(); d != FEscopo.rend(); ++d) {
            if (std::find(vistos.begin(), vistos.end(), d->first) != vistos.end()) continue;
            vistos.push_back(d->first);
            if (!d->second.empty()) todas.push_back(*d);
        }
        FEscopo.resize(antes);
        return todas;
    }

    // Below it, an element carries the declarations that change what its parent has in scope;
    // an empty default only where the parent has a default to undo.
    std::vector<TDeclaracao> NovasDoElemento(const xmlNode* no) const {
        std::vector<TDeclaracao> novas;
        for (const xmlNs* ns = no->nsDef; ns != nullptr; ns = ns->next) {
            if (PrefixoXml(ns)) continue;
            const std::string_view prefixo = Texto(ns->prefix), nome = Texto(ns->href);
            const TDeclaracao* doPai = NoEscopo(prefixo);
            const bool escrever = nome.empty() ? (doPai != nullptr && !doPai->second.empty())
                                               : (doPai == nullptr || doPai->second != nome);
            if (escrever) novas.emplace_back(prefixo, nome);
        }
        return novas;
    }

    void Nome(const xmlNs* ns, const xmlChar* nome) {
        if (ns != nullptr && ns->prefix != nullptr) FSaida.append(Texto(ns->prefix)).push_back(':');
        FSaida.append(Texto(nome));
    }

    bool Atributos(const xmlNode* no) {
        struct TAtributo {
            const xmlAttr* atributo;
            bool qualificado;
            std::string_view espaco, nome;
        };
        std::vector<TAtributo> lista;
        for (const xmlAttr* a = no->properties; a != nullptr; a = a->next) {
            for (const xmlNode* parte = a->children; parte != nullptr; parte = parte->next)
                if (parte->type != XML_TEXT_NODE) return false;
            lista.push_back(
                {a, a->ns != nullptr, a->ns != nullptr ? Texto(a->ns->href) : std::string_view(), Texto(a->name)});
        }
        // Unqualified attributes first, by name; then by namespace name and name.
        const auto chave = [](const TAtributo& a) { return std::tie(a.qualificado, a.espaco, a.nome); };
        std::sort(lista.begin(), lista.end(),
                  [&](const TAtributo& x, const TAtributo& y) { return chave(x) < chave(y); });
        // Two attributes of one expanded name (two prefixes of one namespace): an order of
        // libxml2's own making, left to it.
        const auto mesmoNome = [&](const TAtributo& x, const TAtributo& y) { return chave(x) == chave(y); };
        if (std::adjacent_find(lista.begin(), lista.end(), mesmoNome) != lista.end()) return false;
        for (const TAtributo& a : lista) {
            FSaida.push_back(' ');
            Nome(a.atributo->ns, a.atributo->name);
            FSaida.append("=\"");
            for (const xmlNode* parte = a.atributo->children; parte != nullptr; parte = parte->next)
                EscaparAtributo(Texto(parte->content));
            FSaida.push_back('"');
        }
        return true;
    }

    bool Filho(const xmlNode* no) {
        if (no == FExcluido) return true;
        switch (no->type) {
            case XML_ELEMENT_NODE: return Elemento(no, false);
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE: EscaparTexto(Texto(no->content)); return true;
            case XML_COMMENT_NODE: return true;
            default: return false;
        }
    }

    // The references the canonical form writes in place of characters: text content, then
    // attribute values.
    static const char* TrocaNoTexto(char c) {
        switch (c) {
            case '&': return "&amp;";
            case '<': return "&lt;";
            case '>': return "&gt;";
            case '\r': return "&#xD;";
            default: return nullptr;
        }
    }
    static const char* TrocaNoAtributo(char c) {
        switch (c) {
            case '&': return "&amp;";
            case '<': return "&lt;";
            case '"': return "&quot;";
            case '\t': return "&#x9;";
            case '\n': return "&#xA;";
            case '\r': return "&#xD;";
            default: return nullptr;
        }
    }
    template <const char* (*troca)(char)>
    void Escapar(std::string_view t) {
        std::size_t de = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (const char* referencia = troca(t[i])) {
                FSaida.append(t.substr(de, i - de)).append(referencia);
                de = i + 1;
            }
        }
        FSaida.append(t.substr(de));
    }
    void EscaparTexto(std::string_view t) { Escapar<TrocaNoTexto>(t); }
    void EscaparAtributo(std::string_view t) { Escapar<TrocaNoAtributo>(t); }

    const xmlNode* FExcluido;
    std::string& FSaida;
    std::vector<TDeclaracao> FEscopo;  // in scope of the element being written, outermost first
};

bool Abaixo(const xmlNode* no, const xmlNode* ancestral) {
    for (const xmlNode* n = no->parent; n != nullptr; n = n->parent)
        if (n == ancestral) return true;
    return false;
}

}  // namespace

bool SemEfeitoNaC14N(const xmlNode* raiz) {
    std::vector<const xmlNode*> pilha{raiz};
    while (!pilha.empty()) {
        const xmlNode* no = pilha.back();
        pilha.pop_back();
        switch (no->type) {
            case XML_ELEMENT_NODE:
                if (!DeclaracoesSimples(no)) return false;
                for (const xmlNode* filho = no->children; filho != nullptr; filho = filho->next) pilha.push_back(filho);
                break;
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
            case XML_COMMENT_NODE:
            case XML_PI_NODE: break;
            default: return false;
        }
    }
    return true;
}

bool C14NDireta(xmlDoc* Doc, xmlNode* Apice, xmlNode* Excluido, std::string& Saida) {
    if (Doc == nullptr || Apice == nullptr || Apice->type != XML_ELEMENT_NODE || Apice->doc != Doc) return false;
    if (Doc->charset != XML_CHAR_ENCODING_UTF8) return false;
    if (Doc->intSubset != nullptr || Doc->extSubset != nullptr) return false;
    if (Excluido != nullptr && (!Abaixo(Excluido, Apice) || !SemEfeitoNaC14N(Excluido))) return false;
    if (!DeclaracoesSimples(Apice) || !CaminhoSimples(Doc, Apice)) return false;

    std::string saida;
    TEscritor escritor(Excluido, saida);
    escritor.Herdar(Apice->parent);
    if (!escritor.Elemento(Apice, true)) return false;
    Saida.append(saida);
    return true;
}

}  // namespace zori::xml
