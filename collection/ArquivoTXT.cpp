/*
 * Joins the text forms behind a header whose count is the caller's figure, so a skipped empty text
 * does not lower it.
 */
#include "collection/ArquivoTXT.h"

namespace zori {

std::string ArquivoTXT(std::size_t quantidadeDeNotas, const std::vector<std::string>& textos) {
    std::string arquivo = "NOTA FISCAL|" + std::to_string(quantidadeDeNotas) + "\r\n";
    for (const std::string& texto : textos) {
        if (texto.empty()) continue;
        arquivo.append(texto);
        if (!texto.ends_with("\r\n")) arquivo.append("\r\n");
    }
    return arquivo;
}

}  // namespace zori
