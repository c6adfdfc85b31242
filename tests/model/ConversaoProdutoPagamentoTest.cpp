/*
 * Checks the code tables for products, transport, payment and references in two ways. The
 * parameterised rules and the fixed cases exercise writing and reading, including gaps in the
 * numbering, empty text and the member given on failure. The schema tests then write the code of
 * each member and compare the results with the values that the NF-e layout allows, or with a
 * two-digit form where the layout lists no values. Member counts appear both in the parameter rows
 * and in the schema tests, so a new member means changing both.
 */
#include "model/ConversaoProduto.h"
#include "model/ConversaoReferencia.h"
#include "model/ConversaoTransportePagamento.h"

#include "tests/model/CodigosNoSchema.h"
#include "tests/model/ParDeConversao.h"

#include <gtest/gtest.h>

namespace zori::teste {

// The last argument is the member that a failed read returns, such as fpDinheiro for
// FormaPagamento. BandeiraCartao uses ParCom255 because it also has a "not informed" member with
// value 255, outside its 28 ordinary members, which is written as empty text.
INSTANTIATE_TEST_SUITE_P(
    CodigosDeProdutoTransportePagamento, RegrasDoPar,
    ::testing::Values(
        Par("indTot", indTotToStr, StrToindTot, 2, TpcnIndicadorTotal::itNaoSomaTotalNFe),
        Par("IndEscala", IndEscalaToStr, StrToIndEscala, 3, TpcnIndEscala::ieRelevante),
        Par("TipoViaTransp", TipoViaTranspToStr, StrToTipoViaTransp, 13, TpcnTipoViaTransp::tvMaritima),
        Par("TipoIntermedio", TipoIntermedioToStr, StrToTipoIntermedio, 3, TpcnTipoIntermedio::tiContaPropria),
        Par("tpOP", tpOPToStr, StrTotpOP, 4, TpcnTipoOperacao::toVendaConcessionaria),
        Par("condVeic", condVeicToStr, StrTocondVeic, 3, TpcnCondicaoVeiculo::cvAcabado),
        Par("tpArma", tpArmaToStr, StrTotpArma, 2, TpcnTipoArma::taUsoPermitido),
        Par("indImport", indImportToStr, StrToindImport, 2, TindImport::iiNacional),
        Par("modFrete", modFreteToStr, StrTomodFrete, 6, TpcnModalidadeFrete::mfContaEmitente),
        Par("FormaPagamento", FormaPagamentoToStr, StrToFormaPagamento, 21, TpcnFormaPagamento::fpDinheiro),
        ParCom255("BandeiraCartao", BandeiraCartaoToStr, StrToBandeiraCartao, 28, TpcnBandeiraCartao::bcVisa),
        Par("tpIntegra", tpIntegraToStr, StrTotpIntegra, 3, TtpIntegra::tiNaoInformado),
        Par("ECFModRef", ECFModRefToStr, StrToECFModRef, 4, TpcnECFModRef::ECFModRefVazio),
        Par("indProc", indProcToStr, StrToindProc, 6, TpcnIndicadorProcesso::ipSEFAZ),
        Par("tpAto", tpAtoToStr, StrTotpAto, 6, TtpAto::taNenhum)),
    [](const auto& info) { return info.param.nome; });

namespace {

// The fallback is the member in the table's first row, which need not be the enumerator with value
// zero. Reading "2" as indTot therefore gives itNaoSomaTotalNFe, and ok has to be checked before
// the member is used.
TEST(CodigosDeProduto, MembroZeroNaoEhAPrimeiraLinha) {
    EXPECT_EQ(indTotToStr(TpcnIndicadorTotal::itSomaTotalNFe), "1");
    bool ok = true;
    EXPECT_EQ(StrToindTot(ok, "2"), TpcnIndicadorTotal::itNaoSomaTotalNFe);
    EXPECT_FALSE(ok);

    ok = false;
    EXPECT_EQ(StrTotpOP(ok, "0"), TpcnTipoOperacao::toOutros);
    EXPECT_TRUE(ok);
    // tpOP has four members, yet "4" is not one of its codes, while "0" is.
    EXPECT_EQ(StrTotpOP(ok, "4"), TpcnTipoOperacao::toVendaConcessionaria);
    EXPECT_FALSE(ok);
}

// Empty text is a code of its own here: it reads as ieNenhum with ok true, whereas "X" matches
// nothing and gives ieRelevante with ok false. Letters match in either case but are written in
// upper case, so "2b" reads as the member that belongs to "2B".
TEST(CodigosDeProduto, CodigosDeLetras) {
    bool ok = false;
    EXPECT_EQ(StrToIndEscala(ok, ""), TpcnIndEscala::ieNenhum);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToIndEscala(ok, "s"), TpcnIndEscala::ieRelevante);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToIndEscala(ok, "X"), TpcnIndEscala::ieRelevante);
    EXPECT_FALSE(ok);
    EXPECT_EQ(IndEscalaToStr(TpcnIndEscala::ieNenhum), "");
    EXPECT_EQ(IndEscalaToStr(TpcnIndEscala::ieNaoRelevante), "N");

    ok = false;
    EXPECT_EQ(StrToECFModRef(ok, "2b"), TpcnECFModRef::ECFModRef2B);
    EXPECT_TRUE(ok);
    EXPECT_EQ(ECFModRefToStr(TpcnECFModRef::ECFModRef2D), "2D");
}

// The codes have gaps and do not follow the member order, so a code cannot be worked out from the
// enumerator's value. "06" falls in a gap and fails; "1" fails because the text is compared whole
// and the code is "01".
TEST(CodigosDePagamento, FormaDePagamentoForaDaOrdemNumerica) {
    bool ok = false;
    EXPECT_EQ(StrToFormaPagamento(ok, "20"), TpcnFormaPagamento::fpPagamentoInstantaneoEstatico);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToFormaPagamento(ok, "1"), TpcnFormaPagamento::fpDinheiro);
    EXPECT_FALSE(ok);
    // ok is already false from the read of "1", so it is raised again to show that this failure is
    // reported too.
    ok = true;
    EXPECT_EQ(StrToFormaPagamento(ok, "06"), TpcnFormaPagamento::fpDinheiro);
    EXPECT_FALSE(ok);
    EXPECT_EQ(FormaPagamentoToStr(TpcnFormaPagamento::fpSemPagamento), "90");
    EXPECT_EQ(FormaPagamentoToStr(TpcnFormaPagamento::fpOutro), "99");
    EXPECT_EQ(FormaPagamentoToStr(TpcnFormaPagamento::fpFalhaHardware), "22");
    EXPECT_EQ(FormaPagamentoToStr(TpcnFormaPagamento::fpPagamentoInstantaneo), "17");
}

// Empty text is a successful read that gives the 255 member, and that member writes empty text
// again. An unknown code gives bcVisa instead, so the two cases stay distinct. "28" equals the
// member count but is no code: bcTicket has "27" and bcOutros has "99".
TEST(CodigosDePagamento, BandeiraNaoInformadaEh255) {
    bool ok = false;
    EXPECT_EQ(StrToBandeiraCartao(ok, ""), EnumeradoNaoInformado<TpcnBandeiraCartao>);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToBandeiraCartao(ok, "28"), TpcnBandeiraCartao::bcVisa);
    EXPECT_FALSE(ok);
    EXPECT_EQ(BandeiraCartaoToStr(EnumeradoNaoInformado<TpcnBandeiraCartao>), "");
    EXPECT_EQ(BandeiraCartaoToStr(TpcnBandeiraCartao::bcOutros), "99");
    EXPECT_EQ(BandeiraCartaoToStr(TpcnBandeiraCartao::bcTicket), "27");
}

// Freight has six members, but "5" is not a code and mfSemFrete is written "9". For tpIntegra,
// empty text and a failed read both give tiNaoInformado, so only ok separates them.
TEST(CodigosDePagamento, FreteEIntegracao) {
    bool ok = true;
    EXPECT_EQ(StrTomodFrete(ok, "5"), TpcnModalidadeFrete::mfContaEmitente);
    EXPECT_FALSE(ok);
    EXPECT_EQ(modFreteToStr(TpcnModalidadeFrete::mfSemFrete), "9");
    ok = false;
    EXPECT_EQ(StrTotpIntegra(ok, ""), TtpIntegra::tiNaoInformado);
    EXPECT_TRUE(ok);
}

// tpAto codes keep their leading zero, so "8" fails while "08" is what taTermoAcordo writes. The
// description function has its own texts, and ordinal 6, one past the six members, gives an empty
// string.
TEST(CodigosDeReferencia, ProcessoEAto) {
    bool ok = true;
    EXPECT_EQ(StrTotpAto(ok, "8"), TtpAto::taNenhum);
    EXPECT_FALSE(ok);
    EXPECT_EQ(tpAtoToStr(TtpAto::taTermoAcordo), "08");
    EXPECT_EQ(indProcToDescrStr(TpcnIndicadorProcesso::ipSecexRFB), "SECEX / RFB");
    EXPECT_EQ(indProcToDescrStr(TpcnIndicadorProcesso::ipJusticaFederal), "JUSTIÇA FEDERAL");
    EXPECT_EQ(indProcToDescrStr(TpcnIndicadorProcesso::ipOutros), "OUTROS");
    EXPECT_EQ(indProcToDescrStr(static_cast<TpcnIndicadorProcesso>(6)), "");
}

// Binds the lookup to the 4.00 layout file. Every call parses that file and its includes afresh,
// and an element that is not found throws, which fails the calling test.
std::set<std::string> Xsd(std::string_view elemento, std::string_view dentroDe) {
    return EnumeracaoXsd("leiauteNFe_v4.00.xsd", elemento, dentroDe);
}

// The second name narrows the search to one parent element. A short name such as "mod" can occur
// in several places, and without "refECF" the values of all of them would be merged, letting a
// wrong ECF code pass.
TEST(CodigosNoSchema, ProdutoTransporteEReferencias) {
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnIndicadorTotal>(indTotToStr, 2), Xsd("indTot", "prod")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnIndEscala>(IndEscalaToStr, 3), Xsd("indEscala", "prod")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnTipoViaTransp>(TipoViaTranspToStr, 13), Xsd("tpViaTransp", "DI")));
    EXPECT_TRUE(
        ContidoNoSchema(CodigosEscritos<TpcnTipoIntermedio>(TipoIntermedioToStr, 3), Xsd("tpIntermedio", "DI")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnTipoOperacao>(tpOPToStr, 4), Xsd("tpOp", "veicProd")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnCondicaoVeiculo>(condVeicToStr, 3), Xsd("condVeic", "veicProd")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnTipoArma>(tpArmaToStr, 2), Xsd("tpArma", "arma")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TindImport>(indImportToStr, 2), Xsd("indImport", "origComb")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnModalidadeFrete>(modFreteToStr, 6), Xsd("modFrete", "transp")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TtpIntegra>(tpIntegraToStr, 3), Xsd("tpIntegra", "card")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnECFModRef>(ECFModRefToStr, 4), Xsd("mod", "refECF")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnIndicadorProcesso>(indProcToStr, 6), Xsd("indProc", "procRef")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TtpAto>(tpAtoToStr, 6), Xsd("tpAto", "procRef")));
}

TEST(CodigosNoSchema, PagamentoEBandeiraTemDoisDigitos) {
    // The schema gives tPag and tBand as a two-digit pattern rather than a list.
    const auto formas = CodigosEscritos<TpcnFormaPagamento>(FormaPagamentoToStr, 21);
    const auto bandeiras = CodigosEscritos<TpcnBandeiraCartao>(BandeiraCartaoToStr, 28);
    // The sizes are checked because the loop below would pass without testing anything if a
    // collection were empty.
    EXPECT_EQ(formas.size(), 21u);
    EXPECT_EQ(bandeiras.size(), 28u);
    // The length test comes first so that c[0] and c[1] exist when they are read. The casts are
    // needed because isdigit is undefined for negative values, which a plain char can hold.
    for (const auto* codigos : {&formas, &bandeiras})
        for (const auto& c : *codigos)
            EXPECT_TRUE(c.size() == 2 && std::isdigit(static_cast<unsigned char>(c[0])) &&
                        std::isdigit(static_cast<unsigned char>(c[1])))
                << c;
}

}  // namespace
}  // namespace zori::teste
