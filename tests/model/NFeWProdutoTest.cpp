// The items: product fields, bar codes, homologation text, subgroups and fuel.
#include <gtest/gtest.h>

#include "NFeWFixture.h"
#include "component/validador/Validador.h"

namespace zori::teste {
namespace {

using Nomes = std::vector<std::string>;

// Replaces the fixture's items with one plain product that raises no alert in 4.00, so each test
// can spoil a single field and tie the result to it. It refills the whole document, so it has to
// be called before the test makes its own changes.
TDocumento& ComUmItem(TDocumento& doc, double versao = 4.0) {
    PreencherNFCe(doc.nfe);
    // The old items must go before New is called, otherwise the product below would not be Det[0].
    doc.nfe.Det.Clear();
    doc.nfe.infNFe.Versao = versao;
    TProd& prod = doc.nfe.Det.New().Prod;
    prod.nItem = 1;
    prod.cProd = "1";
    prod.xProd = "ALCOOL GEL 70";
    prod.NCM = "22071000";
    // The dot is there on purpose: SequenciaComCESTBeneficioCreditoERastro expects 5102 in the
    // output.
    prod.CFOP = "5.102";
    prod.uCom = "UN";
    prod.uTrib = "UN";
    doc.nfe.Det[0].Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    return doc;
}

// True when at least one alert contains the fragment. The search is case-sensitive, and a short
// fragment can match several fields.
bool TemAlerta(const TDocumento& doc, const std::string& trecho) {
    for (const std::string& alerta : doc.Alertas())
        if (alerta.find(trecho) != std::string::npos) return true;
    return false;
}

TEST(NFeWProd, CodigoDeBarrasVazio) {
    // From 4.00 the empty bar codes say "SEM GTIN", in the output and in the model.
    TDocumento doc400;
    const std::string& xml = ComUmItem(doc400).Gerar();
    EXPECT_EQ(Texto(xml, "cEAN"), "SEM GTIN");
    EXPECT_EQ(Texto(xml, "cEANTrib"), "SEM GTIN");
    EXPECT_EQ(doc400.nfe.Det[0].Prod.cEAN, "SEM GTIN");
    EXPECT_TRUE(doc400.Alertas().empty());

    TDocumento doc310;
    const std::string& antigo = ComUmItem(doc310, 3.1).Gerar();
    EXPECT_EQ(Texto(antigo, "cEAN"), "");
    EXPECT_EQ(doc310.nfe.Det[0].Prod.cEAN, "");
    // This fragment also matches cEANTrib, so neither bar code may raise an alert in 3.10. Other
    // alerts are not looked at.
    EXPECT_FALSE(TemAlerta(doc310, "cEAN"));
}

TEST(NFeWProd, GTINInvalidoEscritoComAMensagemDoValidador) {
    TDocumento doc;
    // The weighted sum of the first twelve digits, with weights 1 and 3 in turn, is 73, so the
    // check digit should be 7 and the final 8 is wrong.
    ComUmItem(doc).nfe.Det[0].Prod.cEAN = "7891000315508";
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Texto(xml, "cEAN"), "7891000315508");
    const std::string mensagem = validador::ValidarGTIN("7891000315508");
    // An empty message would let the search below match any alert that starts with the field's
    // prefix, so the validator must have really rejected the code. The size check after it also
    // guards the access to the first alert.
    ASSERT_FALSE(mensagem.empty());
    ASSERT_EQ(doc.Alertas().size(), 1u);
    EXPECT_NE(doc.Alertas()[0].find("ID:I03/cEAN(Código de Barra do Item) - " + mensagem), std::string::npos);
}

TEST(NFeWProd, TextoDeHomologacaoSoNoItem1DaNFCe) {
    for (const int modelo : {65, 55}) {
        TDocumento doc;
        PreencherNFCe(doc.nfe);
        doc.nfe.Ide.modelo = modelo;
        const std::string& xml = doc.Gerar();
        // Compares two booleans, so model 55 is checked as well: there the first item must not
        // carry the homologation text.
        EXPECT_EQ(Texto(xml, "xProd", 0) == "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL",
                  modelo == 65);
        EXPECT_EQ(Texto(xml, "xProd", 1), "PROTETOR SOLAR FPS 50");
    }
}

// The two checks look at different things. With dots, 2207.10.00 has ten characters, which is too
// long, but its eight digits are a valid code; 22071 fits the length but is not a valid code.
TEST(NFeWProd, NCMComPontosEscritoComoEstaEConferidoPelosDigitos) {
    struct Caso {
        const char* NCM;
        bool alertaNCM;
        bool alertaTamanho;
    };
    for (const Caso& caso :
         {Caso{"22071000", false, false}, Caso{"2207.10.00", false, true}, Caso{"22071", true, false}}) {
        TDocumento doc;
        ComUmItem(doc).nfe.Det[0].Prod.NCM = caso.NCM;
        EXPECT_EQ(Texto(doc.Gerar(), "NCM"), caso.NCM);
        EXPECT_EQ(TemAlerta(doc, "ID:I05/NCM(Código NCM) - Conteúdo inválido"), caso.alertaNCM) << caso.NCM;
        EXPECT_EQ(TemAlerta(doc, "ID:I05/NCM(Código NCM) - Tamanho maior"), caso.alertaTamanho) << caso.NCM;
    }
}

TEST(NFeWProd, SequenciaComCESTBeneficioCreditoERastro) {
    TDocumento doc;
    TProd& prod = ComUmItem(doc).nfe.Det[0].Prod;
    // CEST, scale indicator, benefit and credit are all filled so that the full order between NCM
    // and CFOP can be checked in one list.
    prod.CEST = "13.001.00";
    prod.indEscala = TpcnIndEscala::ieRelevante;
    prod.cBenef = "SP123456";
    TCredPresumidoCollectionItem& credito = prod.CredPresumido.New();
    credito.cCredPresumido = "SP000001";
    credito.pCredPresumido = 1.5;
    credito.vCredPresumido = 0.45;
    TRastroCollectionItem& lote = prod.rastro.New();
    lote.nLote = "L2026";
    lote.qLote = Currency(10);
    lote.dFab = TDateTime::Encode(2026, 1, 10);
    lote.dVal = TDateTime::Encode(2028, 1, 10);
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "prod"),
              (Nomes{"cProd", "cEAN", "xProd", "NCM", "CEST", "indEscala", "cBenef", "gCred", "CFOP", "uCom", "qCom",
                     "vUnCom", "vProd", "cEANTrib", "uTrib", "qTrib", "vUnTrib", "indTot", "rastro"}));
    EXPECT_EQ(Texto(xml, "CFOP"), "5102");
    EXPECT_EQ(Texto(xml, "pCredPresumido"), "1.5000");
    // The batch quantity has three decimals, while the credit percentage above has four.
    EXPECT_EQ(Texto(xml, "qLote"), "10.000");
    EXPECT_EQ(Texto(xml, "dVal"), "2028-01-10");

    // Without a CEST its two companions go too, while the benefit code stays.
    prod.CEST.clear();
    const Nomes semCEST = Filhos(doc.Gerar(), "prod");
    // Takes the three names from position 3 on. With CEST and indEscala gone, cBenef must follow
    // NCM directly.
    EXPECT_EQ(Nomes(semCEST.begin() + 3, semCEST.begin() + 6), (Nomes{"NCM", "cBenef", "gCred"}));
}

TEST(NFeWProd, MedicamentosNoLimiteDaVersao) {
    TDocumento doc;
    TProd& prod = ComUmItem(doc).nfe.Det[0].Prod;
    // One accepted and one rejected code. Having two medicines also passes the limit of one, so a
    // single document covers both alerts.
    for (const char* codigo : {"ISENTO", "123456"}) {
        TmedCollectionItem& med = prod.med.New();
        med.cProdANVISA = codigo;
        med.vPMC = Currency(12);
    }
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Contar(xml, "med"), 2);
    EXPECT_EQ(Filhos(xml, "med"), (Nomes{"cProdANVISA", "vPMC"}));
    // The list is compared in order: the alert about the code comes first, with med in its path,
    // and the one about the count follows at product level, once the medicines have been written.
    EXPECT_EQ(
        doc.Alertas(),
        (Nomes{"TAG:<det nItem=\"1\"><prod><med> ID:K01a/cProdANVISA(Código de Produto da ANVISA) - Valor inválido..",
               "TAG:<det nItem=\"1\"><prod> ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo "
               "permitido - Máximo 1."}));
    // The function is also called directly: thirteen digits or the word ISENTO pass, six digits do
    // not.
    EXPECT_TRUE(ValidacProdANVISA("1234567890123"));
    EXPECT_TRUE(ValidacProdANVISA("ISENTO"));
    EXPECT_FALSE(ValidacProdANVISA("123456"));
}

// The freight surcharge is never set, so a zero amount must be written for sea transport and left
// out for road.
TEST(NFeWProd, ImportacaoComViaMaritimaLevaAFRMMZerado) {
    for (const auto via : {TpcnTipoViaTransp::tvMaritima, TpcnTipoViaTransp::tvRodoviaria}) {
        TDocumento doc;
        TDICollectionItem& di = ComUmItem(doc, 3.1).nfe.Det[0].Prod.DI.New();
        di.nDi = "123";
        di.UFDesemb = "SP";
        di.tpViaTransp = via;
        const std::string& xml = doc.Gerar();
        EXPECT_EQ(Existe(xml, "vAFRMM"), via == TpcnTipoViaTransp::tvMaritima);
        if (via == TpcnTipoViaTransp::tvMaritima) {
            EXPECT_EQ(Texto(xml, "vAFRMM"), "0.00");
        }
    }
}

TEST(NFeWProd, VeiculoSoComChassi) {
    TDocumento doc;
    TveicProd& veiculo = ComUmItem(doc).nfe.Det[0].Prod.veicProd;
    // A chassis of blanks counts as missing, and the colour set beside it is not enough to bring
    // the group out.
    veiculo.chassi = "   ";
    veiculo.cCor = "1";
    EXPECT_FALSE(Existe(doc.Gerar(), "veicProd"));
    veiculo.chassi = "9BWZZZ377VT004251";
    // Position 5, counted from zero, is the sixth field of the vehicle group; cilin must be
    // written there although it was never set.
    EXPECT_EQ(Filhos(doc.Gerar(), "veicProd")[5], "cilin");
}

TEST(NFeWDet, LimiteDe990Itens) {
    TDocumento doc;
    PreencherNFCe(doc.nfe);
    // Copied by value before Clear, since a reference to the item would be left dangling once the
    // list is emptied.
    const TDetCollectionItem modelo = doc.nfe.Det[1];
    doc.nfe.Det.Clear();
    // 991 is one more than the limit. All of them must still be written, and the excess gives one
    // alert rather than one per item.
    for (int i = 1; i <= 991; ++i) doc.nfe.Det.New() = modelo;
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Contar(xml, "det"), 991);
    EXPECT_EQ(doc.Alertas().size(), 1u);
    EXPECT_NE(doc.Alertas()[0].find("ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo "
                                    "permitido - Máximo 990."),
              std::string::npos);
}

// ---- Fuel -------------------------------------------------------------------------------------

TComb& Combustivel(TDocumento& doc, double versao = 4.0) {
    TComb& comb = ComUmItem(doc, versao).nfe.Det[0].Prod.comb;
    comb.cProdANP = 210203001;
    comb.descANP = "GLP";
    comb.UFcons = "SP";
    return comb;
}

TEST(NFeWComb, PercentuaisDoGLPComCemEmDuasCasas) {
    TDocumento doc;
    TComb& comb = Combustivel(doc);
    // The LPG percentage of 100 is written with two decimals, while the zeros beside it keep four.
    comb.pGLP = Currency(100);
    // The scaled value is 12.3456, and the amount field rounds it to two decimals as 12.35.
    comb.vPart = Currency::FromScaled(12'3456);
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "comb"), (Nomes{"cProdANP", "descANP", "pGLP", "pGNn", "pGNi", "vPart", "UFCons"}));
    EXPECT_EQ(Texto(xml, "pGLP"), "100.00");
    EXPECT_EQ(Texto(xml, "pGNn"), "0.0000");
    EXPECT_EQ(Texto(xml, "pGNi"), "0.0000");
    EXPECT_EQ(Texto(xml, "vPart"), "12.35");

    comb.cProdANP = 320102001;  // not LPG: none of the four blend fields
    EXPECT_EQ(Filhos(doc.Gerar(), "comb"), (Nomes{"cProdANP", "descANP", "UFCons"}));
    // Without a product code the whole fuel group goes, although the description and state are
    // still filled.
    comb.cProdANP = 0;
    EXPECT_FALSE(Existe(doc.Gerar(), "comb"));
}

TEST(NFeWComb, EncerranteOrigensECasasDecimais) {
    TDocumento doc;
    TComb& comb = Combustivel(doc);
    comb.cProdANP = 320102001;
    comb.qTemp = Currency::FromScaled(40'1234);
    comb.encerrante.nBico = 2;
    comb.encerrante.nTanque = 1;
    comb.encerrante.vEncIni = Currency::FromScaled(1000'5000);
    // The meter readings are written with three decimals, so 1040.6234 becomes 1040.623, while the
    // temperature above keeps all four of its decimals.
    comb.encerrante.vEncFin = Currency::FromScaled(1040'6234);
    comb.pBio = Currency(15);
    // 31 origins is one more than the limit of 30; all are written and the excess is reported.
    for (int i = 0; i < 31; ++i) {
        TorigCombCollectionItem& origem = comb.origComb.New();
        origem.cUFOrig = 35;
        origem.pOrig = Currency(1);
    }
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Texto(xml, "qTemp"), "40.1234");
    EXPECT_EQ(Filhos(xml, "encerrante"), (Nomes{"nBico", "nTanque", "vEncIni", "vEncFin"}));
    EXPECT_EQ(Texto(xml, "vEncFin"), "1040.623");
    EXPECT_EQ(Texto(xml, "pBio"), "15.0000");
    EXPECT_EQ(Contar(xml, "origComb"), 31);
    EXPECT_TRUE(TemAlerta(doc,
                          "ID:LA18/origComb(Numero do item) - Número de ocorrências maior que o máximo permitido - "
                          "Máximo 30."));

    // The nozzle number alone decides whether the group is written: tank and readings are still
    // set, and encerrante must disappear.
    comb.encerrante.nBico = 0;
    EXPECT_FALSE(Existe(doc.Gerar(), "encerrante"));
}

TEST(NFeWComb, UFDeConsumoVaziaDuasVezesAlertada) {
    TDocumento doc;
    Combustivel(doc).UFcons.clear();
    doc.Gerar();
    EXPECT_TRUE(TemAlerta(doc, "ID:L120/UFCons(Sigla da UF de consumo) - Nenhum valor informado"));
    // The two alerts spell the tag differently, UFCons and UFcons, so each search can match only
    // its own alert.
    EXPECT_TRUE(TemAlerta(doc, "ID:L120/UFcons(Sigla da UF de consumo) - Conteúdo inválido"));
}

TEST(NFeWComb, LeiauteAntigoComICMSDoCombustivel) {
    TDocumento doc;
    TComb& comb = Combustivel(doc, 1.1);
    // An amount in ICMS alone is enough to write ICMSComb. The description and state that
    // Combustivel filled in must stay out of this layout.
    comb.ICMS.vICMS = Currency(10);
    comb.ICMSCons.UFcons = "RJ";
    const std::string& xml = doc.Gerar();
    // No UFCons, encerrante, pBio or origins in the old layout; ICMSInter only with its values.
    EXPECT_EQ(Filhos(xml, "comb"), (Nomes{"cProdANP", "ICMSComb", "ICMSCons"}));
    EXPECT_EQ(Texto(xml, "vICMS"), "10.00");
}

// ---- Item tax frame ---------------------------------------------------------------------------

TEST(NFeWImposto, ItemDeServicoPorVersao) {
    struct Caso {
        double versao;
        TpcnISSQNcSitTrib sitTrib;
        Nomes filhos;
    };
    for (const Caso& caso :
         {Caso{4.0, TpcnISSQNcSitTrib::ISSQNcSitTribVazio, {"vTotTrib", "ISSQN", "PIS", "COFINS"}},
          Caso{3.0, TpcnISSQNcSitTrib::ISSQNcSitTribVazio, {"vTotTrib", "ICMS", "PIS", "COFINS"}},
          Caso{2.0, TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL, {"vTotTrib", "ISSQN", "PIS", "COFINS"}}}) {
        TDocumento doc;
        PreencherNFCe(doc.nfe);
        doc.nfe.infNFe.Versao = caso.versao;
        TISSQN& issqn = doc.nfe.Det[0].Imposto.ISSQN;
        // The service code has a dot in the 4.00 case and none in the older ones.
        issqn.cListServ = caso.versao > 3.0 ? "14.01" : "1401";
        issqn.cMunFG = 3550308;
        issqn.cSitTrib = caso.sitTrib;
        EXPECT_EQ(Filhos(doc.Gerar(), "imposto", 0), caso.filhos) << caso.versao;
    }
}

TEST(NFeWImposto, TotalAproximadoOpcionalEPartilhaSoComPercentual) {
    TDocumento doc;
    PreencherNFCe(doc.nfe);
    TImposto& imposto = doc.nfe.Det[0].Imposto;
    // A zero total must remove vTotTrib, so ICMS becomes the first child of the tax group.
    imposto.vTotTrib = Currency(0);
    // The amount for the destination state is not enough for the group. Only the share percentage
    // set further down brings ICMSUFDest out, after COFINS.
    imposto.ICMSUFDest.vICMSUFDest = Currency(3);
    EXPECT_EQ(Filhos(doc.Gerar(), "imposto", 0), (Nomes{"ICMS", "PIS", "COFINS"}));
    imposto.ICMSUFDest.pICMSInterPart = Currency(100);
    EXPECT_EQ(Filhos(doc.Gerar(), "imposto", 0), (Nomes{"ICMS", "PIS", "COFINS", "ICMSUFDest"}));
}

}  // namespace
}  // namespace zori::teste
