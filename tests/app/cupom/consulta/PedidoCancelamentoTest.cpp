// The cancellation event of a coupon as the coupon work fills it: which type and
// justification each status gets, the substitute key, the organ codes of the 27 states.
#include "app/cupom/consulta/PedidoCancelamento.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/NfceFixture.h"

namespace quiravel::test {
namespace {

using zori::TpcnTpEvento;

// Fills in just the state and the CNPJ. The CNPJ is the one inside the keys used below, and each
// test picks the state, since the event's type and organ codes depend on it.
TDadosLoja Loja(const std::string& estado) {
    TDadosLoja loja;
    loja.Estado = estado;
    loja.CNPJ = "12345678000195";
    return loja;
}

// Series 3, number 120 and July 2024 agree with the fields of kChave. A change to one of them has
// to be made in the key and in the expected lot numbers too.
TCupomACancelar Cupom(const std::string& status) {
    TCupomACancelar cupom;
    cupom.Status = status;
    cupom.Serie = "3";
    cupom.Numero = 120;
    cupom.DataEmissao = zori::TDateTime::Encode(2024, 7, 15);
    cupom.Justificativa = "Cliente desistiu da compra no caixa";
    return cupom;
}

// Reads as state 35, 2407, the CNPJ, model 65, series 003, number 000000120, emission type 1, code
// 00001234 and check digit 1. It stays an SP key even in the cases where the store is in another
// state.
const zori::TChaveAcesso kChave("NFe35240712345678000195650030000001201000012341");

TEST(PedidoCancelamento, TypeAndJustificationFollowTheStatusAndTheState) {
    // A substitution names a document the store holds: without one, "?" is cancelled plainly.
    const zori::TChaveAcesso substituta("NFe35240712345678000195650030000001219000020959");
    struct Caso {
        const char* status;
        const char* estado;
        bool comSubstituta;
        TpcnTpEvento tipo;
        // True expects the coupon's own Justificativa, false the fixed text about technical
        // problems.
        bool justificativaDoCaixa;
    };
    // Just "?" can become a substitution, and it needs both a substitute key and a state other
    // than SP: MG and CE substitute, SP stays plain with the same key. "X" and "*" stay plain even
    // in MG with a substitute at hand, and "*" alone carries the till's reason.
    const std::vector<Caso> casos = {
        {"?", "SP", true, TpcnTpEvento::teCancelamento, false}, {"?", "MG", true, TpcnTpEvento::teCancSubst, false},
        {"?", "CE", true, TpcnTpEvento::teCancSubst, false},    {"?", "MG", false, TpcnTpEvento::teCancelamento, false},
        {"X", "MG", true, TpcnTpEvento::teCancelamento, false}, {"X", "SP", false, TpcnTpEvento::teCancelamento, false},
        {"*", "MG", true, TpcnTpEvento::teCancelamento, true},  {"*", "SP", false, TpcnTpEvento::teCancelamento, true},
    };
    const zori::TDateTime agora = zori::TDateTime::Encode(2024, 7, 15, 10, 30);
    for (const Caso& c : casos) {
        const TPedidoCancelamento p =
            CancelamentoPorConsulta(Cupom(c.status), Loja(c.estado), kChave, "135240000001", agora,
                                    c.comSubstituta ? std::optional(substituta) : std::nullopt);
        EXPECT_EQ(p.tpEvento, c.tipo) << c.status << " " << c.estado;
        // A substitute key passed in for a plain cancellation must be dropped, not sent along with
        // it.
        EXPECT_EQ(p.chNFeRef.has_value(), c.tipo == TpcnTpEvento::teCancSubst) << c.status << " " << c.estado;
        EXPECT_EQ(p.xJust,
                  c.justificativaDoCaixa ? "Cliente desistiu da compra no caixa" : "PROBLEMAS TECNICOS DURANTE O ENVIO")
            << c.status << " " << c.estado;
        // The lot number derives from the coupon's number: 120 + 1974 = 2094.
        EXPECT_EQ(p.idLote, 120 + 1974);
        EXPECT_EQ(p.chNFe.Digitos(), "35240712345678000195650030000001201000012341");
        EXPECT_EQ(p.CNPJ, "12345678000195");
        EXPECT_EQ(p.nProt, "135240000001");
        EXPECT_EQ(p.dhEvento, agora);
        // Compared through the same function the table of states checks below, so a wrong code
        // shows up there and not here.
        EXPECT_EQ(p.cOrgao, UFtocOrgao(c.estado));
        EXPECT_EQ(p.cOrgaoAutor, UFtocOrgao(c.estado));
        EXPECT_EQ(p.verAplic, VersaoPrograma());
    }
}

TEST(PedidoCancelamento, TheImmediateCancellationIsPlainWithTheTillsReason) {
    const TPedidoCancelamento p =
        CancelamentoImediato(Cupom("C"), Loja("MG"), kChave, "131240000009", zori::TDateTime::Encode(2024, 7, 15, 11));
    EXPECT_EQ(p.tpEvento, TpcnTpEvento::teCancelamento);
    EXPECT_EQ(p.xJust, "Cliente desistiu da compra no caixa");
    EXPECT_EQ(p.chNFe.Digitos(), "35240712345678000195650030000001201000012341");
    // The key begins with 35 but the store is in MG, so the organ follows the store and not the
    // key.
    EXPECT_EQ(p.cOrgao, 31);
    EXPECT_EQ(p.idLote, 2094);
    EXPECT_FALSE(p.chNFeRef);
}

// The event goes on the authority's clock, but never before the emission plus one second: a
// document issued ahead of that clock (within its margin) is cancelled without a 577.
TEST(PedidoCancelamento, TheEventsDateIsTheAuthoritysClockNeverBeforeTheEmission) {
    const zori::TDateTime agora = zori::TDateTime::Encode(2024, 7, 15, 10, 30);
    struct Caso {
        zori::TDateTime emissao;
        zori::TDateTime data;
    };
    // The result is the later of the clock and the emission plus one second. An emission at
    // 10:29:59 lands exactly on the 10:30:00 clock, while one at 10:30:00 gives 10:30:01.
    const std::vector<Caso> casos = {
        {zori::TDateTime::Encode(2024, 7, 15, 10, 29), agora},
        {zori::TDateTime::Encode(2024, 7, 15, 10, 29, 59), agora},
        {agora, agora.AddSeconds(1)},
        {zori::TDateTime::Encode(2024, 7, 15, 10, 33), zori::TDateTime::Encode(2024, 7, 15, 10, 33, 1)},
        // An emission not known leaves the clock alone.
        {zori::TDateTime(), agora},
    };
    // Compared as text down to the second, so a smaller difference between two date values does
    // not fail a case.
    for (const Caso& c : casos)
        EXPECT_EQ(DataDoEvento(agora, c.emissao).Format("YYYY-MM-DD HH:nn:ss"), c.data.Format("YYYY-MM-DD HH:nn:ss"))
            << c.emissao.Format("HH:nn:ss");
}

// clang-format off
TEST(PedidoCancelamento, TheSubstituteIsTheNextNumberInContingencyOnTheSameDate) {
    // Coupon 120 of series 3 issued on 15/07/2024 in SP: number 121, type 9, code 2095.
    const std::string esperada = zori::test::ChaveComDigito("35" "2407" "12345678000195" "65" "003" "000000121" "9" "00002095");
    EXPECT_EQ(ChaveSubstituta(Cupom("?"), Loja("SP")).Digitos(), esperada);
    // The substitute key takes its state from the store: the same coupon gives 31 in MG.
    EXPECT_EQ(ChaveSubstituta(Cupom("?"), Loja("MG")).Partes().cUF, 31);
}
// clang-format on

TEST(PedidoCancelamento, OrganCodesOfThe27States) {
    const std::vector<std::pair<const char*, int>> estados = {
        {"AC", 12}, {"AL", 27}, {"AP", 16}, {"AM", 13}, {"BA", 29}, {"CE", 23}, {"DF", 53}, {"ES", 32}, {"GO", 52},
        {"MA", 21}, {"MT", 51}, {"MS", 50}, {"MG", 31}, {"PA", 15}, {"PB", 25}, {"PR", 41}, {"PE", 26}, {"PI", 22},
        {"RJ", 33}, {"RN", 24}, {"RS", 43}, {"RO", 11}, {"RR", 14}, {"SC", 42}, {"SP", 35}, {"SE", 28}, {"TO", 17},
    };
    for (const auto& [uf, codigo] : estados) EXPECT_EQ(UFtocOrgao(uf), codigo) << uf;
    // The match is exact: lower case, a trailing space, an empty text or an unknown state gives
    // -1, not a near match.
    for (const char* outro : {"sp", "Sp", "", "XX", "SP "}) EXPECT_EQ(UFtocOrgao(outro), -1) << "\"" << outro << "\"";
}

TEST(PedidoCancelamento, TheVersionHasThreeNumbersAndTheBuildOnlyOnRequest) {
    const std::string tres = VersaoPrograma();
    EXPECT_EQ(std::count(tres.begin(), tres.end(), '.'), 2) << tres;
    const std::string quatro = VersaoPrograma(true);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix check.
    // The added dot keeps 1.2.3 from passing as the start of 1.2.30.
    EXPECT_EQ(quatro.rfind(tres + ".", 0), 0u) << quatro;
}

}  // namespace
}  // namespace quiravel::test
