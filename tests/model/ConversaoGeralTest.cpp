/*
 * Checks the general document codes in two layers: a common set of rules run over each writer and
 * reader pair, then single tests for the cases where a pair departs from the simple pattern. Those
 * cases are empty codes, gaps in the numbering and unknown codes that fall back to a usable
 * member. The state tests cover the conversion between state abbreviations and IBGE codes, which
 * has no ok flag and signals failure through the result.
 */
#include "model/ConversaoGeral.h"

#include "tests/model/ParDeConversao.h"

#include <gtest/gtest.h>

#include <set>

namespace zori::teste {

// The number is the count of members, and the last argument is the member a reader gives for an
// unknown code. For TpAmb these are 2 and taProducao: the text "3" gives taProducao with ok false.
// A new member needs its count raised here.
INSTANTIATE_TEST_SUITE_P(
    CodigosGerais, RegrasDoPar,
    ::testing::Values(
        Par("TpAmb", TpAmbToStr, StrToTpAmb, 2, TpcnTipoAmbiente::taProducao),
        Par("TpEmis", TpEmisToStr, StrToTpEmis, 9, TpcnTipoEmissao::teNormal),
        Par("Indpag", IndpagToStr, StrToIndpag, 4, TpcnIndicadorPagamento::ipVista),
        Par("TpImp", TpImpToStr, StrToTpImp, 6, TpcnTipoImpressao::tiSemGeracao),
        Par("procEmi", procEmiToStr, StrToprocEmi, 4, TpcnProcessoEmissao::peAplicativoContribuinte),
        Par("TpNF", tpNFToStr, StrToTpNF, 2, TpcnTipoNFe::tnEntrada),
        Par("DestinoOperacao", DestinoOperacaoToStr, StrToDestinoOperacao, 3, TpcnDestinoOperacao::doInterna),
        Par("ConsumidorFinal", ConsumidorFinalToStr, StrToConsumidorFinal, 2, TpcnConsumidorFinal::cfNao),
        Par("PresencaComprador", PresencaCompradorToStr, StrToPresencaComprador, 7, TpcnPresencaComprador::pcNao),
        Par("FinNFe", FinNFeToStr, StrToFinNFe, 4, TpcnFinalidadeNFe::fnNormal),
        Par("ModeloDF", ModeloDFToStr, StrToModeloDF, 2, TpcnModeloDF::moNFe),
        Par("IndIntermed", IndIntermedToStr, StrToIndIntermed, 3, TindIntermed::iiSemOperacao),
        Par("CRT", CRTToStr, StrToCRT, 4, TpcnCRT::crtRegimeNormal),
        Par("indIEDest", indIEDestToStr, StrToindIEDest, 3, TpcnindIEDest::inContribuinte)),
    [](const auto& info) { return info.param.nome; });

namespace {

TEST(CodigosGerais, AmbienteLidoSoComOTextoInteiro) {
    bool ok = false;
    EXPECT_EQ(StrToTpAmb(ok, "2"), TpcnTipoAmbiente::taHomologacao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTpAmb(ok, "3"), TpcnTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
    ok = true;
    // The reader does not trim, so " 2" is unknown. It then returns taProducao, the opposite of
    // what "2" means, and only ok false warns the caller.
    EXPECT_EQ(StrToTpAmb(ok, " 2"), TpcnTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
}

TEST(CodigosGerais, RegimeTributarioTemDuasLinhasParaORegimeNormal) {
    bool ok = false;
    // Empty text is a successful reading of the normal regime, while "5" gives the same member as
    // a failure. Writing that member gives "3", so an empty text does not survive a reading
    // followed by a writing.
    EXPECT_EQ(StrToCRT(ok, ""), TpcnCRT::crtRegimeNormal);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToCRT(ok, "5"), TpcnCRT::crtRegimeNormal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CRTToStr(TpcnCRT::crtRegimeNormal), "3");
    EXPECT_EQ(CRTToStr(TpcnCRT::crtSimplesNacional), "1");
    EXPECT_EQ(CRTToStr(TpcnCRT::crtMEI), "4");
}

TEST(CodigosGerais, CodigoVazioEhUmCodigoComoOsOutros) {
    bool ok = false;
    // An absent indicator and an unknown one are kept apart: "" is the code of ipNenhum and
    // succeeds, while "7" fails and falls back to ipVista.
    EXPECT_EQ(StrToIndpag(ok, ""), TpcnIndicadorPagamento::ipNenhum);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToIndpag(ok, "7"), TpcnIndicadorPagamento::ipVista);
    EXPECT_FALSE(ok);
    EXPECT_EQ(IndpagToStr(TpcnIndicadorPagamento::ipNenhum), "");
    EXPECT_EQ(IndpagToStr(TpcnIndicadorPagamento::ipOutras), "2");

    ok = false;
    EXPECT_EQ(StrToIndIntermed(ok, ""), TindIntermed::iiSemOperacao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(IndIntermedToStr(TindIntermed::iiSemOperacao), "");
    EXPECT_EQ(IndIntermedToStr(TindIntermed::iiOperacaoComIntermediador), "1");
}

TEST(CodigosGerais, ModeloEPrefixo) {
    bool ok = false;
    EXPECT_EQ(StrToModeloDF(ok, "65"), TpcnModeloDF::moNFCe);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToModeloDF(ok, "59"), TpcnModeloDF::moNFe);
    EXPECT_FALSE(ok);
    EXPECT_EQ(ModeloDFToStr(TpcnModeloDF::moNFe), "55");
    EXPECT_EQ(ModeloDFToPrefixo(TpcnModeloDF::moNFCe), "NFCe");
    EXPECT_EQ(ModeloDFToPrefixo(TpcnModeloDF::moNFe), "NFe");
    // A value outside the enumeration still gets a prefix, that of NF-e, and not an empty text.
    EXPECT_EQ(ModeloDFToPrefixo(static_cast<TpcnModeloDF>(7)), "NFe");
}

TEST(CodigosGerais, PresencaOutrosTemOCodigoNove) {
    bool ok = true;
    // pcOutros is written as "9" and "6" has no member, so the code cannot be computed from the
    // position of the member.
    EXPECT_EQ(StrToPresencaComprador(ok, "6"), TpcnPresencaComprador::pcNao);
    EXPECT_FALSE(ok);
    EXPECT_EQ(PresencaCompradorToStr(TpcnPresencaComprador::pcOutros), "9");
    EXPECT_EQ(PresencaCompradorToStr(TpcnPresencaComprador::pcPresencialForaEstabelecimento), "5");
}

TEST(CodigosGerais, ContingenciaOffLineEhNove) {
    EXPECT_EQ(TpEmisToStr(TpcnTipoEmissao::teOffLine), "9");
    EXPECT_EQ(TpEmisToStr(TpcnTipoEmissao::teNormal), "1");
    EXPECT_EQ(TpImpToStr(TpcnTipoImpressao::tiNFCe), "4");
}

TEST(Estados, SiglaECodigoIbge) {
    EXPECT_EQ(UFtoCUF("SP"), 35);
    EXPECT_EQ(UFtoCUF("CE"), 23);
    // The abbreviation has to match exactly: lower case and an outer space both give -1. Going the
    // other way, an unknown number gives an empty text.
    EXPECT_EQ(UFtoCUF("sp"), -1);
    EXPECT_EQ(UFtoCUF("EX"), -1);
    EXPECT_EQ(UFtoCUF(" SP"), -1);
    EXPECT_EQ(UFtoCUF(""), -1);
    EXPECT_EQ(CUFtoUF(53), "DF");
    EXPECT_EQ(CUFtoUF(99), "");
    EXPECT_EQ(CUFtoUF(-1), "");
}

TEST(Estados, TabelaCompletaEIdaEVolta) {
    std::set<int> codigos;
    for (std::size_t i = 0; i < DFeUF.size(); ++i) {
        // DFeUF and DFeUFCodigo are parallel: index i is the same state in both, so an entry has
        // to be added to both at the same place.
        EXPECT_EQ(CUFtoUF(UFtoCUF(DFeUF[i])), DFeUF[i]);
        // The insertion fails on a repeated code, which would make the way back from code to state
        // ambiguous.
        EXPECT_TRUE(codigos.insert(DFeUFCodigo[i]).second) << DFeUF[i];
        // IBGE region digit: North 1, Northeast 2, Southeast 3, South 4, Centre-West 5.
        EXPECT_GE(DFeUFCodigo[i], 11);
        EXPECT_LE(DFeUFCodigo[i], 53);
    }
    EXPECT_EQ(DFeUF.front(), "AC");
    EXPECT_EQ(DFeUF.back(), "TO");
    EXPECT_EQ(UFtoCUF("RS"), 43);
    EXPECT_EQ(UFtoCUF("MG"), 31);
    EXPECT_EQ(UFtoCUF("PE"), 26);
}

}  // namespace
}  // namespace zori::teste
