/*
 * Pins how an XML declaration is added, replaced or removed when a document text changes form.
 */
#include "collection/TextoXMLDocumento.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(TextoXMLDocumento, TheThreeFormsOfADocumentText) {
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe/>";
    EXPECT_EQ(ConverteXMLtoUTF8(utf8), utf8);
    EXPECT_EQ(ConverteXMLtoUTF8("<NFe/>"), utf8);
    EXPECT_EQ(ConverteXMLtoUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NFe/>"), utf8);
    EXPECT_EQ(ConverteXMLtoNativeString(utf8), "<NFe/>");
    // A declaration without an encoding is kept here, and InserirDeclaracaoXMLSeNecessario also
    // counts it as present and adds no second one.
    EXPECT_EQ(ConverteXMLtoNativeString("<?xml version=\"1.0\"?><NFe/>"), "<?xml version=\"1.0\"?><NFe/>");
    EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<NFe/>"), utf8);
    EXPECT_EQ(InserirDeclaracaoXMLSeNecessario("<?xml version=\"1.0\"?><NFe/>"), "<?xml version=\"1.0\"?><NFe/>");
}

}  // namespace
}  // namespace zori
