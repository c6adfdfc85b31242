// An element of a reply whose elements carry a namespace prefix, taken out whole and placed
// in a processed event: the authority's signature over it still verifies there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"
#include "tests/support/VerificadorXmlsec1.h"
#include "webservices/xml/ElementoComEscopo.h"

namespace zori {
namespace {

// Builds a reply, has xmlsec1 sign it, cuts the signed element out with ElementoComEscopo and
// checks the result in its new surroundings. Inclusive canonicalization digests the namespaces in
// scope, so the cut element must carry its ancestors' declarations with it. The second test pins
// the exact text produced and the cases that give no value.
constexpr const char* kNfe = "http://www.portalfiscal.inf.br/nfe";

// A template: xmlsec1 fills the empty DigestValue, SignatureValue and X509Certificate. The
// Reference URI must match the Id of the infEvento in the reply, or there is nothing to digest.
constexpr const char* kAssinatura =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#ID1351\">"
    "<Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference></SignedInfo>"
    "<SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>";

// The reply signed by xmlsec1 with the test authority's holder, as an authority signs its
// answer: the signature over ns2:infEvento, inside ns2:retEvento.
std::string RespostaAssinada(const quiravel::test::TempFolder& pasta) {
    // Both prefixes are declared on the root alone. xsi is used nowhere, yet inclusive
    // canonicalization writes it into the digested form of infEvento, so losing it on extraction
    // would break the digest.
    const std::string modelo = std::string("<ns2:retEnvEvento xmlns:ns2=\"") + kNfe +
                               "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" versao=\"1.00\">"
                               "<ns2:idLote>1</ns2:idLote><ns2:cStat>128</ns2:cStat><ns2:retEvento versao=\"1.00\">"
                               "<ns2:infEvento Id=\"ID1351\"><ns2:cStat>135</ns2:cStat>"
                               "<ns2:xMotivo>Evento registrado</ns2:xMotivo><ns2:nProt>135000000000001</ns2:nProt>"
                               "</ns2:infEvento>" +
                               kAssinatura + "</ns2:retEvento></ns2:retEnvEvento>";
    const auto arquivo = [&](const char* nome) { return (pasta.Path() / nome).string(); };
    // Each temporary stream closes at the end of its statement, so the files are complete on disk
    // before xmlsec1 opens them.
    std::ofstream(arquivo("modelo.xml"), std::ios::binary) << modelo;
    std::ofstream(arquivo("chave.pem")) << test::CertEmpresa().chavePem;
    std::ofstream(arquivo("cert.pem")) << test::CertEmpresa().certPem;
    // No DTD declares Id as an identifier, so --id-attr names it for infEvento; without it
    // "#ID1351" would not resolve.
    const std::string comando = "xmlsec1 --sign --privkey-pem " + arquivo("chave.pem") + "," + arquivo("cert.pem") +
                                " --id-attr:Id " + kNfe + ":infEvento --output " + arquivo("assinada.xml") + " " +
                                arquivo("modelo.xml") + " > " + arquivo("xmlsec1.log") + " 2>&1";
    // An empty result stands for a failed or absent xmlsec1, which the caller turns into a test
    // failure.
    if (std::system(comando.c_str()) != 0) return {};
    std::ifstream assinada(arquivo("assinada.xml"), std::ios::binary);
    return {std::istreambuf_iterator<char>(assinada), {}};
}

TEST(ElementoComEscopo, APrefixedAnswerKeepsItsSignatureInTheProcessedEvent) {
    quiravel::test::TempFolder pasta;
    const std::string resposta = RespostaAssinada(pasta);
    ASSERT_FALSE(resposta.empty()) << "xmlsec1 não assinou o modelo";
    test::TVerificadorXmlsec1 verificador;
    const std::string idAttr = std::string(kNfe) + ":infEvento";
    // The reply must verify before anything is cut from it, so that a later failure points to the
    // extraction.
    ASSERT_TRUE(verificador.Verifica(resposta, idAttr));

    // The name is given without its prefix, and occurrences count from 1.
    const auto retEvento = ElementoComEscopo(resposta, "retEvento", 1);
    ASSERT_TRUE(retEvento.has_value());
    // Placed under a default namespace of its own, as the processed event is written.
    const std::string processado = std::string("<procEventoNFe versao=\"1.00\" xmlns=\"") + kNfe +
                                   "\"><evento versao=\"1.00\"><infEvento Id=\"ID1101\"/></evento>" + *retEvento +
                                   "</procEventoNFe>";
    EXPECT_NE(processado.find("<ns2:nProt>135000000000001</ns2:nProt>"), std::string::npos) << processado;
    // The event placed first also has an infEvento in this namespace; its Id is ID1101, so
    // "#ID1351" still finds one element.
    EXPECT_TRUE(verificador.Verifica(processado, idAttr)) << processado;
}

TEST(ElementoComEscopo, NothingForAnAbsentElementOrATextThatIsRefused) {
    const std::string texto = "<a xmlns:p=\"urn:p\"><p:b>1</p:b><p:b>2</p:b></a>";
    // The declaration of p comes down from the root, and xmlns="" keeps a default namespace of the
    // new parent from reaching the element.
    EXPECT_EQ(ElementoComEscopo(texto, "b", 2), "<p:b xmlns:p=\"urn:p\" xmlns=\"\">2</p:b>");
    EXPECT_FALSE(ElementoComEscopo(texto, "b", 3).has_value());
    EXPECT_FALSE(ElementoComEscopo(texto, "b", 0).has_value());
    // This text is well formed and holds a b; the document type alone gets it refused.
    EXPECT_FALSE(ElementoComEscopo("<!DOCTYPE a []><a><b/></a>", "b", 1).has_value());
    EXPECT_FALSE(ElementoComEscopo("<a><b>", "b", 1).has_value());
}

}  // namespace
}  // namespace zori
