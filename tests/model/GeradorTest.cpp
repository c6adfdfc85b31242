/*
 * Drives TGerador through its calls and compares the exact XML, alert list, group path and text
 * records that come out. Two parameterized suites build a fresh generator per case, one for plain
 * fields and one for CNPJ and CPF. The other tests call wGrupo, wCampo and their companions in
 * sequence, because path, indentation level, alerts and output all accumulate in the generator
 * from call to call. Expected values are mostly complete strings, so a changed blank, order or
 * alert wording shows up as a failure. One test also replaces the process locale and relies on a
 * scoped object to put it back.
 */
#include "model/Gerador.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/model/LocalePtBR.h"
#include "tests/support/TempFolder.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;
using Alertas = std::vector<std::string>;

// The default alert template outside any group.
std::string Alerta(std::string_view id, std::string_view tag, std::string_view descricao, std::string_view msg) {
    // The group path would stand between "TAG:" and the blank before "ID:", so outside any group
    // only that blank remains. Example: X01, campo, Campo and "Conteúdo inválido" give "TAG:
    // ID:X01/campo(Campo) - Conteúdo inválido.", with the final dot added here and not by the
    // caller.
    return "TAG: ID:" + std::string(id) + "/" + std::string(tag) + "(" + std::string(descricao) + ") - " +
           std::string(msg) + ".";
}

// One row of the field table: the arguments of a wCampo call followed by the XML and alerts it
// must produce. Rows are filled by position, so a member added or moved here shifts every row; the
// last three have defaults and may be left out.
struct CasoCampo {
    std::string nome;
    T tipo;
    // min and max are the length limits handed to wCampo. In the rows, ocorrencias is -1 for a
    // field that is skipped altogether, 0 for an optional one and 1 for a required one, whose
    // absence raises an alert unless min is 0.
    int min, max, ocorrencias;
    TValorCampo valor;
    std::string xml;
    Alertas alertas;
    // Changes options before the field is written. A row that needs only a later member passes {}
    // here, which leaves the function empty.
    std::function<void(TGeradorOpcoes&)> ajuste = nullptr;
    // Attribute text for the opening tag. Surrounding blanks do not matter: " a=\"1\" " comes out
    // as <campo a="1"/>.
    std::string atributo = "";
    // When false the content goes out unescaped, so a CDATA section keeps its angle brackets and
    // ampersand.
    bool filtrar = true;
};

// GoogleTest uses this operator to print a parameter, so a failing row is reported by its name. It
// has to stay in the namespace of CasoCampo to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const CasoCampo& c) { return os << c.nome; }

class PrimitivaCampo : public ::testing::TestWithParam<CasoCampo> {};

// Runs one row on its own generator, so neither options nor alerts leak from one row into the
// next.
TEST_P(PrimitivaCampo, EscreveOTextoEAsAlertasExatos) {
    const CasoCampo& c = GetParam();
    TGerador gerador;
    // The options must be set before wCampo, which applies them while writing. The test for an
    // empty function matters because calling an empty std::function throws std::bad_function_call.
    if (c.ajuste) c.ajuste(gerador.Opcoes);
    gerador.wCampo(c.tipo, "X01", "campo", c.min, c.max, c.ocorrencias, c.valor, "Campo", c.filtrar, c.atributo);
    EXPECT_EQ(gerador.ArquivoFormatoXML, c.xml);
    // The whole vector is compared, so an extra, missing or reordered alert fails the row, and {}
    // demands that there be none.
    EXPECT_EQ(gerador.ListaDeAlertas, c.alertas);
}

// These alerts repeat the ID, tag and description that the suite passes to wCampo; changing those
// literals in one place means changing them in the other.
const std::string kVazio = Alerta("X01", "campo", "Campo", "Nenhum valor informado");
const std::string kInvalido = Alerta("X01", "campo", "Campo", "Conteúdo inválido");
// The bracketed value is the content before filtering and formatting. "Ações" is reported with its
// accents although the XML holds Acoes, and a tcDe2 value written as 123456789012.50 is reported
// as 123456789012.5.
std::string Maior(std::string_view valor) {
    return Alerta("X01", "campo", "Campo", "Tamanho maior que o máximo permitido [" + std::string(valor) + "]");
}
std::string Menor(std::string_view valor) {
    return Alerta("X01", "campo", "Campo", "Tamanho menor que o mínimo permitido [" + std::string(valor) + "]");
}
// Makes an empty element come out as <campo></campo> instead of <campo/>.
const auto kExtenso = [](TGeradorOpcoes& o) { o.TagVaziaNoFormatoResumido = false; };
// Drops the decimals only when they are all zero: 10 is written as 10, while 10.25 keeps both
// places.
const auto kSuprimir = [](TGeradorOpcoes& o) { o.SuprimirDecimais = true; };
const auto kVirgula = [](TGeradorOpcoes& o) { o.DecimalChar = ','; };
const auto kComAcentos = [](TGeradorOpcoes& o) { o.RetirarAcentos = false; };
// Alerts are still collected in this mode, but the XML stays empty.
const auto kSoValidar = [](TGeradorOpcoes& o) { o.SomenteValidar = true; };

const TDateTime kDataHora = TDateTime::Encode(2024, 5, 6, 10, 15, 30);

// Traces for the decimal limits, each one larger than the row says: 123456789012.50 has 15
// characters, so a maximum of 14 accepts it and a maximum of 13 raises the alert yet still writes
// the value in full. A minimum of 4 becomes 5, so 1.5 is formatted as 1.50 and padded to 01.50.
// Rounding works on the decimal digits and goes away from zero at the half: 1.005 gives 1.01 and
// -1.2345 at three places gives -1.235.
INSTANTIATE_TEST_SUITE_P(
    Gerador, PrimitivaCampo,
    // clang-format off
    ::testing::Values(
        // presence and occurrences
        CasoCampo{"NegativoNadaFaz", T::tcStr, 1, 10, -1, "", "", {}},
        CasoCampo{"SoBrancosObrigatorio", T::tcStr, 1, 10, 1, "   ", "<campo/>", {kVazio}},
        CasoCampo{"SoBrancosFormaExtensa", T::tcStr, 1, 10, 1, "   ", "<campo></campo>", {kVazio}, kExtenso},
        CasoCampo{"SoBrancosOpcional", T::tcStr, 1, 10, 0, "   ", "", {}},
        CasoCampo{"VazioComAtributo", T::tcStr, 1, 10, 1, "", "<campo a=\"1\"/>", {kVazio}, {}, " a=\"1\" "},
        CasoCampo{"ObrigatorioComMinimoZeroSemAlerta", T::tcStr, 0, 10, 1, "", "<campo/>", {}},
        CasoCampo{"SomenteValidarNaoEscreve", T::tcStr, 1, 10, 1, "", "", {kVazio}, kSoValidar},
        // lengths, counted in characters of the content before the filter
        CasoCampo{"MaiorQueOMaximoEscreveTudo", T::tcStr, 1, 10, 1, "abcdefghijklmnopqrst",
                  "<campo>abcdefghijklmnopqrst</campo>", {Maior("abcdefghijklmnopqrst")}},
        CasoCampo{"MenorQueOMinimo", T::tcStr, 3, 10, 1, "ab", "<campo>ab</campo>", {Menor("ab")}},
        CasoCampo{"AcentosContamComoUmCaractere", T::tcStr, 1, 4, 1, "Ação", "<campo>Acao</campo>", {}},
        CasoCampo{"AcentosMantidos", T::tcStr, 1, 4, 1, "Ação", "<campo>Ação</campo>", {}, kComAcentos},
        CasoCampo{"CincoCaracteresAcentuadosExcedem", T::tcStr, 1, 4, 1, "Ações", "<campo>Acoes</campo>",
                  {Maior("Ações")}},
        CasoCampo{"TextoFiltrado", T::tcStr, 1, 60, 1, "  A & B <c>  ", "<campo>A &amp; B &lt;c&gt;</campo>", {}},
        CasoCampo{"TextoSemFiltro", T::tcStr, 1, 60, 1, "<![CDATA[a&b]]>", "<campo><![CDATA[a&b]]></campo>", {},
                  {}, "", false},
        CasoCampo{"OriginalIntocado", T::tcStrOrig, 1, 60, 1, " a ", "<campo> a </campo>", {}, {}, "", false},
        CasoCampo{"NumeroComoTextoPreenchido", T::tcNumStr, 4, 4, 1, "12", "<campo>0012</campo>", {}},
        // integers
        CasoCampo{"InteiroZeroOpcional", T::tcInt, 1, 5, 0, 0, "", {}},
        CasoCampo{"InteiroZeroObrigatorioPreenchido", T::tcInt, 2, 5, 1, 0, "<campo>00</campo>", {}},
        CasoCampo{"InteiroDeTextoInvalidoOpcional", T::tcInt, 1, 5, 0, "abc", "", {}},
        CasoCampo{"InteiroAlem32Bits", T::tcInt, 1, 11, 1, std::int64_t{12345678901}, "<campo>0</campo>", {}},
        CasoCampo{"Inteiro64", T::tcInt64, 1, 11, 1, std::int64_t{12345678901}, "<campo>12345678901</campo>", {}},
        CasoCampo{"InteiroMaiorQueMaximo", T::tcInt, 1, 2, 1, 123, "<campo>123</campo>", {Maior("123")}},
        // decimals: exact rounding, limits grown by the separator, only exact zero is empty
        CasoCampo{"Decimal2", T::tcDe2, 1, 15, 1, 1234.5, "<campo>1234.50</campo>", {}},
        CasoCampo{"Decimal2ZeroObrigatorio", T::tcDe2, 1, 15, 1, 0, "<campo>0.00</campo>", {}},
        CasoCampo{"Decimal2ZeroOpcional", T::tcDe2, 1, 15, 0, Currency(), "", {}},
        CasoCampo{"Decimal2QuaseZeroOpcional", T::tcDe2, 1, 15, 0, 0.001, "<campo>0.00</campo>", {}},
        CasoCampo{"NegativoQuaseZeroSemSinal", T::tcDe2, 1, 15, 1, -0.001, "<campo>0.00</campo>", {}},
        CasoCampo{"MaximoCresceUmPeloSeparador", T::tcDe2, 1, 14, 1, 123456789012.5,
                  "<campo>123456789012.50</campo>", {}},
        CasoCampo{"MaximoExcedido", T::tcDe2, 1, 13, 1, 123456789012.5, "<campo>123456789012.50</campo>",
                  {Maior("123456789012.5")}},
        CasoCampo{"MinimoCresceEPreencheComZeros", T::tcDe2, 4, 15, 1, 1.5, "<campo>01.50</campo>", {}},
        CasoCampo{"DinheiroMetadeParaCima", T::tcDe2, 1, 15, 1, *Currency::Parse("2.345"), "<campo>2.35</campo>", {}},
        CasoCampo{"DinheiroNegativoMetadeParaLonge", T::tcDe3, 1, 15, 1, *Currency::Parse("-1.2345"),
                  "<campo>-1.235</campo>", {}},
        CasoCampo{"DoubleArredondaComoDecimal", T::tcDe2, 1, 15, 1, 1.005, "<campo>1.01</campo>", {}},
        CasoCampo{"Dez casas sem perda", T::tcDe10, 1, 15, 1, 0.1234567891, "<campo>0.1234567891</campo>", {}},
        CasoCampo{"DinheiroEmSeisCasas", T::tcDe6, 1, 15, 1, *Currency::Parse("1.2345"),
                  "<campo>1.234500</campo>", {}},
        CasoCampo{"UmaCasa", T::tcDe1, 1, 15, 1, 2.25, "<campo>2.3</campo>", {}},
        CasoCampo{"TextoDecimalSemLocale", T::tcDe2, 1, 15, 1, "10.125", "<campo>10.13</campo>", {}},
        CasoCampo{"TextoNaoNumericoViraZero", T::tcDe4, 1, 15, 1, "1,5", "<campo>0.0000</campo>", {}},
        CasoCampo{"SuprimirDecimaisInteiro", T::tcDe2, 1, 15, 1, 10, "<campo>10</campo>", {}, kSuprimir},
        CasoCampo{"SuprimirDecimaisFracao", T::tcDe2, 1, 15, 1, 10.25, "<campo>10.25</campo>", {}, kSuprimir},
        CasoCampo{"SeparadorVirgula", T::tcDe4, 1, 15, 1, 1.23456, "<campo>1,2346</campo>", {}, kVirgula},
        // dates and times: day 0 is empty, milliseconds dropped
        CasoCampo{"Data", T::tcDat, 10, 10, 1, kDataHora, "<campo>2024-05-06</campo>", {}},
        CasoCampo{"DataZeroObrigatoria", T::tcDat, 10, 10, 1, TDateTime(), "<campo/>", {kVazio}},
        CasoCampo{"DataZeroOpcional", T::tcDat, 10, 10, 0, TDateTime(), "", {}},
        CasoCampo{"DataHora", T::tcDatHor, 19, 19, 1, kDataHora, "<campo>2024-05-06T10:15:30</campo>", {}},
        CasoCampo{"DataHoraMilissegundosDescartados", T::tcDatHor, 19, 19, 1,
                  TDateTime::Encode(2024, 5, 6, 10, 15, 30, 999), "<campo>2024-05-06T10:15:30</campo>", {}},
        CasoCampo{"Hora", T::tcHor, 8, 8, 1, kDataHora, "<campo>10:15:30</campo>", {}},
        // a value a hair below the second, as sums of day fractions give: never 10:15:29
        CasoCampo{"HoraUmPoucoAbaixoDoSegundo", T::tcHor, 8, 8, 1, TDateTime(kDataHora.Value() - 1e-10),
                  "<campo>10:15:30</campo>", {}},
        CasoCampo{"MeiaNoiteVazia", T::tcHor, 8, 8, 0, TDateTime::Encode(2024, 5, 6), "", {}},
        CasoCampo{"DataCFe", T::tcDatCFe, 8, 8, 1, kDataHora, "<campo>20240506</campo>", {}},
        CasoCampo{"HoraCFe", T::tcHorCFe, 6, 6, 1, kDataHora, "<campo>101530</campo>", {}},
        CasoCampo{"DataHoraCFe", T::tcDatHorCFe, 14, 14, 1, kDataHora, "<campo>20240506101530</campo>", {}},
        CasoCampo{"Vencimento", T::tcDatVcto, 10, 10, 1, kDataHora, "<campo>06/05/2024</campo>", {}},
        // special types
        CasoCampo{"Flag", T::tcBoolStr, 4, 5, 1, true, "<campo>true</campo>", {}},
        CasoCampo{"FlagFalsaNuncaVazia", T::tcBoolStr, 4, 5, 0, false, "<campo>false</campo>", {}},
        CasoCampo{"EspecialComLetra", T::tcEsp, 1, 14, 1, "12a4", "<campo>12a4</campo>", {kInvalido}},
        CasoCampo{"EspecialVazioOpcional", T::tcEsp, 1, 14, 0, "", "", {kInvalido}},
        CasoCampo{"EspecialNulo", T::tcEsp, 1, 14, 1, TValorCampo(), "<campo/>", {kInvalido, kVazio}}),
    [](const ::testing::TestParamInfo<CasoCampo>& info) {
        // clang-format on
        std::string nome = info.param.nome;
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and names
        // must be unique within the suite. "Dez casas sem perda" therefore registers as
        // Dezcasassemperda.
        std::erase(nome, ' ');
        return nome;
    });

// The path in an alert joins the open groups from outermost to innermost, each in angle brackets
// with its attributes as given to wGrupo, and nothing separates them.
TEST(Gerador, AlertaDeCampoAusenteTrazOCaminhoDosGrupos) {
    TGerador gerador;
    gerador.wGrupo("infNFe versao=\"4.00\" Id=\"NFe1\"", "A01");
    gerador.wGrupo("det nItem=\"1\"", "H01");
    gerador.wGrupo("prod", "I01");
    gerador.wCampo(T::tcStr, "I04", "xProd", 1, 120, 1, "", "Descrição do produto ou serviço");
    // ASSERT stops the test here on a wrong count, so the index below cannot read past an empty
    // list.
    ASSERT_EQ(gerador.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(gerador.ListaDeAlertas[0],
              "TAG:<infNFe versao=\"4.00\" Id=\"NFe1\"><det nItem=\"1\"><prod> ID:I04/xProd"
              "(Descrição do produto ou serviço) - Nenhum valor informado.");
}

TEST(Gerador, CaminhoDosGrupos) {
    TGerador gerador;
    // Groups whose opening text matches an entry of this bar-separated list stay out of the path,
    // which is why it is still empty after NFe and infNFe are opened. The previous test leaves the
    // list alone and sees infNFe in its alert.
    gerador.FIgnorarTagNivel = "|?xml version|NFe xmlns|infNFe versao|obsCont|obsFisco|";
    gerador.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    gerador.wGrupo("infNFe versao=\"4.00\"");
    EXPECT_EQ(gerador.TagNivel(), "");

    gerador.wGrupo("det nItem=\"2\"");
    gerador.wGrupo("prod");
    gerador.wGrupo("detExport");
    EXPECT_EQ(gerador.TagNivel(), "<det nItem=\"2\"><prod><detExport>");
    gerador.wGrupo("/detExport");  // not the item group, despite its name
    EXPECT_EQ(gerador.TagNivel(), "<det nItem=\"2\"><prod>");
    gerador.wGrupo("/det");  // the item group and everything after it
    EXPECT_EQ(gerador.TagNivel(), "");

    gerador.wGrupo("total");
    gerador.wGrupo("ICMSTot");
    gerador.wGrupo("/ICMSTot");
    EXPECT_EQ(gerador.TagNivel(), "<total>");
    gerador.wGrupo("/total");
    // Closing groups that were kept out of the path must not disturb it.
    gerador.wGrupo("/infNFe");
    gerador.wGrupo("/NFe");
    EXPECT_EQ(gerador.TagNivel(), "");
}

// A group opened with attributes is not taken off the path by its bare closing tag, unlike det in
// the test above. The entry remains until IniciarDocumento clears it, as the next test checks.
TEST(Gerador, GrupoComAtributosPermaneceNoCaminho) {
    TGerador gerador;
    gerador.wGrupo("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"");
    gerador.wGrupo("/Signature");
    EXPECT_EQ(gerador.TagNivel(), "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");
}

TEST(Gerador, IniciarDocumentoApagaOEstadoDaExecucaoAnterior) {
    TGerador gerador;
    // Leaves behind a path entry that closing would not remove, an open group, written XML and,
    // through the empty required field, an alert, so that each has something to be reset.
    gerador.wGrupo("Signature xmlns=\"x\"", "xs01");
    gerador.wGrupo("aberto");
    gerador.wCampo(T::tcStr, "A", "a", 1, 1, 1, "");
    gerador.gtNivel("z1");

    gerador.IniciarDocumento();
    EXPECT_EQ(gerador.ArquivoFormatoXML, "");
    EXPECT_TRUE(gerador.ListaDeAlertas.empty());
    EXPECT_EQ(gerador.TagNivel(), "");
    EXPECT_EQ(gerador.IDNivel, "");
    EXPECT_EQ(gerador.Opcoes.NivelIdentacao(), 0);

    // The same field again: its alert shows no group path and is the only one in the list. The
    // parentheses are empty because no description was passed.
    gerador.wCampo(T::tcStr, "A", "a", 1, 1, 1, "");
    EXPECT_EQ(gerador.ListaDeAlertas, Alertas{"TAG: ID:A/a() - Nenhum valor informado."});
}

// Each level adds three blanks and each element ends in CR LF. With a at level 0 and b at level 1,
// the fields c and d sit at level 2, hence their six blanks.
TEST(Gerador, IndentacaoUmElementoPorLinha) {
    TGerador gerador;
    gerador.Opcoes.IdentarXML = true;
    gerador.wGrupo("a");
    gerador.wGrupo("b");
    gerador.wCampo(T::tcStr, "", "c", 1, 5, 1, "x");
    // The attribute is given without a leading blank, and the writer puts one between it and the
    // tag name.
    gerador.wCampo(T::tcStr, "", "d", 1, 5, 1, "", "", true, "k=\"v\"");
    gerador.wGrupo("/b");
    // The third argument false writes the opening tag without raising the level. The level
    // therefore stays at 1 after sem, and /a drops it to 0 and lands at the left margin.
    gerador.wGrupo("sem", "", false);
    gerador.wGrupo("/a");
    EXPECT_EQ(gerador.ArquivoFormatoXML,
              "<a>\r\n   <b>\r\n      <c>x</c>\r\n      <d k=\"v\"/>\r\n   </b>\r\n   <sem>\r\n</a>\r\n");
}

TEST(Gerador, GrupoAutoFechadoEPrefixo) {
    TGerador gerador;
    // The prefix goes in front of the tag name in opening, self-closing and closing tags alike;
    // for "/Signature" it is placed after the slash.
    gerador.Prefixo = "ds:";
    gerador.wGrupo("Signature");
    // A slash at the end of the group text makes the element self-closing, and the blank before it
    // is kept in the output.
    gerador.wGrupo("Method Algorithm=\"x\" /");
    gerador.wCampo(T::tcStr, "", "Value", 0, 9, 1, "v");
    gerador.wGrupo("/Signature");
    EXPECT_EQ(gerador.ArquivoFormatoXML,
              "<ds:Signature><ds:Method Algorithm=\"x\" /><ds:Value>v</ds:Value></ds:Signature>");
    // Signature raises the level to 1, Method to 2, and the single closing tag brings it back to
    // 1.
    EXPECT_EQ(gerador.Opcoes.NivelIdentacao(), 1);  // a self-closing group still raises the level
}

TEST(Gerador, FormatoDeAlertaConfiguravelETextoBruto) {
    TGerador gerador;
    // Placeholders may stand in any order. Outside a group %TAGNIVEL% becomes empty, so the
    // expected alert ends in the blank that preceded it.
    gerador.Opcoes.FormatoAlerta = "%MSG% em %TAG% (%ID%) [%DESCRICAO%] %TAGNIVEL%";
    // The description is trimmed before it goes into the alert: "  Estado  " appears as [Estado].
    gerador.wAlerta("B01", "cUF", "  Estado  ", "Erro");
    // A message made only of blanks adds no alert, which is why the list below holds a single
    // entry.
    gerador.wAlerta("B01", "cUF", "Estado", "   ");
    // wTexto appends its argument as it stands, with no escaping and no element around it.
    gerador.wTexto("<raw>&</raw>");
    EXPECT_EQ(gerador.ListaDeAlertas, Alertas{"Erro em cUF (B01) [Estado] "});
    EXPECT_EQ(gerador.ArquivoFormatoXML, "<raw>&</raw>");
}

TEST(Gerador, QuebraDeLinhaSubstituida) {
    TGerador gerador;
    gerador.Opcoes.QuebraLinha = ";";
    // The CR LF pair counts as one break and yields one semicolon, not two.
    gerador.wCampo(T::tcStr, "", "x", 1, 60, 1, "linha 1\r\nlinha 2");
    EXPECT_EQ(gerador.ArquivoFormatoXML, "<x>linha 1;linha 2</x>");
}

// Text that cannot serve as a date or a flag throws instead of raising an alert. Numeric fields
// behave differently: the table above has "1,5" in a tcDe4 field written as 0.0000.
TEST(Gerador, DataDeTextoEhErroDoChamador) {
    TGerador gerador;
    EXPECT_THROW(gerador.wCampo(T::tcDat, "", "d", 10, 10, 1, "2024-01-01"), EConversaoDeValor);
    EXPECT_THROW(gerador.wCampo(T::tcBoolStr, "", "b", 4, 5, 1, "talvez"), EConversaoDeValor);
}

// ---- CNPJ and CPF ---------------------------------------------------------------------------

struct CasoDocumento {
    std::string nome;
    // Each case brings its own call, because wCampoCNPJCPF, wCampoCNPJ and wCampoCPF take
    // different arguments.
    std::function<void(TGerador&)> escrever;
    std::string xml;
    Alertas alertas;
};
std::ostream& operator<<(std::ostream& os, const CasoDocumento& c) { return os << c.nome; }

class CampoDocumento : public ::testing::TestWithParam<CasoDocumento> {};

// Checks both the element chosen and the alerts, in the order in which the calls raise them.
TEST_P(CampoDocumento, EscolheOElementoEConfere) {
    TGerador gerador;
    GetParam().escrever(gerador);
    EXPECT_EQ(gerador.ArquivoFormatoXML, GetParam().xml);
    EXPECT_EQ(gerador.ListaDeAlertas, GetParam().alertas);
}

// Punctuation is removed first and the digit count then picks the element. The ten digits of
// 123.456.789-0 are padded to the eleven of a CPF, while twelve digits are too many for a CPF and
// become a fourteen-digit CNPJ with two leading zeros. Without padding the twelve digits are
// written as they are and draw two alerts, one for the element and one for the CNPJ/CPF pair. In
// wCampoCNPJ the third argument matters: with 1058 the number is checked, with 2496 the element is
// left empty without an alert.
INSTANTIATE_TEST_SUITE_P(
    Gerador, CampoDocumento,
    // clang-format off
    ::testing::Values(
        CasoDocumento{"CPFCompletadoComZero",
                      [](TGerador& g) { g.wCampoCNPJCPF("C02", "C02a", "123.456.789-0", true, true); },
                      "<CPF>01234567890</CPF>", {}},
        CasoDocumento{"DozeDigitosViramCNPJ",
                      [](TGerador& g) { g.wCampoCNPJCPF("C02", "C02a", "123456000149", true, true); },
                      "<CNPJ>00123456000149</CNPJ>", {}},
        CasoDocumento{"DozeDigitosSemPreencher",
                      [](TGerador& g) { g.wCampoCNPJCPF("C02", "C02a", "123456000149", true, false); },
                      "<CNPJ>123456000149</CNPJ>",
                      {"TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido.",
                       "TAG: ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."}},
        CasoDocumento{"QuinzeDigitosNuncaCortados",
                      [](TGerador& g) { g.wCampoCNPJCPF("C02", "C02a", "112223330001810", true, true); },
                      "<CNPJ>112223330001810</CNPJ>",
                      {"TAG: ID:C02/CNPJ() - Tamanho maior que o máximo permitido [112223330001810].",
                       "TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido.",
                       "TAG: ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."}},
        CasoDocumento{"CPFInvalido",
                      [](TGerador& g) { g.wCampoCNPJCPF("C02", "C02a", "11111111111", true, true); },
                      "<CPF>11111111111</CPF>", {"TAG: ID:C02a/CPF(CPF) - Conteúdo inválido."}},
        CasoDocumento{"OpcionalVazioNadaEscreve",
                      [](TGerador& g) { g.wCampoCNPJCPF("C02", "C02a", "", false, false); }, "", {}},
        CasoDocumento{"CNPJBrasileiroCurto",
                      [](TGerador& g) { g.wCampoCNPJ("C02", "1122233300018", 1058, true); },
                      "<CNPJ>1122233300018</CNPJ>",
                      {"TAG: ID:C02/CNPJ(CNPJ(MF)) - Tamanho menor que o mínimo permitido [1122233300018].",
                       "TAG: ID:C02/CNPJ(CNPJ(MF)) - Conteúdo inválido."}},
        CasoDocumento{"CNPJValido", [](TGerador& g) { g.wCampoCNPJ("C02", "11.222.333/0001-81", 1058, true); },
                      "<CNPJ>11222333000181</CNPJ>", {}},
        CasoDocumento{"CNPJEstrangeiroVazio", [](TGerador& g) { g.wCampoCNPJ("C02", "123", 2496, true); },
                      "<CNPJ/>", {}},
        CasoDocumento{"CPFOpcionalVazioAindaAlerta", [](TGerador& g) { g.wCampoCPF("E03", "", 1058, false); },
                      "", {"TAG: ID:E03/CPF(CPF) - Conteúdo inválido.", "TAG: ID:E03/CPF(CPF) - Conteúdo inválido."}}),
    [](const ::testing::TestParamInfo<CasoDocumento>& info) { return info.param.nome; });
// clang-format on

// ---- Locale independence ---------------------------------------------------------------------

std::string DocumentoDeNumeros() {
    // Writes one number of each kind the generator turns into text: double, Currency, decimal
    // text, integer and date. Running it twice under different locales must give identical text.
    TGerador gerador;
    gerador.wGrupo("n");
    gerador.wCampo(T::tcDe2, "", "a", 1, 15, 1, 1234567.5);
    gerador.wCampo(T::tcDe4, "", "b", 1, 15, 1, *Currency::Parse("-0.12345"));
    gerador.wCampo(T::tcDe10, "", "c", 1, 15, 1, "0.5");
    gerador.wCampo(T::tcInt, "", "d", 1, 15, 1, 1234567);
    gerador.wCampo(T::tcDatHor, "", "e", 1, 19, 1, kDataHora);
    // The text "2.5" has three characters against a maximum of 2, which is what triggers the
    // alert.
    gerador.wCampo(T::tcStr, "", "f", 1, 2, 1, 2.5);  // the alert carries the value as text
    gerador.wGrupo("/n");
    std::string saida = gerador.ArquivoFormatoXML;
    // Alerts are appended to the XML so that a single string comparison covers them too.
    for (const auto& alerta : gerador.ListaDeAlertas) saida += "\n" + alerta;
    return saida;
}

TEST(Gerador, SaidaIgualSobLocaleBrasileiroESobC) {
    // Produced before the locale changes and checked against a literal, so the later comparison
    // cannot pass with both outputs wrong in the same way.
    const std::string emC = DocumentoDeNumeros();
    EXPECT_EQ(emC,
              "<n><a>1234567.50</a><b>-0.1235</b><c>0.5000000000</c><d>1234567</d><e>2024-05-06T10:15:30</e>"
              "<f>2.5</f></n>\nTAG:<n> ID:/f() - Tamanho maior que o máximo permitido [2.5].");

    // Stays in force until the end of the test; its destructor restores the former locale even
    // when an ASSERT below returns early.
    teste::LocaleGlobal brasileiro(teste::LocalePtBR());
    ASSERT_TRUE(brasileiro.Ativo()) << "locale pt_BR.UTF-8 não pôde ser preparado";
    // A stream takes the global locale when it is constructed, so this one must be created after
    // the locale is set. snprintf covers the C library's side, and both have to print a comma for
    // the test to prove anything.
    std::ostringstream prova;
    prova << 1.5;
    char impresso[16];
    std::snprintf(impresso, sizeof impresso, "%.1f", 1.5);
    ASSERT_EQ(prova.str() + " " + impresso, "1,5 1,5");  // the locale really is in force
    EXPECT_EQ(DocumentoDeNumeros(), emC);
}

// ---- Text layout and saving ------------------------------------------------------------------

TEST(Gerador, SemModeloDeTextoSoRegistraOGrupo) {
    TGerador gerador;
    gerador.wGrupo("ide", "b01");
    gerador.wCampo(T::tcInt, "B02", "cUF", 2, 2, 1, 35);
    // The group ID is stored in upper case even when no template is loaded: b01 becomes B01.
    EXPECT_EQ(gerador.IDNivel, "B01");
    EXPECT_EQ(gerador.ArquivoFormatoTXT, "");
}

TEST(Gerador, ModeloDeTextoPreenchidoPelosCampos) {
    // The two bytes that end a field placeholder in a template line.
    const std::string fim = "\xC2\xA8";
    TGerador gerador;
    // Each line starts with the ID of the group that brings it in, followed by the record. Opening
    // B01 copies both of its lines, and cUF then fills CUF by its upper-case tag name. The blank
    // entry contributes nothing, and C02A comes out as C02a.
    gerador.LayoutArquivoTXT = {"<B01>     A|4.00|^ID^", "<B01>     B|CUF" + fim + "|CNF" + fim, "",
                                "<C01>  C02A|CPF" + fim, "<E01>     E|XNOME" + fim};
    gerador.wGrupo("ide", "B01");
    gerador.wCampo(T::tcInt, "B02", "cUF", 2, 2, 1, 35);
    gerador.wGrupo("emit", "C01");
    gerador.wCampo(T::tcStr, "C02a", "CPF", 11, 11, 1, "01234567890");
    gerador.wGrupo("dest", "E01");  // no field: its line is dropped
    // Called after the last field. Once it returns, ^ID^ holds the argument and the unfilled CNF
    // is empty, which leaves "B|35|".
    gerador.gtAjustarRegistros("NFe123");
    EXPECT_EQ(gerador.ArquivoFormatoTXT, "A|4.00|NFe123\r\nB|35|\r\nC02a|01234567890\r\n");
}

// A group opened twice (two items) copies its lines twice; a field fills the lines of the
// opening it belongs to, never a placeholder an earlier opening did not fill (here the first
// item's order number, which its writer left out).
TEST(Gerador, CadaCampoPreencheAsLinhasDaAberturaDoSeuGrupo) {
    const std::string fim = "\xC2\xA8";
    TGerador gerador;
    gerador.LayoutArquivoTXT = {"<H01>     H|NITEM" + fim + "|INFADPROD" + fim,
                                "<I01>     I|CPROD" + fim + "|XPED" + fim};
    for (const auto& [item, pedido] : {std::pair{"1", ""}, std::pair{"2", "PED2"}}) {
        // No wCampo call writes the item number: NITEM is filled from the nItem attribute in the
        // group text.
        gerador.wGrupo("det nItem=\"" + std::string(item) + "\"", "H01");
        gerador.wGrupo("prod", "I01");
        gerador.wCampo(T::tcStr, "I02", "cProd", 1, 60, 1, std::string("P") + item);
        // Skipped for the first item, so its XPED placeholder is still open when the second item
        // writes PED2. Filling the first match found would put PED2 on the line of P1.
        if (*pedido) gerador.wCampo(T::tcStr, "I30", "xPed", 1, 15, 0, pedido);
        gerador.wGrupo("/prod");
        // infAdProd belongs to the H record, but prod was the last group opened, so the current ID
        // is set back to H01 before the field is written.
        gerador.IDNivel = "H01";
        gerador.wCampo(T::tcStr, "V01", "infAdProd", 1, 500, 0, std::string("nota ") + item);
        gerador.wGrupo("/det");
    }
    gerador.gtAjustarRegistros("NFe1");
    EXPECT_EQ(gerador.ArquivoFormatoTXT, "H|1|nota 1\r\nI|P1|\r\nH|2|nota 2\r\nI|P2|PED2\r\n");
}

TEST(Gerador, SalvarArquivo) {
    quiravel::test::TempFolder pasta;
    TGerador gerador;
    gerador.wCampo(T::tcStr, "", "x", 1, 10, 1, "Ação");
    // The option acts on fields written from now on; the x element already in the output keeps its
    // unaccented text.
    gerador.Opcoes.RetirarAcentos = false;
    gerador.wCampo(T::tcStr, "", "y", 1, 10, 1, "Ação");
    const auto caminho = (pasta.Path() / "saida.xml").string();
    EXPECT_TRUE(gerador.SalvarArquivo(caminho));
    // Binary mode keeps the bytes as they are on disk, including the single line feed that ends
    // the saved file.
    std::ifstream arquivo(caminho, std::ios::binary);
    std::stringstream conteudo;
    conteudo << arquivo.rdbuf();
    EXPECT_EQ(conteudo.str(), "<x>Acao</x><y>Ação</y>\n");
    // A missing folder is not created, and the failure arrives as an exception rather than as a
    // false result.
    EXPECT_THROW(gerador.SalvarArquivo((pasta.Path() / "nao" / "existe.xml").string()), EZORiException);
}

}  // namespace
}  // namespace zori
