// Taking the result out of a raw reply, and handing it to the reader unescaped once.
#include <gtest/gtest.h>

#include "webservices/mensagens/RespostaSoap.h"

namespace zori {
namespace {

TEST(RespostaSoap, TheFirstListedResultElementIsFoundWhateverItsPrefixOrCase) {
    struct Caso {
        std::string_view nome;
        std::string_view resposta;
        std::string esperado;
    };
    const Caso casos[] = {
        {"plain", "<env:Body><nfeResultMsg xmlns=\"urn:x\"><ret>1</ret></nfeResultMsg></env:Body>", "<ret>1</ret>"},
        {"prefix", "<s:Body><ns2:nfeResultMsg xmlns:ns2=\"urn:x\"><ret/></ns2:nfeResultMsg></s:Body>", "<ret/>"},
        {"case", "<Body><NFERESULTMSG><ret/></NFERESULTMSG></Body>", "<ret/>"},
        {"blank in the end tag", "<nfeResultMsg><ret/></nfeResultMsg >", "<ret/>"},
        {"'>' inside an attribute value", "<nfeResultMsg a=\"x>y\"><ret/></nfeResultMsg>", "<ret/>"},
        {"empty element", "<nfeResultMsg/><outro/>", ""},
        {"a longer name is another element", "<nfeResultMsgX>1</nfeResultMsgX>", ""},
        {"missing", "<soap:Fault><soap:Reason>x</soap:Reason></soap:Fault>", ""},
        {"preference order", "<nfeResultMsg>b</nfeResultMsg><nfeStatusServicoNF2Result>a</nfeStatusServicoNF2Result>",
         "a"},
        {"no end tag", "<nfeResultMsg><ret/>", ""},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(SepararResultado(caso.resposta, {"nfeStatusServicoNF2Result", "nfeResultMsg"}), caso.esperado)
            << caso.nome;
}

TEST(RespostaSoap, AnEscapedResultIsUnescapedOnceAndXmlIsLeftAsItIs) {
    // XML already: its "&amp;" is what the parser expects, so it must reach the parser intact.
    EXPECT_EQ(ResultadoParaLeitura(" <ret><xMotivo>A &amp; B</xMotivo></ret> "),
              "<ret><xMotivo>A &amp; B</xMotivo></ret>");
    // Escaped text: one level of escaping comes off, the text's own escape stays.
    EXPECT_EQ(ResultadoParaLeitura("&lt;ret&gt;&lt;xMotivo&gt;A &amp;amp; B&lt;/xMotivo&gt;&lt;/ret&gt;"),
              "<ret><xMotivo>A &amp; B</xMotivo></ret>");
    EXPECT_EQ(ResultadoParaLeitura("<![CDATA[<ret><xMotivo>A &amp; B</xMotivo></ret>]]>"),
              "<ret><xMotivo>A &amp; B</xMotivo></ret>");
    EXPECT_EQ(ResultadoParaLeitura(""), "");
}

}  // namespace
}  // namespace zori
