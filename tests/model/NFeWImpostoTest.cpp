// The other item taxes: PIS and COFINS with their substitutions, IPI, import tax, ISSQN,
// returned goods and the item observations.
#include <gtest/gtest.h>

#include <algorithm>

#include "NFeWFixture.h"

namespace zori::teste {
namespace {

using Nomes = std::vector<std::string>;

// Fills the document from the NFC-e fixture and only then sets model and version, so the arguments
// win over whatever the fixture chose. It returns the same object it was given, which lets a test
// nest the call, as in Imposto(Documento(doc, 55)).
TDocumento& Documento(TDocumento& doc, int modelo = 65, double versao = 4.0) {
    PreencherNFCe(doc.nfe);
    doc.nfe.Ide.modelo = modelo;
    doc.nfe.infNFe.Versao = versao;
    return doc;
}

// Gives the tax block of the first item by reference, so changes land in the document itself.
// Det[0] has to exist, which means Documento must have run on this object first.
TImposto& Imposto(TDocumento& doc) { return doc.nfe.Det[0].Imposto; }

// Looks for a fragment in each alert and ignores the rest of the list. A true result therefore
// does not show that the alert was the only one; tests that need that compare Alertas() directly.
bool TemAlerta(const TDocumento& doc, const std::string& trecho) {
    for (const std::string& alerta : doc.Alertas())
        if (alerta.find(trecho) != std::string::npos) return true;
    return false;
}

// ---- PIS and COFINS ---------------------------------------------------------------------------

struct CasoContribuicao {
    int modelo;
    TpcnCstPis CST;
    // The number is also the index into kValores in NomeDoCaso, so a new code needs a name there
    // as well.
    int valores;  // 0 all zero, 1 only vAliqProd, 2 vBC + pPIS + qBCProd
    Nomes PIS;    // children of PIS, empty when there is no PIS group
};

// Each table row checks both contributions at once: the expected names are stored for PIS and
// turned into the COFINS ones inside the test.
class PISPorCST : public testing::TestWithParam<CasoContribuicao> {};

// PIS and COFINS share one body: the same case gives the same groups under both names.
TEST_P(PISPorCST, GruposDoPISEDoCOFINS) {
    const CasoContribuicao& caso = GetParam();
    TDocumento doc;
    TImposto& imposto = Imposto(Documento(doc, caso.modelo));
    // Both groups go back to their defaults, so the table's values are the only ones that can
    // decide which group is written.
    imposto.PIS = TPIS{};
    imposto.COFINS = TCOFINS{};
    imposto.PIS.CST = caso.CST;
    // The cast goes by numeric value, so it relies on TpcnCstPis and TpcnCstCofins listing their
    // situations in the same order. A value inserted in just one of them would make this test
    // compare different situations.
    imposto.COFINS.CST = static_cast<TpcnCstCofins>(caso.CST);
    if (caso.valores == 1) {
        imposto.PIS.vAliqProd = Currency(1);
        imposto.COFINS.vAliqProd = Currency(1);
    }
    // Base, rate and quantity are filled together here. The table uses this only with CST 99,
    // where the group must still be PISOutr; the choice of fields inside it is tested in
    // OutrasOperacoesPorValorOuQuantidade.
    if (caso.valores == 2) {
        imposto.PIS.vBC = imposto.COFINS.vBC = Currency(100);
        imposto.PIS.pPIS = imposto.COFINS.pCOFINS = Currency::FromScaled(1'6500);
        imposto.PIS.qBCProd = imposto.COFINS.qBCProd = Currency(3);
    }
    const std::string& xml = doc.Gerar();
    const std::string CST = CSTPISToStr(caso.CST);
    // The full list of children is compared, so this proves that COFINS is missing too and that
    // ICMS and vTotTrib stay. The return skips the group checks, which have nothing to look at in
    // this case.
    if (caso.PIS.empty()) {
        EXPECT_EQ(Filhos(xml, "imposto", 0), (Nomes{"vTotTrib", "ICMS"}));
        return;
    }
    EXPECT_EQ(Filhos(xml, "PIS"), caso.PIS);
    Nomes cofins = caso.PIS;
    // Swaps the first three letters, so PISAliq becomes COFINSAliq and PISNT becomes COFINSNT.
    // Every name in the table has to start with PIS for this to work.
    for (std::string& nome : cofins) nome.replace(0, 3, "COFINS");
    EXPECT_EQ(Filhos(xml, "COFINS"), cofins);
    // Occurrences count from zero, so this reads the second CST of the document.
    EXPECT_EQ(Texto(xml, "CST", 1), CST);
}

// "mod65_CST99_SoAliqProd"
std::string NomeDoCaso(const testing::TestParamInfo<CasoContribuicao>& info) {
    // The order follows the codes of CasoContribuicao::valores. GoogleTest requires unique
    // parameter names, and the suffix is what separates the two CST 01 rows and the two CST 99
    // rows of model 65.
    static const char* const kValores[] = {"Zerados", "SoAliqProd", "BaseAliquotaEQuantidade"};
    return "mod" + std::to_string(info.param.modelo) + "_CST" + CSTPISToStr(info.param.CST) + "_" +
           kValores[info.param.valores];
}

// With all values zero, CST 01 disappears in model 65 but keeps PISAliq in model 55, and a single
// nonzero vAliqProd brings it back in model 65. CST 07, 49 and 99 keep their group even when
// zeroed, while CST 50 does not.
INSTANTIATE_TEST_SUITE_P(Tabela, PISPorCST,
                         testing::Values(CasoContribuicao{65, TpcnCstPis::pis01, 0, {}},
                                         CasoContribuicao{55, TpcnCstPis::pis01, 0, {"PISAliq"}},
                                         CasoContribuicao{65, TpcnCstPis::pis01, 1, {"PISAliq"}},
                                         CasoContribuicao{65, TpcnCstPis::pis03, 1, {"PISQtde"}},
                                         CasoContribuicao{65, TpcnCstPis::pis07, 0, {"PISNT"}},
                                         CasoContribuicao{65, TpcnCstPis::pis49, 0, {"PISOutr"}},
                                         CasoContribuicao{65, TpcnCstPis::pis99, 0, {"PISOutr"}},
                                         CasoContribuicao{65, TpcnCstPis::pis50, 0, {}},
                                         CasoContribuicao{65, TpcnCstPis::pis99, 2, {"PISOutr"}}),
                         NomeDoCaso);

// One document is generated twice: first with base and rate only, then with quantity data added on
// top, so the second pass holds both forms at once.
TEST(NFeWPIS, OutrasOperacoesPorValorOuQuantidade) {
    TDocumento doc;
    TImposto& imposto = Imposto(Documento(doc));
    imposto.PIS.CST = TpcnCstPis::pis99;
    imposto.PIS.vBC = Currency(100);
    // FromScaled takes ten-thousandths: 16500 is 1.65, which the rate field writes with four
    // decimals as 1.6500.
    imposto.PIS.pPIS = Currency::FromScaled(1'6500);
    imposto.PIS.vPIS = Currency::FromScaled(1'6500);
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "PISOutr"), (Nomes{"CST", "vBC", "pPIS", "vPIS"}));
    EXPECT_EQ(Texto(xml, "pPIS"), "1.6500");
    EXPECT_TRUE(doc.Alertas().empty());

    // vBC and pPIS are still set from the first pass, so this quantity creates the conflict. The
    // quantity pair must win in the output, with vAliqProd written although it is zero.
    imposto.PIS.qBCProd = Currency(3);
    imposto.COFINS.CST = TpcnCstCofins::cof99;
    imposto.COFINS.vBC = Currency(100);
    // COFINS gets only vAliqProd and no quantity, which shows that either quantity field alone is
    // enough to switch the form and to raise the alert against vBC.
    imposto.COFINS.vAliqProd = Currency(1);
    const std::string& conflito = doc.Gerar();
    EXPECT_EQ(Filhos(conflito, "PISOutr"), (Nomes{"CST", "qBCProd", "vAliqProd", "vPIS"}));
    EXPECT_EQ(Filhos(conflito, "COFINSOutr"), (Nomes{"CST", "qBCProd", "vAliqProd", "vCOFINS"}));
    EXPECT_TRUE(TemAlerta(doc,
                          "ID:Q05/PISOutr(Grupo PIS outras operações) - As TAG <vBC> e <pPIS> não podem ser "
                          "informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."));
    EXPECT_TRUE(TemAlerta(doc, "ID:S05/COFINSOutr(Grupo COFINS outras operações) - As TAG <vBC> e <pCOFINS>"));
}

// Base and quantity are varied separately. The base gives one PISST group, both together give two
// groups and an alert, and neither gives no group at all.
TEST(NFeWPISST, FormasEIndicador) {
    struct Caso {
        double versao;
        bool porValor, porQuantidade, soValor;
        // One list of child names per expected PISST, in document order; an empty outer list means
        // that no PISST may appear.
        std::vector<Nomes> grupos;
        bool alerta;
    };
    for (const Caso& caso :
         // clang-format off
         {Caso{4.0, false, false, true, {}, false},
          Caso{4.0, true, false, false, {{"vBC", "pPIS", "vPIS", "indSomaPISST"}}, false},
          Caso{3.1, true, false, false, {{"vBC", "pPIS", "vPIS"}}, false},
          Caso{4.0, true, true, false,
               {{"vBC", "pPIS", "vPIS", "indSomaPISST"}, {"qBCProd", "vAliqProd", "vPIS", "indSomaPISST"}},
               true}}) {
        TDocumento doc;
        // clang-format on
        TPISST& st = Imposto(Documento(doc, 65, caso.versao)).PISST;
        // The amount and the indicator are set in every case, so the first case proves that a
        // value of 2 without base or quantity does not bring the group out.
        st.vPIS = Currency(2);
        st.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
        if (caso.porValor) st.vBc = Currency(100);
        if (caso.porQuantidade) st.qBCProd = Currency(5);
        const std::string& xml = doc.Gerar();
        // A wrong count stops the test here, before the loop below asks for a PISST that may not
        // be there.
        ASSERT_EQ(Contar(xml, "PISST"), static_cast<int>(caso.grupos.size()));
        for (std::size_t i = 0; i < caso.grupos.size(); ++i)
            EXPECT_EQ(Filhos(xml, "PISST", static_cast<int>(i)), caso.grupos[i]);
        // The indicator belongs to 4.00: the 3.10 case expects the same group without
        // indSomaPISST, so there is no text to read.
        if (!caso.grupos.empty() && caso.versao == 4.0) {
            EXPECT_EQ(Texto(xml, "indSomaPISST"), "1");
        }
        EXPECT_EQ(TemAlerta(doc, "ID:R01/PISST(Grupo de PIS Substituição Tributária)"), caso.alerta);
    }
}

// ---- IPI and import tax -----------------------------------------------------------------------

TEST(NFeWIPI, SoNaNFeEConformeASituacao) {
    struct Caso {
        int modelo;
        TpcnCstIpi CST;
        bool naoTributado;
        bool valores;
        Nomes IPI;
    };
    for (const Caso& caso :
         {Caso{65, TpcnCstIpi::ipi50, true, true, {}}, Caso{55, TpcnCstIpi::ipi52, true, false, {"cEnq", "IPINT"}},
          Caso{55, TpcnCstIpi::ipi52, false, false, {}}, Caso{55, TpcnCstIpi::ipi00, true, false, {}},
          Caso{55, TpcnCstIpi::ipi50, true, true, {"cEnq", "IPITrib"}}}) {
        TDocumento doc;
        TIPI& ipi = Imposto(Documento(doc, caso.modelo)).IPI;
        ipi.CST = caso.CST;
        if (caso.valores) {
            ipi.vBC = Currency(100);
            ipi.pIPI = Currency(10);
        }
        doc.escritor.Opcoes.GerarTagIPIparaNaoTributado = caso.naoTributado;
        const std::string& xml = doc.Gerar();
        if (caso.IPI.empty()) {
            EXPECT_FALSE(Existe(xml, "IPI")) << caso.modelo << " " << CSTIPIToStr(caso.CST);
            continue;
        }
        EXPECT_EQ(Filhos(xml, "IPI"), caso.IPI);
        EXPECT_EQ(Texto(xml, "cEnq"), "999");
        // The test sets no cEnq, and 999 is expected in the item object as well as in the XML.
        // Gerar can therefore change the document it is given, and code that reads the item
        // afterwards sees the filled value.
        EXPECT_EQ(doc.nfe.Det[0].Imposto.IPI.cEnq, "999");
        if (caso.valores) {
            EXPECT_EQ(Filhos(xml, "IPITrib"), (Nomes{"CST", "vBC", "pIPI", "vIPI"}));
        }
    }
}

TEST(NFeWIPI, ValorEUnidadeJuntosAlertaEFicaAUnidade) {
    TDocumento doc;
    TIPI& ipi = Imposto(Documento(doc, 55)).IPI;
    ipi.CST = TpcnCstIpi::ipi50;
    ipi.vBC = Currency(100);
    ipi.pIPI = Currency(10);
    // The quantity alone starts the conflict. The unit pair replaces base and rate, and vUnid is
    // written although it was left unset.
    ipi.qUnid = Currency(2);
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "IPITrib"), (Nomes{"CST", "qUnid", "vUnid", "vIPI"}));
    EXPECT_TRUE(TemAlerta(doc,
                          "ID:O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser informadas em "
                          "conjunto com as TAG <qUnid> e <vUnid>."));
}

// The cigarette and drink class exists only before 4.00; a zero seal count is left out.
TEST(NFeWIPI, ClasseDeEnquadramentoSoAntesDe400) {
    for (const double versao : {3.1, 4.0}) {
        TDocumento doc;
        TIPI& ipi = Imposto(Documento(doc, 55, versao)).IPI;
        // No base or rate is set here, yet IPITrib is expected, unlike the zeroed CST 00 case in
        // the test above.
        ipi.CST = TpcnCstIpi::ipi99;
        ipi.clEnq = "12345";
        ipi.cSelo = "SELO1";
        ipi.cEnq = "301";
        const std::string& xml = doc.Gerar();
        const Nomes esperado =
            versao < 4.0 ? Nomes{"clEnq", "cSelo", "cEnq", "IPITrib"} : Nomes{"cSelo", "cEnq", "IPITrib"};
        EXPECT_EQ(Filhos(xml, "IPI"), esperado) << versao;
        EXPECT_EQ(Texto(xml, "cEnq"), "301");
    }
}

// Two independent triggers: a CFOP such as 3102 writes the group even with no tax, while 5102
// needs a nonzero value. When written, the group carries all four fields, whatever their amounts.
TEST(NFeWII, ImportacaoPeloCFOPOuPelosValores) {
    struct Caso {
        const char* CFOP;
        int vII;
        bool escrito;
    };
    for (const Caso& caso : {Caso{"3102", 0, true}, Caso{"5102", 0, false}, Caso{"5102", 5, true}}) {
        TDocumento doc;
        Documento(doc).nfe.Det[0].Prod.CFOP = caso.CFOP;
        // Imposto is called on the plain document here. Going through Documento again would rerun
        // the fixture after the CFOP was set.
        Imposto(doc).II.vII = Currency(caso.vII);
        const std::string& xml = doc.Gerar();
        EXPECT_EQ(Existe(xml, "II"), caso.escrito) << caso.CFOP;
        if (caso.escrito) {
            EXPECT_EQ(Filhos(xml, "II"), (Nomes{"vBC", "vDespAdu", "vII", "vIOF"}));
        }
    }
}

// ---- ISSQN, destination-state ICMS, returned goods, item notes ---------------------------------

TEST(NFeWISSQN, CamposPorVersaoEConferencias) {
    struct Caso {
        double versao;
        const char* cListServ;
        // Only the fields that follow the common ones. Version 2.0 ends with cSitTrib, 3.0 adds
        // nothing, and 3.1 ends with indISS and indIncentivo.
        Nomes campos;
    };
    const Nomes base = {"vBC", "vAliq", "vISSQN", "cMunFG", "cListServ"};
    for (const Caso& caso :
         {Caso{2.0, "1401", {"cSitTrib"}}, Caso{3.0, "1401", {}}, Caso{3.1, "14.01", {"indISS", "indIncentivo"}}}) {
        TDocumento doc;
        TISSQN& issqn = Imposto(Documento(doc, 55, caso.versao)).ISSQN;
        issqn.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
        issqn.cListServ = caso.cListServ;
        issqn.cMunFG = 3550308;
        issqn.vBC = Currency(10);
        // A copy for each case, since appending to the shared list would carry one version's
        // fields into the next.
        Nomes esperado = base;
        esperado.insert(esperado.end(), caso.campos.begin(), caso.campos.end());
        EXPECT_EQ(Filhos(doc.Gerar(), "ISSQN"), esperado) << caso.versao;
    }

    // A service item whose municipal tax holds nothing gets neither ISSQN nor ICMS.
    {
        TDocumento vazio;
        // The tax situation marks the item as a service while every other ISSQN field stays unset.
        Imposto(Documento(vazio, 55)).ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
        const Nomes grupos = Filhos(vazio.Gerar(), "imposto", 0);
        EXPECT_EQ(std::count(grupos.begin(), grupos.end(), "ISSQN"), 0);
        EXPECT_EQ(std::count(grupos.begin(), grupos.end(), "ICMS"), 0);
    }

    // From 3.10 the item 14.01 is the number 1401; written without the dot it reads 141.
    TDocumento doc;
    TISSQN& issqn = Imposto(Documento(doc, 55)).ISSQN;
    issqn.cListServ = "14.01";
    // One more than the 3550308 used above. The last digit of an IBGE municipality code is a check
    // digit, so the change makes the code invalid.
    issqn.cMunFG = 3550309;
    // The service list is checked against its table only with this option on; the two searches for
    // U06 below depend on it.
    doc.escritor.Opcoes.ValidarListaServicos = true;
    doc.Gerar();
    EXPECT_TRUE(TemAlerta(doc, "ID:U05/cMunFG(Código do Município FG) - Conteúdo inválido"));
    EXPECT_FALSE(TemAlerta(doc, "ID:U06/cListServ(Lista Prestação de Serviços) - Conteúdo inválido"));
    issqn.cListServ = "1401";
    doc.Gerar();
    EXPECT_TRUE(TemAlerta(doc, "ID:U06/cListServ(Lista Prestação de Serviços) - Conteúdo inválido"));
}

// The share percentage is set because the group depends on it, as
// TotalAproximadoOpcionalEPartilhaSoComPercentual shows. The remaining fields stay unset and must
// still be written.
TEST(NFeWICMSUFDest, BaseDoFCPDesde400EInterestadualComDuasCasas) {
    for (const double versao : {4.0, 3.1}) {
        TDocumento doc;
        TICMSUFDest& dest = Imposto(Documento(doc, 55, versao)).ICMSUFDest;
        dest.pICMSInterPart = Currency(100);
        dest.pICMSInter = Currency(12);
        const std::string& xml = doc.Gerar();
        Nomes esperado = {"vBCUFDest",      "vBCFCPUFDest", "pFCPUFDest",  "pICMSUFDest", "pICMSInter",
                          "pICMSInterPart", "vFCPUFDest",   "vICMSUFDest", "vICMSUFRemet"};
        // Position 1 is vBCFCPUFDest, the one field that 3.10 lacks. Reordering the list above
        // would make this remove the wrong name.
        if (versao < 4.0) esperado.erase(esperado.begin() + 1);
        EXPECT_EQ(Filhos(xml, "ICMSUFDest"), esperado);
        // The interstate rate has two decimals in both versions, 12 becoming 12.00, while the
        // share beside it has four.
        EXPECT_EQ(Texto(xml, "pICMSInter"), "12.00");
        EXPECT_EQ(Texto(xml, "pICMSInterPart"), "100.0000");  // the rate format from 3.10
    }
}

TEST(NFeWDevol, SempreComOIPIInterno) {
    TDocumento doc;
    // Only the returned percentage is set. The inner IPI group must come out anyway, with its
    // amount as 0.00.
    Documento(doc, 55).nfe.Det[0].pDevol = Currency(50);
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "det"), (Nomes{"prod", "imposto", "impostoDevol"}));
    EXPECT_EQ(Filhos(xml, "impostoDevol"), (Nomes{"pDevol", "IPI"}));
    EXPECT_EQ(Texto(xml, "vIPIDevol"), "0.00");
}

TEST(NFeWObsItem, ObservacoesDoItem) {
    TDocumento doc;
    TDetCollectionItem& item = Documento(doc).nfe.Det[0];
    // This note has a field name but no text, so it must be left out: the check below finds only
    // obsFisco inside obsItem.
    item.obsCont.xCampo = "Lote";
    item.obsFisco.xCampo = "Campo \"A&B\"";
    item.obsFisco.xTexto = "Conferido";
    item.infAdProd = "Uso adulto";
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "det"), (Nomes{"prod", "imposto", "infAdProd", "obsItem"}));
    EXPECT_EQ(Filhos(xml, "obsItem"), Nomes{"obsFisco"});
    // The name is written as an attribute, so quotes and the ampersand must both be escaped or the
    // XML would break.
    EXPECT_NE(xml.find("<obsFisco xCampo=\"Campo &quot;A&amp;B&quot;\">"), std::string::npos);

    struct Caso {
        std::string xCampo;
        const char* mensagem;
    };
    for (const Caso& caso :
         {Caso{std::string(21, 'x'), "Tamanho maior que o máximo permitido"}, Caso{"   ", "Nenhum valor informado"}}) {
        item.obsCont.xCampo = caso.xCampo;
        item.obsCont.xTexto = "Texto";
        const std::string& comAlerta = doc.Gerar();
        EXPECT_NE(comAlerta.find("<obsCont xCampo=\"" + caso.xCampo + "\">"), std::string::npos);
        EXPECT_TRUE(TemAlerta(doc, std::string("ID:VA03/xCampo(Identificação do Campo) - ") + caso.mensagem));
    }
}

}  // namespace
}  // namespace zori::teste
