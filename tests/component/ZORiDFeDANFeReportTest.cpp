/*
 * Checks the texts, amounts and file naming that the report base classes supply for a DANFE,
 * without printing one. TZORiDFeReport carries the number formats, the PDF folder and name and the
 * copy count. TZORiDFeDANFeReport adds the rules that turn a TNFe into text and values, switched
 * by public flags. A flag stays as it was last set, so the expectations in a test depend on the
 * order of its lines. A small descendant class shows how the base handles print calls.
 */
#include "component/ZORiDFeDANFeReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "component/ZORiNFe.h"
#include "model/NFe.h"
#include "platform/ProgramFolder.h"
#include "platform/ZORiDFeException.h"
#include "tests/support/TempFolder.h"

namespace zori {
namespace {

// ---- Report base --------------------------------------------------------------------------

TEST(ZORiDFeReport, DecimalPlacesAreClampedAndNumbersLaidInBrazilianForm) {
    TZORiDFeReport r;
    TCasasDecimais& casas = r.CasasDecimais;
    // A value out of range is moved to the nearest bound and not refused: 7 becomes 4 for qCom, 12
    // becomes 10 for vUnCom and -1 becomes 0 for Aliquota.
    casas.SetqCom(7);
    casas.SetvUnCom(12);
    casas.SetAliquota(-1);
    EXPECT_EQ(casas.qCom(), 4);
    EXPECT_EQ(casas.vUnCom(), 10);
    EXPECT_EQ(casas.Aliquota(), 0);

    casas.SetqCom(2);
    // With false a whole quantity loses its decimals, while 3.5 still shows both places; with true
    // a whole number keeps them too.
    EXPECT_EQ(r.FormatarQuantidade(3, false), "3");
    EXPECT_EQ(r.FormatarQuantidade(3, true), "3,00");
    EXPECT_EQ(r.FormatarQuantidade(3.5, false), "3,50");
    EXPECT_EQ(r.FormatarQuantidade(1234.5), "1.234,50");
    casas.SetqCom(0);
    // Halves go up: 1234.5 gives 1235, where rounding to even would give 1234. With no decimals
    // the thousands point is gone as well.
    EXPECT_EQ(r.FormatarQuantidade(1234.5), "1235");
    EXPECT_EQ(r.FormatarAliquota(17.5), "18");
    casas.SetvUnCom(4);
    EXPECT_EQ(r.FormatarValorUnitario(1.23456), "1,2346");

    // From here the masks decide, and the decimal places set above no longer count: the unit price
    // shows two places, not four. In a mask the comma asks for grouping and the point marks the
    // decimals, but the output uses Brazilian signs, so 1234.5 under ",0.000" gives 1.234,500.
    casas.Formato = TDetFormato::tdetMascara;
    casas.MaskqCom = ",0.000";
    casas.MaskAliquota = "0.00 %";
    EXPECT_EQ(r.FormatarQuantidade(1234.5), "1.234,500");
    EXPECT_EQ(r.FormatarValorUnitario(1.5), "1,50") << "the default mask";
    EXPECT_EQ(r.FormatarAliquota(18), "18,00 %");
}

TEST(ZORiDFeReport, PdfFolderAndNameSplitBetweenEachOther) {
    quiravel::test::TempFolder pasta;
    const std::string base = pasta.Path().string();
    TZORiDFeReport r;
    // The folder ends in a slash even by default, so a file name can be appended directly.
    EXPECT_EQ(r.PathPDF(), (ProgramFolder() / "pdf").string() + "/");

    // A name given with a path is split: the folder goes to PathPDF and the last part to
    // NomeDocumento, with .pdf added when it is missing.
    r.SetNomeDocumento(base + "/saida/danfe");
    EXPECT_EQ(r.PathPDF(), base + "/saida/");
    EXPECT_EQ(r.NomeDocumento(), "danfe.pdf");

    // The split works from this side too, after trimming. The .pdf ending marks the last part as a
    // file name; without one, as with /pasta below, the whole text is the folder.
    r.SetPathPDF(" " + base + "/outra/nota.pdf ");
    EXPECT_EQ(r.PathPDF(), base + "/outra/");
    EXPECT_EQ(r.NomeDocumento(), "nota.pdf");
    // Empty and blank values are ignored, so folder and name keep what they had.
    r.SetPathPDF("");
    r.SetNomeDocumento("  ");
    EXPECT_EQ(r.PathPDF(), base + "/outra/");
    EXPECT_EQ(r.NomeDocumento(), "nota.pdf");
    r.SetPathPDF(base + "/pasta");
    EXPECT_EQ(r.PathPDF(), base + "/pasta/");

    r.SetNumCopias(3);
    // A negative count is ignored and the 3 stays, unlike the decimal places, which are moved to
    // their bound.
    r.SetNumCopias(-1);
    EXPECT_EQ(r.NumCopias(), 3);
}

// ---- DANFE base ---------------------------------------------------------------------------

TNFe DocumentoDeDoisItens() {
    TNFe nfe;
    // The first item has a different amount in each field, so a wrong result hints at the part
    // that was missed or added. The second has just a name, for rules that must add nothing. The
    // totals repeat the first item's discount and vICMSDeson, so item and document functions
    // should agree.
    auto& a = nfe.Det.New();
    a.Prod.xProd = "DIPIRONA 500MG";
    a.infAdProd = " lote 12;validade 2026 ";
    a.Prod.xPed = "PED-9";
    a.Prod.nItemPed = "3";
    a.Prod.vProd = Currency(100);
    a.Prod.vDesc = Currency(10);
    a.Prod.vOutro = Currency(2);
    a.Prod.vFrete = Currency(5);
    a.Prod.vSeg = Currency(1);
    a.Imposto.ICMS.vICMSDeson = Currency(4);
    nfe.Det.New().Prod.xProd = "SEM EXTRAS";
    nfe.Total.ICMSTot.vDesc = Currency(10);
    nfe.Total.ICMSTot.vICMSDeson = Currency(4);
    return nfe;
}

TEST(ZORiDFeDANFeReport, TextRules) {
    TZORiDFeDANFeReport r;
    EXPECT_EQ(r.SeparadorDetalhamentos(), "\r\n");
    r.ImprimeCodigoEan = true;
    EXPECT_EQ(r.ManterCodigo(" 7891234567895 ", "P1"), "7891234567895");
    // The literal SEM GTIN and an empty code both fall back to the product code, which is trimmed.
    EXPECT_EQ(r.ManterCodigo("SEM GTIN", " P1 "), "P1");
    EXPECT_EQ(r.ManterCodigo("", "P1"), "P1");
    r.ImprimeCodigoEan = false;
    EXPECT_EQ(r.ManterCodigo("7891234567895", "P1"), "P1");
    EXPECT_EQ(r.ManterNomeImpresso("FARMACIA LTDA", "DROGA BOA"), "FARMACIA LTDA");
    r.ImprimeNomeFantasia = true;
    EXPECT_EQ(r.ManterNomeImpresso("FARMACIA LTDA", "DROGA BOA"), "DROGA BOA");
    // Even with the flag on, an empty second name falls back to the first, so the printed name
    // isn't blank.
    EXPECT_EQ(r.ManterNomeImpresso("FARMACIA LTDA", ""), "FARMACIA LTDA");

    EXPECT_EQ(r.ManterUnidades(" CX ", " UN "), "CX\r\nUN");
    // A blank second unit, like a zero second quantity or price below, drops the separator with
    // it, so no empty line follows the first value.
    EXPECT_EQ(r.ManterUnidades("CX", " "), "CX");
    EXPECT_EQ(r.ManterQuantidades(2, 20), "2,00\r\n20,00");
    EXPECT_EQ(r.ManterQuantidades(2, 0), "2,00");
    EXPECT_EQ(r.ManterValoresUnitarios(1234.5, 0), "1.234,50");

    // The number of digits picks label and mask, 14 for CNPJ and 11 for CPF. Blank text comes back
    // as given, with no label and untrimmed.
    EXPECT_EQ(r.TrataDocumento("12345678000195"), " CNPJ: 12.345.678/0001-95");
    EXPECT_EQ(r.TrataDocumento("12345678909"), " CPF: 123.456.789-09");
    EXPECT_EQ(r.TrataDocumento("  "), "  ");

    EXPECT_EQ(r.ManterVprod(100, 10), "100,00");
    r.ImprimeTotalLiquido = true;
    // 1100 - 10.5 = 1089.5; while the flag was off, the discount passed in was left out.
    EXPECT_EQ(r.ManterVprod(1100, 10.5), "1.089,50");
    // Until its flag is on, the tax amount prints as zero and not as empty text.
    EXPECT_EQ(r.ManterdvTotTrib(3.5), "0,00");
    r.ExibeTotalTributosItem = true;
    EXPECT_EQ(r.ManterdvTotTrib(3.5), "3,50");

    using C = TpcnCSTIcms;
    using S = TpcnCSOSNIcms;
    // The regime chooses between the two codes passed in: crtRegimeNormal takes the CST and
    // crtSimplesNacional the CSOSN. In the crtMEI case cst61 is printed although a CSOSN is given
    // as well.
    EXPECT_EQ(r.ManterCst(TpcnCRT::crtRegimeNormal, S::csosn102, C::cst00), "00");
    EXPECT_EQ(r.ManterCst(TpcnCRT::crtSimplesNacional, S::csosn102, C::cst00), "102");
    EXPECT_EQ(r.ManterCst(TpcnCRT::crtMEI, S::csosn102, C::cst61), "61");
}

TEST(ZORiDFeDANFeReport, DocumentTextRules) {
    TZORiDFeDANFeReport r;
    TNFe nfe = DocumentoDeDoisItens();
    nfe.InfAdic.infAdFisco = "Fisco;";
    nfe.InfAdic.infCpl = "Obrigado";
    // A separator is added when infCpl has text to follow and this text doesn't already end in a
    // semicolon. With infCpl empty, nothing is added.
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "Fisco;");
    nfe.InfAdic.infAdFisco = "Fisco";
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "Fisco; ");
    nfe.InfAdic.infCpl.clear();
    EXPECT_EQ(r.ManterInfAdFisco(nfe), "Fisco");
    EXPECT_EQ(r.ManterInfCompl(nfe), "");

    for (auto [campo, texto] : {std::pair{"Vendedor", "Ana"}, {"Caixa", "2"}}) {
        auto& obs = nfe.InfAdic.obsCont.New();
        obs.xCampo = campo;
        obs.xTexto = texto;
    }
    // Entries are joined by a bare semicolon, and the space comes after the last one, ready for
    // the text that follows.
    EXPECT_EQ(r.ManterInfContr(nfe), "Vendedor: Ana;Caixa: 2; ");
    EXPECT_EQ(r.ManterObsFisco(nfe), "");
    r.ImprimeInfContr = false;
    EXPECT_EQ(r.ManterInfContr(nfe), "");
    auto& fisco = nfe.InfAdic.obsFisco.New();
    fisco.xCampo = "Regime";
    fisco.xTexto = "Especial";
    // ImprimeInfContr is still off here, yet this text prints: the flag acts on obsCont and not on
    // obsFisco.
    EXPECT_EQ(r.ManterObsFisco(nfe), "Regime: Especial; ");

    EXPECT_EQ(r.ManterProcreferenciado(nfe), "");
    for (auto [numero, origem] :
         {std::pair{"123", TpcnIndicadorProcesso::ipSEFAZ}, {"456", TpcnIndicadorProcesso::ipJusticaFederal}}) {
        auto& proc = nfe.InfAdic.procRef.New();
        proc.nProc = numero;
        proc.indProc = origem;
    }
    EXPECT_EQ(r.ManterProcreferenciado(nfe),
              "PROCESSO OU ATO CONCESSÓRIO Nº: 123 - ORIGEM: SEFAZ;"
              "PROCESSO OU ATO CONCESSÓRIO Nº: 456 - ORIGEM: JUSTIÇA FEDERAL; ");

    // Item details.
    EXPECT_EQ(r.ManterXProd(nfe, 0), "DIPIRONA 500MG\r\nlote 12\r\nvalidade 2026");
    // Without line breaks the separator becomes a hyphen between spaces, and the order details
    // below are joined on with it too.
    r.QuebraLinhaEmDetalhamentos = false;
    r.ImprimeXPedNItemPed = true;
    EXPECT_EQ(r.ManterXProd(nfe, 0), "DIPIRONA 500MG - lote 12 - validade 2026 - N.Pedido = PED-9  N.Item = 3");
    EXPECT_EQ(r.ManterXProd(nfe, 1), "SEM EXTRAS");
    // Item indexes start at 0, so 2 is past the end. The two texts come back empty, but
    // ManterXPedNItemPed raises, so its callers must keep the index in range.
    EXPECT_EQ(r.ManterXProd(nfe, 2), "");
    EXPECT_EQ(r.ManterinfAdProd(nfe, 2), "");
    EXPECT_THROW(r.ManterXPedNItemPed(nfe, 2), EZORiException);
    r.ExibeInforAdicProduto = TinfAdcProd::infSeparadamente;
    EXPECT_EQ(r.ManterinfAdProd(nfe, 0), "");
}

TEST(ZORiDFeDANFeReport, Values) {
    TZORiDFeDANFeReport r;
    const TNFe nfe = DocumentoDeDoisItens();
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoTotal(nfe), 10);
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 0), 10);
    using V = TValorLiquido;
    // Each case adds its parts to the gross 100. TVLFrete and TVLSeguros both give 106, because
    // either one brings in vFrete 5 and vSeg 1 together.
    struct Caso {
        TValorLiquidoFlag partes;
        double esperado;
    };
    const Caso casos[] = {
        {{}, 100}, {{V::TVLFrete}, 106}, {{V::TVLSeguros}, 106}, {{V::TVLOutros}, 102}, {{V::TVLDesconto}, 90}};
    for (const Caso& c : casos) EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0, c.partes), c.esperado);
    // With no parts passed, the default takes them all: 100 + 5 + 1 + 2 - 10 = 98.
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0), 98);

    // The vICMSDeson of 4 now counts as further discount: 10 + 4 = 14, and 98 - 4 = 94.
    r.ExibeICMSDesoneradoComoDesconto = true;
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoTotal(nfe), 14);
    EXPECT_DOUBLE_EQ(r.CalcularValorDescontoItem(nfe, 0), 14);
    EXPECT_DOUBLE_EQ(r.CalcularValorLiquidoItem(nfe, 0), 94);
    // Here an index past the end gives 0 and no exception.
    for (double valor : {r.CalcularValorDescontoItem(nfe, 5), r.CalcularValorLiquidoItem(nfe, 5)}) EXPECT_EQ(valor, 0);
}

// Records the value of Cancelada while the print is running, because ImprimirDANFECancelado clears
// it before the test can look. A null document raises, which gives the test its failing print.
class TDANFeDeTeste : public TZORiDFeDANFeReport {
public:
    std::string ClassName() const override { return "TDANFeDeTeste"; }
    void ImprimirDANFE(const TNFe* ANFe) override {
        canceladaAoImprimir = Cancelada;
        if (!ANFe) throw EZORiNFeException("sem documento");
    }
    bool canceladaAoImprimir = false;
};

TEST(ZORiDFeDANFeReport, EachPrintOperationOfTheBaseRaisesNamingTheReportsClass) {
    TDANFeDeTeste r;
    std::ostringstream fluxo;
    // A name appears twice where the operation also has a form that writes to a stream. The last
    // entry names the base class explicitly, which bypasses the override above and reaches the
    // base's own ImprimirDANFE.
    const std::pair<const char*, std::function<void()>> operacoes[] = {
        {"ImprimirDANFEResumido", [&] { r.ImprimirDANFEResumido(); }},
        {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(); }},
        {"ImprimirDANFEPDF", [&] { r.ImprimirDANFEPDF(fluxo); }},
        {"ImprimirDANFEResumidoPDF", [&] { r.ImprimirDANFEResumidoPDF(); }},
        {"ImprimirDANFEResumidoPDF", [&] { r.ImprimirDANFEResumidoPDF(fluxo); }},
        {"ImprimirEVENTO", [&] { r.ImprimirEVENTO(); }},
        {"ImprimirEVENTOPDF", [&] { r.ImprimirEVENTOPDF(); }},
        {"ImprimirEVENTOPDF", [&] { r.ImprimirEVENTOPDF(fluxo); }},
        {"ImprimirINUTILIZACAO", [&] { r.ImprimirINUTILIZACAO(); }},
        {"ImprimirINUTILIZACAOPDF", [&] { r.ImprimirINUTILIZACAOPDF(); }},
        {"ImprimirINUTILIZACAOPDF", [&] { r.ImprimirINUTILIZACAOPDF(fluxo); }},
        {"ImprimirDANFE", [&] { r.TZORiDFeDANFeReport::ImprimirDANFE(nullptr); }},
    };
    for (const auto& [nome, operacao] : operacoes) {
        try {
            operacao();
            // ADD_FAILURE records the failure and lets the loop go on to the other operations,
            // where FAIL would end the test.
            ADD_FAILURE() << nome << " did not raise";
        } catch (const EZORiNFeException& e) {
            EXPECT_EQ(e.what(), std::string(nome) + " não implementado em: TDANFeDeTeste");
        }
    }

    // Printing as cancelled goes through the descendant's print, and clears the flag after
    // it whatever happens.
    const TNFe nfe;
    r.ImprimirDANFECancelado(&nfe);
    EXPECT_TRUE(r.canceladaAoImprimir);
    EXPECT_FALSE(r.Cancelada);
    // The exception must reach the caller with the flag already cleared, or the next ordinary
    // print would run as cancelled.
    EXPECT_THROW(r.ImprimirDANFECancelado(nullptr), EZORiNFeException);
    EXPECT_FALSE(r.Cancelada);
}

}  // namespace
}  // namespace zori
