// The groups after the items: totals, transport, billing, payment, intermediary, additional
// information, export, purchase, sugar cane and the technical responsible.
#include <gtest/gtest.h>

#include "NFeWFixture.h"

namespace zori::teste {
namespace {

using Nomes = std::vector<std::string>;

// Fills the caller's document and returns the same reference, so a test can go straight on to the
// group it changes. Call it once per TDocumento: PreencherNFCe appends its items and payments, and
// a second call would double them.
TDocumento& Documento(TDocumento& doc, double versao = 4.0, int modelo = 65) {
    PreencherNFCe(doc.nfe);
    doc.nfe.infNFe.Versao = versao;
    doc.nfe.Ide.modelo = modelo;
    return doc;
}

// Looks for a fragment, so callers can leave out the TAG path and the end of the message. Tests
// that must exclude other alerts compare the whole Alertas list instead.
bool TemAlerta(const TDocumento& doc, const std::string& trecho) {
    for (const std::string& alerta : doc.Alertas())
        if (alerta.find(trecho) != std::string::npos) return true;
    return false;
}

// ---- Totals -----------------------------------------------------------------------------------

TEST(NFeWTotal, CamposDoICMSTotPorVersao) {
    // Names in the order they must be written. Compared with 4.00, version 3.10 lacks vFCP,
    // vFCPST, vFCPSTRet and vIPIDevol, and version 2.00 also lacks vICMSDeson.
    const Nomes comum400 = {"vBC",       "vICMS", "vICMSDeson", "vFCP",   "vBCST", "vST", "vFCPST",
                            "vFCPSTRet", "vProd", "vFrete",     "vSeg",   "vDesc", "vII", "vIPI",
                            "vIPIDevol", "vPIS",  "vCOFINS",    "vOutro", "vNF"};
    const Nomes comum310 = {"vBC",   "vICMS", "vICMSDeson", "vBCST", "vST",     "vProd",  "vFrete", "vSeg",
                            "vDesc", "vII",   "vIPI",       "vPIS",  "vCOFINS", "vOutro", "vNF"};
    const Nomes comum200 = {"vBC",   "vICMS", "vBCST", "vST",  "vProd",   "vFrete", "vSeg",
                            "vDesc", "vII",   "vIPI",  "vPIS", "vCOFINS", "vOutro", "vNF"};
    for (const auto& [versao, esperado] :
         {std::pair{4.0, comum400}, std::pair{3.1, comum310}, std::pair{2.0, comum200}}) {
        TDocumento doc;
        // Wipes the totals of the fixture. Its vTotTrib of 24.68 would otherwise add a field that
        // is in none of the three lists. What remains are the fields written even when zero.
        Documento(doc, versao).nfe.Total = TTotal{};
        const std::string& xml = doc.Gerar();
        EXPECT_EQ(Filhos(xml, "ICMSTot"), esperado) << versao;
        EXPECT_EQ(Filhos(xml, "total"), Nomes{"ICMSTot"});
        EXPECT_EQ(Texto(xml, "vNF"), "0.00");
    }
}

TEST(NFeWTotal, ServicosERetencoes) {
    TDocumento doc;
    TTotal& total = Documento(doc).nfe.Total;
    // FromScaled counts ten-thousandths, so 1'2345 is 1.2345. The field is written with two
    // decimals, which gives 1.23.
    total.ICMSTot.qBCMono = Currency::FromScaled(1'2345);
    total.ISSQNtot.vServ = Currency(100);
    total.ISSQNtot.cRegTrib = TpcnRegTribISSQN::RTISSMEEPP;
    total.retTrib.vRetPrev = Currency(10);
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Texto(xml, "qBCMono"), "1.23");
    // vServ opens the group while dCompet is still unset. The date element is written all the
    // same, and the gap is reported as an alert.
    EXPECT_EQ(Filhos(xml, "ISSQNtot"), (Nomes{"vServ", "dCompet", "cRegTrib"}));
    EXPECT_EQ(Texto(xml, "cRegTrib"), "6");
    EXPECT_TRUE(TemAlerta(doc, "ID:W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor informado"));
    EXPECT_EQ(Filhos(xml, "retTrib"), Nomes{"vRetPrev"});

    // Only the five values open the service totals; negative values open nothing.
    total.ISSQNtot = TISSQNtot{};
    // vISSRet is not among the values that open ISSQNtot, so a positive amount in it alone must
    // not produce the group.
    total.ISSQNtot.vISSRet = Currency(5);
    total.retTrib.vRetPrev = Currency(-10);
    EXPECT_EQ(Filhos(doc.Gerar(), "total"), Nomes{"ICMSTot"});
}

// ---- Transport and billing --------------------------------------------------------------------

TEST(NFeWTransp, GruposDoTransporte) {
    TDocumento doc;
    TTransp& transp = Documento(doc).nfe.Transp;
    // With nothing but the freight mode set, the group holds that single field and none of the
    // optional subgroups.
    transp.modFrete = TpcnModalidadeFrete::mfContaEmitente;
    EXPECT_EQ(Filhos(doc.Gerar(), "transp"), Nomes{"modFrete"});

    transp.Transporta.IE = " ISENTO ";
    transp.Transporta.UF = "XX";
    // One filled field is enough to open retTransp. Its other fields then appear with zeros, which
    // is what the vServ and cMunFG checks below rely on.
    transp.retTransp.CFOP = "5.352";
    transp.veicTransp.placa = "ABC1D23";
    // One trailer more than the maximum of five. Going over the limit raises an alert but drops
    // nothing, so six reboque elements are expected.
    for (int i = 0; i < 6; ++i) transp.Reboque.New().placa = "XYZ9876";
    transp.vagao = "V1";
    TVolCollectionItem& vol = transp.Vol.New();
    // 1'5000 ten-thousandths are 1.5, written with three decimals as 1.500.
    vol.pesoL = Currency::FromScaled(1'5000);
    vol.Lacres.New().nLacre = "L1";
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "transp"), (Nomes{"modFrete", "transporta", "retTransp", "veicTransp", "reboque", "reboque",
                                            "reboque", "reboque", "reboque", "reboque", "vagao", "vol"}));
    EXPECT_EQ(Filhos(xml, "transporta"), (Nomes{"IE", "UF"}));
    // Occurrence 0 is the issuer's IE, so the carrier's is number 1. The blanks around ISENTO are
    // trimmed.
    EXPECT_EQ(Texto(xml, "IE", 1), "ISENTO");
    EXPECT_TRUE(TemAlerta(doc, "ID:X10/UF(Sigla da UF) - Conteúdo inválido"));
    EXPECT_EQ(Texto(xml, "vServ"), "0.00");
    // Number 0 is the municipality in ide; number 1 is the unset one of retTransp, written as 0
    // together with an alert.
    EXPECT_EQ(Texto(xml, "cMunFG", 1), "0");
    EXPECT_TRUE(TemAlerta(doc, "ID:X17/cMunFG(Código do Município FG) - Conteúdo inválido"));
    EXPECT_TRUE(
        TemAlerta(doc, "ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5"));
    // qVol was not set, yet it is written as 0 once the volume exists.
    EXPECT_EQ(Filhos(xml, "vol"), (Nomes{"qVol", "pesoL", "lacres"}));
    EXPECT_EQ(Texto(xml, "qVol"), "0");
    EXPECT_EQ(Texto(xml, "pesoL"), "1.500");
}

// Dots and the dash are removed on writing, leaving the twelve digits. The misplaced dash matters:
// the result must not depend on one fixed mask.
TEST(NFeWTransp, IEDoTransportadorEmDigitos) {
    TDocumento doc;
    Documento(doc).nfe.Transp.Transporta.IE = "110.042.490-114";
    EXPECT_EQ(Texto(doc.Gerar(), "IE", 1), "110042490114");
}

// The carrier's IE is checked only with the option on, against the IE and UF as the model
// holds them, and never when it is exempt; vehicle and trailer states are always checked.
TEST(NFeWTransp, ConferenciasDeIEEDeUF) {
    // alertaIE is the expected outcome for the pair of number and option, not an input to the
    // writer.
    struct Caso {
        const char* IE;
        bool validar;
        bool alertaIE;
    };
    // The number ending in 114 passes and the one ending in 115 fails, which only shows with the
    // option on. The exempt carrier stays silent even then.
    for (const Caso& caso : {Caso{"110.042.490.114", true, false}, Caso{"110.042.490.115", true, true},
                             Caso{"110.042.490.115", false, false}, Caso{" ISENTO ", true, false}}) {
        TDocumento doc;
        TTransporta& transportadora = Documento(doc).nfe.Transp.Transporta;
        transportadora.xNome = "Transportes Rapidos";
        transportadora.IE = caso.IE;
        transportadora.UF = "SP";
        doc.escritor.Opcoes.ValidarInscricoes = caso.validar;
        doc.Gerar();
        EXPECT_EQ(TemAlerta(doc, "ID:X07/IE(Inscrição Estadual) - Conteúdo inválido"), caso.alertaIE) << caso.IE;
        // The exact count makes sure that the extra carrier data causes no other alert.
        EXPECT_EQ(doc.Alertas().size(), caso.alertaIE ? 1u : 0u) << testing::PrintToString(doc.Alertas());
    }

    TDocumento doc;
    TTransp& transp = Documento(doc).nfe.Transp;
    transp.veicTransp.placa = "ABC1D23";
    // Both states are invalid but still written: the alert reports the value and does not remove
    // it.
    transp.veicTransp.UF = "ZZ";
    TreboqueCollectionItem& reboque = transp.Reboque.New();
    reboque.placa = "XYZ9876";
    reboque.UF = "YY";
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "veicTransp"), (Nomes{"placa", "UF"}));
    // Comparing complete texts also checks the path. The second alert starts again from transp, so
    // veicTransp was removed from the path when its group closed.
    EXPECT_EQ(doc.Alertas(), (Nomes{"TAG:<transp><veicTransp> ID:X20/UF(Sigla da UF) - Conteúdo inválido.",
                                    "TAG:<transp><reboque> ID:X24/UF(Sigla da UF) - Conteúdo inválido."}));
}

TEST(NFeWCobr, FaturaEDuplicatasPorVersaoEOpcao) {
    // alertas counts only the alerts raised inside cobr.
    struct Caso {
        double versao;
        bool obrigatorios;
        Nomes fat;
        Nomes dup;
        std::size_t alertas;
    };
    // In 4.00 nDup and dVenc are written although unset, which accounts for two alerts; the option
    // adds the other fat fields and a third alert. In 3.10 the option changes nothing and unset
    // fields are skipped, so no alert is expected.
    for (const Caso& caso :
         {Caso{4.0, true, {"nFat", "vOrig", "vDesc", "vLiq"}, {"nDup", "dVenc", "vDup"}, 3},
          Caso{4.0, false, {"vLiq"}, {"nDup", "dVenc", "vDup"}, 2}, Caso{3.1, true, {"vLiq"}, {"vDup"}, 0}}) {
        TDocumento doc;
        TCobr& cobr = Documento(doc, caso.versao, 55).nfe.Cobr;
        cobr.Fat.vLiq = Currency(10);
        cobr.Dup.New().vDup = Currency(10);
        doc.escritor.Opcoes.CamposFatObrigatorios = caso.obrigatorios;
        doc.nfe.Dest.EnderDest = TenderDest{};  // keep the recipient's own alerts out
        const std::string& xml = doc.Gerar();
        EXPECT_EQ(Filhos(xml, "cobr"), (Nomes{"fat", "dup"}));
        EXPECT_EQ(Filhos(xml, "fat"), caso.fat) << caso.versao << caso.obrigatorios;
        EXPECT_EQ(Filhos(xml, "dup"), caso.dup) << caso.versao;
        std::size_t alertasCobr = 0;
        // Filters by path, because this document uses model 55 and may raise alerts in groups that
        // this test is not about.
        for (const std::string& alerta : doc.Alertas())
            if (alerta.find("<cobr>") != std::string::npos) ++alertasCobr;
        EXPECT_EQ(alertasCobr, caso.alertas) << caso.versao << caso.obrigatorios;
    }
}

// All fields of each entry are filled, so the only alert left is the one about the limit. The 121
// entries are still all written.
TEST(NFeWCobr, LimiteDe120Duplicatas) {
    TDocumento doc;
    TCobr& cobr = Documento(doc).nfe.Cobr;
    for (int i = 0; i < 121; ++i) {
        TDupCollectionItem& dup = cobr.Dup.New();
        dup.nDup = "001";
        dup.dVenc = TDateTime::Encode(2027, 1, 10);
        dup.vDup = Currency(1);
    }
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Contar(xml, "dup"), 121);
    EXPECT_EQ(doc.Alertas(), Nomes{"TAG:<cobr> ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo "
                                   "permitido - Máximo 120."});
}

// ---- Payment and intermediary -----------------------------------------------------------------

TEST(NFeWPag, FormaPorVersao) {
    // Version 3.10 has no detPag: each payment becomes a pag of its own, hence two of them, and
    // the change is not written.
    TDocumento doc310;
    const std::string& antigo = Documento(doc310, 3.1).Gerar();
    EXPECT_EQ(Contar(antigo, "pag"), 2);
    EXPECT_EQ(Filhos(antigo, "pag", 1), (Nomes{"tPag", "vPag", "card"}));
    EXPECT_FALSE(Existe(antigo, "vTroco"));

    TDocumento semPagamento;
    // Removing the payments is followed by setting the change to zero, since that amount belongs
    // to the list and not to a payment. The 4.00 document must still contain pag, empty and
    // without alerts.
    Documento(semPagamento).nfe.pag.Clear();
    semPagamento.nfe.pag.vTroco = Currency(0);
    EXPECT_EQ(Filhos(semPagamento.Gerar(), "pag"), Nomes{});
    EXPECT_TRUE(semPagamento.Alertas().empty());
}

TEST(NFeWPag, CamposDoPagamento) {
    TDocumento doc;
    // Added after the two payments of the fixture, so its detPag is number 2. Its card group is
    // only number 1, because the cash payment has none.
    TpagCollectionItem& pix = Documento(doc).nfe.pag.New();
    pix.indPag = TpcnIndicadorPagamento::ipVista;
    pix.tPag = TpcnFormaPagamento::fpPagamentoInstantaneo;
    pix.vPag = Currency(5);
    // Filling UFPag alone brings out CNPJPag as well: the two are written as a pair, and the empty
    // one is reported.
    pix.UFPag = "SP";
    pix.tpIntegra = TtpIntegra::tiPagIntegrado;
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "detPag", 2), (Nomes{"indPag", "tPag", "vPag", "CNPJPag", "UFPag", "card"}));
    // The integration type opens the card group, and the card fields left blank are skipped.
    EXPECT_EQ(Filhos(xml, "card", 1), Nomes{"tpIntegra"});
    EXPECT_TRUE(TemAlerta(doc, "ID:YA03c/CNPJPag(CNPJ Transacional do Pagamento) - Nenhum valor informado"));

    // The card group follows the integration type, whatever the card fields hold.
    doc.nfe.pag[2].tpIntegra = TtpIntegra::tiNaoInformado;
    doc.nfe.pag[2].cAut = "999";
    EXPECT_EQ(Filhos(doc.Gerar(), "detPag", 2), (Nomes{"indPag", "tPag", "vPag", "CNPJPag", "UFPag"}));
}

// The fixture's payments are cleared first so that exactly 101 remain, one over the limit. As with
// the other lists, all are written and one alert is raised.
TEST(NFeWPag, CentoEUmPagamentos) {
    TDocumento doc;
    TpagCollection& pag = Documento(doc).nfe.pag;
    pag.Clear();
    for (int i = 0; i < 101; ++i) pag.New().vPag = Currency(1);
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Contar(xml, "detPag"), 101);
    EXPECT_EQ(doc.Alertas(),
              Nomes{"TAG: ID:YA01/pag() - Número de ocorrências maior que o máximo permitido - Máximo 100."});
}

TEST(NFeWIntermed, SoComCNPJOuIdentificacao) {
    TDocumento doc;
    // Blanks alone do not count as an identification, so the group must stay out.
    Documento(doc).nfe.infIntermed.idCadIntTran = "  ";
    EXPECT_FALSE(Existe(doc.Gerar(), "infIntermed"));
    doc.nfe.infIntermed.CNPJ = "11222333000181";
    doc.nfe.infIntermed.idCadIntTran = "loja-parceira";
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "infIntermed"), (Nomes{"CNPJ", "idCadIntTran"}));
    const Nomes grupos = Filhos(xml, "infNFe");
    // Looks at the element right after pag to fix the position of the group. The lookup relies on
    // pag being present, which the fixture's payments ensure.
    EXPECT_EQ(*(std::find(grupos.begin(), grupos.end(), "pag") + 1), "infIntermed");
}

// ---- Closing groups ---------------------------------------------------------------------------

TEST(NFeWInfAdic, ObservacoesEscapadasELimitesDeNome) {
    TDocumento doc;
    TInfAdic& info = Documento(doc).nfe.InfAdic;
    TobsContCollectionItem& cont = info.obsCont.New();
    cont.xCampo = " Cliente & Cia ";
    cont.xTexto = "Fidelidade";
    TobsFiscoCollectionItem& fisco = info.obsFisco.New();
    fisco.xCampo = " Regime \"especial\" ";
    fisco.xTexto = "Sim";
    TobsContCollectionItem& longo = info.obsCont.New();
    // 21 characters exceed the maximum for this name and must cause the only alert of the
    // document.
    longo.xCampo = std::string(21, 'c');
    longo.xTexto = "x";
    TprocRefCollectionItem& processo = info.procRef.New();
    // Both nProc and indProc reach the output; tpAto is set too but is not expected in the group.
    processo.nProc = "123";
    processo.indProc = TpcnIndicadorProcesso::ipJusticaFederal;
    processo.tpAto = TtpAto::taTermoAcordo;
    const std::string& xml = doc.Gerar();
    // The entries were added as obsCont, obsFisco, obsCont, yet each list is written as a block,
    // so both obsCont come first.
    EXPECT_EQ(Filhos(xml, "infAdic"), (Nomes{"infCpl", "obsCont", "obsCont", "obsFisco", "procRef"}));
    // The taxpayer's field name keeps its blanks; the tax office's is trimmed.
    EXPECT_NE(xml.find("<obsCont xCampo=\" Cliente &amp; Cia \">"), std::string::npos);
    // Searched in the raw text because the helpers return element names and decoded contents, not
    // attributes or their escaping.
    EXPECT_NE(xml.find("<obsFisco xCampo=\"Regime &quot;especial&quot;\">"), std::string::npos);
    EXPECT_EQ(Filhos(xml, "procRef"), (Nomes{"nProc", "indProc"}));
    EXPECT_EQ(doc.Alertas(), Nomes{"TAG:<infAdic> ID:ZO5/xCampo(Identificação do Campo) - Tamanho maior que o máximo "
                                   "permitido."});
}

TEST(NFeWExporta, CamposPorVersao) {
    TDocumento doc;
    TExporta& exporta = Documento(doc).nfe.exporta;
    // The dispatch place alone does not open the group; the export place set further down does.
    exporta.xLocDespacho = "Porto";
    EXPECT_FALSE(Existe(doc.Gerar(), "exporta"));
    exporta.xLocExporta = "Santos";
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Filhos(xml, "exporta"), (Nomes{"UFSaidaPais", "xLocExporta", "xLocDespacho"}));
    // The missing state is reported twice, once as not informed and once as invalid content.
    EXPECT_TRUE(
        TemAlerta(doc, "ID:ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) - Nenhum valor"));
    EXPECT_TRUE(
        TemAlerta(doc, "ID:ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) - Conteúdo inválido"));

    doc.nfe.infNFe.Versao = 2.0;
    // Version 2.00 reads a different pair of fields. The 4.00 fields are still filled from above,
    // so their absence shows that the version alone decides.
    exporta.UFembarq = "SP";
    exporta.xLocEmbarq = "Santos";
    EXPECT_EQ(Filhos(doc.Gerar(), "exporta"), (Nomes{"UFEmbarq", "xLocEmbarq"}));
}

TEST(NFeWCana, FornecimentoDiarioComAtributoNoCaminhoDosAlertas) {
    TDocumento doc;
    TCana& cana = Documento(doc).nfe.cana;
    cana.safra = "2026/2027";
    cana.ref = "12/2026";
    // 32 entries for a limit of 31, to raise the occurrence alert with every day still written.
    for (int dia = 1; dia <= 32; ++dia) {
        TForDiaCollectionItem& fornecimento = cana.fordia.New();
        fornecimento.dia = dia;
        fornecimento.qtde = Currency(10);
    }
    cana.deduc.New().vDed = Currency(1);  // no description
    // Matches 32 days of 10. The total is written with ten decimals.
    cana.qTotMes = 320;
    const std::string& xml = doc.Gerar();
    EXPECT_EQ(Contar(xml, "forDia"), 32);
    EXPECT_NE(xml.find("<forDia dia=\"5\">"), std::string::npos);
    EXPECT_EQ(Texto(xml, "qTotMes"), "320.0000000000");
    EXPECT_TRUE(TemAlerta(doc,
                          "ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - Número de ocorrências maior que "
                          "o máximo permitido - Máximo 31."));
    // A group opened with an attribute stays in the path of the alerts that follow.
    EXPECT_TRUE(TemAlerta(doc, "<forDia dia=\"32\"><deduc> ID:ZC11/xDed")) << testing::PrintToString(doc.Alertas());
}

TEST(NFeWRespTec, CNPJEmBrancoAindaAbreOGrupo) {
    TDocumento doc;
    // Unlike the intermediary group, this one opens for blanks: the test is on the stored text
    // before trimming, and the useless CNPJ becomes an alert. Only a cleared field keeps the group
    // out.
    Documento(doc).nfe.infRespTec.CNPJ = "  ";
    const std::string& xml = doc.Gerar();
    EXPECT_TRUE(Existe(xml, "infRespTec"));
    EXPECT_TRUE(TemAlerta(doc, "ID:#82/CNPJ"));
    doc.nfe.infRespTec.CNPJ.clear();
    EXPECT_FALSE(Existe(doc.Gerar(), "infRespTec"));
    doc.nfe.infRespTec.CNPJ = "11222333000181";
    // The CNPJ is valid again, so the missing group can only come from the version.
    doc.nfe.infNFe.Versao = 3.1;
    EXPECT_FALSE(Existe(doc.Gerar(), "infRespTec"));
}

}  // namespace
}  // namespace zori::teste
