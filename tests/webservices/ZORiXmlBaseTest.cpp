// Typed reading of element content, the environment code and the CNPJ-or-CPF pair.
#include <gtest/gtest.h>

#include "tests/support/ProcessoNoFuso.h"
#include "webservices/xml/ZORiXmlBase.h"
#include "webservices/xml/ZORiXmlDocument.h"

namespace zori {
namespace {

using enum TZORiTipoCampo;

// The content of an element <v>texto</v>, read as Tipo.
TConteudoTag Ler(std::string_view texto, TZORiTipoCampo tipo, bool floatIsIntString = false) {
    // The text is pasted between the tags as it stands, so a caller that wants "&" in the content
    // must write it as a reference. The result is returned by value and the document goes at the
    // end of the call.
    TZORiXmlDocument doc;
    doc.LoadFromXml("<v>" + std::string(texto) + "</v>");
    // The setting travels on the node because ObterConteudoTag receives only a node and a type, so
    // it has to be made before the read.
    doc.Root()->SetFloatIsIntString(floatIsIntString);
    return ObterConteudoTag(doc.Root(), tipo);
}

TEST(ZORiXmlBase, ContentIsReadAsTheFieldTypeAsks) {
    // Expected times are São Paulo local times, so the zone must be set before any date is read:
    // 09:15 at -04:00 is 13:15 UTC, which reads as 10:15.
    const quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");
    EXPECT_TRUE(Ler("TRUE", tcBool).Logico());
    EXPECT_FALSE(Ler("1", tcBool).Logico());
    EXPECT_EQ(Ler("1.234", tcInt).Inteiro(), 1234);
    EXPECT_EQ(Ler("-12", tcInt).Inteiro(), 12);  // the digits alone
    EXPECT_EQ(Ler("sem dígitos", tcInt).Inteiro(), 0);
    EXPECT_EQ(Ler("135240000123456", tcInt64).Inteiro64(), 135240000123456);
    EXPECT_DOUBLE_EQ(Ler("12,5", tcDe2).Decimal(), 12.5);
    EXPECT_DOUBLE_EQ(Ler(" 12.5 ", tcDe2).Decimal(), 12.5);
    // Either "," or "." may separate the decimals, but a text with both gives 0.0 and no
    // exception.
    EXPECT_DOUBLE_EQ(Ler("1.234,5", tcDe2).Decimal(), 0.0);
    // With the flag set, the digits are a whole number scaled by the type's decimal places: 1250
    // is 12.5 with two places and 1.25 with three.
    EXPECT_DOUBLE_EQ(Ler("1250", tcDe2, true).Decimal(), 12.5);
    EXPECT_DOUBLE_EQ(Ler("1250", tcDe3, true).Decimal(), 1.25);
    EXPECT_EQ(Ler(" texto  com brancos ", tcStr).Texto(), "texto  com brancos");
    EXPECT_EQ(Ler("Farm&#225;cia &amp; Cia", tcStr).Texto(), "Farmácia & Cia");

    const TDateTime dezDez = TDateTime::Encode(2026, 12, 12, 10, 15, 0);
    EXPECT_EQ(Ler("2026-12-12T10:15:00-03:00", tcDatHor).DataHora(), dezDez);
    EXPECT_EQ(Ler("2026-12-12T09:15:00-04:00", tcDatHor).DataHora(), dezDez);
    EXPECT_EQ(Ler("2026-12-12T10:15:00", tcDatHor).DataHora(), dezDez);
    EXPECT_EQ(Ler("2026-12-12", tcDat).DataHora(), TDateTime::Encode(2026, 12, 12));
    EXPECT_EQ(Ler("12/12/2026", tcDatVcto).DataHora(), TDateTime::Encode(2026, 12, 12));
    EXPECT_EQ(Ler("12/13/2026", tcDatUSA).DataHora(), TDateTime::Encode(2026, 12, 13));
    // An impossible date raises, whereas unreadable integers and decimals above quietly give 0.
    EXPECT_THROW(Ler("2026-13-12", tcDat), EZORiException);
    EXPECT_EQ(Ler("10:15:00", tcHor).DataHora(), dezDez.TimeOnly());
    // A time alone sits on day zero, 30 December 1899. Unreadable seconds count as 0, but an
    // unreadable hour raises, as the last case shows.
    EXPECT_EQ(Ler("10:15:xx", tcHor).DataHora(), TDateTime::Encode(1899, 12, 30, 10, 15, 0));
    EXPECT_EQ(Ler("101500", tcHorCFe).DataHora(), dezDez.TimeOnly());
    EXPECT_THROW(Ler("xx:15:00", tcHor), EZORiException);
}

TEST(ZORiXmlBase, AnEmptyOrAbsentNodeReadsAsEmptyTextZeroOrFalse) {
    for (TZORiTipoCampo tipo : {tcStr, tcInt, tcDe2, tcDatHor, tcHor, tcBool}) {
        EXPECT_EQ(Ler("", tipo).Texto(), ObterConteudoTag(nullptr, tipo).Texto());
        EXPECT_EQ(ObterConteudoTag(nullptr, tipo).Inteiro(), 0);
        EXPECT_FALSE(ObterConteudoTag(nullptr, tipo).Logico());
    }
    EXPECT_EQ(ObterConteudoTag(nullptr, tcDatHor).DataHora(), TDateTime());
    // The cast picks the attribute overload, which takes no field type and returns plain text.
    EXPECT_EQ(ObterConteudoTag(static_cast<const TZORiXmlAttribute*>(nullptr)), "");
    // Content read as text is not converted on request: "abc" raises, while the empty content in
    // the loop gave 0.
    EXPECT_THROW(Ler("abc", tcStr).Inteiro(), EZORiException);
}

TEST(ZORiXmlBase, TheHookMayAnswerInsteadOfTheConversion) {
    OnObterConteudoTag = [](const TZORiXmlNode*, TZORiTipoCampo Tipo, const std::string& Conteudo, bool& Processado,
                            TConteudoTag& Resultado) {
        // Returning with Processado untouched lets the ordinary conversion go on, so only tcInt is
        // answered here, with the length of the content.
        if (Tipo != tcInt) return;
        Processado = true;
        Resultado = TConteudoTag(static_cast<std::int64_t>(Conteudo.size()));
    };
    const int lido = Ler("abcd", tcInt).Inteiro();
    const std::string texto = Ler("abcd", tcStr).Texto();
    // The hook outlives this test, so it is cleared once both reads are done. The ordinary reading
    // of "abcd" as an integer would be 0, so the 4 can only come from the hook.
    OnObterConteudoTag = nullptr;
    EXPECT_EQ(lido, 4);
    EXPECT_EQ(texto, "abcd");
}

TEST(ZORiXmlBase, EnvironmentCodesAndBooleans) {
    bool ok = true;
    EXPECT_EQ(StrToTipoAmbiente(ok, "2"), TZORiTipoAmbiente::taHomologacao);
    EXPECT_TRUE(ok);
    // An unknown code still returns taProducao; only the flag tells it from a real "1", so callers
    // must look at ok.
    EXPECT_EQ(StrToTipoAmbiente(ok, "3"), TZORiTipoAmbiente::taProducao);
    EXPECT_FALSE(ok);
    EXPECT_EQ(TipoAmbienteToStr(TZORiTipoAmbiente::taProducao), "1");
    EXPECT_EQ(NormatizarBoolean("TRUE"), "True");
    EXPECT_EQ(NormatizarBoolean("1"), "False");
}

TEST(ZORiXmlBase, CnpjIsPreferredAndCpfReadWhenItIsEmpty) {
    TZORiXmlDocument doc;
    // In b the CNPJ holds a single blank, which counts as empty, so the CPF is read. In a both are
    // filled and the CNPJ wins.
    doc.LoadFromXml(
        "<r><a><CNPJ>11222333000181</CNPJ><CPF>1</CPF></a><b><CNPJ> </CNPJ><CPF>19100000000</CPF></b><c/></r>");
    const TZORiXMLNodeList& filhos = doc.Root()->Childrens();
    EXPECT_EQ(ObterConteudoTagCNPJCPF(filhos.Find("a")), "11222333000181");
    EXPECT_EQ(ObterConteudoTagCNPJCPF(filhos.Find("b")), "19100000000");
    EXPECT_EQ(ObterConteudoTagCNPJCPF(filhos.Find("c")), "");
    EXPECT_EQ(ObterConteudoTagCNPJCPF(nullptr), "");
}

}  // namespace
}  // namespace zori
