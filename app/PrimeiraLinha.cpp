/*
 * Cuts a message down to its first line with text, marking on request that more text follows.
 */
#include "app/PrimeiraLinha.h"

namespace quiravel {
namespace {

constexpr std::string_view kBrancos = " \t";
constexpr std::string_view kBrancosEQuebras = " \t\r\n";

}  // namespace

std::string PrimeiraLinha(std::string_view Texto, std::string_view Continuacao) {
    const std::size_t inicio = Texto.find_first_not_of(kBrancosEQuebras);
    if (inicio == std::string_view::npos) return {};
    std::string_view linha = Texto.substr(inicio);
    const std::size_t quebra = linha.find_first_of("\r\n");
    const std::string_view resto = quebra == std::string_view::npos ? std::string_view{} : linha.substr(quebra);
    linha = linha.substr(0, quebra);
    // The line starts at a non-blank, so one is always found: "Erro " has size 5 and its last
    // non-blank at 3, so 5 - 4 = 1 character goes.
    linha.remove_suffix(linha.size() - (linha.find_last_not_of(kBrancos) + 1));
    std::string primeira(linha);
    if (resto.find_first_not_of(kBrancosEQuebras) != std::string_view::npos) primeira.append(Continuacao);
    return primeira;
}

}  // namespace quiravel
