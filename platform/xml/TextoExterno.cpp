/*
 * Scans raw text for the refused forms before a parser gets it, and turns the verdict into a
 * message. One position moves from each opening bracket to the next, and a construct whose content
 * may hold brackets of its own is jumped over whole.
 */
#include "platform/xml/TextoExterno.h"

#include "platform/xml/SecaoCDATA.h"

namespace zori::xml {
namespace {

constexpr auto npos = std::string_view::npos;

constexpr std::string_view kAberturaComentario = "<!--";

// The position after the text `fecho` that follows `de`, or npos when it never comes.
std::size_t Depois(std::string_view texto, std::string_view fecho, std::size_t de) {
    const std::size_t p = texto.find(fecho, de);
    return p == npos ? npos : p + fecho.size();
}

}  // namespace

TRecusaTexto RecusaDoTexto(std::string_view Texto) {
    for (std::size_t p = Texto.find('<'); p != npos; p = Texto.find('<', p)) {
        const std::string_view resto = Texto.substr(p);
        if (resto.starts_with(kAberturaComentario)) {
            // The first "--" of a comment must be its end.
            const std::size_t hifens = Texto.find("--", p + kAberturaComentario.size());
            if (hifens == npos) return TRecusaTexto::Nenhuma;  // never closed: the parser says so
            // For a comment holding "a -- b" the first "--" is followed by a space, so it is
            // refused; an ending of three hyphens is refused too, as a hyphen follows the first
            // two.
            if (hifens + 2 >= Texto.size() || Texto[hifens + 2] != '>') return TRecusaTexto::ComentarioComHifens;
            p = hifens + 3;
        } else if (resto.starts_with(kInicioCDATA)) {
            p = Depois(Texto, kFimCDATA, p + kInicioCDATA.size());
        } else if (resto.starts_with("<?")) {
            p = Depois(Texto, "?>", p + 2);
        } else if (resto.starts_with("<!")) {
            // Must stay after the tests for comments and CDATA sections, which begin with the same
            // two characters and would otherwise be refused here.
            return TRecusaTexto::DTD;
        } else {
            ++p;
        }
        if (p == npos) return TRecusaTexto::Nenhuma;
    }
    return TRecusaTexto::Nenhuma;
}

std::string TextoDaRecusa(TRecusaTexto Recusa) {
    switch (Recusa) {
        case TRecusaTexto::DTD: return "DTD não permitido";
        case TRecusaTexto::ComentarioComHifens: return "Comentário com \"--\" não permitido";
        case TRecusaTexto::Nenhuma: break;
    }
    return {};
}

}  // namespace zori::xml
