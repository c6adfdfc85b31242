#include "collection/Leitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "platform/StrUtils.h"
#include "tests/support/TempFolder.h"

namespace zori {
namespace {

using enum TpcnTipoCampo;

TLeitor LeitorDe(std::string texto) {
    TLeitor leitor;
    leitor.Arquivo = std::move(texto);
    leitor.Grupo = leitor.Arquivo;
    return leitor;
}

TEST(LeitorExtrai, CutsTheGroupFromItsOpeningTagThroughItsClosingTag) {
    TLeitor leitor = LeitorDe("<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide><cUF>35</cUF></ide></infNFe></NFe>");
    EXPECT_EQ(leitor.rExtrai(1, "ide"), "<ide><cUF>35</cUF></ide>");
    EXPECT_EQ(leitor.Grupo, "<ide><cUF>35</cUF></ide>");
    // An opening tag followed by attributes is found by the blank after its name.
    EXPECT_EQ(leitor.rExtrai(1, "infNFe"), "<infNFe versao=\"4.00\" Id=\"NFe1\"><ide><cUF>35</cUF></ide></infNFe>");
}

TEST(LeitorExtrai, HasNoNestingCountAndEndsAtTheFirstClosingTag) {
    TLeitor leitor = LeitorDe("<a><b><a>x</a></b></a>");
    EXPECT_EQ(leitor.rExtrai(1, "a"), "<a><b><a>x</a>");
}

TEST(LeitorExtrai, CountsItemsAndMatchesAttributeTextLiterally) {
    TLeitor leitor = LeitorDe("<det nItem=\"1\"><x>um</x></det><det nItem=\"2\"><x>dois</x></det><total/>");
    // The first group ends at the first closing tag, so an element matched by its attribute
    // text is found only when it is the first of its name in the text searched.
    EXPECT_EQ(leitor.rExtrai(1, "det nItem=\"1\"", "det"), "<det nItem=\"1\"><x>um</x></det>");
    EXPECT_EQ(leitor.rExtrai(1, "det nItem=\"2\"", "det"), "");
    EXPECT_EQ(leitor.rExtrai(1, "det", "", 2), "<det nItem=\"2\"><x>dois</x></det>");
    EXPECT_EQ(leitor.rExtrai(1, "det", "", 3), "");
}

TEST(LeitorExtrai, AGroupNotFoundLeavesNestedReadsEmptyInsteadOfAnOlderGroup) {
    TLeitor leitor = LeitorDe(
        "<ide><NFref><refNFe>1</refNFe></NFref><NFref><refNFe>2</refNFe></NFref></ide>"
        "<emit><CNPJ>9</CNPJ></emit>");
    leitor.rExtrai(1, "ide");
    EXPECT_NE(leitor.rExtrai(2, "NFref", "", 2), "");
    EXPECT_EQ(leitor.rExtrai(2, "NFref", "", 3), "");
    EXPECT_EQ(leitor.Grupo, "");
    // Level 2 is now empty, so a level-3 read beneath it finds nothing.
    EXPECT_EQ(leitor.rExtrai(3, "refNFe"), "");

    leitor.rExtrai(1, "dest");  // absent
    EXPECT_EQ(leitor.rExtrai(2, "enderDest"), "");
    EXPECT_EQ(leitor.rCampo(tcStr, "refNFe").Texto(), "");
}

TEST(LeitorExtrai, AGroupAbsentFromOneParentIsFoundInTheNextParentOfThatLevel) {
    // What a level is known not to hold is forgotten as soon as that level is cut again,
    // by rExtrai or by a walk, and a closing tag with a prefix form counts as well.
    TLeitor leitor = LeitorDe(
        "<det><prod>1</prod></det><det><prod>2</prod><imposto><ICMS>3</ICMS></imposto></det>"
        "<det><imposto><ICMS:x>4</ICMS:x></imposto></det>");
    leitor.rExtrai(1, "det");
    EXPECT_EQ(leitor.rExtrai(2, "imposto"), "");
    EXPECT_EQ(leitor.PercorrerGrupos(2, "imposto", "", [] { return true; }), 0u);
    leitor.rExtrai(1, "det", "", 2);
    EXPECT_EQ(leitor.rExtrai(2, "imposto"), "<imposto><ICMS>3</ICMS></imposto>");
    EXPECT_EQ(leitor.rExtrai(3, "ICMS"), "<ICMS>3</ICMS>");
    EXPECT_EQ(leitor.rExtrai(3, "IPI"), "");

    std::vector<std::string> icms;
    EXPECT_EQ(leitor.PercorrerGrupos(1, "det", "",
                                     [&] {
                                         leitor.rExtrai(2, "imposto");
                                         icms.push_back(leitor.rExtrai(3, "ICMS"));
                                         return true;
                                     }),
              3u);
    EXPECT_EQ(icms, (std::vector<std::string>{"", "<ICMS>3</ICMS>", "<ICMS:x>4</ICMS:"}));
}

TEST(LeitorExtrai, RefusesLevelsOutsideOneToTen) {
    TLeitor leitor = LeitorDe("<a>x</a>");
    EXPECT_THROW(leitor.rExtrai(0, "a"), EZORiException);
    EXPECT_THROW(leitor.rExtrai(11, "a"), EZORiException);
    EXPECT_NO_THROW(leitor.rExtrai(10, "a"));
}

TEST(LeitorCampo, DecodesTextFieldsOnceAndKeepsSpecialFieldsRaw) {
    TLeitor leitor = LeitorDe(
        "<xNome>A &amp; B</xNome><xProd>Gel &lt;50ml&gt; &amp;lt;x&amp;gt;</xProd>"
        "<qrCode><![CDATA[x&amp;y]]></qrCode><c>&#233;&#xE7;&quot;&apos;&#39;</c><d>a & b</d>");
    EXPECT_EQ(leitor.rCampo(tcStr, "xnome").Texto(), "A & B");
    EXPECT_EQ(leitor.rCampo(tcEsp, "xNome").Texto(), "A &amp; B");
    // An escaped entity reads as the entity text, never as the character it names.
    EXPECT_EQ(leitor.rCampo(tcStr, "xProd").Texto(), "Gel <50ml> &lt;x&gt;");
    EXPECT_EQ(leitor.rCampo(tcStr, "qrCode").Texto(), "x&amp;y");  // nothing decoded inside CDATA
    EXPECT_EQ(leitor.rCampo(tcStr, "c").Texto(), "éç\"''");
    EXPECT_EQ(leitor.rCampo(tcStr, "d").Texto(), "a & b");
}

// Tags compare without regard to ASCII case wherever they fall in the group, and only ASCII
// letters fold: the characters beside 'a'..'z' and 'A'..'Z' and the bytes of accented letters
// (whose low seven bits spell letters) stay themselves.
TEST(LeitorCampo, TagsFoldOnlyAsciiLettersAtEveryOffset) {
    const std::string vizinhos = "@[`{\xc3\xa1\xc3\x9a\xe1\xfa";
    for (std::size_t deslocamento = 0; deslocamento < 9; ++deslocamento) {
        SCOPED_TRACE(deslocamento);
        TLeitor leitor = LeitorDe(std::string(deslocamento, ' ') + "<g>" + vizinhos + "<xNoMe@>um</xNoMe@>" +
                                  "<Z>dois</Z><{a}>tr\xc3\xaas</{a}><\xc3\xa1>x</\xc3\xa1>" + vizinhos + "</g>");
        EXPECT_EQ(leitor.rCampo(tcStr, "XnOmE@").Texto(), "um");
        EXPECT_EQ(leitor.rCampo(tcStr, "z").Texto(), "dois");
        EXPECT_EQ(leitor.rCampo(tcStr, "{A}").Texto(), "tr\xc3\xaas");
        EXPECT_EQ(leitor.rCampo(tcStr, "\xc3\xa1").Texto(), "x");
        EXPECT_EQ(leitor.rCampo(tcStr, "\xc3\x81").Texto(), "");  // no case folding past ASCII
        EXPECT_EQ(leitor.rCampo(tcStr, "[a]").Texto(), "");
    }
}

// Blanks are trimmed after decoding, so blanks written as references go as well.
TEST(LeitorCampo, TrimsAroundTheDecodedText) {
    TLeitor leitor = LeitorDe("<a>  sem entidade \t</a><b>&#32; x &amp; y&#9;</b><c> &#32; </c>");
    EXPECT_EQ(leitor.rCampo(tcStr, "a").Texto(), "sem entidade");
    EXPECT_EQ(leitor.rCampo(tcStr, "b").Texto(), "x & y");
    EXPECT_EQ(leitor.rCampo(tcStr, "c").Texto(), "");
    EXPECT_EQ(leitor.rCampo(tcEsp, "b").Texto(), "&#32; x &amp; y&#9;");
}

TEST(LeitorCampo, ReadsNumbersByTheirFieldType) {
    struct Caso {
        const char* xml;
        TpcnTipoCampo tipo;
        double esperado;
    };
    // clang-format off
    const Caso casos[] = {
        {"<n>-12</n>", tcInt, 12},          {"<n></n>", tcInt, 0},
        {"<m>1</m>", tcInt, 0},             {"<n>99999999999</n>", tcInt, 0},
        {"<n>99999999999</n>", tcInt64, 99999999999.0},
        {"<n>1.234,56</n>", tcDe2, 1234.56}, {"<n>abc</n>", tcDe2, 0},
        {"<n>0.1234567891</n>", tcDe10, 0.1234567891},
        {"<n x='1'>7</n>", tcInt, 7},  // opening tag with attributes
    };
    // clang-format on
    for (const auto& caso : casos) {
        TLeitor leitor = LeitorDe(caso.xml);
        EXPECT_DOUBLE_EQ(leitor.rCampo(caso.tipo, "n").Flutuante(), caso.esperado) << caso.xml;
    }
    TLeitor leitor = LeitorDe("<v>12345</v>");
    leitor.FloatIsIntString = true;
    EXPECT_DOUBLE_EQ(leitor.rCampo(tcDe2, "v").Flutuante(), 123.45);
    TLeitor naoDigitos = LeitorDe("<v>12.5</v>");
    naoDigitos.FloatIsIntString = true;
    EXPECT_THROW(naoDigitos.rCampo(tcDe2, "v"), EConversaoLeitor);
}

TEST(LeitorCampo, ReadsEveryDateAndTimeForm) {
    struct Caso {
        TpcnTipoCampo tipo;
        const char* conteudo;
        TDateTime esperado;
    };
    const Caso casos[] = {
        {tcDatHor, "2024-03-05T10:20:30-03:00", TDateTime::Encode(2024, 3, 5, 10, 20, 30)},
        {tcDatHor, "05/03/2024 10:20:30", TDateTime::Encode(2024, 3, 5, 10, 20, 30)},
        {tcDatHor, "05/03/202410:20:30", TDateTime::Encode(2024, 3, 5, 10, 20, 30)},
        {tcDatHor, "2024-03-05T10:20", TDateTime::Encode(2024, 3, 5, 10, 20, 0)},
        {tcDat, "2024-02-29", TDateTime::Encode(2024, 2, 29)},
        {tcDatCFe, "20240305", TDateTime::Encode(2024, 3, 5)},
        {tcDatVcto, "05/03/2024", TDateTime::Encode(2024, 3, 5)},
        {tcDatBol, "05032024", TDateTime::Encode(2024, 3, 5)},
        {tcDatHorCFe, "20240305102030", TDateTime::Encode(2024, 3, 5, 10, 20, 30)},
        {tcHor, "10:20:30", TDateTime::Encode(1899, 12, 30, 10, 20, 30)},
        {tcHorCFe, "102030", TDateTime::Encode(1899, 12, 30, 10, 20, 30)},
        {tcDat, "", TDateTime()},
    };
    for (const auto& caso : casos) {
        TLeitor leitor = LeitorDe(std::string("<d>") + caso.conteudo + "</d>");
        EXPECT_EQ(leitor.rCampo(caso.tipo, "d").DataHora(), caso.esperado) << caso.conteudo;
    }
}

TEST(LeitorCampo, RaisesForDatesThatCannotBeDecodedAndForTypesItDoesNotRead) {
    const std::pair<TpcnTipoCampo, const char*> invalidos[] = {
        {tcDatHor, "2024-03-05"}, {tcDat, "2024-13-01"}, {tcDat, "2023-02-29"}, {tcHor, "25:00:00"}, {tcDat, "ontem"}};
    for (const auto& [tipo, conteudo] : invalidos) {
        TLeitor leitor = LeitorDe(std::string("<d>") + conteudo + "</d>");
        EXPECT_THROW(leitor.rCampo(tipo, "d"), EConversaoLeitor) << conteudo;
    }
    TLeitor leitor = LeitorDe("<x>abc</x>");
    for (TpcnTipoCampo tipo : {tcBoolStr, tcStrOrig, tcNumStr, tcDe1}) {
        try {
            leitor.rCampo(tipo, "x");
            ADD_FAILURE() << "no exception";
        } catch (const EZORiException& e) {
            EXPECT_STREQ(e.what(), "Tag <X> com conteúdo inválido. abc");
        }
    }
}

// clang-format off
TEST(LeitorCampo, RefusesReferencesToCharactersXmlForbids) {
    // The control characters, surrogates and non-characters XML 1.0 forbids, and code points
    // past Unicode; their neighbours are characters a document may hold.
    const char* proibidas[] = {"&#0;", "&#1;", "&#x8;", "&#31;", "&#xD800;", "&#xDFFF;", "&#xFFFE;",
                               "&#xFFFF;", "&#x110000;", "&#99999999999;"};
    for (const char* referencia : proibidas) {
        const std::string valor = std::string("a") + referencia + "b";
        try {
            LeitorDe("<x>" + valor + "</x>").rCampo(tcStr, "x");
            ADD_FAILURE() << referencia << " was read";
        } catch (const EZORiException& e) {
            EXPECT_EQ(e.what(), "Tag <X> com conteúdo inválido. " + valor);
        }
        EXPECT_THROW(LeitorDe("<x a=\"" + valor + "\"/>").rAtributo("a"), EZORiException) << referencia;
        // Raw fields are not decoded, so nothing is refused.
        EXPECT_EQ(LeitorDe("<x>" + valor + "</x>").rCampo(tcEsp, "x").Texto(), valor);
    }
    const std::pair<const char*, const char*> permitidas[] = {
        {"&#9;", "\t"}, {"&#xA;", "\n"}, {"&#32;", " "}, {"&#xD7FF;", "\xED\x9F\xBF"}, {"&#xE000;", "\xEE\x80\x80"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"}, {"&#x;", "&#x;"}, {"&#xZZ;", "&#xZZ;"}};
    for (const auto& [referencia, caractere] : permitidas)
        EXPECT_EQ(LeitorDe(std::string("<x>a") + referencia + "b</x>").rCampo(tcStr, "x").Texto(),
                  std::string("a") + caractere + "b")
            << referencia;
}
// clang-format on

TEST(LeitorCampo, StopTagAndMisplacedFieldsReadEmpty) {
    TLeitor leitor = LeitorDe("<a><CNPJ>1</CNPJ></a><b><CNPJ>2</CNPJ></b>");
    EXPECT_EQ(leitor.rCampo(tcStr, "CNPJ", "b").Texto(), "1");
    TLeitor depois = LeitorDe("<b></b><CNPJ>2</CNPJ>");
    EXPECT_EQ(depois.rCampo(tcStr, "CNPJ", "b").Texto(), "");
    TLeitor invertido = LeitorDe("</x>1<x>");
    EXPECT_EQ(invertido.rCampo(tcStr, "x").Texto(), "");
    TLeitor fechado = LeitorDe("<x/>");
    EXPECT_EQ(fechado.rCampo(tcStr, "x").Texto(), "");
}

TEST(LeitorCampo, CNPJElseCPF) {
    EXPECT_EQ(LeitorDe("<CPF>123</CPF>").rCampoCNPJCPF(), "123");
    EXPECT_EQ(LeitorDe("<CNPJ>456</CNPJ><CPF>123</CPF>").rCampoCNPJCPF(), "456");
}

TEST(LeitorAtributo, FindsTheAttributeOfTheNamedElement) {
    TLeitor leitor = LeitorDe("<nfeProc versao='4.00'><NFe><infNFe versao='3.10' Id='NFe35&amp;1'><x nId=\"9\"/>");
    EXPECT_EQ(leitor.rAtributo("Id=", "infNFe"), "NFe35&1");
    EXPECT_EQ(leitor.rAtributo("versao=", "infNFe"), "3.10");
    EXPECT_EQ(leitor.rAtributo("versao"), "4.00");
    EXPECT_EQ(leitor.rAtributo(""), "");
    EXPECT_EQ(LeitorDe("<forDia dia='5'>").rAtributo("dia"), "5");
    EXPECT_EQ(LeitorDe("<forDia dia=''>").rAtributo("dia"), "");
    EXPECT_EQ(LeitorDe("<forDia dia=\" 7 \">").rAtributo("dia"), "7");
    EXPECT_EQ(LeitorDe("<forDia dia=5>").rAtributo("dia"), "");
}

TEST(LeitorTexto, PosLastAndGroupStack) {
    EXPECT_EQ(TLeitor::PosLast(">", "<a><b>"), 6u);
    EXPECT_EQ(TLeitor::PosLast("aa", "aaa"), 2u);
    EXPECT_EQ(TLeitor::PosLast("z", "abc"), 0u);

    TLeitor leitor = LeitorDe("<a>1</a>");
    leitor.GroupRestore(true);
    EXPECT_EQ(leitor.Grupo, "<a>1</a>");
    leitor.Grupo = "g1";
    leitor.GroupStore();
    leitor.Grupo = "g2";
    leitor.GroupRestore(false);
    EXPECT_EQ(leitor.Grupo, "g1");
    leitor.Grupo = "g3";
    leitor.GroupRestore(true);
    EXPECT_EQ(leitor.Grupo, "g1");
    leitor.GroupRestore(true);
    EXPECT_EQ(leitor.Grupo, leitor.Arquivo);
}

TEST(LeitorArquivo, JoinsLinesWithCRLFAndHonoursTheEncoding) {
    quiravel::test::TempFolder pasta;
    const auto gravar = [&](const std::string& nome, const std::string& bytes) {
        std::ofstream(pasta.Path() / nome, std::ios::binary) << bytes;
        return (pasta.Path() / nome).string();
    };
    TLeitor leitor;
    EXPECT_TRUE(leitor.CarregarArquivo(gravar("utf8.xml", "\xEF\xBB\xBF<a>ação</a>\n<b/>")));
    EXPECT_EQ(leitor.Arquivo, "<a>ação</a>\r\n<b/>\r\n");
    leitor.CarregarArquivo(gravar("cp1252.xml", "<a>a\xE7\xE3o</a>\r\n"));
    EXPECT_EQ(leitor.Arquivo, "<a>ação</a>\r\n");
    leitor.CarregarArquivo(gravar("utf16.xml", std::string("\xFF\xFE<\0a\0>\0", 8)));
    EXPECT_EQ(leitor.Arquivo, "<a>\r\n");
    EXPECT_THROW(leitor.CarregarArquivo((pasta.Path() / "nao-existe.xml").string()), EZORiException);
    // Every line ends with CR LF, whatever ended it in the file, and the last one gets one.
    const std::pair<std::string, std::string> linhas[] = {
        {"<a>1</a>", "<a>1</a>\r\n"},
        {"<a>1</a>\r\n<b/>", "<a>1</a>\r\n<b/>\r\n"},
        {"<a>1</a>\r\n\r\n", "<a>1</a>\r\n\r\n"},
        {"<a>1</a>\r<b/>\n\n<c/>\r\n", "<a>1</a>\r\n<b/>\r\n\r\n<c/>\r\n"},
        {"<a>1</a>\r\n<b/>\r", "<a>1</a>\r\n<b/>\r\n"},
        {"\r\n", "\r\n"},
        {"", ""},
    };
    for (const auto& [bytes, texto] : linhas) {
        leitor.CarregarArquivo(gravar("linhas.xml", bytes));
        EXPECT_EQ(leitor.Arquivo, texto) << bytes;
    }

    std::istringstream stream("<x>1</x>");
    leitor.CarregarArquivo(stream);
    EXPECT_EQ(leitor.Arquivo, "<x>1</x>");
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

TEST(LeitorCampo, ACopiedReaderReadsFromItsOwnText) {
    auto original = std::make_unique<TLeitor>();
    original->Arquivo = "<a><x>1</x><y>dois</y></a>";
    original->Grupo = original->Arquivo;
    EXPECT_EQ(original->rCampo(TpcnTipoCampo::tcStr, "y").Texto(), "dois");
    TLeitor copia = *original;
    original.reset();
    EXPECT_EQ(copia.rCampo(TpcnTipoCampo::tcStr, "y").Texto(), "dois");
    // A new group replaces what the reader knew of the old one.
    copia.Grupo = "<b><y>tres</y></b>";
    EXPECT_EQ(copia.rCampo(TpcnTipoCampo::tcStr, "y").Texto(), "tres");
    EXPECT_EQ(copia.rCampo(TpcnTipoCampo::tcStr, "x").Texto(), "");
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

TEST(LeitorComentarios, MarkupKeptInACommentIsNeitherAGroupNorAFieldNorAnAttribute) {
    const std::string texto =
        "<!-- <infNFe Id=\"NFe0\"> --><NFe><infNFe versao=\"4.00\" Id=\"NFe1\">"
        "<ide><!-- <nNF>9</nNF> --><nNF>1</nNF><xJust>a<!-- b -->c</xJust></ide>"
        "<!-- <emit><CNPJ>9</CNPJ></emit> --><emit><CNPJ>2</CNPJ></emit>"
        "<infAdic><infCpl><![CDATA[x <!-- y --> z]]></infCpl></infAdic></infNFe></NFe>";
    TLeitor leitor = LeitorDe(texto);
    EXPECT_EQ(leitor.rAtributo("Id=", "infNFe"), "NFe1");
    EXPECT_EQ(leitor.rExtrai(1, "ide"), "<ide><nNF>1</nNF><xJust>ac</xJust></ide>");
    EXPECT_EQ(leitor.rCampo(tcInt, "nNF").Inteiro(), 1);
    EXPECT_EQ(leitor.rCampo(tcStr, "xJust").Texto(), "ac");
    leitor.rExtrai(1, "emit");
    EXPECT_EQ(leitor.rCampo(tcStr, "CNPJ").Texto(), "2");
    // A comment opener inside a CDATA section is text.
    leitor.rExtrai(1, "infAdic");
    EXPECT_EQ(leitor.rCampo(tcStr, "infCpl").Texto(), "x <!-- y --> z");
    // A comment or CDATA section that is never closed hides nothing.
    TLeitor aberto = LeitorDe("<a><![CDATA[1</a><!-- <b>2</b>");
    EXPECT_EQ(aberto.rCampo(tcStr, "a").Texto(), "1");
    EXPECT_EQ(aberto.rCampo(tcInt, "b").Inteiro(), 2);
}

// A tag written inside a CDATA section is text: the field is the first one outside every
// section, before, between or after them, in whatever case the section is written.
TEST(LeitorCDATA, ATagInsideACDATASectionIsNotAField) {
    struct TCaso {
        const char* texto;
        const char* tag;
        const char* esperado;
    };
    const TCaso casos[] = {
        {"<g><x><![CDATA[<b>1</b>]]></x><b>2</b></g>", "b", "2"},
        {"<g><x><![CDATA[<b>1</b>]]></x><y><![CDATA[<b>3</b>]]></y><b>2</b></g>", "b", "2"},
        {"<g><b>2</b><x><![CDATA[<b>1</b>]]></x></g>", "b", "2"},
        {"<g><x><![cdata[<b>1</b>]]></x><b>2</b></g>", "b", "2"},
        {"<g><x><![CDATA[<b>1</b>]]></x></g>", "b", ""},
        {"<g><x><![CDATA[a]]></x><B>4</B></g>", "b", "4"},
    };
    for (const TCaso& caso : casos) {
        TLeitor leitor = LeitorDe(caso.texto);
        EXPECT_EQ(leitor.rCampo(tcStr, caso.tag).Texto(), caso.esperado) << caso.texto;
    }
}

TEST(LeitorExtrai, AGroupWithoutItsClosingTagIsAbsentWhateverItsNumber) {
    TLeitor leitor = LeitorDe("<a>1</a><a>2");
    EXPECT_EQ(leitor.rExtrai(1, "a"), "<a>1</a>");
    EXPECT_EQ(leitor.rExtrai(1, "a", "", 2), "");
    EXPECT_EQ(LeitorDe("<a>1").rExtrai(1, "a"), "");
    EXPECT_EQ(leitor.rExtrai(1, "a", "", 1000000000), "");
    // Items past the end of the text: nothing is left to search (and nothing searched past it).
    TLeitor um = LeitorDe("<a>x</a>");
    for (int item : {2, 3, 4}) EXPECT_EQ(um.rExtrai(1, "a", "", item), "") << item;
    for (int item : {2, 3}) EXPECT_EQ(um.rExtrai(1, "a", "a", item), "") << item;
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

TEST(LeitorPercorrer, VisitsTheGroupsRExtraiFindsItemByItemAndStopsWhenAsked) {
    const std::string texto =
        "<r><!-- <p><c>0</c></p> --><p><c>1</c></p><px>x</px><p a=\"2\"><c>2</c><q><c>9</c></q></p>"
        "<p><c>3</c></p><p><c>4</c>";
    TLeitor leitor = LeitorDe(texto);
    std::vector<std::string> grupos, campos;
    const std::size_t visitados = leitor.PercorrerGrupos(1, "p", "", [&] {
        grupos.push_back(leitor.Grupo);
        campos.push_back(leitor.rCampo(tcStr, "c").Texto());
        return true;
    });
    EXPECT_EQ(visitados, 3u);
    EXPECT_EQ(campos, (std::vector<std::string>{"1", "2", "3"}));
    for (std::size_t i = 0; i < grupos.size(); ++i)
        EXPECT_EQ(grupos[i], leitor.rExtrai(1, "p", "", static_cast<int>(i) + 1)) << i;
    // Nested groups read beneath each one, and the walk ends when the visit says so.
    std::string aninhado;
    EXPECT_EQ(leitor.PercorrerGrupos(1, "p", "",
                                     [&] {
                                         aninhado = leitor.rExtrai(2, "q");
                                         return aninhado.empty();
                                     }),
              2u);
    EXPECT_EQ(aninhado, "<q><c>9</c></q>");
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

// A nested group is read as a range of level 1 and a group read for a few fields is
// searched without an index: every answer must be the one a reader gives for the same text
// standing alone as its group, before and after the group has been read often enough to be
// indexed, and in the tag's other case.
TEST(LeitorNiveis, ANestedGroupReadsAsTheSameTextStandingAlone) {
    struct TCaso {
        const char* texto;
        std::vector<const char*> grupos;  // cut at levels 1, 2, ...
        std::vector<const char*> tags;
    };
    const TCaso casos[] = {
        // Fields of the same name before, inside and after the nested group.
        {"<det><c>0</c><prod><c>1</c><x>a</x></prod><c>2</c><imposto><c>3</c></imposto></det>",
         {"det", "imposto"},
         {"c", "x", "imposto"}},
        // A field whose opening tag is inside the group and closing tag past it.
        {"<a><b><c>1</b></c><c>2</c></a>", {"a", "b"}, {"c", "b"}},
        // Three levels deep, the innermost group at the very end of its parent.
        {"<a><b><z>0</z><c><z>1</z><d><z>2</z></d></c></b></a>", {"a", "b", "c", "d"}, {"z", "d", "c"}},
        // A tag cut by a stray "<" and one written over the end of the group.
        {"<a><b><x<y>1</y><q>2</q></b><q>3</q></a>", {"a", "b"}, {"y", "x<y", "q"}},
        // Level 1 with a CDATA section that begins before a nested group and ends inside it.
        {"<a><![CDATA[<b>]]><b><c>1</c></b><c>2</c></a>", {"a", "b"}, {"c", "b"}},
        // Level 1 with a CDATA section that never closes, and with one inside the group.
        {"<a><b><c>1</c><![CDATA[<c>9</c></b>", {"a", "b"}, {"c"}},
        {"<a><b><![CDATA[<c>9</c>]]><c>1</c></b></a>", {"a", "b"}, {"c", "b"}},
        // Empty fields and fields closed before they open.
        {"<a><b><c></c></d>1<d></b></a>", {"a", "b"}, {"c", "d"}},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        TLeitor leitor = LeitorDe(caso.texto);
        for (std::size_t nivel = 1; nivel <= caso.grupos.size(); ++nivel) {
            const std::string grupo = leitor.rExtrai(static_cast<int>(nivel), caso.grupos[nivel - 1]);
            SCOPED_TRACE(grupo);
            TLeitor sozinho;
            sozinho.Grupo = grupo;
            // Enough reads to pass from searching the group to indexing it.
            for (int volta = 0; volta < 6; ++volta)
                for (const char* tag : caso.tags) {
                    const std::string esperado = sozinho.rCampo(tcEsp, tag).Texto();
                    EXPECT_EQ(leitor.rCampo(tcEsp, tag).Texto(), esperado) << tag << " " << volta;
                    EXPECT_EQ(leitor.rCampo(tcEsp, LowerCase(tag)).Texto(), esperado) << tag << " " << volta;
                }
        }
    }
}

// The answers that show the range is the group's own: a field of the parent never leaks into
// the nested group, and a group changed by hand is read as itself.
TEST(LeitorNiveis, ANestedGroupNeverReadsItsParentsFields) {
    TLeitor leitor = LeitorDe("<det><c>0</c><prod><x>1</x></prod><imposto><c>3</c></imposto><c>4</c></det>");
    leitor.rExtrai(1, "det");
    for (int volta = 0; volta < 10; ++volta) EXPECT_EQ(leitor.rCampo(tcStr, "c").Texto(), "0");
    leitor.rExtrai(2, "prod");
    for (int volta = 0; volta < 10; ++volta) {
        EXPECT_EQ(leitor.rCampo(tcStr, "c").Texto(), "");
        EXPECT_EQ(leitor.rCampo(tcStr, "x").Texto(), "1");
    }
    leitor.rExtrai(2, "imposto");
    EXPECT_EQ(leitor.rCampo(tcStr, "c").Texto(), "3");
    EXPECT_EQ(leitor.rCampo(tcStr, "x").Texto(), "");
    leitor.Grupo = "<imposto><c>5</c></imposto>";  // as long as the cut, another text
    EXPECT_EQ(leitor.rCampo(tcStr, "c").Texto(), "5");
    leitor.Grupo = leitor.rExtrai(2, "imposto");
    EXPECT_EQ(leitor.rCampo(tcStr, "c").Texto(), "3");

    // A walk whose visits cut the level above again reads each group, and the groups cut
    // inside it, as themselves.
    TLeitor walk = LeitorDe("<r><p><c>1</c><d>x</d></p><p><c>2</c><d>y</d></p></r><s><c>9</c></s>");
    walk.rExtrai(1, "r");
    std::vector<std::string> lidos;
    walk.PercorrerGrupos(2, "p", "", [&] {
        lidos.push_back(walk.rCampo(tcStr, "c").Texto());
        lidos.push_back(walk.rExtrai(3, "d"));
        walk.rExtrai(1, "s");
        lidos.push_back(walk.rCampo(tcStr, "c").Texto());
        return true;
    });
    EXPECT_EQ(lidos, (std::vector<std::string>{"1", "<d>x</d>", "9", "2", "<d>y</d>", "9"}));
}

// Groups of the whole text are known absent by a filter of its closing tags: the filter
// follows every change of the text, and a comment whose removal joins a closing tag.
TEST(LeitorNiveis, TheWholeTextsFilterFollowsTheTextAndItsComments) {
    TLeitor leitor = LeitorDe("<a>1</a><b>2</b>");
    EXPECT_EQ(leitor.rExtrai(1, "a"), "<a>1</a>");
    EXPECT_EQ(leitor.rExtrai(1, "e"), "");
    EXPECT_EQ(leitor.rExtrai(1, "b"), "<b>2</b>");
    leitor.Arquivo.replace(8, 8, "<e>3</e>");  // same length, same buffer
    EXPECT_EQ(leitor.rExtrai(1, "e"), "<e>3</e>");
    EXPECT_EQ(leitor.rExtrai(1, "b"), "");
    EXPECT_EQ(leitor.PercorrerGrupos(1, "e", "", [] { return true; }), 1u);

    TLeitor comentario = LeitorDe("<ab>1</a<!-- x -->b><c/>");
    EXPECT_EQ(comentario.rExtrai(1, "c"), "");
    EXPECT_EQ(comentario.rExtrai(1, "c"), "");
    EXPECT_EQ(comentario.rExtrai(1, "ab"), "<ab>1</ab>");
}

// A text cut often is judged by a filter of its closing tags, kept with it: every cut, and
// every walk, gives what the first cut of the same text (a plain search) gives.
TEST(LeitorNiveis, TheWholeTextCutOftenCutsAsOnTheFirstCut) {
    const char* textos[] = {
        "<a>1</a><a>2</a>",
        "<ab>0</ab><a x='1'>1</a><a:b>2</a:b>",
        "</a><a >1</a:x><b>2</b>",
        "<a><![CDATA[</a>]]></a><b/>",
        "<a>1</a",
        "<det nItem=\"1\"><x>1</x></det><det nItem=\"2\"></det>",
        "<a>1<!-- </a> --></a><b>2</b>",
        "<a><b>1</b></a><b>2</b></a>",
    };
    const std::pair<const char*, const char*> cortes[] = {
        {"a", ""}, {"ab", ""}, {"b", ""}, {"a:b", ""}, {"det nItem=\"2\"", "det"}, {"det", ""}, {"/a", "a"}, {"c", ""},
    };
    for (const char* texto : textos) {
        TLeitor usado = LeitorDe(texto);
        usado.rExtrai(1, "c");
        usado.rExtrai(1, "c");
        for (const auto& [inicio, fim] : cortes) {
            SCOPED_TRACE(std::string(texto) + " / " + inicio);
            TLeitor novo = LeitorDe(texto);
            EXPECT_EQ(usado.rExtrai(1, inicio, fim), novo.rExtrai(1, inicio, fim));
            EXPECT_EQ(usado.Grupo, novo.Grupo);
            TLeitor novoParaPercorrer = LeitorDe(texto);
            const auto contar = [](TLeitor& leitor, const char* i, const char* f) {
                return leitor.PercorrerGrupos(1, i, f, [] { return true; });
            };
            EXPECT_EQ(contar(usado, inicio, fim), contar(novoParaPercorrer, inicio, fim));
        }
    }
}

// A cut asked again of the same level above is not searched again; it still follows every
// change of that level, to another group, to the same text cut again, or to nothing.
TEST(LeitorNiveis, ACutAskedAgainFollowsTheLevelAbove) {
    TLeitor leitor = LeitorDe("<a><b>1</b><d>3</d></a><c><b>2</b></c>");
    leitor.rExtrai(1, "a");
    EXPECT_EQ(leitor.rExtrai(2, "b"), "<b>1</b>");
    EXPECT_EQ(leitor.rExtrai(2, "d"), "<d>3</d>");
    EXPECT_EQ(leitor.rExtrai(2, "d"), "<d>3</d>");
    EXPECT_EQ(leitor.rCampo(tcStr, "d").Texto(), "3");
    leitor.rExtrai(1, "c");
    EXPECT_EQ(leitor.rExtrai(2, "d"), "");
    EXPECT_EQ(leitor.rExtrai(2, "d"), "");
    EXPECT_EQ(leitor.rExtrai(2, "b"), "<b>2</b>");
    leitor.rExtrai(1, "a");
    EXPECT_EQ(leitor.rExtrai(2, "d"), "<d>3</d>");
    leitor.rExtrai(1, "x");
    EXPECT_EQ(leitor.rExtrai(2, "d"), "");
    EXPECT_EQ(leitor.Grupo, "");
}

}  // namespace
}  // namespace zori

namespace zori {
namespace {

// The groups rExtrai gives item by item, up to the first one absent or one that does not end
// at "</g>": past the last such closing tag rExtrai goes on to groups that end at a "</g:"
// closing, cut again every few characters, and a walk stops there.
std::vector<std::string> ItemPorItem(TLeitor& leitor, int nivel, const char* tag) {
    std::vector<std::string> grupos;
    for (int item = 1;; ++item) {
        std::string grupo = leitor.rExtrai(nivel, tag, "", item);
        if (grupo.empty() || !grupo.ends_with("</" + std::string(tag) + ">")) break;
        grupos.push_back(std::move(grupo));
    }
    return grupos;
}

std::vector<std::string> Caminhada(TLeitor& leitor, int nivel, const char* tag) {
    std::vector<std::string> grupos;
    leitor.PercorrerGrupos(nivel, tag, "", [&] {
        grupos.push_back(leitor.Grupo);
        return true;
    });
    return grupos;
}

// A group holding a nested opening of its own name starts where rExtrai starts it: at the
// first opening followed by ">", else by a blank, else by ":".
TEST(LeitorPercorrer, AGroupStartsAtTheOpeningRExtraiChooses) {
    const char* textos[] = {
        "<g a=\"1\">x<g>y</g><g>z</g>",
        "<g:p>x<g a=\"1\">y</g>",
        "<g a=\"1\"><g a=\"2\"><g>y</g><g:p>z</g>",
    };
    for (const char* texto : textos) {
        TLeitor porItem = LeitorDe(texto), andando = LeitorDe(texto);
        EXPECT_EQ(Caminhada(andando, 1, "g"), ItemPorItem(porItem, 1, "g")) << texto;
    }
}

// Comments are taken out of the text the caller gave once. A comment between "<!" and "--"
// joins them into the opener of another comment when it goes: that one is text, whether the
// field is read in the whole text or in a group cut from it.
TEST(LeitorComentarios, ACommentWhoseRemovalOpensAnotherReadsTheSameAtEveryLevel) {
    const std::pair<const char*, const char*> casos[] = {
        {"<g>1<!<!-- x -->-- y --></g>", "1<!-- y -->"},
        {"<g>1<!-<!-- x -->- <g>2</g> --></g>", "1<!-- <g>2"},
        {"<!<!-- x -->-- <g>0</g> --><g>1</g>", "0"},
    };
    for (const auto& [texto, esperado] : casos) {
        SCOPED_TRACE(texto);
        TLeitor sozinho = LeitorDe(texto), emNivel1 = LeitorDe(std::string("<w>") + texto + "</w>");
        emNivel1.rExtrai(1, "w");
        EXPECT_EQ(sozinho.rCampo(tcEsp, "g").Texto(), esperado);
        EXPECT_EQ(emNivel1.rCampo(tcEsp, "g").Texto(), esperado);
        EXPECT_EQ(emNivel1.rExtrai(2, "g"), LeitorDe(texto).rExtrai(1, "g"));
    }
}

// Texts made at random from a fixed seed out of the pieces a group walk meets: nested openings
// of the group's own name, with attributes or a prefix, names that begin with it, closings of
// either form, comments (holding tags, splitting a tag name or the opener of another comment)
// and CDATA sections. The walk gives what item-by-item cuts give, at level 1 and nested one
// level deeper, the groups are the same at both levels, and a field reads the same in the
// text itself and in the text cut as a group at level 1 or 2.
TEST(LeitorPercorrer, GeneratedNestedGroupsWalkAsTheyAreCutItemByItem) {
    const std::string_view pedacos[] = {
        "<g>",
        "</g>",
        "<g a=\"1\">",
        "<g:x>",
        "</g:x>",
        "<gx>",
        "</gx>",
        "<h>",
        "</h>",
        "t",
        " ",
        "<!--c-->",
        "<!-- <g> -->",
        "<!-- </g> -->",
        "<![CDATA[</g>]]>",
        "<![CDATA[<g>]]>",
        "</g<!--c-->>",
        "<g<!--c-->>",
        "<!--",
        "-->",
        "<!",
        "<",
    };
    std::mt19937 sorte(5101);
    for (int n = 0; n < 20000; ++n) {
        std::string texto;
        for (int k = static_cast<int>(sorte() % 16); k >= 0; --k) texto += pedacos[sorte() % std::size(pedacos)];
        SCOPED_TRACE(texto);
        TLeitor porItem = LeitorDe(texto), andando = LeitorDe(texto);
        const std::vector<std::string> esperados = ItemPorItem(porItem, 1, "g");
        ASSERT_EQ(Caminhada(andando, 1, "g"), esperados);

        const std::string envolto = "<w>" + texto + "</w>";
        TLeitor aninhadoPorItem = LeitorDe(envolto), aninhadoAndando = LeitorDe(envolto);
        aninhadoPorItem.rExtrai(1, "w");
        aninhadoAndando.rExtrai(1, "w");
        ASSERT_EQ(ItemPorItem(aninhadoPorItem, 2, "g"), esperados);
        ASSERT_EQ(Caminhada(aninhadoAndando, 2, "g"), esperados);

        // Read where it opens with "<g>", so that the text around it does not count.
        if (texto.find("<g>") == std::string::npos) continue;
        TLeitor sozinho = LeitorDe(texto), emNivel1 = LeitorDe(envolto), emNivel2 = LeitorDe("<v>" + envolto + "</v>");
        emNivel1.rExtrai(1, "w");
        emNivel2.rExtrai(1, "v");
        emNivel2.rExtrai(2, "w");
        const std::string campo = sozinho.rCampo(tcEsp, "g").Texto();
        ASSERT_EQ(emNivel1.rCampo(tcEsp, "g").Texto(), campo);
        ASSERT_EQ(emNivel2.rCampo(tcEsp, "g").Texto(), campo);
    }
}

}  // namespace
}  // namespace zori
