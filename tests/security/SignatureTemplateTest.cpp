#include "security/SignatureTemplate.h"

#include "platform/ZORiDFeException.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(SignatureElement, Sha1TemplateWithCertificateIsExactlyTheLayoutsElement) {
    EXPECT_EQ(SignatureElement("NFe35000000000000000000650010000000011000000010", true, "", TSSLDgst::dgstSHA1, ""),
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
              "<Reference URI=\"#NFe35000000000000000000650010000000011000000010\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
              "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
}

TEST(SignatureElement, AlgorithmsFollowTheDigest) {
    struct Case {
        TSSLDgst digest;
        const char* method;
        const char* digestMethod;
    };
    // clang-format off
    const Case cases[] = {
        {TSSLDgst::dgstSHA256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256", "http://www.w3.org/2001/04/xmlenc#sha256"},
        {TSSLDgst::dgstSHA512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512", "http://www.w3.org/2001/04/xmlenc#sha512"},
        {TSSLDgst::dgstMD5, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
        {TSSLDgst::dgstSHA, "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#sha1"},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string t = SignatureElement("X", true, "", c.digest, "");
        EXPECT_NE(t.find(std::string("<SignatureMethod Algorithm=\"") + c.method + "\" />"), std::string::npos)
            << EnumName(c.digest);
        EXPECT_NE(t.find(std::string("<DigestMethod Algorithm=\"") + c.digestMethod + "\" />"), std::string::npos)
            << EnumName(c.digest);
    }
}

TEST(SignatureElement, EmptyUriIdentifiersAndKeyInfoWithoutCertificate) {
    const std::string t = SignatureElement("", false, " Id=\"sig1\"", TSSLDgst::dgstSHA1, " Id=\"sv1\"");
    EXPECT_NE(t.find("<Reference URI=\"\">"), std::string::npos);
    EXPECT_EQ(t.rfind("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"sig1\">", 0), 0u);
    EXPECT_NE(t.find("<SignatureValue Id=\"sv1\"></SignatureValue>"), std::string::npos);
    EXPECT_NE(t.find("<KeyInfo></KeyInfo>"), std::string::npos);
}

TEST(EncontrarURI, FindsTheIdentifierOfTheSignedElement) {
    struct Case {
        const char* xml;
        const char* docElement;
        const char* idAttr;
        const char* expected;
    };
    const Case cases[] = {
        {"<NFe xmlns=\"x\"><infNFe Id=\"NFe123\" versao=\"4.00\"/></NFe>", "NFe", "", "NFe123"},
        {"<NFe xmlns=\"x\"><infNFe Id=\"NFe123\" versao=\"4.00\"/></NFe>", "NFe", "Id", "NFe123"},
        // The search starts at the document element: an earlier Id is not taken.
        {"<lote Id=\"L1\"><NFe><infNFe Id=\"NFe9\"/></NFe></lote>", "NFe", "", "NFe9"},
        {"<lote Id=\"L1\"><NFe><infNFe Id=\"NFe9\"/></NFe></lote>", "", "", "L1"},
        // An absent document element gives nothing even though an Id exists elsewhere.
        {"<evento><infEvento Id=\"ID1\"/></evento>", "NFe", "", ""},
        {"<NFe><infNFe versao=\"4.00\"/></NFe>", "NFe", "", ""},
        {"<inutNFe><infInut ID=\"ID35\"/></inutNFe>", "inutNFe", "ID", "ID35"},
    };
    for (const Case& c : cases) EXPECT_EQ(EncontrarURI(c.xml, c.docElement, c.idAttr), c.expected) << c.xml;
}

TEST(EncontrarURI, MissingQuotesRaise) {
    try {
        EncontrarURI("<NFe><infNFe Id=NFe1></NFe>", "NFe", "");
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas inicial");
    }
    try {
        EncontrarURI("<NFe><infNFe Id=\"NFe1></NFe>", "NFe", "");
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        EXPECT_STREQ(e.what(), "Não encontrei inicio do URI: aspas final");
    }
}

}  // namespace
}  // namespace zori
