#include "component/utilitarios/XmlDFe.h"

#include <gtest/gtest.h>

namespace zori::dfeutil {
namespace {

TEST(XmlDFe, SignedText) {
    EXPECT_TRUE(XmlEstaAssinado("<NFe><infNFe/><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></NFe>"));
    EXPECT_TRUE(XmlEstaAssinado("<SIGNATURE>"));
    EXPECT_FALSE(XmlEstaAssinado("<NFe><infNFe/></NFe>"));
}

TEST(XmlDFe, GroupCutOutOfADocument) {
    const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/></NFe>";
    const std::string proc = declaracao + "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                             nfe + "<protNFe/></nfeProc>";
    // The group declares its own namespace: returned unchanged, the given one unused.
    EXPECT_EQ(ObterDFeXML(proc, "NFe", "urn:outro"), declaracao + nfe);

    const std::string prefixado = "<ns:env><ns2:NFE versao=\"4.00\"><infNFe Id=\"NFe1\"/></ns2:NFe></ns:env>";
    EXPECT_EQ(ObterDFeXML(prefixado, "NFe", "http://www.portalfiscal.inf.br/nfe"),
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/></NFe>");

    EXPECT_EQ(ObterDFeXML(declaracao + "<nfeProc><protNFe/></nfeProc>", "NFe", "urn:x"), "");
    EXPECT_EQ(ObterDFeXML("<a><NFe/></a>", "NFe", "urn:x"), "");
    // A longer tag name that starts with the group's name is another group.
    EXPECT_EQ(ObterDFeXML("<a><NFeX>1</NFeX></a>", "NFe", "urn:x"), "");
}

}  // namespace
}  // namespace zori::dfeutil
