// The event model: the texts of each event type, the authority read from the key and the
// correction letter's conditions of use.
#include <gtest/gtest.h>

#include "webservices/eventos/InfEvento.h"

namespace zori {
namespace {

using enum TpcnTpEvento;

// Checks the event model alone, with no XML generated. The type selects code, request text and
// description through fixed mappings, which are compared row by row and then swept for characters
// outside ASCII. The authority is worked out when it is read, so changing the key or the set value
// changes the next answer. The condition of use is different: its fixed text is put in by the
// setter.
TEST(InfEvento, EachTypeHasItsCodeItsRequestTextAndItsLongDescription) {
    struct Caso {
        TpcnTpEvento tipo;
        std::string codigo, descEvento, descricaoTipo;
    };
    // A code does not identify a type: 110112 belongs to both teCancSubst and teEncerramento,
    // which differ in their texts. teGTV has a code but no request text, and its description is
    // the same as that of teNaoMapeado.
    const Caso casos[] = {
        {teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
        {teCancSubst, "110112", "Cancelamento por substituicao", "Cancelamento por substituicao"},
        {teEncerramento, "110112", "Encerramento", "ENCERRAMENTO"},
        {teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
        {teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
        {teEPEC, "110113", "EPEC", "EPEC"},
        {teEPECNFe, "110140", "EPEC", "EPEC"},
        {teRegistroPassagemNFe, "610500", "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
        {teConcFinanceira, "110750", "ECONF", "ECONF"},
        {teCancConcFinanceira, "110751", "Cancelamento Conciliacao Financeira", "Cancelamento Conciliacao Financeira"},
        {teNaoMapeado, "-99999", "", "Não Definido"},
        {teGTV, "110170", "", "Não Definido"},
    };
    for (const Caso& c : casos) {
        TInfEvento e;
        e.tpEvento = c.tipo;
        EXPECT_EQ(e.TipoEvento(), c.codigo) << c.codigo;
        EXPECT_EQ(e.DescEvento(), c.descEvento) << c.codigo;
        EXPECT_EQ(DescricaoTipoEvento(c.tipo), c.descricaoTipo) << c.codigo;
    }
    // Every request text is plain ASCII: it goes into the request as it is.
    for (int ordinal = 0; ordinal <= static_cast<int>(teCancConcFinanceira); ++ordinal) {
        TInfEvento e;
        // Goes through the ordinals up to teCancConcFinanceira; a type declared after it would not
        // be checked.
        e.tpEvento = static_cast<TpcnTpEvento>(ordinal);
        // The cast is needed where char is signed: an accented byte would be negative there and
        // pass as less than 0x80.
        for (const char c : e.DescEvento()) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << e.DescEvento();
    }
}

TEST(InfEvento, TheAuthorityComesFromTheKeyUnlessSet) {
    TInfEvento e;
    e.chNFe = "35261211222333000181650010000000011123456780";
    EXPECT_EQ(e.cOrgao(), 35);
    // A set authority wins over the 35 of the key until it is set back to 0.
    e.SetcOrgao(41);
    EXPECT_EQ(e.cOrgao(), 41);
    // In any written form of the key; a text that is no key by its first two characters alone.
    e.SetcOrgao(0);
    e.chNFe = "NFe35261211222333000181650010000000011123456780";
    EXPECT_EQ(e.cOrgao(), 35);
    // The last digit is 1 where the key above ends in 0, so this is no key and the 35 comes from
    // its first two characters.
    e.chNFe = "35-261211222333000181650010000000011123456781";
    EXPECT_EQ(e.cOrgao(), 35);
    // None of these begins with two digits, and the result is 0; the last one begins with NF.
    for (const char* chave : {"", "3", "AB261211222333000181650010000000011123456780",
                              "NFe-35261211222333000181650010000000011123456781"}) {
        TInfEvento semCodigo;
        semCodigo.chNFe = chave;
        EXPECT_EQ(semCodigo.cOrgao(), 0) << chave;
    }
}

TEST(InfEvento, AnEmptyConditionOfUseBecomesTheFixedTextOfTheCorrectionLetter) {
    TDetEvento d;
    // Nothing has been set yet, so the getter returns an empty text and not the fixed one.
    EXPECT_EQ(d.xCondUso(), "");
    d.setxCondUso("");
    EXPECT_EQ(d.xCondUso().size(), 525u);
    EXPECT_TRUE(d.xCondUso().starts_with("A Carta de Correcao e disciplinada"));
    EXPECT_TRUE(d.xCondUso().ends_with("III - a data de emissao ou de saida."));
    d.setxCondUso("Outras condições");
    EXPECT_EQ(d.xCondUso(), "Outras condições");
}

}  // namespace
}  // namespace zori
