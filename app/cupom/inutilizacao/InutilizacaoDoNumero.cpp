/*
 * Reduces a processed voiding to the single number it voided, so that callers can compare it with
 * a number of the series without looking at the voiding's ID.
 */
#include "app/cupom/inutilizacao/InutilizacaoDoNumero.h"

namespace quiravel {
namespace {

constexpr int kInutilizacaoHomologada = 102;

}  // namespace

bool TInutilizacaoProcessada::Homologada() const { return cStat == kInutilizacaoHomologada && !Protocolo.empty(); }

std::optional<TNumeroDaSerie> NumeroInutilizado(const TInutilizacaoProcessada& Inutilizacao) {
    // A range of 5 to 5 gives number 5, and 5 to 7 gives nothing. A voiding left at its defaults
    // already fails on cStat 0.
    if (!Inutilizacao.Homologada() || Inutilizacao.NumeroInicial <= 0 ||
        Inutilizacao.NumeroInicial != Inutilizacao.NumeroFinal || Inutilizacao.CNPJ.empty())
        return std::nullopt;
    return TNumeroDaSerie{.CNPJ = Inutilizacao.CNPJ,
                          .Modelo = Inutilizacao.Modelo,
                          .Serie = Inutilizacao.Serie,
                          .Numero = Inutilizacao.NumeroInicial,
                          .Ambiente = Inutilizacao.Ambiente};
}

}  // namespace quiravel
