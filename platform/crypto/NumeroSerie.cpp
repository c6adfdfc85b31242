/*
 * Blanks and tabs go first, so the final trim only meets characters the loop kept.
 */
#include "platform/crypto/NumeroSerie.h"

#include "platform/StrUtils.h"

namespace zori {

std::string NormalizarNumeroSerie(std::string_view Valor) {
    std::string semBrancos;
    for (char c : Valor)
        if (c != ' ' && c != '\t') semBrancos += c;
    return Trim(UpperCase(semBrancos));
}

}  // namespace zori
