#include "platform/ZORiDFeException.h"
#include "security/DFeSSL.h"
#include "security/DFeSSLXmlSignClass.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"
#include "tests/support/VerificadorXmlsec1.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>
#include <sstream>

namespace zori {
namespace {

namespace fs = std::filesystem;
using test::CertEmpresa;
using test::Contar;
using test::DerBase64DoPem;
using test::Entre;
using test::NfceDeTeste;

std::string PastaSchemas() {
    if (const char* env = std::getenv("QUIRAVEL_SCHEMA_DIR")) return env;
    return QUIRAVEL_TEST_SCHEMA_DIR;
}

class XmlSigners : public ::testing::TestWithParam<TSSLXmlSignLib> {
protected:
    void SetUp() override {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLXmlSignLib(GetParam());
        ssl.SetDadosPFX(CertEmpresa().pfx);
        ssl.SetSenha(CertEmpresa().senha);
    }
    std::string Assinar(const std::string& xml) { return ssl.Assinar(xml, "NFe", "infNFe"); }

    TDFeSSL ssl;
    test::TVerificadorXmlsec1 xmlsec1;
};

TEST_P(XmlSigners, EachDigestGivesASignatureTheIndependentToolAccepts) {
    for (TSSLDgst dgst : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
        ssl.SetSSLDgst(dgst);
        const std::string assinado = Assinar(NfceDeTeste());
        EXPECT_TRUE(xmlsec1.Verifica(assinado)) << EnumName(dgst) << "\n" << assinado;
        EXPECT_EQ(Contar(assinado, "<Signature "), 1);
        EXPECT_EQ(assinado.find('\n'), std::string::npos);
        EXPECT_EQ(assinado.find('\r'), std::string::npos);
        EXPECT_EQ(assinado.substr(assinado.size() - 18), "</Signature></NFe>");
        EXPECT_NE(assinado.find(std::string("<Reference URI=\"#NFe") + test::kChaveNfceTeste + "\">"),
                  std::string::npos);
        EXPECT_EQ(Entre(assinado, "<X509Certificate>", "</X509Certificate>"), DerBase64DoPem(CertEmpresa().certPem));
        EXPECT_EQ(Contar(assinado, "<X509Certificate>"), 1);
        std::string msg;
        EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
    }
}

// The coupon in every form a signer may be handed, signed, then verified by the independent
// tool and by the signer itself.
TEST_P(XmlSigners, EveryFormOfDocumentGivesASignatureTheIndependentToolAccepts) {
    for (const test::TFormaDoDocumento& forma : test::FormasDaNfce()) {
        SCOPED_TRACE(forma.nome);
        const std::string assinado = Assinar(forma.xml);
        EXPECT_TRUE(xmlsec1.Verifica(assinado)) << assinado;
        std::string msg;
        EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
    }
}

TEST_P(XmlSigners, AnotherCertificateBetweenSignaturesSignsWithItsOwnKey) {
    EXPECT_TRUE(xmlsec1.Verifica(Assinar(NfceDeTeste())));

    test::TOpcoesCertificado outro = test::OpcoesEmpresa();
    outro.serialHex = "0B0C";
    outro.senha = "outra senha";
    const test::TCertificadoTeste novo = test::Pki().Emitir(outro);
    ssl.SetDadosPFX(novo.pfx);
    ssl.SetSenha(novo.senha);
    const std::string assinado = Assinar(NfceDeTeste());
    EXPECT_EQ(Entre(assinado, "<X509Certificate>", "</X509Certificate>"), DerBase64DoPem(novo.certPem));
    EXPECT_TRUE(xmlsec1.Verifica(assinado)) << "the signature must be made with the new certificate's key";
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;

    // The same bytes with a wrong password no longer sign, though a key was read before.
    ssl.SetSenha("errada");
    EXPECT_THROW(Assinar(NfceDeTeste()), EZORiDFeException);
}

TEST_P(XmlSigners, ATamperedDocumentFailsVerification) {
    const std::string assinado = Assinar(NfceDeTeste());
    const std::string adulterado = std::regex_replace(assinado, std::regex("<vNF>100.00</vNF>"), "<vNF>1.00</vNF>");
    ASSERT_NE(adulterado, assinado);
    EXPECT_FALSE(xmlsec1.Verifica(adulterado));
    std::string msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(adulterado, msg, "infNFe"));
    EXPECT_EQ(msg, GetParam() == TSSLXmlSignLib::xsLibXml2
                       ? "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado"
                       : "Erro: Assinatura é inválida");
    // The next use reloads the configured certificate, not the one the document carried.
    if (GetParam() == TSSLXmlSignLib::xsLibXml2) {
        EXPECT_FALSE(ssl.CertificadoLido());
    }
    EXPECT_EQ(ssl.CertCNPJ(), test::kCNPJTeste);
}

TEST_P(XmlSigners, LibXml2ProcessWideSettingsAreLeftAsTheyWere) {
    const int antes[] = {xmlSubstituteEntitiesDefaultValue, xmlLoadExtDtdDefaultValue, xmlIndentTreeOutput,
                         xmlSaveNoEmptyTags, xmlKeepBlanksDefaultValue};
    const std::string assinado = Assinar(NfceDeTeste(2));
    std::string msg;
    ssl.VerificarAssinatura(assinado, msg, "infNFe");
    ssl.Validar(assinado, PastaSchemas() + "/nfe_v4.00.xsd", msg);
    const int depois[] = {xmlSubstituteEntitiesDefaultValue, xmlLoadExtDtdDefaultValue, xmlIndentTreeOutput,
                          xmlSaveNoEmptyTags, xmlKeepBlanksDefaultValue};
    for (std::size_t i = 0; i < std::size(antes); ++i) EXPECT_EQ(antes[i], depois[i]) << i;
}

TEST_P(XmlSigners, ResigningReplacesTheSignatureAndLineBreaksGoBeforeSigning) {
    ssl.SetSSLDgst(TSSLDgst::dgstSHA512);
    const std::string primeira = Assinar(NfceDeTeste(3, true));
    EXPECT_EQ(primeira.find('\n'), std::string::npos);
    EXPECT_TRUE(xmlsec1.Verifica(primeira));
    const std::string segunda = Assinar(primeira);
    EXPECT_EQ(Contar(segunda, "<Signature "), 1);
    EXPECT_TRUE(xmlsec1.Verifica(segunda));
}

TEST_P(XmlSigners, WithoutIdentifierTheWholeDocumentIsSigned) {
    std::string semId = NfceDeTeste(2);
    semId.replace(semId.find(" Id=\""), std::string(" Id=\"NFe").size() + 44 + 1, "");
    const std::string assinado = Assinar(semId);
    EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
    EXPECT_TRUE(xmlsec1.Verifica(assinado, ""));
}

TEST_P(XmlSigners, TheInputsUtf8DeclarationComesBackAndNoOtherOne) {
    const std::string doc = NfceDeTeste(1);
    const std::string semDeclaracao = Assinar(doc);
    EXPECT_EQ(semDeclaracao.rfind("<NFe", 0), 0u);
    const std::string latin = Assinar("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + doc);
    EXPECT_EQ(latin.rfind("<NFe", 0), 0u);
    const std::string declaracao = "<?xml version='1.0' encoding='utf-8'?>";
    const std::string comDeclaracao = Assinar(declaracao + doc);
    EXPECT_EQ(comDeclaracao.rfind(declaracao + "<NFe", 0), 0u);
    EXPECT_EQ(Contar(comDeclaracao, "<?xml"), 1);
    EXPECT_TRUE(xmlsec1.Verifica(comDeclaracao));
}

TEST_P(XmlSigners, SchemaValidationOfTheSignedDocument) {
    const std::string schema = PastaSchemas() + "/nfe_v4.00.xsd";
    ASSERT_TRUE(fs::exists(schema)) << schema;
    const std::string assinado = Assinar(NfceDeTeste());
    std::string msg;
    EXPECT_TRUE(ssl.Validar(assinado, schema, msg)) << msg;
    EXPECT_EQ(msg, "");

    const std::string invalido = std::regex_replace(assinado, std::regex("<mod>65</mod>"), "<mod>99</mod>");
    EXPECT_FALSE(ssl.Validar(invalido, schema, msg));
    const std::string erro = "1840 - Element '{http://www.portalfiscal.inf.br/nfe}mod': [facet 'enumeration']";
    EXPECT_EQ(msg.rfind(GetParam() == TSSLXmlSignLib::xsLibXml2 ? " --> " + erro : erro, 0), 0u) << msg;
}

TEST_P(XmlSigners, AnExternalEntityIsRefusedWithoutReadingIt) {
    // A reader that opened this FIFO would block until a writer comes: returning at all
    // shows the file was never opened.
    quiravel::test::TempFolder pasta;
    const std::string fifo = (pasta.Path() / "segredo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file://" + fifo +
                            "\">]><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe>&x;</infNFe></NFe>";
    auto resultado = std::async(std::launch::async, [&] {
        std::string msg;
        const bool ok = ssl.Validar(xml, PastaSchemas() + "/nfe_v4.00.xsd", msg);
        return std::make_pair(ok, msg);
    });
    if (resultado.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // release the blocked reader
        if (fd >= 0) close(fd);
        FAIL() << "the external entity was opened";
    }
    const auto [ok, msg] = resultado.get();
    EXPECT_FALSE(ok);
    EXPECT_FALSE(msg.empty());
    EXPECT_THROW(ssl.Assinar(xml, "NFe", "infNFe"), EZORiDFeException);
}

TEST_P(XmlSigners, BrokenSchemasAndSchemasReachingOutsideTheirFolder) {
    quiravel::test::TempFolder pasta;
    const fs::path schemas = pasta.Path() / "schemas";
    fs::create_directories(schemas);
    std::ofstream(schemas / "ruim.xsd") << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element/>"
                                           "</xs:schema>";
    std::ofstream(pasta.Path() / "fora.xsd") << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>";
    std::ofstream(schemas / "inclui.xsd") << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                             "<xs:include schemaLocation=\"../fora.xsd\"/></xs:schema>";
    std::string msg;
    EXPECT_FALSE(ssl.Validar("<a/>", (schemas / "ruim.xsd").string(), msg));
    EXPECT_NE(msg.find("chema"), std::string::npos) << msg;
    EXPECT_FALSE(ssl.Validar("<a/>", (schemas / "inclui.xsd").string(), msg));
    if (GetParam() == TSSLXmlSignLib::xsLibXml2) {
        EXPECT_NE(msg.find("../fora.xsd"), std::string::npos) << msg;
    }
    EXPECT_NE(msg.find("chema"), std::string::npos) << msg;
}

TEST_P(XmlSigners, LineBreaksCarriedAsReferencesStaySignedAndOnOneLine) {
    // The line breaks of the text go before signing; the ones the document writes as
    // character references are content, and must come out signed, still as references.
    std::string doc = NfceDeTeste(2);
    doc.replace(doc.find("Obrigado pela preferencia"), std::string("Obrigado pela preferencia").size(),
                "Obrigado&#10;pela&#13;&#10;preferencia");
    const std::string assinado = Assinar(doc);
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_EQ(assinado.find('\r'), std::string::npos);
    EXPECT_NE(assinado.find("<infCpl>Obrigado&#10;pela&#13;&#10;preferencia</infCpl>"), std::string::npos) << assinado;
    EXPECT_TRUE(xmlsec1.Verifica(assinado)) << assinado;
    std::string msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
}

// A document signed by the xmlsec1 tool with an XSLT transform in its reference, which the
// tool itself accepts. Line breaks the tool wrote into the certificate (outside what is
// signed) are taken out.
std::string AssinadoComXslt(const quiravel::test::TempFolder& pasta) {
    const std::string chave = (pasta.Path() / "chave.pem").string();
    const std::string cert = (pasta.Path() / "cert.pem").string();
    const std::string modelo = (pasta.Path() / "modelo.xml").string();
    const std::string saida = (pasta.Path() / "xslt.xml").string();
    std::ofstream(chave) << CertEmpresa().chavePem;
    std::ofstream(cert) << CertEmpresa().certPem;
    std::string doc = NfceDeTeste(1);
    const std::string assinatura =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#NFe" +
        std::string(test::kChaveNfceTeste) +
        "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xslt-19991116\">"
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template></xsl:stylesheet></Transform>"
        "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/>"
        "</Reference></SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature>";
    doc.insert(doc.rfind("</NFe>"), assinatura);
    std::ofstream(modelo, std::ios::binary) << doc;
    const std::string cmd = "xmlsec1 --sign --privkey-pem " + chave + "," + cert + " --id-attr:Id infNFe --output " +
                            saida + " " + modelo + " > " + saida + ".log 2>&1";
    if (std::system(cmd.c_str()) != 0) return {};
    std::ifstream in(saida, std::ios::binary);
    std::string assinado((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t a = assinado.find("<X509Certificate>");
    const std::size_t b = assinado.find("</X509Certificate>");
    if (a != std::string::npos && b != std::string::npos)
        assinado.replace(a, b - a, RemoverQuebrasDeLinha(assinado.substr(a, b - a)));
    return assinado;
}

TEST_P(XmlSigners, TransformsTheDocumentBringsAreNeverRun) {
    quiravel::test::TempFolder pasta;
    const std::string xslt = AssinadoComXslt(pasta);
    ASSERT_FALSE(xslt.empty()) << "xmlsec1 could not sign the XSLT template";
    ASSERT_NE(xslt.find("REC-xslt-19991116"), std::string::npos);
    ASSERT_TRUE(xmlsec1.Verifica(xslt)) << "the tool accepts what it signed";

    std::string msg;
    EXPECT_FALSE(ssl.VerificarAssinatura(xslt, msg, "infNFe"));
    EXPECT_FALSE(msg.empty());
    if (GetParam() == TSSLXmlSignLib::xsXmlSec) {
        // Re-signed in place, the XSLT transform would run: the signer refuses instead.
        EXPECT_THROW(Assinar(xslt), EZORiDFeException);
    } else {
        // The libxml2 signer replaces the old Signature by its own template.
        const std::string novo = Assinar(xslt);
        EXPECT_EQ(novo.find("REC-xslt-19991116"), std::string::npos);
        EXPECT_TRUE(xmlsec1.Verifica(novo));
    }
}

INSTANTIATE_TEST_SUITE_P(Signers, XmlSigners, ::testing::Values(TSSLXmlSignLib::xsLibXml2, TSSLXmlSignLib::xsXmlSec),
                         [](const auto& info) { return std::string(EnumName(info.param)); });

}  // namespace
}  // namespace zori

namespace zori {
namespace {

// Both signers canonicalise SignedInfo the same way: with a deterministic RSA signature
// (PKCS#1 v1.5) equal canonical forms give equal signature values.
TEST(XmlSignersAgree, SameDocumentSameSignedInfoAndSignature) {
    for (TSSLDgst dgst : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256}) {
        std::string assinados[2];
        int i = 0;
        for (TSSLXmlSignLib lib : {TSSLXmlSignLib::xsLibXml2, TSSLXmlSignLib::xsXmlSec}) {
            TDFeSSL ssl;
            ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
            ssl.SetSSLXmlSignLib(lib);
            ssl.SetSSLDgst(dgst);
            ssl.SetDadosPFX(CertEmpresa().pfx);
            ssl.SetSenha(CertEmpresa().senha);
            assinados[i++] = ssl.Assinar(NfceDeTeste(4, true), "NFe", "infNFe");
        }
        EXPECT_EQ(Entre(assinados[0], "<SignedInfo>", "</SignedInfo>"),
                  Entre(assinados[1], "<SignedInfo>", "</SignedInfo>"))
            << EnumName(dgst);
        EXPECT_EQ(Entre(assinados[0], "<SignatureValue>", "</SignatureValue>"),
                  Entre(assinados[1], "<SignatureValue>", "</SignatureValue>"))
            << EnumName(dgst);
        EXPECT_EQ(assinados[0], assinados[1]) << EnumName(dgst);
    }
}

}  // namespace
}  // namespace zori
