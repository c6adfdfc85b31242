/*
 * Exercises the invoice model by itself: initial values, deep copies through Assign and list
 * assignment, and the pluggable XML reader. The copy tests share one pattern: fill a source, copy
 * it, then change or destroy the source and check that the copy still holds the first values.
 * DocumentoCompleto builds the richest source, and its literals are repeated in the test that
 * reads the copy, so both have to be changed together.
 */
#include "model/NFe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/ConversaoTransportePagamento.h"
#include "model/Gerador.h"

namespace zori {
namespace {

// Dereferences the result of Parse without testing it, so pass only literals that parse as an
// amount.
Currency Dinheiro(std::string_view texto) { return *Currency::Parse(texto); }

TEST(NFe, NovoDocumentoTemOsValoresIniciais) {
    TNFe nfe;
    EXPECT_EQ(nfe.infNFe.Versao, 0.0);
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(nfe.Retirada.cPais, 0);  // only the two addresses start in Brazil
    EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtRegimeNormal);
    EXPECT_EQ(nfe.Ide.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(nfe.Ide.tpEmis, TpcnTipoEmissao::teNormal);
    EXPECT_EQ(nfe.Ide.indPag, TpcnIndicadorPagamento::ipVista);
    EXPECT_TRUE(nfe.Ide.dEmi.IsEmpty());
    EXPECT_EQ(nfe.Transp.modFrete, TpcnModalidadeFrete::mfContaEmitente);
    EXPECT_TRUE(nfe.pag.vTroco.IsZero());
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_EQ(nfe.procNFe.nProt, "");
    // Every list of a new document must be empty. A failure prints the count but not the list it
    // came from, since the loop sees only numbers.
    for (std::size_t n :
         {nfe.autXML.Count(), nfe.Det.Count(), nfe.pag.Count(), nfe.Ide.NFref.Count(), nfe.Transp.Vol.Count(),
          nfe.Transp.Reboque.Count(), nfe.Cobr.Dup.Count(), nfe.InfAdic.obsCont.Count(), nfe.InfAdic.obsFisco.Count(),
          nfe.InfAdic.procRef.Count(), nfe.cana.fordia.Count(), nfe.cana.deduc.Count()})
        EXPECT_EQ(n, 0u);
}

TEST(NFe, NovoPagamentoSemBandeira) {
    TNFe nfe;
    TpagCollectionItem& pagamento = nfe.pag.New();
    EXPECT_EQ(pagamento.indPag, TpcnIndicadorPagamento::ipNenhum);
    EXPECT_EQ(pagamento.tPag, TpcnFormaPagamento::fpDinheiro);
    // 255 is the starting value of tBand, and it has to survive Assign too; otherwise a copied
    // payment would suddenly carry a brand.
    EXPECT_EQ(static_cast<int>(pagamento.tBand), 255);
    EXPECT_EQ(BandeiraCartaoToStr(pagamento.tBand), "");  // no brand is written as nothing
    TpagCollectionItem copia;
    copia.Assign(pagamento);
    EXPECT_EQ(static_cast<int>(copia.tBand), 255);
}

// A document touching every list, with values that tell the copies apart.
std::unique_ptr<TNFe> DocumentoCompleto() {
    // The caller owns the result through the unique_ptr, which lets the copy test destroy the
    // source at a chosen moment.
    auto nfe = std::make_unique<TNFe>();
    nfe->infNFe.ID = "NFe35240512345678000190650010000000011000000019";
    nfe->infNFe.Versao = 4.0;
    nfe->Ide.nNF = 1;
    nfe->Ide.dEmi = TDateTime::Encode(2024, 5, 6, 10, 15, 30);
    nfe->Ide.NFref.New().RefNF.nNF = 7;
    nfe->Emit.EnderEmit.xMun = "São Paulo";
    nfe->autXML.New().CNPJCPF = "11222333000181";
    // Most item values depend on n, so swapped, repeated or shared items show up. For n = 2 the
    // name is Produto 2, the lot is L2, the unit price is 0.2469135782 and vBC is 20.00.
    for (int n = 1; n <= 2; ++n) {
        TDetCollectionItem& item = nfe->Det.New();
        item.Prod.nItem = n;
        item.Prod.xProd = "Produto " + std::to_string(n);
        item.Prod.vUnCom = 0.1234567891 * n;
        item.Prod.qCom = Dinheiro("2.5");
        item.Prod.NVE.New().NVE = "AA0001";
        // A list inside a list: copying only the outer one would leave adi empty or tied to the
        // source.
        item.Prod.DI.New().adi.New().nAdicao = n;
        item.Prod.rastro.New().nLote = "L" + std::to_string(n);
        item.Prod.comb.origComb.New().cUFOrig = 35;
        item.Prod.CredPresumido.New().pCredPresumido = 1.5;
        item.Imposto.ICMS.CST = TpcnCSTIcms::cst60;
        item.Imposto.ICMS.vBC = Dinheiro("10.00") * n;
    }
    TpagCollectionItem& pagamento = nfe->pag.New();
    pagamento.tPag = TpcnFormaPagamento::fpCartaoCredito;
    pagamento.vPag = Dinheiro("25.00");
    nfe->pag.vTroco = Dinheiro("0.50");
    nfe->Transp.Vol.New().Lacres.New().nLacre = "S1";
    nfe->Cobr.Dup.New().nDup = "001";
    nfe->InfAdic.obsCont.New().xTexto = "obs";
    nfe->InfAdic.procRef.New().nProc = "P1";
    nfe->cana.fordia.New().dia = 3;
    nfe->cana.deduc.New().xDed = "D";
    nfe->signature.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    nfe->procNFe.nProt = "135240000000001";
    nfe->procNFe.cStat = 100;
    nfe->infRespTec.CNPJ = "11222333000181";
    return nfe;
}

TEST(NFe, CopiaProfundaSobreviveAoFimDaOrigem) {
    TNFe copia;
    // The target already holds an item. The later count of 2, not 3, proves that Assign replaces
    // the old contents instead of appending to them.
    copia.Det.New().Prod.xProd = "descartado";
    {
        std::unique_ptr<TNFe> origem = DocumentoCompleto();
        copia.Assign(*origem);
        // Changes made after the copy must not reach it: the checks below still expect Produto 1
        // and a vTroco of 0.50.
        origem->Det[0].Prod.xProd = "mudado na origem";
        origem->pag.vTroco = Dinheiro("9");
    }  // the source, its items and its lists are freed here

    EXPECT_EQ(copia.infNFe.ID, "NFe35240512345678000190650010000000011000000019");
    EXPECT_EQ(copia.Ide.NFref[0].RefNF.nNF, 7);
    EXPECT_EQ(copia.Emit.EnderEmit.xMun, "São Paulo");
    EXPECT_EQ(copia.autXML[0].CNPJCPF, "11222333000181");
    // ASSERT stops the test here, because the loop would otherwise index items that do not exist.
    ASSERT_EQ(copia.Det.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const TDetCollectionItem& item = copia.Det[i];
        const int n = static_cast<int>(i) + 1;
        EXPECT_EQ(item.Prod.xProd, "Produto " + std::to_string(n));
        // Comparing doubles exactly is fine here, since both sides come from the same
        // multiplication and nothing is rounded in between.
        EXPECT_EQ(item.Prod.vUnCom, 0.1234567891 * n);
        EXPECT_EQ(item.Prod.NVE[0].NVE, "AA0001");
        EXPECT_EQ(item.Prod.DI[0].adi[0].nAdicao, n);
        EXPECT_EQ(item.Prod.rastro[0].nLote, "L" + std::to_string(n));
        EXPECT_EQ(item.Prod.comb.origComb[0].cUFOrig, 35);
        EXPECT_EQ(item.Prod.CredPresumido[0].pCredPresumido, 1.5);
        EXPECT_EQ(item.Imposto.ICMS.CST, TpcnCSTIcms::cst60);
        EXPECT_EQ(item.Imposto.ICMS.vBC, Dinheiro("10.00") * n);
    }
    ASSERT_EQ(copia.pag.Count(), 1u);
    EXPECT_EQ(copia.pag[0].tPag, TpcnFormaPagamento::fpCartaoCredito);
    EXPECT_EQ(copia.pag[0].vPag, Dinheiro("25.00"));
    EXPECT_EQ(copia.pag.vTroco, Dinheiro("0.50"));
    EXPECT_EQ(copia.Transp.Vol[0].Lacres[0].nLacre, "S1");
    EXPECT_EQ(copia.Cobr.Dup[0].nDup, "001");
    EXPECT_EQ(copia.InfAdic.obsCont[0].xTexto, "obs");
    EXPECT_EQ(copia.InfAdic.procRef[0].nProc, "P1");
    EXPECT_EQ(copia.cana.fordia[0].dia, 3);
    EXPECT_EQ(copia.cana.deduc[0].xDed, "D");
    EXPECT_EQ(copia.signature.DigestValue, "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
    EXPECT_EQ(copia.procNFe.nProt, "135240000000001");
    EXPECT_EQ(copia.procNFe.cStat, 100);
    EXPECT_EQ(copia.infRespTec.CNPJ, "11222333000181");
}

TEST(NFe, CopiaDeListaEDePagamentos) {
    TNFe nfe;
    TDetCollectionItem& item = nfe.Det.New();
    TDICollection declaracoes;
    declaracoes.New().nDi = "DI-1";
    item.Prod.DI = declaracoes;  // the group keeps its own list, filled with copies
    // Changing the source list after the assignment shows that the item does not look at it any
    // more.
    declaracoes[0].nDi = "mudado";
    EXPECT_EQ(item.Prod.DI[0].nDi, "DI-1");

    TpagCollection pagamentos;
    pagamentos.New().vPag = Dinheiro("10");
    // vTroco sits on the payment list itself and not on a payment, so a copy that only walked the
    // items would lose it.
    pagamentos.vTroco = Dinheiro("1.25");
    // Two payments are added first so that the count of 1 after Assign shows replacement, not
    // merging.
    nfe.pag.New();
    nfe.pag.New();
    nfe.pag.Assign(pagamentos);
    ASSERT_EQ(nfe.pag.Count(), 1u);
    EXPECT_EQ(nfe.pag[0].vPag, Dinheiro("10"));
    EXPECT_EQ(nfe.pag.vTroco, Dinheiro("1.25"));
}

TEST(NFe, LerXMLUsaOLeitorInstalado) {
    TNFe nfe;
    // The reader is installed on the class, so one setting serves every TNFe. With none installed,
    // SetXMLString throws.
    TNFe::InstalarLeitor(nullptr);
    EXPECT_THROW(nfe.SetXMLString("<NFe/>"), EZORiException);

    // This reader puts the raw text into natOp. Finding the same text there shows that
    // SetXMLString hands over both this very model and the XML unaltered.
    TNFe::InstalarLeitor([](TNFe& modelo, std::string_view xml) { modelo.Ide.natOp = std::string(xml); });
    nfe.SetXMLString("<NFe>venda</NFe>");
    EXPECT_EQ(nfe.Ide.natOp, "<NFe>venda</NFe>");
    // Takes the reader out again, as it would otherwise stay installed for the tests that run
    // later in the same process.
    TNFe::InstalarLeitor(nullptr);
}

TEST(NFe, ProtocoloCopiaTudoMenosOGerador) {
    TProcNFe origem;
    origem.tpAmb = TpcnTipoAmbiente::taHomologacao;
    origem.chNFe = "35240512345678000190650010000000011000000019";
    origem.dhRecbto = TDateTime::Encode(2024, 5, 6, 10, 16);
    origem.nProt = "135240000000001";
    origem.cMsg = 7;
    origem.XML_prot = "<protNFe/>";
    // Turned on only in the source. The copy must still answer false at the end, because Assign
    // leaves the target's own Gerador and its options alone.
    origem.Gerador.Opcoes.IdentarXML = true;
    TProcNFe copia;
    copia.Assign(origem);
    EXPECT_EQ(copia.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(copia.chNFe, origem.chNFe);
    EXPECT_EQ(copia.dhRecbto, origem.dhRecbto);
    EXPECT_EQ(copia.nProt, origem.nProt);
    EXPECT_EQ(copia.cMsg, 7);
    EXPECT_EQ(copia.XML_prot, "<protNFe/>");
    EXPECT_FALSE(copia.Gerador.Opcoes.IdentarXML);
}

}  // namespace
}  // namespace zori
