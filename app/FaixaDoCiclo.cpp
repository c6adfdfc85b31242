/*
 * Chooses the one cause the red banner shows and words some of them. Causes pile up in the order
 * met and nothing is decided until Mostrada folds them through the precedence table, so callers
 * may report them in whatever order they arise. The authority's verdict is held apart from the
 * cycle's causes, which is why clearing those leaves it standing.
 */
#include "app/FaixaDoCiclo.h"

#include <utility>

#include "app/PrimeiraLinha.h"
#include "app/cupom/contexto/RelogioDaAutoridade.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

// The banner's words for a certificate that could not be loaded, by a piece of its reason
// (found without regard to case). The first row that matches holds.
struct TFalhaDoCertificado {
    // Must be written in lower case: it is sought in a reason already lowered.
    std::string_view trecho;
    std::string_view faixa;
};
constexpr TFalhaDoCertificado kFalhasDoCertificado[] = {
    {"senha", "Certificado não carregado: senha errada"},
    {"não especificados", "Nenhum certificado configurado"},
    {"não encontrado", "Certificado não encontrado"},
};

// Both enum values serve as indexes, so the table's size and order follow TCausaDaFaixa.
TAoEncontrar AoEncontrar(TCausaDaFaixa mostrada, TCausaDaFaixa encontrada) {
    return kPrecedenciaDaFaixa[static_cast<std::size_t>(mostrada)][static_cast<std::size_t>(encontrada)];
}

}  // namespace

void TFaixaDoCiclo::Encontrar(TCausaDaFaixa Causa, std::string Texto) {
    encontradas_.push_back({Causa, std::move(Texto)});
}

// Replaces the former verdict whole; an empty one withdraws it.
void TFaixaDoCiclo::JulgarSefaz(std::optional<TCausaMostrada> Veredito) { veredito_ = std::move(Veredito); }

std::optional<TCausaMostrada> TFaixaDoCiclo::Mostrada(bool ComVereditoDaSefaz) const {
    std::optional<TCausaMostrada> mostrada;
    const auto encontrar = [&mostrada](const TCausaMostrada& causa) {
        // With Falha (4) shown, meeting Certificado (3) replaces it, while SemCsc (5) does not.
        if (!mostrada || AoEncontrar(mostrada->Causa, causa.Causa) == TAoEncontrar::Substituir) mostrada = causa;
    };
    for (const TCausaMostrada& causa : encontradas_) encontrar(causa);
    if (ComVereditoDaSefaz && veredito_) encontrar(*veredito_);
    return mostrada;
}

std::string FaixaDaFalhaDoCertificado(std::string_view Motivo) {
    const std::string motivo = zori::LowerCase(std::string(Motivo));
    for (const TFalhaDoCertificado& falha : kFalhasDoCertificado)
        if (motivo.find(falha.trecho) != std::string::npos) return std::string(falha.faixa);
    // Uses the reason as given, not the lowered copy, so its capitals survive.
    return "Certificado não carregado: " + PrimeiraLinha(Motivo);
}

std::string FaixaDoRelogio(int CStat, std::optional<std::int64_t> Diferenca) {
    constexpr std::string_view kConfira = "Confira o relógio deste computador: ";
    // Both signs count: 60 and -60 are told in words, 59 or an unmeasured gap falls through to the
    // refusal's code.
    if (Diferenca && (*Diferenca >= 60 || *Diferenca <= -60))
        return std::string(kConfira) + DiferencaEmPalavras(*Diferenca);
    return std::string(kConfira) + "data recusada (" + std::to_string(CStat) + ")";
}

std::string FaixaDosCuponsDeOutroAmbiente(int Quantos, bool MonitorEmHomologacao) {
    // The documents belong to the environment opposite the monitor's, so the two choices are
    // mirrored.
    const char* documentos = MonitorEmHomologacao ? "produção" : "homologação";
    const char* monitor = MonitorEmHomologacao ? "homologação" : "produção";
    return std::to_string(Quantos) + (Quantos == 1 ? " cupom de " : " cupons de ") + documentos +
           (Quantos == 1 ? " deixado" : " deixados") + " de lado: este monitor trabalha em " + monitor;
}

}  // namespace quiravel
