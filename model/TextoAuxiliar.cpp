/*
 * Fits numbers to a fixed width and searches text with positions counted from 1.
 */
#include "model/TextoAuxiliar.h"

namespace zori::auxiliar {

std::string IntToStrZero(long long numero, int tamanho) {
    if (tamanho <= 0) return {};
    // Putting the full width of zeros in front first guarantees at least tamanho characters, so
    // the subtraction below cannot go under zero.
    const std::string texto = std::string(static_cast<std::size_t>(tamanho), '0') + std::to_string(numero);
    return texto.substr(texto.size() - static_cast<std::size_t>(tamanho));
}

std::size_t RetornarPosEx(std::string_view subStr, std::string_view s, std::size_t offset) {
    if (subStr.empty() || offset == 0) return 0;
    const std::size_t posicao = s.find(subStr, offset - 1);
    return posicao == std::string_view::npos ? 0 : posicao + 1;
}

}  // namespace zori::auxiliar
