// The banner's precedence table and the banner it gives, within a cycle and across cycles,
// against the rule the data module's header states (FaixaEsperada.h); the store's two-cycle
// table (ComunicacaoDoCicloTest.cpp) holds the data module to the same rule.
#include "app/FaixaDoCiclo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/FaixaEsperada.h"

namespace quiravel::test {
namespace {

std::string TextoDe(std::size_t ciclo, std::size_t posicao) {
    return "ciclo " + std::to_string(ciclo) + ", causa " + std::to_string(posicao);
}

// Runs one cycle as the data module does: its own causes are recorded as met, and a cycle that
// sent gives the authority's verdict among them (none: the send reached the authority).
void Rodar(TFaixaDoCiclo& faixa, const TCicloDaFaixa& ciclo, std::size_t indice) {
    faixa.IniciarCiclo();
    std::optional<TCausaMostrada> veredito;
    for (std::size_t p = 0; p < ciclo.causas.size(); ++p) {
        if (EhVereditoDaSefaz(ciclo.causas[p]))
            veredito = TCausaMostrada{ciclo.causas[p], TextoDe(indice, p)};
        else
            faixa.Encontrar(ciclo.causas[p], TextoDe(indice, p));
    }
    if (ciclo.enviou) faixa.JulgarSefaz(veredito);
}

std::optional<std::string> TextoEsperado(const std::vector<TCicloDaFaixa>& ciclos) {
    const std::optional<TCausaNoCiclo> causa = CausaMostrada(ciclos);
    if (!causa) return std::nullopt;
    return TextoDe(causa->ciclo, causa->posicao);
}

std::optional<std::string> TextoMostrado(const TFaixaDoCiclo& faixa, bool comVereditoDaSefaz = true) {
    const std::optional<TCausaMostrada> mostrada = faixa.Mostrada(comVereditoDaSefaz);
    if (!mostrada) return std::nullopt;
    return mostrada->Texto;
}

std::string Descrever(const std::vector<TCicloDaFaixa>& ciclos) {
    std::string texto;
    for (const TCicloDaFaixa& ciclo : ciclos) {
        texto += "{";
        for (TCausaDaFaixa causa : ciclo.causas) texto += std::to_string(PosicaoNaLista(causa)) + " ";
        texto += ciclo.enviou ? "enviou} " : "nada enviou} ";
    }
    return texto;
}

std::vector<TCausaDaFaixa> TodasAsCausas() { return {std::begin(kListaDaFaixa), std::end(kListaDaFaixa)}; }

TEST(PrecedenciaDaFaixa, UmaCausaTomaOLugarDeOutraSoQuandoAListaAPoeAntes) {
    for (TCausaDaFaixa mostrada : TodasAsCausas())
        for (TCausaDaFaixa encontrada : TodasAsCausas()) {
            SCOPED_TRACE(std::to_string(PosicaoNaLista(mostrada)) + " x " + std::to_string(PosicaoNaLista(encontrada)));
            EXPECT_EQ(kPrecedenciaDaFaixa[static_cast<std::size_t>(mostrada)][static_cast<std::size_t>(encontrada)],
                      PosicaoNaLista(encontrada) < PosicaoNaLista(mostrada) ? TAoEncontrar::Substituir
                                                                            : TAoEncontrar::Manter);
        }
}

// Two causes met in one cycle, in either order: the first of the list is named, and of two of
// one kind, the first met keeps its words. A send decides one verdict, so never two of them.
TEST(PrecedenciaDaFaixa, NumCicloNomeiaAPrimeiraDaListaEmQualquerOrdem) {
    for (TCausaDaFaixa primeira : TodasAsCausas())
        for (TCausaDaFaixa segunda : TodasAsCausas()) {
            if (EhVereditoDaSefaz(primeira) && EhVereditoDaSefaz(segunda)) continue;
            const std::vector<TCicloDaFaixa> ciclos = {{{primeira, segunda}, true}};
            SCOPED_TRACE(Descrever(ciclos));
            TFaixaDoCiclo faixa;
            Rodar(faixa, ciclos[0], 0);
            EXPECT_EQ(TextoMostrado(faixa), TextoEsperado(ciclos));
        }
}

// Every run of three cycles, each meeting none or one cause of its own and sending nothing or
// getting one of the send's three verdicts: after each, the banner names what that cycle met,
// and the authority's verdict stands only through cycles that sent nothing, also beneath a
// cause that came first for a cycle. While the coupons go, the verdict is not named yet.
TEST(PrecedenciaDaFaixa, EntreCiclosNomeiaOQueOCicloEncontrouEOVereditoDoUltimoEnvio) {
    std::vector<TCicloDaFaixa> possiveis;
    std::vector<std::optional<TCausaDaFaixa>> proprias = {std::nullopt};
    for (TCausaDaFaixa causa : TodasAsCausas())
        if (!EhVereditoDaSefaz(causa)) proprias.push_back(causa);
    for (const std::optional<TCausaDaFaixa>& propria : proprias) {
        std::vector<TCausaDaFaixa> causas;
        if (propria) causas.push_back(*propria);
        possiveis.push_back({causas, false});
        possiveis.push_back({causas, true});
        for (TCausaDaFaixa veredito : {TCausaDaFaixa::SefazNaoVerificada, TCausaDaFaixa::SemSefaz}) {
            std::vector<TCausaDaFaixa> comVeredito = causas;
            comVeredito.push_back(veredito);
            possiveis.push_back({comVeredito, true});
        }
    }
    for (const TCicloDaFaixa& a : possiveis)
        for (const TCicloDaFaixa& b : possiveis)
            for (const TCicloDaFaixa& c : possiveis) {
                const std::vector<TCicloDaFaixa> ciclos = {a, b, c};
                SCOPED_TRACE(Descrever(ciclos));
                TFaixaDoCiclo faixa;
                for (std::size_t i = 0; i < ciclos.size(); ++i) {
                    Rodar(faixa, ciclos[i], i);
                    const std::vector<TCicloDaFaixa> ate(ciclos.begin(), ciclos.begin() + i + 1);
                    ASSERT_EQ(TextoMostrado(faixa), TextoEsperado(ate)) << "after cycle " << i;
                    TCicloDaFaixa semEnvio = ciclos[i];
                    std::erase_if(semEnvio.causas, EhVereditoDaSefaz);
                    semEnvio.enviou = false;
                    const std::optional<TCausaNoCiclo> propria = CausaMostrada({semEnvio});
                    ASSERT_EQ(TextoMostrado(faixa, /*comVereditoDaSefaz=*/false),
                              propria ? std::optional(TextoDe(i, propria->posicao)) : std::nullopt)
                        << "while cycle " << i << " sends";
                }
            }
}

// A date refused again names this computer's clock: with the gap measured, its size and sign
// (the authority's clock less this one's); below a minute, or unmeasured, the refusal's code.
TEST(FaixaDoRelogio, NomeiaORelogioDesteComputadorComADiferencaOuOCodigo) {
    struct Caso {
        std::optional<std::int64_t> diferenca;
        const char* faixa;
    };
    const std::vector<Caso> casos = {
        {-600, "Confira o relógio deste computador: 10 min adiantado"},
        {603, "Confira o relógio deste computador: 10 min 3 s atrasado"},
        {-(2 * 3600 + 5 * 60), "Confira o relógio deste computador: 2 h 5 min adiantado"},
        {-60, "Confira o relógio deste computador: 1 min adiantado"},
        {59, "Confira o relógio deste computador: data recusada (703)"},
        {0, "Confira o relógio deste computador: data recusada (703)"},
        {std::nullopt, "Confira o relógio deste computador: data recusada (703)"},
    };
    for (const Caso& c : casos) EXPECT_EQ(FaixaDoRelogio(703, c.diferenca), c.faixa);
}

}  // namespace
}  // namespace quiravel::test
