#include "model/EscaparXML.h"

namespace zori::auxiliar {

std::string EscaparTextoXML(std::string_view texto) {
    std::string escapado;
    escapado.reserve(texto.size());
    for (const char c : texto) {
        switch (c) {
            case '&': escapado += "&amp;"; break;
            case '<': escapado += "&lt;"; break;
            case '>': escapado += "&gt;"; break;
            case '"': escapado += "&quot;"; break;
            case '\'': escapado += "&#39;"; break;
            default: escapado += c; break;
        }
    }
    return escapado;
}

}  // namespace zori::auxiliar
