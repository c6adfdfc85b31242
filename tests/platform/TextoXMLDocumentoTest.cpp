#include "platform/TextoXMLDocumento.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(TextoXMLDocumento, TheThreeFormsOfADocumentText) {
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe/>";
    EXPECT_EQ(ConverteXMLtoUTF8(utf8), utf8);
    EXPECT_EQ(ConverteXMLtoUTF8("<NFe/>"), utf8);
    EXPECT_EQ(ConverteXMLtoUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NFe/>"), utf8);
    EXPECT_EQ(ConverteXMLtoNativeString(utf8), "<NFe/>");
    EXPECT_EQ(ConverteXMLtoNativeString("<?xml version=\"1.0\"?><NFe/>"), "<?xml version=\"1.0\"?><NFe/>");
    EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<NFe/>"), utf8);
    EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<?xml version=\"1.0\"?><NFe/>"), "<?xml version=\"1.0\"?><NFe/>");
}

TEST(TextoXMLDocumento, Utf8DeclarationDetection) {
    EXPECT_TRUE(XmlEhUTF8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"));
    EXPECT_TRUE(XmlEhUTF8("<?xml version='1.0' encoding='utf-8'?><a/>"));
    EXPECT_FALSE(XmlEhUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"));
    EXPECT_FALSE(XmlEhUTF8("<a>utf-8 encoding</a>"));
    EXPECT_FALSE(XmlEhUTF8("<NFe/>"));
    // The first 50 characters, not bytes: with 27 two-byte letters "utf-8" ends on the
    // 50th character (the 77th byte); with 28 it ends past it.
    const auto comLetras = [](int letras) {
        std::string texto = "<?xml encoding='";
        for (int i = 0; i < letras; ++i) texto += "\xC3\xA9";
        return texto + "' utf-8'?><a/>";
    };
    EXPECT_TRUE(XmlEhUTF8(comLetras(27)));
    EXPECT_FALSE(XmlEhUTF8(comLetras(28)));
}

TEST(TextoXMLDocumento, OnlyALeadingDeclarationIsReadOrRemoved) {
    const std::string declaracao = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
    const struct {
        std::string texto;
        std::string semDeclaracao;
    } casos[] = {
        {declaracao + "<NFe/>", "<NFe/>"},
        // A byte-order mark and blanks before the declaration go with it.
        {"\xEF\xBB\xBF" + declaracao + "<NFe/>", "<NFe/>"},
        {" \r\n\t" + declaracao + "<NFe/>", "<NFe/>"},
        {"<?XML version=\"1.0\"?><NFe/>", "<NFe/>"},
        // Without a leading declaration nothing changes.
        {"<NFe/>", "<NFe/>"},
        {"\xEF\xBB\xBF<NFe/>", "\xEF\xBB\xBF<NFe/>"},
        {"<NFe><?xml version=\"1.0\"?></NFe>", "<NFe><?xml version=\"1.0\"?></NFe>"},
        {"<?xml version=\"1.0\"", "<?xml version=\"1.0\""},
    };
    for (const auto& caso : casos) EXPECT_EQ(RemoverDeclaracaoXML(caso.texto), caso.semDeclaracao) << caso.texto;

    EXPECT_EQ(ObterDeclaracaoXML("\xEF\xBB\xBF" + declaracao + "<NFe/>"), declaracao);
    EXPECT_EQ(ObterDeclaracaoXML("<NFe/>"), "");
    // A document of another encoding becomes UTF-8 with one declaration, its mark dropped.
    EXPECT_EQ(ConverteXMLtoUTF8("\xEF\xBB\xBF" + declaracao + "<NFe/>"), std::string(kDeclaracaoUTF8) + "<NFe/>");
}

}  // namespace
}  // namespace zori
