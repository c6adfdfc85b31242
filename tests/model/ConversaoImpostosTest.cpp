/*
 * Checks the tax codes, first with the common rules over each writer and reader pair, then with
 * tests of the cases that those rules cannot express. The ICMS situations need the most care,
 * because several members write the same code and some read only from a composite text, so writing
 * and then reading may give another member. Other tests cover the group in which a situation is
 * placed, the value 255 for a field not informed, and codes that do not follow the order of the
 * members. A reader's result has meaning only together with ok, since an unknown code also returns
 * a member.
 */
#include "model/ConversaoImpostos.h"

#include "tests/model/ParDeConversao.h"

#include <gtest/gtest.h>

namespace zori::teste {

// ParCom255 is for the pairs whose empty text reads as the value 255 and not as one of the named
// members. The map given to CSTICMS lists the members that do not read back as themselves: the
// first of each pair is written, the second is what the reader returns. A new ICMS member that
// reuses a code, or has none, needs a line there.
INSTANTIATE_TEST_SUITE_P(
    CodigosDeImpostos, RegrasDoPar,
    ::testing::Values(
        Par("Orig", OrigToStr, StrToOrig, 11, TpcnOrigemMercadoria::oeNacional),
        Par("modBC", modBCToStr, StrTomodBC, 5, TpcnDeterminacaoBaseIcms::dbiMargemValorAgregado),
        ParCom255("modBCST", modBCSTToStr, StrTomodBCST, 7, TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado),
        ParCom255("motDesICMS", motDesICMSToStr, StrTomotDesICMS, 14, TpcnMotivoDesoneracaoICMS::mdiTaxi),
        Par("TIndicadorEx", TIndicadorExToStr, StrToTIndicadorEx, 3, TIndicadorEx::tieNenhum),
        Par("motRedAdRem", motRedAdRemToStr, StrTomotRedAdRem, 2, TmotRedAdRem::motTranspColetivo),
        Par("indSomaPISST", indSomaPISSTToStr, StrToindSomaPISST, 3, TIndSomaPISST::ispNenhum),
        Par("indSomaCOFINSST", indSomaCOFINSSTToStr, StrToindSomaCOFINSST, 3, TIndSomaCOFINSST::iscNenhum),
        Par("ISSQNcSitTrib", ISSQNcSitTribToStr, StrToISSQNcSitTrib, 5, TpcnISSQNcSitTrib::ISSQNcSitTribVazio),
        Par("indISS", indISSToStr, StrToindISS, 7, TpcnindISS::iiExigivel),
        Par("indIncentivo", indIncentivoToStr, StrToindIncentivo, 2, TpcnindIncentivo::iiSim),
        Par("RegTribISSQN", RegTribISSQNToStr, StrToRegTribISSQN, 7, TpcnRegTribISSQN::RTISSNenhum),
        Par("CSTICMS", CSTICMSToStr, StrToCSTICMS, 33, TpcnCSTIcms::cstVazio,
            {
                // Members that write the CST of a shared group read back as that group's member.
                {TpcnCSTIcms::cstICMSOutraUF, TpcnCSTIcms::cst90},
                {TpcnCSTIcms::cstPart10, TpcnCSTIcms::cst10},
                {TpcnCSTIcms::cstPart90, TpcnCSTIcms::cst90},
                {TpcnCSTIcms::cstRep41, TpcnCSTIcms::cst41},
                {TpcnCSTIcms::cstRep60, TpcnCSTIcms::cst60},
                // Members without a code write the empty text, which is cstVazio's code.
                {TpcnCSTIcms::cst01, TpcnCSTIcms::cstVazio},
                {TpcnCSTIcms::cst12, TpcnCSTIcms::cstVazio},
                {TpcnCSTIcms::cst13, TpcnCSTIcms::cstVazio},
                {TpcnCSTIcms::cst14, TpcnCSTIcms::cstVazio},
                {TpcnCSTIcms::cst21, TpcnCSTIcms::cstVazio},
                {TpcnCSTIcms::cst72, TpcnCSTIcms::cstVazio},
                {TpcnCSTIcms::cst73, TpcnCSTIcms::cstVazio},
                {TpcnCSTIcms::cst74, TpcnCSTIcms::cstVazio},
            }),
        Par("CSOSNIcms", CSOSNIcmsToStr, StrToCSOSNIcms, 11, TpcnCSOSNIcms::csosnVazio),
        Par("CSTIPI", CSTIPIToStr, StrToCSTIPI, 14, TpcnCstIpi::ipi00),
        Par("CSTPIS", CSTPISToStr, StrToCSTPIS, 33, TpcnCstPis::pis01),
        Par("CSTCOFINS", CSTCOFINSToStr, StrToCSTCOFINS, 33, TpcnCstCofins::cof01)),
    [](const auto& info) { return info.param.nome; });

namespace {

TEST(SituacaoIcms, CodigosCompostosSoNaLeitura) {
    bool ok = false;
    EXPECT_EQ(CSTICMSToStr(TpcnCSTIcms::cstICMSOutraUF), "90");
    // Writing cstICMSOutraUF gives "90", which reads as cst90; only "91" reads as cstICMSOutraUF.
    // Code that stores the written text therefore loses the difference between the two.
    EXPECT_EQ(StrToCSTICMS(ok, "90"), TpcnCSTIcms::cst90);
    EXPECT_EQ(StrToCSTICMS(ok, "91"), TpcnCSTIcms::cstICMSOutraUF);
    EXPECT_TRUE(ok);
    // The suffix tells members of one situation apart on reading, and its case does not matter:
    // "10PART", "90part" and "60Rep" are all accepted.
    const std::pair<const char*, TpcnCSTIcms> compostos[] = {
        {"10PART", TpcnCSTIcms::cstPart10}, {"90part", TpcnCSTIcms::cstPart90}, {"41rep", TpcnCSTIcms::cstRep41},
        {"60Rep", TpcnCSTIcms::cstRep60},   {"sn", TpcnCSTIcms::cstICMSSN},
    };
    for (const auto& [codigo, membro] : compostos) {
        // Cleared in each round, so that a success left by the previous code cannot hide a
        // failure.
        ok = false;
        EXPECT_EQ(StrToCSTICMS(ok, codigo), membro) << codigo;
        EXPECT_TRUE(ok) << codigo;
    }
    // The suffix is not written: "60Rep" reads as cstRep60, which writes "60", and that reads as
    // cst60. cstICMSSN does keep its own text.
    EXPECT_EQ(CSTICMSToStr(TpcnCSTIcms::cstRep60), "60");
    EXPECT_EQ(CSTICMSToStr(TpcnCSTIcms::cstICMSSN), "SN");
}

TEST(SituacaoIcms, CodigosSemLinhaEVazio) {
    bool ok = true;
    // cst01 exists as a member but has no code, so "01" is refused. The result is cstVazio, the
    // same as for an empty text, and only ok tells a refused code from an absent one.
    EXPECT_EQ(StrToCSTICMS(ok, "01"), TpcnCSTIcms::cstVazio);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToCSTICMS(ok, ""), TpcnCSTIcms::cstVazio);
    EXPECT_TRUE(ok);
    EXPECT_EQ(CSTICMSToStr(TpcnCSTIcms::cst01), "");
    EXPECT_EQ(CSTICMSToStr(TpcnCSTIcms::cst74), "");
}

TEST(SituacaoIcms, PosicaoDoGrupo) {
    using enum TpcnCSTIcms;
    // Members written in one group share its position: 40, 41 and 50 give "06", the two Part
    // members "10a" and the two Rep members "10b". A member without a group gives an empty text,
    // even when it has a code, as cstICMSOutraUF does.
    const std::pair<TpcnCSTIcms, const char*> casos[] = {
        {cst00, "02"},     {cst40, "06"},        {cst41, "06"},      {cst50, "06"},
        {cst90, "12"},     {cstPart10, "10a"},   {cstPart90, "10a"}, {cstRep41, "10b"},
        {cstRep60, "10b"}, {cst61, "16"},        {cst45, ""},        {cstICMSSN, ""},
        {cstVazio, ""},    {cstICMSOutraUF, ""}, {cst13, ""},        {static_cast<TpcnCSTIcms>(200), ""},
    };
    for (const auto& [membro, posicao] : casos)
        EXPECT_EQ(CSTICMSToStrTagPos(membro), posicao) << static_cast<int>(membro);
}

TEST(SituacaoSimples, GrupoEIdentificador) {
    using enum TpcnCSOSNIcms;
    // The second column is the group and the third its identifier. 103, 300 and 400 go into the
    // group of 102 and 203 into that of 202, so the group is not always the member's own number.
    // The value 11 is the first past the last member.
    const std::tuple<TpcnCSOSNIcms, const char*, const char*> casos[] = {
        {csosn101, "101", "10c"}, {csosn102, "102", "10d"}, {csosn103, "102", "10d"},
        {csosn201, "201", "10e"}, {csosn202, "202", "10f"}, {csosn203, "202", "10f"},
        {csosn300, "102", "10d"}, {csosn400, "102", "10d"}, {csosn500, "500", "10g"},
        {csosn900, "900", "10h"}, {csosnVazio, "", ""},     {static_cast<TpcnCSOSNIcms>(11), "", ""},
    };
    for (const auto& [membro, grupo, id] : casos) {
        EXPECT_EQ(CSOSNToStrTagPos(membro), grupo) << static_cast<int>(membro);
        EXPECT_EQ(CSOSNToStrID(membro), id) << static_cast<int>(membro);
    }
    // Sharing the group of 102 does not change the code: 300 is still written as itself.
    EXPECT_EQ(CSOSNIcmsToStr(csosn300), "300");
}

TEST(CodigosDeImpostos, NaoInformadoEhOValor255) {
    bool ok = false;
    // An absent field succeeds and gives 255, which is written back as an empty text. An unknown
    // code such as "7" fails and gives dbisPrecoTabelado, a valid member that would be written out
    // if ok were ignored.
    EXPECT_EQ(StrTomodBCST(ok, ""), EnumeradoNaoInformado<TpcnDeterminacaoBaseIcmsST>);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrTomodBCST(ok, "7"), TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado);
    EXPECT_FALSE(ok);
    EXPECT_EQ(modBCSTToStr(EnumeradoNaoInformado<TpcnDeterminacaoBaseIcmsST>), "");
    EXPECT_EQ(modBCSTToStr(TpcnDeterminacaoBaseIcmsST::dbisValordaOperacao), "6");

    ok = false;
    EXPECT_EQ(StrTomotDesICMS(ok, "16"), TpcnMotivoDesoneracaoICMS::mdiOlimpiadaRio2016);
    EXPECT_TRUE(ok);
    // The reason codes have gaps: 16 is read but 13 is not, so a range check could not replace the
    // table.
    EXPECT_EQ(StrTomotDesICMS(ok, "13"), TpcnMotivoDesoneracaoICMS::mdiTaxi);
    EXPECT_FALSE(ok);
    EXPECT_EQ(motDesICMSToStr(TpcnMotivoDesoneracaoICMS::mdiSolicitadoFisco), "90");
    EXPECT_EQ(motDesICMSToStr(EnumeradoNaoInformado<TpcnMotivoDesoneracaoICMS>), "");
}

TEST(CodigosDeImpostos, CodigosForaDaOrdemDosMembros) {
    bool ok = true;
    // RTISSNenhum is also the member of code "0", so after "9" only ok false shows that the code
    // was unknown.
    EXPECT_EQ(StrToRegTribISSQN(ok, "9"), TpcnRegTribISSQN::RTISSNenhum);
    EXPECT_FALSE(ok);
    EXPECT_EQ(RegTribISSQNToStr(TpcnRegTribISSQN::RTISSMicroempresaMunicipal), "1");
    EXPECT_EQ(RegTribISSQNToStr(TpcnRegTribISSQN::RTISSNenhum), "0");

    ok = false;
    EXPECT_EQ(StrToTIndicadorEx(ok, "0"), TIndicadorEx::tieNao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TIndicadorExToStr(TIndicadorEx::tieSim), "1");

    // The letter is read in either case but written as a capital.
    EXPECT_EQ(StrToISSQNcSitTrib(ok, "n"), TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL);
    EXPECT_EQ(ISSQNcSitTribToStr(TpcnISSQNcSitTrib::ISSQNcSitTribISENTA), "I");
    EXPECT_EQ(OrigToStr(TpcnOrigemMercadoria::oeVazio), "");
    EXPECT_EQ(OrigToStr(TpcnOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70), "8");
}

TEST(CodigosDeImpostos, SituacoesDeIpiPisCofinsSaoOsDigitosDoNome) {
    bool ok = false;
    EXPECT_EQ(StrToCSTIPI(ok, "49"), TpcnCstIpi::ipi49);
    EXPECT_EQ(CSTIPIToStr(TpcnCstIpi::ipi55), "55");
    EXPECT_EQ(StrToCSTPIS(ok, "75"), TpcnCstPis::pis75);
    EXPECT_TRUE(ok);
    // The first unused number after 75 is refused. Its fallback, pis01, is a real situation, so a
    // caller that ignores ok would record an unknown code as "01".
    EXPECT_EQ(StrToCSTPIS(ok, "76"), TpcnCstPis::pis01);
    EXPECT_FALSE(ok);
    EXPECT_EQ(CSTPISToStr(TpcnCstPis::pis98), "98");
    // The leading zero is part of the code; a writer that printed the plain number would give "9".
    EXPECT_EQ(CSTCOFINSToStr(TpcnCstCofins::cof09), "09");
    EXPECT_EQ(CSTCOFINSToStr(TpcnCstCofins::cof99), "99");
}

}  // namespace
}  // namespace zori::teste
