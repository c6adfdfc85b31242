// The patches of a coupon's document before it is sent, on a document read from a till's
// XML: emission type and dates by state, the technical-responsible group, the ICMS totals,
// the taxable quantities, and the signature cleared.
#include "app/cupom/envio/PreparoCupom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "tests/support/NfceFixture.h"

namespace quiravel::test {
namespace {

using zori::Currency;
using zori::TDateTime;
using zori::TpcnTipoEmissao;

// Each test gets a fresh three-item document, parsed from generated XML in the constructor. Tests
// alter it through NFe(), run Preparar over it in place and read the same object back, so whatever
// is planted before the call shows whether it was replaced or kept.
class PreparoCupom : public ::testing::Test {
protected:
    PreparoCupom() : notas(componente) {
        zori::test::TOpcoesNfce o;
        o.Itens = 3;
        o.Emissao = "2024-07-15T09:30:00-03:00";
        notas.LoadFromString(zori::test::NfceDeTeste(o));
    }
    zori::TNFe& NFe() { return notas[0].NFe(); }
    // Builds new store data on every call, so only the state and the technical-contact flag vary.
    // The product lookup answers any code with a default-constructed record, which keeps registry
    // data out of the results.
    void Preparar(const std::string& estado, bool respTec = false) {
        TDadosLoja loja;
        loja.Estado = estado;
        loja.CNPJ = "11222333000181";
        loja.InformarRespTec = respTec;
        PrepararDocumento(NFe(), loja, agora, [](std::string_view) { return TProdutoCadastro{}; });
    }

    // Must stay declared before notas: members are constructed in declaration order, and notas
    // takes this component in its constructor.
    zori::TZORiNFe componente;
    zori::TNotasFiscais notas;
    // A fixed instant five days after the document's issue date, so a date restamped with it
    // cannot be mistaken for the till's own.
    const TDateTime agora = TDateTime::Encode(2024, 7, 20, 14, 5, 30);
};

TEST_F(PreparoCupom, SpAndCeSendAsNormalIssuesDatedNowElsewhereOfflineWithTheirOwnDates) {
    struct Caso {
        const char* estado;
        TpcnTipoEmissao tipo;
        bool datadoAgora;
    };
    const std::vector<Caso> casos = {
        {"SP", TpcnTipoEmissao::teNormal, true},
        {"CE", TpcnTipoEmissao::teNormal, true},
        {"MG", TpcnTipoEmissao::teOffLine, false},
        {"RS", TpcnTipoEmissao::teOffLine, false},
    };
    // The till stored the coupon offline (with its entry into contingency) or as a normal
    // emission (without one).
    for (const int tipoDoCaixa : {9, 1})
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.estado) + ", tpEmis " + std::to_string(tipoDoCaixa));
            // NFe() reads item 0, so the document of the previous case, or of the constructor, has
            // to go before the next is loaded.
            notas.Clear();
            zori::test::TOpcoesNfce o;
            o.Emissao = "2024-07-15T09:30:00-03:00";
            o.TipoEmissao = tipoDoCaixa;
            notas.LoadFromString(zori::test::NfceDeTeste(o));
            // Copied before Preparar, which overwrites dEmi for SP and CE.
            const TDateTime emissao = NFe().Ide.dEmi;
            Preparar(c.estado);
            EXPECT_EQ(NFe().Ide.tpEmis, c.tipo);
            EXPECT_EQ(NFe().Ide.dEmi, c.datadoAgora ? agora : emissao);
            // A normal emission names no entry into contingency (the authority refuses it: 556);
            // an offline one always does (557), at the till's own when it gave one.
            EXPECT_EQ(NFe().Ide.dhCont.IsEmpty(), c.datadoAgora);
            EXPECT_EQ(NFe().Ide.xJust.empty(), c.datadoAgora);
            if (c.datadoAgora) {
                EXPECT_EQ(NFe().Ide.dSaiEnt, agora);
            } else {
                // Holds for both till types: with tpEmis 1 there is no entry to keep, so the issue
                // date stands in for it.
                EXPECT_EQ(NFe().Ide.dhCont, emissao);
                EXPECT_EQ(NFe().Ide.xJust, "PROBLEMAS TECNICOS DURANTE O ENVIO");
            }
        }
}

TEST_F(PreparoCupom, IcmsTotalsAreTheItemSumsAndTaxableQuantitiesThoseOfTheSale) {
    // One pair of base and tax per item, the last being zero: 10.00 + 5.50 + 0 = 15.50 and 1.80 +
    // 0.99 + 0 = 2.79.
    const std::vector<std::pair<const char*, const char*>> icms = {{"10.00", "1.80"}, {"5.50", "0.99"}, {"0", "0"}};
    for (std::size_t i = 0; i < icms.size(); ++i) {
        auto& item = NFe().Det[i];
        item.Imposto.ICMS.vBC = *Currency::Parse(icms[i].first);
        item.Imposto.ICMS.vICMS = *Currency::Parse(icms[i].second);
        item.Prod.vUnCom = 2.5 + static_cast<double>(i);
        item.Prod.qCom = Currency(3);
        // 99.0 and 7 differ from every sale value, so the checks pass only if both fields are
        // overwritten.
        item.Prod.vUnTrib = 99.0;
        item.Prod.qTrib = Currency(7);
    }
    // Stale totals, far from the item sums, show that the result replaces them instead of adding
    // to them.
    NFe().Total.ICMSTot.vBC = Currency(1000);
    NFe().Total.ICMSTot.vICMS = Currency(180);
    Preparar("MG");
    EXPECT_EQ(NFe().Total.ICMSTot.vBC.ToString(2), "15.50");
    EXPECT_EQ(NFe().Total.ICMSTot.vICMS.ToString(2), "2.79");
    for (std::size_t i = 0; i < icms.size(); ++i) {
        // 2.5, 3.5 and 4.5 are exact in binary, so plain equality needs no tolerance.
        EXPECT_EQ(NFe().Det[i].Prod.vUnTrib, 2.5 + static_cast<double>(i));
        EXPECT_EQ(NFe().Det[i].Prod.qTrib, Currency(3));
    }
}

TEST_F(PreparoCupom, TheTechnicalContactOnlyWhenTheStoreAsksAndTheSignatureIsCleared) {
    // Filled in first, since an already empty signature would pass without being cleared.
    NFe().signature.DigestValue = "abc=";
    NFe().signature.SignatureValue = "def=";
    Preparar("MG");
    EXPECT_TRUE(NFe().infRespTec.CNPJ.empty());
    EXPECT_TRUE(NFe().signature.DigestValue.empty());
    EXPECT_TRUE(NFe().signature.SignatureValue.empty());

    // Same document prepared again, now with the flag set: the group left empty by the first call
    // must appear.
    Preparar("MG", true);
    EXPECT_EQ(NFe().infRespTec.CNPJ.size(), 14u);
    EXPECT_FALSE(NFe().infRespTec.xContato.empty());
    EXPECT_NE(NFe().infRespTec.email.find('@'), std::string::npos);
    EXPECT_FALSE(NFe().infRespTec.fone.empty());
}

}  // namespace
}  // namespace quiravel::test
