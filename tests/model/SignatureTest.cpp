/*
 * Checks how TSignature turns its four values (URI, digest, signature value and certificate) into
 * the XML-DSig element. The first tests compare the generated text with fixed expectations: empty
 * values, repeated runs, indentation, length alerts and copying. The last one hands the text to
 * libxml2 and validates it against the official schema. The result and the alerts belong to the
 * signature's own Gerador and are renewed by each GerarXML, so a test must read or copy them
 * before the next run. No cryptography takes part: the sample values just have the right form.
 */
#include "model/Signature.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zori {
namespace {

// The exact text for a signature without values: one line, no declaration, with empty elements
// written as an opening and a closing tag. The URI attribute is present even when it is empty.
const std::string kSemValores =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
    "<Reference URI=\"\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
    "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
    "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";

// A filled signature for the tests to vary. The values are well-formed Base64 and the URI is "#"
// plus an Id, which is what the schema asks of them; the certificate can be replaced to try other
// lengths.
TSignature Assinada(std::string certificado = "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhZG8=") {
    TSignature s;
    s.URI = "#NFe35240512345678000190650010000000011000000019";
    s.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    s.SignatureValue = "c2lnbmF0dXJlIHZhbHVl";
    s.X509Certificate = std::move(certificado);
    return s;
}

TEST(Signature, SemValoresEscreveOElementoCompletoSemAlerta) {
    TSignature s;
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, kSemValores);
}

// A second run must start its text afresh instead of adding to the first. Clear must empty all
// four values, since a single one left behind would differ from kSemValores.
TEST(Signature, RepetirDaOMesmoTextoEClearEsvaziaOsValores) {
    TSignature s = Assinada();
    ASSERT_TRUE(s.GerarXML());
    const std::string primeiro = s.Gerador.ArquivoFormatoXML;
    EXPECT_NE(primeiro.find("<Reference URI=\"#NFe35240512345678000190650010000000011000000019\">"), std::string::npos);
    EXPECT_NE(primeiro.find("<DigestValue>2jmj7l5rSw0yVb/vlWAYkK/YBwk=</DigestValue>"), std::string::npos);
    ASSERT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, primeiro);

    s.Clear();
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, kSemValores);
}

// Reduces each line to its level and the start of its tag, so the comparison covers nesting and
// order without repeating attributes or contents.
TEST(Signature, IndentadoNosNiveisDeUmaLeituraHumana) {
    TSignature s;
    s.Gerador.Opcoes.IdentarXML = true;
    ASSERT_TRUE(s.GerarXML());
    std::vector<std::pair<int, std::string>> linhas;  // blanks before each line, and its start
    std::istringstream texto(s.Gerador.ArquivoFormatoXML);
    for (std::string linha; std::getline(texto, linha);) {
        ASSERT_FALSE(linha.empty());
        // getline splits at the line feed, so a carriage return left at the end shows that the
        // lines are closed with CRLF.
        ASSERT_EQ(linha.back(), '\r');
        const auto inicio = linha.find('<');
        // One level is three blanks: 6 in front of "<Reference" give level 2. The tag is cut at
        // the first blank or ">", so attributes do not take part.
        linhas.emplace_back(static_cast<int>(inicio) / 3,
                            linha.substr(inicio, linha.find_first_of(" >", inicio) - inicio));
    }
    // clang-format off
    const std::vector<std::pair<int, std::string>> esperadas = {
        {0, "<Signature"}, {1, "<SignedInfo"}, {2, "<CanonicalizationMethod"}, {2, "<SignatureMethod"},
        {2, "<Reference"}, {3, "<Transforms"}, {4, "<Transform"}, {4, "<Transform"}, {3, "</Transforms"},
        {3, "<DigestMethod"}, {4, "<DigestValue"}, {2, "</Reference"}, {1, "</SignedInfo"},
        {1, "<SignatureValue"}, {1, "<KeyInfo"}, {2, "<X509Data"}, {3, "<X509Certificate"},
        {2, "</X509Data"}, {1, "</KeyInfo"}, {0, "</Signature"}};
    EXPECT_EQ(linhas, esperadas);
    // clang-format on
    EXPECT_EQ(s.Gerador.Opcoes.NivelIdentacao(), 0);
}

TEST(Signature, CertificadoRealNaoGeraAlertaEAlertasNaoSeAcumulam) {
    TSignature s = Assinada(std::string(2400, 'A'));  // a typical ICP-Brasil A1 certificate is ~2 KB of Base64
    EXPECT_TRUE(s.GerarXML());
    EXPECT_NE(s.Gerador.ArquivoFormatoXML.find(s.X509Certificate), std::string::npos);

    // An overlong value makes the run return false with one alert, yet the value is still written
    // in full: the length check reports and does not truncate.
    s.DigestValue = std::string(1000, 'B');  // no digest is this long
    EXPECT_FALSE(s.GerarXML());
    // Must stop the test when it fails, because the next check reads the first entry of the list.
    ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_NE(s.Gerador.ListaDeAlertas[0].find("Tamanho maior que o máximo permitido [" + s.DigestValue + "]"),
              std::string::npos);
    EXPECT_NE(s.Gerador.ArquivoFormatoXML.find("<DigestValue>" + s.DigestValue + "</DigestValue>"), std::string::npos);

    s.DigestValue = "2jmj7l5rSw0yVb/vlWAYkK/YBwk=";
    EXPECT_TRUE(s.GerarXML());  // the earlier run's alert is gone
    EXPECT_TRUE(s.Gerador.ListaDeAlertas.empty());
}

// Assign takes over the four values and nothing else; the copy keeps its own generator, so the
// indentation switched on at the source must not appear in it.
TEST(Signature, AssignCopiaOsValoresENaoOGerador) {
    TSignature origem = Assinada();
    origem.Gerador.Opcoes.IdentarXML = true;
    TSignature copia;
    copia.Assign(origem);
    EXPECT_EQ(copia.URI, origem.URI);
    EXPECT_EQ(copia.DigestValue, origem.DigestValue);
    EXPECT_EQ(copia.SignatureValue, origem.SignatureValue);
    EXPECT_EQ(copia.X509Certificate, origem.X509Certificate);
    EXPECT_FALSE(copia.Gerador.Opcoes.IdentarXML);
}

// ---- Official schema -----------------------------------------------------------------------

// clang-format off
struct LiberaDoc { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
// Deleters that let unique_ptr release libxml2 objects through the library's own functions. Each
// type has its own, and unique_ptr does not call them for a null pointer.
struct LiberaParser { void operator()(xmlSchemaParserCtxt* c) const { xmlSchemaFreeParserCtxt(c); } };
struct LiberaSchema { void operator()(xmlSchema* s) const { xmlSchemaFree(s); } };
struct LiberaValidacao { void operator()(xmlSchemaValidCtxt* c) const { xmlSchemaFreeValidCtxt(c); } };
// clang-format on

std::filesystem::path PastaDeSchemas() {
    // The environment variable takes precedence when it is set; otherwise the folder fixed at
    // build time is used.
    const char* pasta = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return pasta ? pasta : QUIRAVEL_TEST_SCHEMA_DIR;
}

// Messages of the validator; empty when the text is valid.
std::string ValidarContraXmlDSig(const std::string& xml) {
    const auto arquivo = PastaDeSchemas() / "xmldsig-core-schema_v1.01.xsd";
    // A missing schema comes back as a message like any other error, so a test that expects an
    // empty result fails with the path instead of passing unnoticed.
    if (!std::filesystem::exists(arquivo)) return "schema ausente: " + arquivo.string();
    std::unique_ptr<xmlSchemaParserCtxt, LiberaParser> parser(xmlSchemaNewParserCtxt(arquivo.c_str()));
    std::unique_ptr<xmlSchema, LiberaSchema> schema(xmlSchemaParse(parser.get()));
    if (!schema) return "schema não compilou";
    // The length is passed explicitly, and XML_PARSE_NONET keeps the parser from fetching anything
    // over the network.
    std::unique_ptr<xmlDoc, LiberaDoc> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "signature.xml", "UTF-8", XML_PARSE_NONET));
    if (!doc) return "XML mal formado";
    // Declared after the schema and the document, and therefore destroyed before them: the context
    // refers to the schema and must not outlive it.
    std::unique_ptr<xmlSchemaValidCtxt, LiberaValidacao> validacao(xmlSchemaNewValidCtxt(schema.get()));
    std::string erros;
    // libxml2 takes a C function pointer, so the lambda cannot capture anything; it gets the
    // string through the user pointer and appends each message to it.
    xmlSchemaSetValidStructuredErrors(
        validacao.get(), [](void* destino, xmlErrorPtr erro) { *static_cast<std::string*>(destino) += erro->message; },
        &erros);
    // The result is nonzero for an invalid document and also for an internal error, which may
    // leave no message. The fixed word keeps such a case from looking valid.
    if (xmlSchemaValidateDoc(validacao.get(), doc.get()) != 0 && erros.empty()) erros = "inválido";
    return erros;
}

TEST(Signature, ValidaContraOSchemaOficialXmlDSig) {
    // Both layouts are validated, because indentation puts white space between the elements and
    // the schema must accept that too.
    for (const bool indentado : {false, true}) {
        TSignature s = Assinada();
        s.Gerador.Opcoes.IdentarXML = indentado;
        ASSERT_TRUE(s.GerarXML());
        EXPECT_EQ(ValidarContraXmlDSig(s.Gerador.ArquivoFormatoXML), "") << (indentado ? "indentado" : "em uma linha");
    }
    TSignature semUri = Assinada();
    semUri.URI.clear();  // the schema asks for at least "#" and one character
    // The writer raises no alert for an empty URI and returns true; it is the schema that rejects
    // it. This also shows that the validator really reports errors.
    ASSERT_TRUE(semUri.GerarXML());
    EXPECT_NE(ValidarContraXmlDSig(semUri.Gerador.ArquivoFormatoXML), "");
}

}  // namespace
}  // namespace zori
