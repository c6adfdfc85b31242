/*
 * Checks that TNFeR turns the XML text of an invoice into the fields of a TNFe model, and that it
 * refuses texts it cannot use. A reader is bound to a model, gets its text in Leitor.Arquivo and
 * fills the model when LerXml runs, so presets and text must be in place before that call. Ler
 * wraps these steps for a fresh model; tests that need preset fields or expect an exception drive
 * the reader themselves. The texts are two fixture files, variants of them edited with ReplaceAll,
 * short literals and real samples. The last tests cover the model's own text setter and the less
 * common groups.
 */
#include "collection/NFeR.h"

#include <gtest/gtest.h>

#include "platform/StrUtils.h"
#include "tests/collection/LeituraFixtures.h"

namespace zori {
namespace {

using teste::AmostraNFCe;
using teste::AmostraNFeProcessada;
using teste::Fixture;

// Reads a text into a fresh model, as the document does.
TNFe Ler(const std::string& xml) {
    // The model is declared before the reader because TNFeR is built on it and fills it in place;
    // what Ler returns is this same object after LerXml.
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = xml;
    // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, so it cannot be
    // used in a function that returns a TNFe. After a false result the test goes on with whatever
    // was read.
    EXPECT_TRUE(leitor.LerXml());
    return nfe;
}

// Changes the version wherever it is written as versao="4.00" with double quotes, so the same
// fixture can be read as an older layout. With "3.10" the content stays that of a 4.00 document
// and only the attribute differs, which leaves the reader's version checks as the one thing under
// test.
std::string ComVersao(std::string xml, std::string_view versao) {
    return ReplaceAll(xml, "versao=\"4.00\"", "versao=\"" + std::string(versao) + "\"");
}

TEST(NFeRFrame, ReadsIdentificationAndPartiesOfAFullDocument) {
    const TNFe nfe = Ler(Fixture("nfe-todos-grupos.xml"));
    // The access key inside the Id agrees with the fields below: 35 is cUF, 55 the model,
    // 000001234 is nNF and 00001234 is cNF. Edit the fixture's key and these fields together.
    EXPECT_EQ(nfe.infNFe.ID, "NFe35240512345678000195550010000012341000012345");
    EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.0);
    EXPECT_EQ(nfe.Ide.cUF, 35);
    EXPECT_EQ(nfe.Ide.cNF, 1234);
    EXPECT_EQ(nfe.Ide.natOp, "Venda & devolução");
    EXPECT_EQ(nfe.Ide.modelo, 55);
    EXPECT_EQ(nfe.Ide.nNF, 1234);
    EXPECT_EQ(nfe.Ide.dEmi, TDateTime::Encode(2024, 5, 6, 10, 15, 30));  // the offset is ignored
    EXPECT_EQ(nfe.Ide.dSaiEnt, TDateTime::Encode(2024, 5, 6, 11, 0, 0));
    EXPECT_EQ(nfe.Ide.tpNF, TpcnTipoNFe::tnEntrada);
    EXPECT_EQ(nfe.Ide.idDest, TpcnDestinoOperacao::doInterestadual);
    EXPECT_EQ(nfe.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(nfe.Ide.indIntermed, TindIntermed::iiOperacaoComIntermediador);
    EXPECT_EQ(nfe.Ide.verProc, "Loja 1.0");

    // Fatal, because the lines below index all four entries. The entries are of different kinds,
    // and the checks on the neighbouring members show that one kind does not spill into another.
    ASSERT_EQ(nfe.Ide.NFref.Count(), 4u);
    EXPECT_EQ(nfe.Ide.NFref[0].refNFe, "35240512345678000195550010000011111000011111");
    EXPECT_EQ(nfe.Ide.NFref[1].RefNF.modelo, 1);
    EXPECT_EQ(nfe.Ide.NFref[1].RefNF.nNF, 77);
    EXPECT_EQ(nfe.Ide.NFref[1].RefECF.modelo, TpcnECFModRef::ECFModRefVazio);  // "01" is no ECF model
    EXPECT_EQ(nfe.Ide.NFref[2].RefNFP.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe.Ide.NFref[2].RefNFP.modelo, "4");  // the number's text
    EXPECT_EQ(nfe.Ide.NFref[2].RefNF.nNF, 0);        // a rural note fills no paper-note fields
    EXPECT_EQ(nfe.Ide.NFref[3].RefECF.modelo, TpcnECFModRef::ECFModRef2D);
    EXPECT_EQ(nfe.Ide.NFref[3].RefECF.nCOO, "000123");

    EXPECT_EQ(nfe.Emit.CNPJCPF, "12345678000195");
    EXPECT_EQ(nfe.Emit.xNome, "Farmácia Boa Saúde");
    EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
    // CEP is held as a number, so a leading zero is not kept: the eight digits 01001000 become
    // 1001000.
    EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1001000);
    // A missing country is Brazil for the issuer and the recipient, not for a place.
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe.Dest.xNome, "Cliente <VIP>");
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "Brasil");
    EXPECT_EQ(nfe.Dest.Email, "c@x.com");
    EXPECT_EQ(nfe.Retirada.CNPJCPF, "11111111000191");
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    EXPECT_EQ(nfe.Retirada.xPais, "");
    ASSERT_EQ(nfe.autXML.Count(), 2u);
    EXPECT_EQ(nfe.autXML[1].CNPJCPF, "12345678909");
}

TEST(NFeRFrame, VersionGatesChooseTheDateFormsAndNewerFields) {
    const std::string fixture = Fixture("nfe-todos-grupos.xml");
    TNFe antigo;
    // Both fields are preset to values the fixture does not give: at 4.00 it yields
    // iiOperacaoComIntermediador, and at 3.10 indFinal becomes cfConsumidorFinal. If they still
    // hold the presets after reading, the reader left them alone.
    antigo.Ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    antigo.Ide.indFinal = TpcnConsumidorFinal::cfNao;
    TNFeR leitor(antigo);
    leitor.Leitor.Arquivo = ComVersao(fixture, "2.00");
    leitor.LerXml();
    // The fixture carries both date forms with different days. At 2.00 the result is 2000-01-01,
    // at 3.10 it is 2024-05-06 10:15:30, so the version alone decides which element is used.
    EXPECT_EQ(antigo.Ide.dEmi, TDateTime::Encode(2000, 1, 1));  // dEmi, not dhEmi
    EXPECT_EQ(antigo.Ide.dSaiEnt, TDateTime());
    EXPECT_EQ(antigo.Ide.indIntermed, TindIntermed::iiOperacaoSemIntermediador);
    EXPECT_EQ(antigo.Ide.indFinal, TpcnConsumidorFinal::cfNao);
    EXPECT_EQ(antigo.pag.Count(), 0u);  // no payments before 3.00
    EXPECT_EQ(antigo.Total.ISSQNtot.dCompet, TDateTime());
    EXPECT_EQ(antigo.Det[0].Prod.cBenef, "");

    // 3.10 lies between the two gates: it already takes the date with time and indFinal, but not
    // yet indIntermed, indEscala or the presumed credits, which the same fixture does yield at
    // 4.00.
    TNFe v310;
    v310.Ide.indIntermed = TindIntermed::iiOperacaoSemIntermediador;
    TNFeR leitor310(v310);
    leitor310.Leitor.Arquivo = ComVersao(fixture, "3.10");
    leitor310.LerXml();
    EXPECT_EQ(v310.Ide.dEmi, TDateTime::Encode(2024, 5, 6, 10, 15, 30));
    EXPECT_EQ(v310.Ide.indIntermed, TindIntermed::iiOperacaoSemIntermediador);
    EXPECT_EQ(v310.Ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
    EXPECT_EQ(v310.Det[0].Prod.indEscala, TpcnIndEscala::ieNenhum);
    EXPECT_EQ(v310.Det[0].Prod.CredPresumido.Count(), 0u);
    // Before 4.00 each payment is a pag group of its own: the one pag group is one payment.
    EXPECT_EQ(v310.pag.Count(), 1u);
    // At 4.00 the same text gives two payments and a change of 4.81; here the change stays zero.
    EXPECT_TRUE(v310.pag.vTroco.IsZero());
}

TEST(NFeRFrame, DefaultsForAbsentGroupsAndCodes) {
    TNFe nfe;
    // The text below has no dest group. The preset name must survive the reading, while indIEDest
    // still ends up as inNaoContribuinte.
    nfe.Dest.xNome = "intocado";
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo =
        "<NFe><infNFe versao='4.00' Id='NFe1'><ide><cNF>00000000</cNF></ide><emit><enderEmit><xLgr>R</xLgr>"
        "</enderEmit></emit><total/></infNFe></NFe>";
    leitor.LerXml();
    // A cNF made only of zeros is stored as -2, not 0, whereas 00001234 would simply be 1234. Code
    // that reads cNF has to expect the negative value.
    EXPECT_EQ(nfe.Ide.cNF, -2);
    EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
    EXPECT_EQ(nfe.Dest.xNome, "intocado");
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.signature.URI, "");
    EXPECT_EQ(nfe.signature.DigestValue, "");
    EXPECT_TRUE(nfe.procNFe.nProt.empty());
}

TEST(NFeRFrame, RefusesATextWithoutIdOrVersion) {
    // Each row pairs a text with the message it must raise. An Id of just "NFe", with nothing
    // after the prefix, counts as missing, and so does a version that is not a number or is
    // negative. No row lacks both attributes, so the test does not fix which one is reported
    // first.
    const std::pair<const char*, const char*> casos[] = {
        {"<infNFe versao=\"4.00\" Id=\"NFe\">", "Não encontrei o atributo: Id"},
        {"<infNFe versao=\"4.00\">", "Não encontrei o atributo: Id"},
        {"<infNFe Id=\"NFe35\">", "Não encontrei o atributo: versao"},
        {"<infNFe versao=\"x\" Id=\"NFe35\">", "Não encontrei o atributo: versao"},
        {"<infNFe versao=\"-1\" Id=\"NFe35\">", "Não encontrei o atributo: versao"},
    };
    for (const auto& [xml, mensagem] : casos) {
        TNFe nfe;
        TNFeR leitor(nfe);
        leitor.Leitor.Arquivo = xml;
        try {
            leitor.LerXml();
            // Reached only when LerXml returns normally, which is itself the failure; without this
            // line a reader that accepted the text would pass unnoticed.
            ADD_FAILURE() << xml;
        } catch (const EZORiException& e) {
            // what() returns a C string, so EXPECT_STREQ is needed to compare the characters;
            // EXPECT_EQ would compare pointers.
            EXPECT_STREQ(e.what(), mensagem) << xml;
        }
    }
}

TEST(NFeRFrame, ABareDocumentAndItsProcessedFormReadAlikeButForTheProtocol) {
    const std::string nfe = Fixture("nfe-todos-grupos.xml");
    // The protocol is placed beside the document, not inside it, and both are wrapped in nfeProc.
    // Its key repeats the one in the fixture's Id.
    const std::string protocolo =
        "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009</verAplic>"
        "<chNFe>35240512345678000195550010000012341000012345</chNFe><dhRecbto>2024-05-06T10:16:00-03:00</dhRecbto>"
        "<nProt>135240000000001</nProt><digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
        "</infProt></protNFe>";
    const TNFe nua = Ler(nfe);
    // The wrapper deliberately carries another version, 3.10, than the infNFe inside it.
    const TNFe processada = Ler("<nfeProc versao=\"3.10\" xmlns=\"x\">" + nfe + protocolo + "</nfeProc>");
    EXPECT_DOUBLE_EQ(processada.infNFe.Versao, 4.0);  // infNFe's version, not nfeProc's
    EXPECT_EQ(processada.Det.Count(), nua.Det.Count());
    EXPECT_EQ(processada.Total.ICMSTot.vNF, nua.Total.ICMSTot.vNF);
    // Also guards the choice of version: were the wrapper's 3.10 used, the payments would count as
    // one instead of two.
    EXPECT_EQ(processada.pag.Count(), nua.pag.Count());
    // With no protocol in the text cStat stays 0, which is how a bare document differs from the
    // processed one with its 100.
    EXPECT_EQ(nua.procNFe.cStat, 0);
    EXPECT_EQ(processada.procNFe.cStat, 100);
    EXPECT_EQ(processada.procNFe.nProt, "135240000000001");
    EXPECT_EQ(processada.procNFe.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(processada.procNFe.dhRecbto, TDateTime::Encode(2024, 5, 6, 10, 16, 0));
    EXPECT_EQ(processada.procNFe.xMotivo, "Autorizado o uso da NF-e");
}

TEST(NFeRFrame, ADocumentQuotedWithApostrophesReadsItsItems) {
    // Swaps all double quotes in the fixture, so the attributes of the frame, the items and the
    // obsCont entries are all in apostrophes.
    const std::string xml = ReplaceAll(Fixture("nfe-todos-grupos.xml"), "\"", "'");
    const TNFe nfe = Ler(xml);
    ASSERT_EQ(nfe.Det.Count(), 3u);
    EXPECT_EQ(nfe.Det[1].Prod.cProd, "003");
    EXPECT_EQ(nfe.InfAdic.obsCont[0].xCampo, "c1");
}

TEST(NFeRFrame, EachAttributeIsReadWithItsOwnQuote) {
    const std::string xml = Fixture("nfe-todos-grupos.xml");
    // Only the attributes of the frame change here and the items keep their double quotes. The
    // searched text must match the fixture exactly, attribute order included, or nothing is
    // replaced and the case repeats the plain fixture.
    const std::string apostrofosNoFrame =
        ReplaceAll(ReplaceAll(xml, "versao=\"4.00\" Id=\"NFe35240512345678000195550010000012341000012345\"",
                              "versao='4.00' Id='NFe35240512345678000195550010000012341000012345'"),
                   "xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "xmlns='http://www.portalfiscal.inf.br/nfe'");
    // The reverse mix: items 1 and 3 use apostrophes while item 2 and the frame keep double
    // quotes. A reader that settled on one quote for the whole text would lose items or their
    // numbers.
    const std::string apostrofosNosItens =
        ReplaceAll(ReplaceAll(xml, "nItem=\"1\"", "nItem='1'"), "nItem=\"3\"", "nItem='3'");
    for (const std::string& texto : {apostrofosNoFrame, apostrofosNosItens}) {
        const TNFe nfe = Ler(texto);
        EXPECT_EQ(nfe.infNFe.ID, "NFe35240512345678000195550010000012341000012345");
        ASSERT_EQ(nfe.Det.Count(), 3u);
        EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
        EXPECT_EQ(nfe.Det[1].Prod.cProd, "003");
        EXPECT_EQ(nfe.Det[2].Prod.nItem, 2);
    }
}

TEST(NFeRItens, ReadsItemsInDocumentOrderEachFromItsOwnText) {
    const TNFe nfe = Ler(Fixture("nfe-todos-grupos.xml"));
    // The fixture lists its items as 1, 3, 2, and Det keeps that order instead of sorting by
    // nItem. Hence Det[1] is item 3 with product 003 and Det[2] is item 2, here and in the other
    // tests on this fixture.
    ASSERT_EQ(nfe.Det.Count(), 3u);
    EXPECT_EQ(nfe.Det[0].Prod.nItem, 1);
    EXPECT_EQ(nfe.Det[1].Prod.nItem, 3);
    EXPECT_EQ(nfe.Det[2].Prod.nItem, 2);
    EXPECT_EQ(nfe.Det[2].Prod.cProd, "002");

    const TProd& prod = nfe.Det[0].Prod;
    // Escaped text is decoded once: an escaped "<" neither cuts the item nor turns
    // "&amp;lt;" into "<".
    EXPECT_EQ(prod.xProd, "Dipirona <500mg> &lt;gotas&gt;");
    EXPECT_EQ(prod.CFOP, "5102");
    EXPECT_EQ(prod.qCom, Currency(2));
    // The unit price is a double and keeps ten decimals, while amounts such as vDesc are Currency
    // and are compared exactly.
    EXPECT_DOUBLE_EQ(prod.vUnCom, 12.3456789012);
    EXPECT_EQ(prod.vDesc, *Currency::Parse("0.50"));
    EXPECT_EQ(prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(nfe.Det[1].Prod.IndTot, TpcnIndicadorTotal::itNaoSomaTotalNFe);
    EXPECT_EQ(prod.indEscala, TpcnIndEscala::ieRelevante);
    ASSERT_EQ(prod.CredPresumido.Count(), 1u);
    EXPECT_DOUBLE_EQ(prod.CredPresumido[0].pCredPresumido, 2.5);
    EXPECT_DOUBLE_EQ(prod.CredPresumido[0].vCredPresumido, 1.25);
    // Two import declarations with two additions each show that the nested lists stay apart: F2 is
    // the second addition of the first declaration and F3 the first of the second.
    ASSERT_EQ(prod.DI.Count(), 2u);
    ASSERT_EQ(prod.DI[0].adi.Count(), 2u);
    ASSERT_EQ(prod.DI[1].adi.Count(), 2u);
    EXPECT_EQ(prod.DI[0].adi[1].cFabricante, "F2");
    EXPECT_EQ(prod.DI[1].adi[0].cFabricante, "F3");
    EXPECT_EQ(prod.DI[1].xLocDesemb, "Vitória");
    EXPECT_EQ(prod.DI[0].tpViaTransp, TpcnTipoViaTransp::tvMaritima);
    EXPECT_EQ(prod.DI[1].tpViaTransp, TpcnTipoViaTransp::tvAerea);
    EXPECT_EQ(prod.DI[0].tpIntermedio, TpcnTipoIntermedio::tiContaOrdem);
    EXPECT_EQ(prod.DI[0].CNPJ, "33333333000191");
    // The first declaration has a CNPJ and the second does not; the empty value shows that nothing
    // is carried over from the entry before.
    EXPECT_EQ(prod.DI[1].CNPJ, "");
    EXPECT_EQ(prod.rastro[0].dVal, TDateTime::Encode(2026, 1, 1));
    EXPECT_EQ(prod.med[0].vPMC, *Currency::Parse("15.90"));
    EXPECT_EQ(nfe.Det[0].infAdProd, "Lote L1");
    EXPECT_EQ(nfe.Det[0].pDevol, Currency(100));
    EXPECT_EQ(nfe.Det[0].vIPIDevol, *Currency::Parse("1.50"));
    EXPECT_EQ(nfe.Det[0].obsCont.xCampo, "campoC");
    EXPECT_EQ(nfe.Det[0].obsFisco.xTexto, "texto F");

    // The fuel group belongs to item 3, which is Det[1] in document order.
    const TComb& comb = nfe.Det[1].Prod.comb;
    EXPECT_EQ(comb.cProdANP, 320102001);
    EXPECT_EQ(comb.UFcons, "SP");
    EXPECT_EQ(comb.CIDE.vCIDE, Currency(1));
    EXPECT_EQ(comb.encerrante.nTanque, 2);
    EXPECT_EQ(comb.encerrante.vEncFin, Currency(110));
    ASSERT_EQ(comb.origComb.Count(), 1u);
    EXPECT_EQ(comb.origComb[0].cUFOrig, 35);
    // Groups an item does not carry stay as they were.
    EXPECT_EQ(nfe.Det[2].Prod.comb.cProdANP, 0);
    EXPECT_EQ(nfe.Det[2].obsCont.xCampo, "");
}

TEST(NFeRItens, TaxGroupsByVariant) {
    const TNFe nfe = Ler(Fixture("nfe-todos-grupos.xml"));
    // The three items take different paths: full taxation, the fuel item with ICMSST, and the
    // CSOSN codes.
    const TImposto& primeiro = nfe.Det[0].Imposto;
    EXPECT_EQ(primeiro.vTotTrib, *Currency::Parse("3.21"));
    EXPECT_EQ(primeiro.ICMS.CST, TpcnCSTIcms::cst00);
    EXPECT_EQ(primeiro.ICMS.vICMS, *Currency::Parse("4.35"));
    EXPECT_EQ(primeiro.ICMS.indDeduzDeson, TIndicadorEx::tieNenhum);
    EXPECT_EQ(primeiro.IPI.CST, TpcnCstIpi::ipi53);  // from IPINT
    EXPECT_EQ(primeiro.PIS.CST, TpcnCstPis::pis01);
    EXPECT_EQ(primeiro.PIS.vPIS, *Currency::Parse("0.40"));
    EXPECT_EQ(primeiro.COFINS.pCOFINS, *Currency::Parse("7.60"));

    const TImposto& combustivel = nfe.Det[1].Imposto;
    EXPECT_EQ(combustivel.ICMS.CST, TpcnCSTIcms::cstRep60);  // the ICMSST variant
    EXPECT_EQ(combustivel.IPI.CST, TpcnCstIpi::ipi50);
    EXPECT_EQ(combustivel.IPI.vIPI, *Currency::Parse("2.50"));
    EXPECT_EQ(combustivel.PIS.CST, TpcnCstPis::pis04);

    const TImposto& simples = nfe.Det[2].Imposto;
    EXPECT_EQ(simples.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
    // Neither IPITrib nor IPINT: the CST follows the direction (an entry note here).
    EXPECT_EQ(simples.IPI.CST, TpcnCstIpi::ipi53);
}

TEST(NFeRItens, ICMSCodeRules) {
    // One ICMS variant and the values it must produce. The enclosing element counts as much as the
    // code: CST 41 gives cstRep41 inside ICMSST but plain cst41 inside ICMS40, and CST 10 inside
    // ICMSPart gives cstPart10.
    struct Caso {
        const char* icms;
        TpcnCSTIcms cst;
        // Three states: an absent indDeduzDeson gives tieNenhum, 1 gives tieSim and 0 gives
        // tieNao, so "not stated" can be told from "no".
        TIndicadorEx deduz;
        TmotRedAdRem motivo;  // a new item starts at motTranspColetivo
    };
    using enum TmotRedAdRem;
    // clang-format off
    const Caso casos[] = {
        {"<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>", TpcnCSTIcms::cstPart10, TIndicadorEx::tieNenhum, motTranspColetivo},
        {"<ICMSPart><orig>0</orig><CST>90</CST></ICMSPart>", TpcnCSTIcms::cstPart90, TIndicadorEx::tieNenhum, motTranspColetivo},
        {"<ICMSST><orig>0</orig><CST>41</CST></ICMSST>", TpcnCSTIcms::cstRep41, TIndicadorEx::tieNenhum, motTranspColetivo},
        {"<ICMS40><CST>41</CST><indDeduzDeson>1</indDeduzDeson></ICMS40>", TpcnCSTIcms::cst41, TIndicadorEx::tieSim,
         motTranspColetivo},
        {"<ICMS20><CST>20</CST><indDeduzDeson>0</indDeduzDeson></ICMS20>", TpcnCSTIcms::cst20, TIndicadorEx::tieNao,
         motTranspColetivo},
        // motRedAdRem is read only with a reduction rate.
        {"<ICMS02><CST>02</CST><pRedAdRem>0.0000</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS02>",
         TpcnCSTIcms::cst02, TIndicadorEx::tieNenhum, motTranspColetivo},
        {"<ICMS02><CST>02</CST><pRedAdRem>12.5000</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS02>",
         TpcnCSTIcms::cst02, TIndicadorEx::tieNenhum, motOutros},
    };
    // clang-format on
    for (const auto& caso : casos) {
        TNFe nfe;
        // The text below has no ide, so the direction has to be set on the model before reading.
        // The IPI fallback depends on it: an exit note gives ipi03 here, while the fixture's entry
        // note gives ipi53.
        nfe.Ide.tpNF = TpcnTipoNFe::tnSaida;
        TNFeR leitor(nfe);
        // The smallest text that still yields an item. The empty total is required, since without
        // it no item is read, and the IPI group holds only cEnq so that the fallback code is used.
        leitor.Leitor.Arquivo = std::string("<infNFe versao=\"4.00\" Id=\"NFe1\"><det nItem=\"1\"><imposto><ICMS>") +
                                caso.icms + "</ICMS><IPI><cEnq>999</cEnq></IPI></imposto></det><total/></infNFe>";
        leitor.LerXml();
        ASSERT_EQ(nfe.Det.Count(), 1u);
        const TICMS& icms = nfe.Det[0].Imposto.ICMS;
        EXPECT_EQ(icms.CST, caso.cst) << caso.icms;
        EXPECT_EQ(icms.indDeduzDeson, caso.deduz) << caso.icms;
        EXPECT_EQ(icms.motRedAdRem, caso.motivo) << caso.icms;
        EXPECT_EQ(nfe.Det[0].Imposto.IPI.CST, TpcnCstIpi::ipi03) << "exit note without IPI groups";
    }
}

TEST(NFeRItens, ItemTextRules) {
    // Items written over several lines read the same as on one line.
    const std::string umaLinha = Fixture("nfe-todos-grupos.xml");
    // Puts a line break and indentation between adjacent tags. The product name is untouched
    // because its angle brackets are written as entities.
    const TNFe varias = Ler(ReplaceAll(umaLinha, "><", ">\r\n  <"));
    ASSERT_EQ(varias.Det.Count(), 3u);
    EXPECT_EQ(varias.Det[0].Prod.xProd, "Dipirona <500mg> &lt;gotas&gt;");
    EXPECT_EQ(varias.Det[0].Prod.DI[1].adi.Count(), 2u);

    // A line break inside an element's text separates its words, in an item as outside;
    // one inside a tag is only layout.
    const std::string quebras =
        ReplaceAll(ReplaceAll(ReplaceAll(umaLinha, "<infAdProd>Lote L1", "<infAdProd>Lote\r\nL1"), "<det nItem=\"3\">",
                              "<det nItem=\"3\"\r\n>"),
                   "<infCpl>Obrigado", "<infCpl>Obrigado\r\n");
    // Three breaks in one text: inside an item's text, inside a det tag and inside a text outside
    // the items. The first and last must come back as written, CR and LF included, and the one in
    // the tag must not hide item 3.
    const TNFe comQuebras = Ler(quebras);
    ASSERT_EQ(comQuebras.Det.Count(), 3u);
    EXPECT_EQ(comQuebras.Det[0].infAdProd, "Lote\r\nL1");
    EXPECT_EQ(comQuebras.Det[1].Prod.cProd, "003");
    EXPECT_EQ(comQuebras.InfAdic.infCpl, "Obrigado\r\n & volte");

    // Without "<total" no item is read.
    const TNFe semTotal = Ler(ReplaceAll(umaLinha, "<total>", "<totais>"));
    EXPECT_EQ(semTotal.Det.Count(), 0u);

    // An item number that is not a number stops the reading.
    TNFe nfe;
    TNFeR leitor(nfe);
    leitor.Leitor.Arquivo = "<infNFe versao=\"4.00\" Id=\"NFe1\"><det nItem=\"x\"><prod/></det><total/></infNFe>";
    // A bad nItem raises a conversion error, unlike the missing total above, which passes quietly.
    EXPECT_THROW(leitor.LerXml(), EConversaoLeitor);
}

TEST(NFeRTotais, TotalsTransportBillingAndPayments) {
    const TNFe nfe = Ler(Fixture("nfe-todos-grupos.xml"));
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, *Currency::Parse("85.19"));
    EXPECT_EQ(nfe.Total.ICMSTot.vIPIDevol, *Currency::Parse("1.50"));
    EXPECT_EQ(nfe.Total.ISSQNtot.vServ, Currency(5));
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(nfe.Total.retTrib.vRetPrev, *Currency::Parse("0.20"));

    const TTransp& t = nfe.Transp;
    EXPECT_EQ(t.modFrete, TpcnModalidadeFrete::mfContaEmitente);
    EXPECT_EQ(t.Transporta.xNome, "Transportes X");
    EXPECT_EQ(t.retTransp.cMunFG, 3550308);
    EXPECT_EQ(t.retTransp.CFOP, "5353");
    EXPECT_EQ(t.veicTransp.placa, "ABC1D23");
    ASSERT_EQ(t.Reboque.Count(), 1u);
    // The first volume has two seals and the second none; the zero below shows that the second
    // does not inherit the seals of the first.
    ASSERT_EQ(t.Vol.Count(), 2u);
    EXPECT_EQ(t.Vol[0].pesoL, *Currency::Parse("1.5"));
    ASSERT_EQ(t.Vol[0].Lacres.Count(), 2u);
    EXPECT_EQ(t.Vol[0].Lacres[1].nLacre, "L-2");
    EXPECT_EQ(t.Vol[1].Lacres.Count(), 0u);

    EXPECT_EQ(nfe.Cobr.Fat.nFat, "F-1");
    ASSERT_EQ(nfe.Cobr.Dup.Count(), 2u);
    EXPECT_EQ(nfe.Cobr.Dup[1].dVenc, TDateTime::Encode(2024, 7, 6));

    ASSERT_EQ(nfe.pag.Count(), 2u);
    // The change sits on the payment collection itself, not on one of its entries, because it
    // belongs to the payments as a whole.
    EXPECT_EQ(nfe.pag.vTroco, *Currency::Parse("4.81"));
    EXPECT_EQ(nfe.pag[0].tPag, TpcnFormaPagamento::fpCartaoCredito);
    EXPECT_EQ(nfe.pag[0].tpIntegra, TtpIntegra::tiPagIntegrado);
    EXPECT_EQ(nfe.pag[0].tBand, TpcnBandeiraCartao::bcVisa);
    EXPECT_EQ(nfe.pag[0].cAut, "AUT1");
    // The next payment without card keeps the card fields at their defaults.
    EXPECT_EQ(nfe.pag[1].tpIntegra, TtpIntegra::tiNaoInformado);
    // tpIntegra has an enumerator of its own for "not informed", whereas for tBand that state is
    // the EnumeradoNaoInformado constant of its type.
    EXPECT_EQ(nfe.pag[1].tBand, EnumeradoNaoInformado<TpcnBandeiraCartao>);
    EXPECT_EQ(nfe.pag[1].vPag, Currency(40));
}

TEST(NFeRTotais, ClosingGroups) {
    const TNFe nfe = Ler(Fixture("nfe-todos-grupos.xml"));
    EXPECT_EQ(nfe.infIntermed.idCadIntTran, "loja-x");
    EXPECT_EQ(nfe.InfAdic.infCpl, "Obrigado & volte");
    // Both entries are counted before the second is indexed; name and text must come from the same
    // entry, c2 with t2.
    ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 2u);
    EXPECT_EQ(nfe.InfAdic.obsCont[1].xCampo, "c2");
    EXPECT_EQ(nfe.InfAdic.obsCont[1].xTexto, "t2");
    EXPECT_EQ(nfe.InfAdic.obsFisco[0].xTexto, "tf1");
    EXPECT_EQ(nfe.InfAdic.procRef[0].nProc, "P1");
    EXPECT_EQ(nfe.exporta.xLocExporta, "Santos");
    EXPECT_EQ(nfe.compra.xPed, "PED-9");
    EXPECT_EQ(nfe.cana.safra, "2023/2024");
    ASSERT_EQ(nfe.cana.fordia.Count(), 2u);
    EXPECT_EQ(nfe.cana.fordia[1].dia, 2);
    // The daily quantity is Currency and the total below a double, so they are compared in
    // different ways.
    EXPECT_EQ(nfe.cana.fordia[0].qtde, *Currency::Parse("10.5"));
    EXPECT_DOUBLE_EQ(nfe.cana.qTotGer, 21.5);
    EXPECT_EQ(nfe.cana.deduc[0].vDed, Currency(1));
    EXPECT_EQ(nfe.infRespTec.xContato, "Suporte");
}

TEST(NFeRTotais, ValuesConvertedFromTextMustBeIntegers) {
    const std::string fixture = Fixture("nfe-todos-grupos.xml");
    // The first edit removes the dia attribute, the second empties the city code. The closing
    // retTransp tag in the second pair limits the edit to that group. Each searched text must
    // occur in the fixture exactly as written, or the document stays valid and EXPECT_THROW fails.
    for (const auto& [de, para] : {std::pair{"<forDia dia=\"1\">", "<forDia>"},
                                   std::pair{"<cMunFG>3550308</cMunFG></retTransp>", "<cMunFG/></retTransp>"}}) {
        TNFe nfe;
        TNFeR leitor(nfe);
        leitor.Leitor.Arquivo = ReplaceAll(fixture, de, para);
        EXPECT_THROW(leitor.LerXml(), EConversaoLeitor) << para;
    }
    // Billing fields are not read when cobr itself is absent.
    const TNFe semCobr = Ler(ReplaceAll(ReplaceAll(fixture, "<cobr>", "<x>"), "</cobr>", "</x>"));
    EXPECT_EQ(semCobr.Cobr.Fat.nFat, "");
    EXPECT_EQ(semCobr.Cobr.Dup.Count(), 0u);
}

TEST(NFeRAmostras, ReadsTheSignedConsumerInvoiceWithItsQrCode) {
    PULAR_SEM_AMOSTRAS();
    // The sample is chosen by the marks in its text, and directory order is not specified, so the
    // exact values below need a folder where a single document carries those marks. AmostraNFCe
    // fails the test when none does, hence the check placed before it.
    const TNFe nfe = Ler(AmostraNFCe());
    // The key agrees with the fields that follow: 1810 is October 2018, 65 the model, and the 9
    // after the number 000165439 is the offline emission type.
    EXPECT_EQ(nfe.infNFe.ID, "NFe29181033657677000156650010001654399001654399");
    EXPECT_EQ(nfe.Ide.modelo, 65);
    EXPECT_EQ(nfe.Ide.tpEmis, TpcnTipoEmissao::teOffLine);
    EXPECT_EQ(nfe.Ide.dhCont, TDateTime::Encode(2018, 10, 1, 14, 54, 34));
    EXPECT_EQ(nfe.Ide.xJust, "PROBLEMAS TECNICOS");
    ASSERT_EQ(nfe.Det.Count(), 2u);
    EXPECT_EQ(nfe.Det[1].Prod.cEAN, "");  // written as an empty element
    EXPECT_EQ(nfe.Det[1].Imposto.PIS.vPIS, *Currency::Parse("0.89"));
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cst60);
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency(150));
    ASSERT_EQ(nfe.pag.Count(), 1u);
    EXPECT_EQ(nfe.pag[0].tPag, TpcnFormaPagamento::fpCartaoDebito);
    // Start and end are both compared, so a QR text cut short or left with extra characters at
    // either end is noticed.
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.starts_with("http://hnfe.sefaz.ba.gov.br/"));
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.ends_with("|1|9C886E1A36ADC68CAFDF114F3424CD30E8371631"));
    EXPECT_EQ(nfe.infNFeSupl.urlChave, "http://hinternet.sefaz.ba.gov.br/nfce/consulta");
    // The signature points to the signed element by "#" plus its Id, so this must equal the Id
    // checked above.
    EXPECT_EQ(nfe.signature.URI, "#NFe29181033657677000156650010001654399001654399");
    EXPECT_EQ(nfe.signature.DigestValue, "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=");
    EXPECT_TRUE(nfe.signature.X509Certificate.starts_with("MIIH8TCC"));
    EXPECT_EQ(nfe.procNFe.cStat, 0);
}

TEST(NFeRAmostras, ReadsTheProcessedInvoiceWithItsProtocol) {
    PULAR_SEM_AMOSTRAS();
    const TNFe nfe = Ler(AmostraNFeProcessada());
    EXPECT_EQ(nfe.Ide.modelo, 55);
    EXPECT_EQ(nfe.Ide.nNF, 26);
    EXPECT_EQ(nfe.Emit.EnderEmit.xMun, "SAPIRANGA");
    EXPECT_EQ(nfe.procNFe.cStat, 100);
    EXPECT_FALSE(nfe.procNFe.nProt.empty());
    // Digits 26 to 34 of the key are 000000026, the nNF of 26 read from the document itself.
    EXPECT_EQ(nfe.procNFe.chNFe, "43180906929383000163550010000000261000010301");
    EXPECT_GE(nfe.Det.Count(), 1u);
}

TEST(NFeRAmostras, AQrCodeWrittenAsCDataIsStoredWithoutIt) {
    PULAR_SEM_AMOSTRAS();
    // Wraps the address in two steps, first the opening mark and then the closing one. The second
    // is anchored on 71631, the last digits of this sample's QR text, so another sample would need
    // another anchor.
    const std::string xml = ReplaceAll(AmostraNFCe(), "<qrCode>http", "<qrCode><![CDATA[http");
    const TNFe nfe = Ler(ReplaceAll(xml, "71631</qrCode>", "71631]]></qrCode>"));
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.starts_with("http://"));
    // The text must end at the hash, with no closing CDATA mark left behind.
    EXPECT_TRUE(nfe.infNFeSupl.qrCode.ends_with("E8371631"));
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

TEST(NFeRModelo, TheModelsTextSetterReadsThroughTheReader) {
    // Has to come before SetXMLString, which reads through the installed reader. It takes no
    // model, so the one call serves both nfe and invalido.
    InstalarLeitorNFe();
    TNFe nfe;
    nfe.SetXMLString(teste::Fixture("nfe-todos-grupos.xml"));
    EXPECT_EQ(nfe.Det.Count(), 3u);
    EXPECT_EQ(nfe.Emit.xFant, "Boa Saúde");
    TNFe invalido;
    // The text has no Id, and the reader's exception must reach the caller through the setter.
    EXPECT_THROW(invalido.SetXMLString("<infNFe versao=\"4.00\">"), EZORiException);
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

TEST(NFeRGruposComplementares, PlacesVehiclesWeaponsServicesAndTheOtherTaxes) {
    // Ler is visible here because the unnamed namespaces reopened within zori in one source file
    // are the same namespace.
    const TNFe nfe = Ler(teste::Fixture("nfe-grupos-complementares.xml"));
    EXPECT_EQ(nfe.Ide.NFref[0].refCTe, "35240512345678000195570010000000011000000019");
    EXPECT_EQ(nfe.Ide.NFref[1].refNFeSig, "35240512345678000195550010000000021000000028");
    EXPECT_EQ(nfe.Avulsa.xOrgao, "Posto Fiscal");
    EXPECT_EQ(nfe.Avulsa.vDAR, *Currency::Parse("12.34"));
    EXPECT_EQ(nfe.Avulsa.dPag, TDateTime::Encode(2024, 5, 2));
    // A country given in the text is kept; the default of 1058 applies only when it is missing.
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 2496);
    EXPECT_EQ(nfe.Entrega.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe.Entrega.Email, "r@x.com");
    EXPECT_EQ(nfe.Entrega.IE, "ISENTO");
    ASSERT_EQ(nfe.Det.Count(), 4u);

    const TDetCollectionItem& importado = nfe.Det[0];
    ASSERT_EQ(importado.Prod.NVE.Count(), 2u);
    EXPECT_EQ(importado.Prod.NVE[1].NVE, "AB0002");
    ASSERT_EQ(importado.Prod.detExport.Count(), 2u);
    // The first export entry has no exportInd and the second has one, so the empty nRE shows that
    // such an entry is still added to the list.
    EXPECT_EQ(importado.Prod.detExport[0].nRE, "");  // without exportInd
    EXPECT_EQ(importado.Prod.detExport[1].qExport, Currency(3));
    EXPECT_EQ(importado.Imposto.ICMS.CST, TpcnCSTIcms::cst10);
    EXPECT_EQ(importado.Imposto.ICMS.vICMSST, *Currency::Parse("22.82"));
    EXPECT_EQ(importado.Imposto.IPI.vUnid, *Currency::Parse("1.5"));
    EXPECT_EQ(importado.Imposto.II.vDespAdu, Currency(20));
    EXPECT_EQ(importado.Imposto.PIS.vAliqProd, *Currency::Parse("0.5"));
    EXPECT_EQ(importado.Imposto.PISST.pPis, *Currency::Parse("1.65"));
    // PISST and COFINSST hold opposite answers on purpose of the check: reading one group's
    // indicator into the other would show up in these two lines.
    EXPECT_EQ(importado.Imposto.PISST.indSomaPISST, TIndSomaPISST::ispPISSTCompoe);
    EXPECT_EQ(importado.Imposto.COFINSST.indSomaCOFINSST, TIndSomaCOFINSST::iscCOFINSSTNaoCompoe);
    EXPECT_EQ(importado.Imposto.ICMSUFDest.vICMSUFDest, *Currency::Parse("19.02"));

    const TveicProd& veiculo = nfe.Det[1].Prod.veicProd;
    EXPECT_EQ(veiculo.chassi, "9BWZZZ377VT004251");
    // The engine size is kept as text, while model year and seating are numbers.
    EXPECT_EQ(veiculo.Cilin, "1600");
    EXPECT_EQ(veiculo.anoMod, 2024);
    EXPECT_EQ(veiculo.lota, 5);
    EXPECT_EQ(veiculo.condVeic, TpcnCondicaoVeiculo::cvAcabado);
    // Weapons repeat within one item, so the list is counted before both entries are indexed.
    ASSERT_EQ(nfe.Det[2].Prod.arma.Count(), 2u);
    EXPECT_EQ(nfe.Det[2].Prod.arma[1].tpArma, TpcnTipoArma::taUsoRestrito);
    EXPECT_EQ(nfe.Det[2].Prod.arma[0].descr, "Pistola calibre .380");

    const TISSQN& servico = nfe.Det[3].Imposto.ISSQN;
    EXPECT_EQ(servico.cListServ, "14.01");
    EXPECT_EQ(servico.vDescCond, Currency(4));
    EXPECT_EQ(servico.nProcesso, "PROC-1");
    EXPECT_EQ(servico.indIncentivo, TpcnindIncentivo::iiNao);
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSMEEPP);
    EXPECT_EQ(nfe.exporta.xLocDespacho, "Porto");
}

}  // namespace
}  // namespace zori
