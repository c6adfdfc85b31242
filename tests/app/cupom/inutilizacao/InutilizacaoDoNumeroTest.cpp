// Which number a saved voiding voided: one number, accepted, known by issuer, model, series,
// number and environment, never by the year its ID carries.
#include "app/cupom/inutilizacao/InutilizacaoDoNumero.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quiravel::test {
namespace {

using zori::TpcnTipoAmbiente;

// Meets every condition for naming a number: status 102, a protocol, an issuer, and a range that
// begins and ends at 24. The cases with no number each start from a fresh one and change it, so a
// missing result comes from that change alone.
TInutilizacaoProcessada Aceita(std::string ID) {
    return {.ID = std::move(ID),
            .cStat = 102,
            .Protocolo = "135260000000001",
            .CNPJ = "11222333000181",
            .Modelo = 65,
            .Serie = 1,
            .NumeroInicial = 24,
            .NumeroFinal = 24,
            .Ambiente = TpcnTipoAmbiente::taHomologacao};
}

TEST(InutilizacaoDoNumero, IsTheOneNumberAnAcceptedVoidingVoidedWhateverTheYearOfItsID) {
    const TNumeroDaSerie numero{
        .CNPJ = "11222333000181", .Modelo = 65, .Serie = 1, .Numero = 24, .Ambiente = TpcnTipoAmbiente::taHomologacao};
    // The two IDs differ only in the digits after 35, 26 against 27. Issuer, model 65, series 001
    // and number 24, written as both start and end, are the same, and the expected number is built
    // without a year.
    const std::string deDezembro = "ID35261122233300018165001000000024000000024";
    const std::string deJaneiro = "ID35271122233300018165001000000024000000024";
    EXPECT_EQ(NumeroInutilizado(Aceita(deDezembro)), numero);
    EXPECT_EQ(NumeroInutilizado(Aceita(deJaneiro)), numero);

    // Lambdas that capture nothing convert to plain function pointers, which is all this table
    // holds.
    const struct {
        const char* nome;
        void (*mudar)(TInutilizacaoProcessada&);
    } semNumero[] = {
        {"refused 563", [](TInutilizacaoProcessada& i) { i.cStat = 563; }},
        {"no protocol", [](TInutilizacaoProcessada& i) { i.Protocolo.clear(); }},
        {"a range", [](TInutilizacaoProcessada& i) { i.NumeroFinal = 30; }},
        {"no issuer", [](TInutilizacaoProcessada& i) { i.CNPJ.clear(); }},
        {"not a voiding", [](TInutilizacaoProcessada& i) { i = {}; }},
    };
    for (const auto& caso : semNumero) {
        TInutilizacaoProcessada inutilizacao = Aceita(deDezembro);
        caso.mudar(inutilizacao);
        EXPECT_EQ(NumeroInutilizado(inutilizacao), std::nullopt) << caso.nome;
    }
}

}  // namespace
}  // namespace quiravel::test
