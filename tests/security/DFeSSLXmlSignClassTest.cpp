/*
 * Checks the text work around an XML signature: inserting the unsigned template, tidying the text
 * once it is signed, and reading the signature algorithm back out of it. The template test goes
 * through a TDFeSSL object, whose configured digest decides the algorithm written into the
 * template. The other tests call static methods on literal strings, so they depend on no
 * configured object and share no state. Error cases are pinned to the exact message text.
 */
#include "security/DFeSSLXmlSignClass.h"

#include "platform/ZORiDFeException.h"
#include "security/DFeSSL.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

const std::string kDocumento =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35123\" versao=\"4.00\"><ide/></infNFe></NFe>";

TEST(XmlSignBase, TemplateGoesBeforeTheLastClosingTagOfTheDocumentElement) {
    TDFeSSL ssl;
    ssl.SetSSLDgst(TSSLDgst::dgstSHA256);
    const std::string xml = ssl.SSLXmlSignClass().AdicionarSignatureElement(kDocumento, true, "NFe", "", "", "");
    const std::size_t assinatura = xml.find("<Signature xmlns=");
    ASSERT_NE(assinatura, std::string::npos);
    // The closing tag </NFe> is 6 characters long, so the text before the template must be the
    // input, unchanged, up to that tag.
    EXPECT_EQ(xml.substr(0, assinatura), kDocumento.substr(0, kDocumento.size() - 6));
    EXPECT_EQ(xml.substr(xml.size() - 18), "</Signature></NFe>");
    // The target is # followed by the Id attribute found in the document, although the last three
    // arguments are empty.
    EXPECT_NE(xml.find("<Reference URI=\"#NFe35123\">"), std::string::npos);
    EXPECT_NE(xml.find("xmldsig-more#rsa-sha256"), std::string::npos);

    try {
        ssl.SSLXmlSignClass().AdicionarSignatureElement(kDocumento, true, "evento", "", "", "");
        // A call that returns normally would otherwise pass unnoticed, because the check of the
        // message sits in the catch block.
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        EXPECT_STREQ(e.what(), "Não encontrei final do elemento: </evento>");
    }
}

TEST(XmlSignBase, TidyUpKeepsAUtf8DeclarationOnlyAndRemovesLineBreaks) {
    EXPECT_EQ(TDFeSSLXmlSignClass::AjustarXMLAssinado("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>\n</a>",
                                                      ""),
              "<a></a>");
    EXPECT_EQ(TDFeSSLXmlSignClass::AjustarXMLAssinado("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", ""),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
}

TEST(XmlSignBase, TidyUpLeavesExactlyOneCertificateAndUnbrokenBase64) {
    const std::string assinado =
        "<NFe><Signature><SignedInfo/><SignatureValue>QUJD\nREVG\n  R0hJ</SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate>RAIZ</X509Certificate><X509Certificate>INTER</X509Certificate>"
        "<X509Certificate>FO LHA</X509Certificate></X509Data></KeyInfo></Signature></NFe>";
    // With an empty second argument the last of the three certificates stays: RAIZ and INTER go,
    // and FO LHA loses its blank. The signature value loses its indentation as well as its line
    // breaks.
    EXPECT_EQ(TDFeSSLXmlSignClass::AjustarXMLAssinado(assinado, ""),
              "<NFe><Signature><SignedInfo/><SignatureValue>QUJDREVGR0hJ</SignatureValue><KeyInfo><X509Data>"
              "<X509Certificate>FOLHA</X509Certificate></X509Data></KeyInfo></Signature></NFe>");
    // A certificate passed in takes the place of all three, the last one included.
    EXPECT_EQ(TDFeSSLXmlSignClass::AjustarXMLAssinado(assinado, "MEU"),
              "<NFe><Signature><SignedInfo/><SignatureValue>QUJDREVGR0hJ</SignatureValue><KeyInfo><X509Data>"
              "<X509Certificate>MEU</X509Certificate></X509Data></KeyInfo></Signature></NFe>");
    // An empty KeyInfo receives the certificate.
    EXPECT_EQ(TDFeSSLXmlSignClass::AjustarXMLAssinado("<SignatureValue>A B</SignatureValue><KeyInfo></KeyInfo>", "C"),
              "<SignatureValue>AB</SignatureValue><KeyInfo><X509Data><X509Certificate>C</X509Certificate>"
              "</X509Data></KeyInfo>");
}

TEST(XmlSignBase, SignatureAlgorithmOfASignedText) {
    struct Case {
        const char* algoritmo;
        TSSLDgst esperado;
    };
    const Case cases[] = {
        {"http://www.w3.org/2000/09/xmldsig#rsa-sha1", TSSLDgst::dgstSHA1},
        {"http://www.w3.org/2000/09/xmldsig#RSA-SHA1", TSSLDgst::dgstSHA1},
        {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", TSSLDgst::dgstSHA256},
        {"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", TSSLDgst::dgstSHA512},
    };
    // The first two entries differ only in letter case, so the algorithm name has to be matched
    // without regard to it.
    for (const Case& c : cases)
        EXPECT_EQ(TDFeSSLXmlSignClass::GetSignDigestAlgorithm(std::string("<SignedInfo><SignatureMethod Algorithm=\"") +
                                                              c.algoritmo + "\" /></SignedInfo>"),
                  c.esperado)
            << c.algoritmo;

    try {
        TDFeSSLXmlSignClass::GetSignDigestAlgorithm(
            "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-md5\"/>");
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        // Only the part of the URI after # is quoted in the message.
        EXPECT_STREQ(e.what(), "Digest Algorithm, \"rsa-md5\" não suportado");
    }
    try {
        TDFeSSLXmlSignClass::GetSignDigestAlgorithm("<Signature/>");
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        // A text with no SignatureMethod gets its own message, distinct from that of an
        // unsupported algorithm.
        EXPECT_STREQ(e.what(), "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
    }
}

}  // namespace
}  // namespace zori
