// Every code the document writer can emit for a field is in the official schema's
// enumeration of that field (layout 4.00).
#include "model/ConversaoGeral.h"
#include "model/ConversaoImpostos.h"

#include "tests/model/CodigosNoSchema.h"

#include <gtest/gtest.h>

#include <map>

namespace zori::teste {
namespace {

const std::string cLeiaute = "leiauteNFe_v4.00.xsd";

std::set<std::string> Xsd(std::string_view elemento, std::string_view dentroDe) {
    return EnumeracaoXsd(cLeiaute, elemento, dentroDe);
}

std::set<std::string> Uniao(std::initializer_list<std::set<std::string>> conjuntos) {
    std::set<std::string> uniao;
    for (const auto& c : conjuntos) uniao.insert(c.begin(), c.end());
    return uniao;
}

TEST(CodigosNoSchema, Identificacao) {
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnTipoAmbiente>(TpAmbToStr, 2), Xsd("tpAmb", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnModeloDF>(ModeloDFToStr, 2), Xsd("mod", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnTipoNFe>(tpNFToStr, 2), Xsd("tpNF", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnDestinoOperacao>(DestinoOperacaoToStr, 3), Xsd("idDest", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnTipoImpressao>(TpImpToStr, 6), Xsd("tpImp", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnFinalidadeNFe>(FinNFeToStr, 4), Xsd("finNFe", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnConsumidorFinal>(ConsumidorFinalToStr, 2), Xsd("indFinal", "ide")));
    EXPECT_TRUE(
        ContidoNoSchema(CodigosEscritos<TpcnPresencaComprador>(PresencaCompradorToStr, 7), Xsd("indPres", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TindIntermed>(IndIntermedToStr, 3), Xsd("indIntermed", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnProcessoEmissao>(procEmiToStr, 4), Xsd("procEmi", "ide")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnCRT>(CRTToStr, 4), Xsd("CRT", "emit")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnindIEDest>(indIEDestToStr, 3), Xsd("indIEDest", "dest")));
}

TEST(CodigosNoSchema, IndicadorDePagamento) {
    // "2" (other) belonged to the header's indPag, which 4.00 moved into each payment with
    // only "0" and "1"; the member stays for documents of 3.10.
    auto codigos = CodigosEscritos<TpcnIndicadorPagamento>(IndpagToStr, 4);
    EXPECT_TRUE(ContidoNoSchema(codigos, EnumeracaoXsd("leiauteNFe_v3.10.xsd", "indPag", "ide")));
    EXPECT_EQ(codigos.erase(IndpagToStr(TpcnIndicadorPagamento::ipOutras)), 1u);
    EXPECT_TRUE(ContidoNoSchema(codigos, Xsd("indPag", "detPag")));
}

TEST(CodigosNoSchema, TipoDeEmissao) {
    // The SVC-SP contingency ("8") left the layout; the schema of 4.00 accepts 1 to 7 and 9.
    // Its member stays so that stored settings still read, and the schema check of the
    // document rejects it before anything is sent.
    auto codigos = CodigosEscritos<TpcnTipoEmissao>(TpEmisToStr, 9);
    EXPECT_EQ(codigos.erase(TpEmisToStr(TpcnTipoEmissao::teSVCSP)), 1u);
    EXPECT_TRUE(ContidoNoSchema(codigos, Xsd("tpEmis", "ide")));
    EXPECT_FALSE(Xsd("tpEmis", "ide").contains("8"));
}

TEST(CodigosNoSchema, OrigemEBasesDoIcms) {
    // Origin "9" is reserved for future use: the schema does not accept it yet.
    auto origens = CodigosEscritos<TpcnOrigemMercadoria>(OrigToStr, 11);
    EXPECT_EQ(origens.erase(OrigToStr(TpcnOrigemMercadoria::oeReservadoParaUsoFuturo)), 1u);
    EXPECT_TRUE(ContidoNoSchema(origens, Xsd("orig", "ICMS")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnDeterminacaoBaseIcms>(modBCToStr, 5), Xsd("modBC", "ICMS")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnDeterminacaoBaseIcmsST>(modBCSTToStr, 7), Xsd("modBCST", "ICMS")));
    // Reason "2" (disabled person) was split into "10" and "11" and left the layout.
    auto motivos = CodigosEscritos<TpcnMotivoDesoneracaoICMS>(motDesICMSToStr, 14);
    EXPECT_EQ(motivos.erase(motDesICMSToStr(TpcnMotivoDesoneracaoICMS::mdiDeficienteFisico)), 1u);
    EXPECT_TRUE(ContidoNoSchema(motivos, Uniao({Xsd("motDesICMS", "ICMS"), Xsd("motDesICMSST", "ICMS")})));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TIndicadorEx>(TIndicadorExToStr, 3), Xsd("indDeduzDeson", "ICMS")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TmotRedAdRem>(motRedAdRemToStr, 2), Xsd("motRedAdRem", "ICMS")));
}

// The group each normal-regime member is written in (layout 4.00).
const std::map<TpcnCSTIcms, std::string> cGrupoDoCST = {
    {TpcnCSTIcms::cst00, "ICMS00"},       {TpcnCSTIcms::cst10, "ICMS10"},    {TpcnCSTIcms::cst20, "ICMS20"},
    {TpcnCSTIcms::cst30, "ICMS30"},       {TpcnCSTIcms::cst40, "ICMS40"},    {TpcnCSTIcms::cst41, "ICMS40"},
    {TpcnCSTIcms::cst50, "ICMS40"},       {TpcnCSTIcms::cst51, "ICMS51"},    {TpcnCSTIcms::cst60, "ICMS60"},
    {TpcnCSTIcms::cst70, "ICMS70"},       {TpcnCSTIcms::cst90, "ICMS90"},    {TpcnCSTIcms::cstPart10, "ICMSPart"},
    {TpcnCSTIcms::cstPart90, "ICMSPart"}, {TpcnCSTIcms::cstRep41, "ICMSST"}, {TpcnCSTIcms::cstRep60, "ICMSST"},
    {TpcnCSTIcms::cst02, "ICMS02"},       {TpcnCSTIcms::cst15, "ICMS15"},    {TpcnCSTIcms::cst53, "ICMS53"},
    {TpcnCSTIcms::cst61, "ICMS61"},
};

TEST(CodigosNoSchema, SituacaoIcmsDeCadaGrupo) {
    for (const auto& [membro, grupo] : cGrupoDoCST)
        EXPECT_TRUE(ContidoNoSchema({CSTICMSToStr(membro)}, Xsd("CST", grupo))) << grupo;
}

TEST(CodigosNoSchema, SituacaoDoSimplesDeCadaGrupo) {
    for (int v = 1; v <= static_cast<int>(TpcnCSOSNIcms::csosn900); ++v) {
        const auto membro = static_cast<TpcnCSOSNIcms>(v);
        const std::string grupo = "ICMSSN" + CSOSNToStrTagPos(membro);
        EXPECT_TRUE(ContidoNoSchema({CSOSNIcmsToStr(membro)}, Xsd("CSOSN", grupo))) << grupo;
    }
}

TEST(CodigosNoSchema, IpiPisCofins) {
    // Together the groups of each tax accept every situation; a code is never left out.
    const auto ipi = Uniao({Xsd("CST", "IPITrib"), Xsd("CST", "IPINT")});
    const auto pis = Uniao({Xsd("CST", "PISAliq"), Xsd("CST", "PISQtde"), Xsd("CST", "PISNT"), Xsd("CST", "PISOutr")});
    const auto cofins =
        Uniao({Xsd("CST", "COFINSAliq"), Xsd("CST", "COFINSQtde"), Xsd("CST", "COFINSNT"), Xsd("CST", "COFINSOutr")});
    const auto codigosIpi = CodigosEscritos<TpcnCstIpi>(CSTIPIToStr, 14);
    const auto codigosPis = CodigosEscritos<TpcnCstPis>(CSTPISToStr, 33);
    const auto codigosCofins = CodigosEscritos<TpcnCstCofins>(CSTCOFINSToStr, 33);
    EXPECT_TRUE(ContidoNoSchema(codigosIpi, ipi));
    EXPECT_TRUE(ContidoNoSchema(codigosPis, pis));
    EXPECT_TRUE(ContidoNoSchema(codigosCofins, cofins));
    EXPECT_EQ(codigosIpi, ipi);
    EXPECT_EQ(codigosPis, pis);
    EXPECT_EQ(codigosCofins, cofins);
}

TEST(CodigosNoSchema, Issqn) {
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnindISS>(indISSToStr, 7), Xsd("indISS", "ISSQN")));
    EXPECT_TRUE(ContidoNoSchema(CodigosEscritos<TpcnindIncentivo>(indIncentivoToStr, 2), Xsd("indIncentivo", "ISSQN")));
    // RTISSNenhum has the code "0" but the totals writer leaves cRegTrib out for it.
    auto regimes = CodigosEscritos<TpcnRegTribISSQN>(RegTribISSQNToStr, 7);
    EXPECT_EQ(regimes.erase(RegTribISSQNToStr(TpcnRegTribISSQN::RTISSNenhum)), 1u);
    EXPECT_TRUE(ContidoNoSchema(regimes, Xsd("cRegTrib", "ISSQNtot")));
}

}  // namespace
}  // namespace zori::teste
