#include "app/cupom/contexto/RelogioDaAutoridade.h"

namespace quiravel {
namespace {

constexpr std::int64_t kMinuto = 60;
constexpr std::int64_t kHora = 60 * kMinuto;
constexpr std::int64_t kDia = 24 * kHora;

// "N unidade" when N is not zero, after a blank when something came before.
void Parte(std::string& Texto, std::int64_t Quantos, const char* Unidade) {
    if (Quantos == 0) return;
    if (!Texto.empty()) Texto += ' ';
    Texto += std::to_string(Quantos) + " " + Unidade;
}

}  // namespace

std::string DiferencaEmPalavras(std::int64_t Segundos) {
    if (Segundos == 0) return "em dia";
    const std::int64_t quanto = Segundos < 0 ? -Segundos : Segundos;
    std::string texto;
    if (quanto >= 2 * kDia) {
        Parte(texto, quanto / kDia, "dias");
    } else if (quanto >= kHora) {
        Parte(texto, quanto / kHora, "h");
        Parte(texto, quanto % kHora / kMinuto, "min");
    } else {
        Parte(texto, quanto / kMinuto, "min");
        Parte(texto, quanto % kMinuto, "s");
    }
    // The authority's clock behind this computer's: this one is ahead.
    return texto + (Segundos < 0 ? " adiantado" : " atrasado");
}

std::string RelogioDoComputador(std::optional<std::int64_t> Segundos) {
    if (!Segundos) return "a diferença entre o relógio deste computador e o da SEFAZ ainda não foi medida";
    return "o relógio deste computador está " + DiferencaEmPalavras(*Segundos) + " em relação ao da SEFAZ";
}

}  // namespace quiravel
