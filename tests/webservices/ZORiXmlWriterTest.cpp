// The writer base: the alert table, the formatting of each field type, escaping exactly
// once, CNPJ or CPF, and the signature element.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "security/XmlSupport.h"
#include "webservices/xml/ZORiXmlWriter.h"

namespace zori {
namespace {

using enum TZORiTipoCampo;

// %TAGNIVEL% stays in the alert as it is: the writer fills in the identifier, the tag, the
// description and the message. The parentheses are empty because no description is given.
constexpr std::string_view kAlertaVazioXJust = "TAG:%TAGNIVEL% ID:HP10/xJust() - Nenhum valor informado.";

// A writer whose message is whatever the test appends to its root.
class TEscritorDeTeste : public TZORiXmlWriter {
public:
    TEscritorDeTeste() : TZORiXmlWriter(std::make_unique<TZORiXmlWriterOptions>()) {}
    // A pure test double for the base's entry point, which reports success while no alert has been
    // recorded.
    bool GerarXml() override { return ListaDeAlertas().empty(); }

    // The element AddNode gives, serialised alone; "(nenhum)" for none.
    std::string Campo(TZORiTipoCampo tipo, std::string_view tag, int min, int max, int ocorrencias,
                      const TValorCampo& valor, bool parse = true, std::string_view atributo = {}) {
        // The element comes back detached, owned by this function, or null when the field is left
        // out. Any alert is already recorded in the writer by then.
        auto no = AddNode(tipo, "ID", tag, min, max, ocorrencias, valor, "", parse, atributo);
        if (!no) return "(nenhum)";
        // The document takes over the element as its root, so a second call on the same writer
        // replaces the earlier one. Save options set on the document beforehand apply to the text
        // returned.
        Document().SetRootElement(std::move(no));
        return Document().Xml();
    }
};

TEST(ZORiXmlWriter, AlertsFollowTheTemplateAndTheElementIsBuiltAnyway) {
    TEscritorDeTeste w;
    // The numbers are the minimum length, the maximum length and the occurrences. One occurrence
    // makes the field mandatory, so the empty value raises an alert but still gives an element.
    auto vazio = w.AddNode(tcStr, "HP10", "xJust", 15, 255, 1, "");
    ASSERT_NE(vazio, nullptr);
    EXPECT_EQ(vazio->OuterXml(), "<xJust/>");
    ASSERT_EQ(w.ListaDeAlertas().size(), 1u);
    EXPECT_EQ(w.ListaDeAlertas()[0], kAlertaVazioXJust);

    w.ListaDeAlertas().clear();
    // With zero occurrences an empty value is simply left out, with no alert. With -1 the field is
    // left out even when it has a value.
    EXPECT_EQ(w.AddNode(tcStr, "HP10", "xJust", 15, 255, 0, ""), nullptr);
    EXPECT_EQ(w.AddNode(tcStr, "HP10", "xJust", 15, 255, -1, "qualquer"), nullptr);
    EXPECT_TRUE(w.ListaDeAlertas().empty());

    const std::string longo(300, 'x');
    auto comLongo = w.AddNode(tcStr, "HP10", "xJust", 15, 255, 1, longo, "Justificativa");
    ASSERT_NE(comLongo, nullptr);
    // A value over the maximum is reported but not cut: all 300 characters are in the element and
    // in the alert.
    EXPECT_EQ(comLongo->Content(), longo);
    ASSERT_EQ(w.ListaDeAlertas().size(), 1u);
    EXPECT_EQ(w.ListaDeAlertas()[0],
              "TAG:%TAGNIVEL% ID:HP10/xJust(Justificativa) - Tamanho maior que o máximo permitido [" + longo + "].");

    struct Caso {
        std::string_view valor;
        std::string alerta;
    };
    // The alert quotes the value as it was given, before filtering: "ação " keeps its accents and
    // its final blank.
    const Caso curtos[] = {
        {"a", ""},  // one character is never "too short"
        {"abcde", "TAG:%TAGNIVEL% ID:HP10/xJust() - Tamanho menor que o mínimo permitido [abcde]."},
        {"ação ", "TAG:%TAGNIVEL% ID:HP10/xJust() - Tamanho menor que o mínimo permitido [ação ]."},
    };
    for (const Caso& caso : curtos) {
        // Alerts pile up in the writer, so the list is emptied before each case.
        w.ListaDeAlertas().clear();
        w.AddNode(tcStr, "HP10", "xJust", 15, 255, 1, caso.valor);
        EXPECT_EQ(w.ListaDeAlertas().empty() ? "" : w.ListaDeAlertas()[0], caso.alerta) << caso.valor;
    }

    // Lengths count characters: "ação" is four, not six bytes.
    w.ListaDeAlertas().clear();
    w.AddNode(tcStr, "ID", "x", 1, 4, 1, "ação");
    EXPECT_TRUE(w.ListaDeAlertas().empty());

    w.ListaDeAlertas().clear();
    // The value has exactly 15 characters, so the length passes and the only alert is for the
    // letter in a field of digits.
    auto naoNumerico = w.AddNode(tcEsp, "ID", "nProt", 15, 15, 1, "13524000012345X");
    ASSERT_NE(naoNumerico, nullptr);
    ASSERT_EQ(w.ListaDeAlertas().size(), 1u);
    EXPECT_EQ(w.ListaDeAlertas()[0], "TAG:%TAGNIVEL% ID:ID/nProt() - Conteúdo inválido.");
}

TEST(ZORiXmlWriter, OnlyValidatingRecordsAlertsButBuildsNothing) {
    TEscritorDeTeste w;
    w.Opcoes().SomenteValidar = true;
    // A mandatory field gives null here too, so in this mode a null result does not mean the field
    // was optional.
    EXPECT_EQ(w.AddNode(tcStr, "HP10", "xJust", 15, 255, 1, ""), nullptr);
    EXPECT_EQ(w.ListaDeAlertas(), std::vector<std::string>{std::string(kAlertaVazioXJust)});
    // The template can be changed between calls. The message itself has no final point; the one in
    // the default alerts comes from the default template.
    w.Opcoes().FormatoAlerta = "%MSG% em %TAG%";
    w.AddNode(tcStr, "HP10", "xJust", 15, 255, 1, "");
    EXPECT_EQ(w.ListaDeAlertas().back(), "Nenhum valor informado em xJust");
}

TEST(ZORiXmlWriter, EachFieldTypeIsFormattedAsTheLayoutWritesIt) {
    struct Caso {
        std::string_view nome;
        TZORiTipoCampo tipo;
        // The length limits are applied to the value as the type writes it. For the padded types
        // the minimum is also the width to fill with zeros: 7 with a minimum of 3 becomes 007.
        int min, max, ocorrencias;
        TValorCampo valor;
        // Decimals are dropped only when they are zero: 12 becomes "12", but 12.5 is still written
        // "12.50".
        bool suprimirDecimais;
        std::string esperado;
        // An alert does not stop the element. The mandatory empty date and the twelve-digit amount
        // are both written and reported.
        bool comAlerta;
    };
    // One moment serves the date and time cases, as each type writes only its own part of it.
    // Midnight counts as an empty time, so the optional tcHor case uses a date without a time.
    const TDateTime dia = TDateTime::Encode(2026, 12, 12, 10, 15, 0);
    // For decimals the maximum counts digits without the separator: 12345678901.25 has 13 and
    // fits, 123456789012.25 has 14 and does not. A half in the last place rounds up, so 1.0005
    // becomes 1.001. An optional zero is left out, also when it comes from a text that is no
    // number, but an optional false is still written.
    const Caso casos[] = {
        {"decimal", tcDe2, 1, 15, 1, 12.5, false, "<v>12.50</v>", false},
        {"decimal de texto", tcDe3, 1, 15, 1, "1.0005", false, "<v>1.001</v>", false},
        {"inteiro sem decimais", tcDe2, 1, 15, 1, 12, true, "<v>12</v>", false},
        {"fração com SuprimirDecimais", tcDe2, 1, 15, 1, 12.5, true, "<v>12.50</v>", false},
        {"onze dígitos cabem em 13 mais o separador", tcDe2, 1, 13, 1, 12345678901.25, false, "<v>12345678901.25</v>",
         false},
        {"doze dígitos não cabem", tcDe2, 1, 13, 1, 123456789012.25, false, "<v>123456789012.25</v>", true},
        {"zero opcional", tcDe2, 1, 15, 0, 0, false, "(nenhum)", false},
        {"zero obrigatório", tcDe2, 1, 15, 1, 0, false, "<v>0.00</v>", false},
        {"texto que não é número", tcInt, 1, 15, 1, "abc", false, "<v>0</v>", false},
        {"texto que não é número, opcional", tcInt, 1, 15, 0, "abc", false, "(nenhum)", false},
        {"inteiro preenchido", tcInt, 3, 3, 1, 7, false, "<v>007</v>", false},
        {"inteiro largo", tcInt64, 1, 20, 1, std::int64_t{135240000123456}, false, "<v>135240000123456</v>", false},
        {"número em texto preenchido", tcNumStr, 9, 9, 1, "123", false, "<v>000000123</v>", false},
        {"data", tcDat, 10, 10, 1, dia, false, "<v>2026-12-12</v>", false},
        {"data vazia obrigatória", tcDat, 10, 10, 1, TDateTime(), false, "<v/>", true},
        {"data vazia opcional", tcDat, 10, 10, 0, TDateTime(), false, "(nenhum)", false},
        {"data compacta", tcDatCFe, 8, 8, 1, dia, false, "<v>20261212</v>", false},
        {"data e hora sem fuso", tcDatHor, 19, 19, 1, dia, false, "<v>2026-12-12T10:15:00</v>", false},
        {"vencimento", tcDatVcto, 10, 10, 1, dia, false, "<v>12/12/2026</v>", false},
        {"hora", tcHor, 8, 8, 1, dia, false, "<v>10:15:00</v>", false},
        {"hora compacta", tcHorCFe, 6, 6, 1, dia, false, "<v>101500</v>", false},
        {"meia-noite é vazia", tcHor, 8, 8, 0, TDateTime::Encode(2026, 12, 12), false, "(nenhum)", false},
        {"lógico", tcBool, 4, 5, 1, true, false, "<v>true</v>", false},
        {"lógico falso", tcBool, 4, 5, 0, false, false, "<v>false</v>", false},
        {"texto original com brancos", tcStrOrig, 1, 15, 1, " a  b ", false, "<v>a b</v>", false},
    };
    for (const Caso& caso : casos) {
        // A new writer for each case keeps alerts and options from leaking into the next one.
        TEscritorDeTeste w;
        w.Opcoes().SuprimirDecimais = caso.suprimirDecimais;
        w.Document().SetSaveOptions({TSaveOption::xmlNoDecl});
        std::string xml = w.Campo(caso.tipo, "v", caso.min, caso.max, caso.ocorrencias, caso.valor);
        // Only serialised text ends in a newline; "(nenhum)" does not, hence the check.
        if (xml.ends_with('\n')) xml.pop_back();
        EXPECT_EQ(xml, caso.esperado) << caso.nome;
        EXPECT_EQ(!w.ListaDeAlertas().empty(), caso.comAlerta) << caso.nome;
    }
}

TEST(ZORiXmlWriter, AValueWithSpecialCharactersIsEscapedExactlyOnce) {
    struct Caso {
        std::string_view valor;
        bool parse;
        std::string esperado;
    };
    // With parse on, accents are removed and a line break becomes ";". Text that looks like
    // markup, a reference or a CDATA section is plain text here, so "&amp;" is written
    // "&amp;amp;". With parse off the double blank survives, but "&" is escaped all the same.
    const Caso casos[] = {
        {"Farmácia & Cia <Ltda> \"X\" 'Y'", true, "<v>Farmacia &amp; Cia &lt;Ltda&gt; \"X\" 'Y'</v>"},
        {"já escrito &amp; assim", true, "<v>ja escrito &amp;amp; assim</v>"},
        {"<![CDATA[x & y]]>", true, "<v>&lt;![CDATA[x &amp; y]]&gt;</v>"},
        {"linha 1\nlinha 2", true, "<v>linha 1;linha 2</v>"},
        {"a&b  c", false, "<v>a&amp;b  c</v>"},
    };
    for (const Caso& caso : casos) {
        TEscritorDeTeste w;
        std::string xml = w.Campo(tcStr, "v", 1, 60, 1, caso.valor, caso.parse);
        // No save option is set here, and yet there is no declaration: the writer's document
        // leaves it out by default.
        EXPECT_EQ(xml, caso.esperado + "\n") << caso.valor;
        // Read back, the content is the value as filtered, not an escaped form of it.
        TZORiXmlDocument relido;
        relido.LoadFromXml(xml);
        // Parsing undoes one level of escaping, so the second case reads back as "ja escrito &amp;
        // assim".
        EXPECT_EQ(relido.Root()->Content().find("&amp;amp;"), std::string::npos);
    }
}

TEST(ZORiXmlWriter, AttributeAndDefaultPrefixGoOnTheElement) {
    TEscritorDeTeste w;
    // The default prefix is put on the elements AddNode builds, while CreateElement receives its
    // prefix explicitly.
    w.SetPrefixoPadrao("p");
    auto raiz = w.CreateElement("evento", "urn:e", "p");
    // The attribute comes as one string, split at "=" and trimmed on both sides. The element
    // carries only the prefix p; the declaration for it is on evento, so it has to be placed
    // inside that element.
    raiz->AppendChild(w.AddNode(tcStr, "ID", "descEvento", 1, 60, 1, "Cancelamento", "", true, " versao = 1.00 "));
    w.Document().SetRootElement(std::move(raiz));
    EXPECT_EQ(w.Document().Xml(),
              "<p:evento xmlns:p=\"urn:e\"><p:descEvento versao=\"1.00\">Cancelamento</p:descEvento></p:evento>\n");
    EXPECT_EQ(w.ObterNomeArquivo(), "");
}

TEST(ZORiXmlWriter, CnpjOrCpfByLengthFilledWithZerosAndChecked) {
    struct Caso {
        std::string_view numero;
        // With preencheZeros the digits are filled with zeros on the left up to the document's
        // length: "191.000.000-0" has ten digits and becomes the CPF 01910000000. An empty
        // mandatory number becomes fourteen zeros and fails as a CNPJ, and an empty optional one
        // gives no element.
        bool obrigatorio, preencheZeros;
        std::string elemento;
        std::vector<std::string> alertas;
    };
    // The identifier in an alert depends on the element chosen: C02 for CNPJ, C02a for CPF. Twelve
    // digits are too many for a CPF and are taken as a CNPJ; unfilled, they fail both the CNPJ
    // check and the length check, whose alert names both identifiers.
    const std::string cnpjInvalido = "TAG:%TAGNIVEL% ID:C02/CNPJ(CNPJ) - Conteúdo inválido.";
    // clang-format off
    const Caso casos[] = {
        {"191.000.000-0", true, true, "<CPF>01910000000</CPF>", {}},
        {"", true, true, "<CNPJ>00000000000000</CNPJ>", {cnpjInvalido}},
        {"", false, true, "(nenhum)", {}},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"11222333000182", true, true, "<CNPJ>11222333000182</CNPJ>", {cnpjInvalido}},
        {"123456789012", true, false, "<CNPJ>123456789012</CNPJ>",
         {cnpjInvalido, "TAG:%TAGNIVEL% ID:C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido."}},
        {"12345678909", true, true, "<CPF>12345678909</CPF>", {}},
        {"12345678900", true, true, "<CPF>12345678900</CPF>",
         {"TAG:%TAGNIVEL% ID:C02a/CPF(CPF) - Conteúdo inválido."}},
    };
    // clang-format on
    for (const Caso& caso : casos) {
        TEscritorDeTeste w;
        auto no = w.AddNodeCNPJCPF("C02", "C02a", caso.numero, caso.obrigatorio, caso.preencheZeros);
        EXPECT_EQ(no ? no->OuterXml() : "(nenhum)", caso.elemento) << caso.numero;
        // The whole list is compared, so the order of the alerts counts as well as their text.
        EXPECT_EQ(w.ListaDeAlertas(), caso.alertas) << caso.numero;
    }
}

TEST(ZORiXmlWriter, TheSignatureElementIsTheOneTheTextWriterWrites) {
    TSignature assinatura;
    assinatura.URI = "#ID1101113524";
    assinatura.DigestValue = "ZGlnZXN0";
    assinatura.SignatureValue = "YXNzaW5hdHVyYQ==";
    assinatura.X509Certificate = "Y2VydGlmaWNhZG8=";
    TEscritorDeTeste w;
    // The default prefix must not reach the signature, whose root is expected to be plain
    // "Signature" further down.
    w.SetPrefixoPadrao("ignorado");
    w.Document().SetRootElement(w.GerarSignature(assinatura));
    // GerarXML fills Gerador.ArquivoFormatoXML, so it has to run before the comparison reads that
    // text.
    ASSERT_TRUE(assinatura.GerarXML());

    // Canonical forms compare elements, attributes and text whatever the empty-element style.
    const auto canonico = [](const std::string& texto) {
        xml::TXmlErro erro;
        xml::TXmlDoc doc = xml::ParseSeguro(texto, erro);
        // A text that does not parse is recorded as a failure at this point, since two empty
        // strings would otherwise compare equal.
        EXPECT_TRUE(doc) << erro.mensagem;
        return doc ? xml::C14N(doc.get(), nullptr) : std::string();
    };
    EXPECT_EQ(canonico(w.Document().Xml()), canonico(assinatura.Gerador.ArquivoFormatoXML));
    EXPECT_EQ(w.Document().Root()->Name(), "Signature");

    // Read back through the object model, the record comes out as it went in.
    TZORiXmlDocument lido;
    lido.LoadFromXml(w.Document().Xml());
    TSignature relida;
    // LerSignature is given the Signature element itself, which is the root here, and fills the
    // record passed to it.
    LerSignature(lido.Root(), relida);
    EXPECT_EQ(relida.URI, assinatura.URI);
    EXPECT_EQ(relida.DigestValue, assinatura.DigestValue);
    EXPECT_EQ(relida.SignatureValue, assinatura.SignatureValue);
    EXPECT_EQ(relida.X509Certificate, assinatura.X509Certificate);
}

}  // namespace
}  // namespace zori
