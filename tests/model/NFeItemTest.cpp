/*
 * Checks a single invoice item apart from the rest of the document: its state right after New, the
 * fuel description of a vehicle, and the decimals that survive from the model to the XML. Items
 * are created inside a TDetCollection, so each test keeps that collection alive while it holds a
 * reference to an item.
 */
#include "model/NFeItem.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "model/Gerador.h"

namespace zori {
namespace {

TEST(NFeItem, NovoItemTemOsValoresIniciais) {
    TDetCollection itens;
    const TDetCollectionItem& item = itens.New();
    EXPECT_EQ(item.Prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(item.Prod.indEscala, TpcnIndEscala::ieNenhum);
    // The counts are unsigned and cannot cancel out, so a zero sum means that all eight lists
    // start empty.
    EXPECT_EQ(item.Prod.DI.Count() + item.Prod.NVE.Count() + item.Prod.rastro.Count() + item.Prod.med.Count() +
                  item.Prod.arma.Count() + item.Prod.detExport.Count() + item.Prod.CredPresumido.Count() +
                  item.Prod.comb.origComb.Count(),
              0u);
    EXPECT_EQ(item.Imposto.ICMS.CST, TpcnCSTIcms::cst00);
    EXPECT_EQ(item.Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosnVazio);
    EXPECT_EQ(item.Imposto.ICMS.orig, TpcnOrigemMercadoria::oeNacional);
    EXPECT_EQ(item.Imposto.ICMS.indDeduzDeson, TIndicadorEx::tieNenhum);
    EXPECT_EQ(item.Imposto.PIS.CST, TpcnCstPis::pis01);
    EXPECT_EQ(item.Imposto.COFINS.CST, TpcnCstCofins::cof01);
    EXPECT_EQ(item.Imposto.IPI.CST, TpcnCstIpi::ipi00);
    EXPECT_EQ(item.Imposto.ISSQN.indISS, TpcnindISS::iiExigivel);
}

// clang-format off
TEST(NFeItem, DescricaoDoCombustivel) {
    TveicProd veiculo;
    // A one-digit code is padded, so 1 finds the entry of 01. A code without an entry, such as 99
    // or G, comes back as given.
    const std::pair<std::string, std::string> casos[] = {
        {"02", "02 - GASOLINA"}, {"1", "01 - ALCOOL"}, {"18", "18 - GASOLINA/ELETRICO"},
        {"99", "99"},            {"", ""},             {"G", "G"}};
    for (const auto& [codigo, descricao] : casos) {
        veiculo.tpComb = codigo;
        EXPECT_EQ(veiculo.CombDescricao(), descricao) << codigo;
    }
}
// clang-format on

TEST(NFeItem, ValorUnitarioGuardaDezCasasEQuantidadeQuatro) {
    TDetCollection itens;
    TProd& prod = itens.New().Prod;
    // The double keeps ten decimals, while Currency holds four, so 1.23456 ends as 1.2346.
    prod.vUnCom = 0.1234567891;
    prod.qCom = Currency::FromDouble(1.23456);
    TGerador gerador;
    gerador.wCampo(TpcnTipoCampo::tcDe10, "I10a", "vUnCom", 1, 21, 1, prod.vUnCom);
    gerador.wCampo(TpcnTipoCampo::tcDe4, "I10", "qCom", 1, 15, 1, prod.qCom);
    EXPECT_EQ(gerador.ArquivoFormatoXML, "<vUnCom>0.1234567891</vUnCom><qCom>1.2346</qCom>");
}

}  // namespace
}  // namespace zori
