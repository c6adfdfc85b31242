// The MSXML signers over the platform's MSXML objects: documents, events and voidings signed
// with keys of 1024, 2048 and 4096 bits verify with the independent xmlsec1 program; the
// signature carries exactly the signer's certificate; the provider types MSXML refuses are
// tried again as the RSA full provider; schema validation reports the first error.
#include "platform/TextoXMLDocumento.h"
#include "platform/ZORiDFeException.h"
#include "platform/windows/com/Com.h"
#include "platform/windows/wincrypt/KeyContainers.h"
#include "security/DFeSSL.h"
#include "tests/support/MensagemDe.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/RepositorioDeTeste.h"
#include "tests/support/TestPki.h"
#include "tests/support/VerificadorXmlsec1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <regex>

namespace zori {
namespace {

using test::CertEmpresa;
using test::Contar;
using test::DerBase64DoPem;
using test::Entre;
using test::MensagemDe;
using test::NfceDeTeste;
using test::Pki;
using test::TCertificadoTeste;
using test::TOpcoesEntrada;
using test::TRepositorioDeTeste;

// Signs, verifies and schema-checks fiscal XML through TDFeSSL. A parameterized suite repeats the
// same cases on each stack of kPilhas, while a plain fixture picks signer and back end by hand for
// the combinations that fail or need special keys. The cases issue certificates from the test PKI,
// install them in the fixture's repository, point a facade at one by serial number or PFX bytes,
// and judge the result with xmlsec1, with the facade's own verification, or with both.
// Installation comes before the facade signs, because a facade set by serial finds its certificate
// in that repository.
constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// The environment variable wins over the path compiled in. Only an unset variable falls back: one
// set to an empty string is returned as it is, and the schema path then becomes "/nfe_v4.00.xsd".
std::string PastaSchemas() {
    if (const char* env = std::getenv("QUIRAVEL_SCHEMA_DIR")) return env;
    return QUIRAVEL_TEST_SCHEMA_DIR;
}

// A document of each kind the system signs, unsigned.
struct TDocumento {
    // Goes only into the failure trace, with the key size.
    const char* nome;
    std::string xml;
    // The element to sign; the tests expect the signature to be its last child.
    const char* docElement;
    // The child that carries the Id attribute; signing and both verifiers receive this name.
    const char* infElement;
};

// Order matters here: the code page test takes the event as element 1.
std::vector<TDocumento> Documentos() {
    // One key serves both the event's Id and its chNFe, so they agree. The Id is "ID", then
    // tpEvento 110111, this key, and "01" for nSeqEvento 1.
    const std::string chave = test::kChaveNfceTeste;
    return {
        {"NFC-e", NfceDeTeste(), "NFe", "infNFe"},
        {"evento",
         std::string("<evento xmlns=\"") + kNsNFe + "\" versao=\"1.00\"><infEvento Id=\"ID110111" + chave +
             "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + chave +
             "</chNFe><dhEvento>2026-12-12T10:05:00-03:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1"
             "</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento"
             "</descEvento><nProt>135260000000001</nProt><xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust>"
             "</detEvento></infEvento></evento>",
         "evento", "infEvento"},
        {"inutilizacao",
         std::string("<inutNFe xmlns=\"") + kNsNFe +
             "\" versao=\"4.00\"><infInut Id=\"ID352611222333000181650010000000100000000010\"><tpAmb>2"
             "</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ>"
             "<mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>10</nNFFin><xJust>PROBLEMAS "
             "TECNICOS DURANTE O ENVIO</xJust></infInut></inutNFe>",
         "inutNFe", "infInut"},
    };
}

// A signer with the back end that gives it its key, and where the certificate comes from.
struct TPilhaMsXml {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores, as GoogleTest demands.
    const char* nome;
    TSSLXmlSignLib assinador;
    TSSLCryptLib cripto;
    // True selects the certificate by serial number; false hands the facade the PFX bytes.
    bool pelaStore;
};

// An entry added here runs every TEST_P once more. The Capicom signer appears only with the
// Capicom back end, because any of the other pairings tried below raises a configuration error.
const TPilhaMsXml kPilhas[] = {
    {"CapicomPelaStore", TSSLXmlSignLib::xsMsXmlCapicom, TSSLCryptLib::cryCapicom, true},
    {"WinCryptPelaStore", TSSLXmlSignLib::xsMsXml, TSSLCryptLib::cryWinCrypt, true},
    {"WinCryptPorDadosPFX", TSSLXmlSignLib::xsMsXml, TSSLCryptLib::cryWinCrypt, false},
    {"OpenSSLPorDadosPFX", TSSLXmlSignLib::xsMsXml, TSSLCryptLib::cryOpenSSL, false},
};

// Starts from the company's usual options and changes only serial, key size and password. The
// serial is what a store lookup matches, so each test uses its own; the password must stay equal
// to the one MsXmlProvedores::Fachada sets.
TCertificadoTeste Emitir(const std::string& serial, int bits) {
    test::TOpcoesCertificado o = test::OpcoesEmpresa();
    o.serialHex = serial;
    o.bits = bits;
    o.senha = "1234";
    return Pki().Emitir(o);
}

// GoogleTest builds a new fixture for each test and stack, so each run has its own repository
// object.
class MsXmlSigners : public ::testing::TestWithParam<TPilhaMsXml> {
protected:
    // A facade of the stack over a certificate installed in the test store.
    std::unique_ptr<TDFeSSL> Fachada(const TCertificadoTeste& c, const std::string& serial,
                                     const TOpcoesEntrada& o = {}) {
        // Done for every stack, even those that then receive the PFX bytes instead of the serial.
        repositorio.Instalar("cert" + serial, c, o);
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(GetParam().cripto);
        ssl->SetSSLXmlSignLib(GetParam().assinador);
        // Validar depends on this: with an empty namespace the schema cache refuses the schema, as
        // a test below shows.
        ssl->SetNameSpaceURI(kNsNFe);
        if (GetParam().pelaStore)
            ssl->SetNumeroSerie(serial);
        else
            ssl->SetDadosPFX(c.pfx);
        ssl->SetSenha(c.senha);
        return ssl;
    }

    // Outlives the facades, which are locals of the test bodies and so are destroyed first.
    TRepositorioDeTeste repositorio;
    test::TVerificadorXmlsec1 xmlsec1;
};

// Three key sizes times three documents give nine signatures for each stack, with one facade
// reused for the three documents of a size.
TEST_P(MsXmlSigners, DocumentsEventsAndVoidingsVerifyWithTheIndependentTool) {
    for (const auto& [serial, bits] : {std::pair{std::string("4A01"), 1024}, std::pair{std::string("4A02"), 2048},
                                       std::pair{std::string("4A03"), 4096}}) {
        const TCertificadoTeste c = Emitir(serial, bits);
        auto ssl = Fachada(c, serial);
        for (const TDocumento& doc : Documentos()) {
            SCOPED_TRACE(std::string(doc.nome) + " " + std::to_string(bits));
            const std::string assinado = ssl->Assinar(doc.xml, doc.docElement, doc.infElement);
            EXPECT_TRUE(xmlsec1.Verifica(assinado, doc.infElement)) << assinado;
            // Exactly one certificate: the signer's, with no chain beside it.
            EXPECT_EQ(Contar(assinado, "<X509Certificate>"), 1);
            // A plain text comparison, so a difference in how the base64 is laid out would fail
            // too, not just another certificate.
            EXPECT_EQ(Entre(assinado, "<X509Certificate>", "</X509Certificate>"), DerBase64DoPem(c.certPem));
            EXPECT_EQ(assinado.find('\n'), std::string::npos);
            EXPECT_TRUE(assinado.ends_with("</Signature></" + std::string(doc.docElement) + ">"));
            // rfind with position 0 can match only at the start, so this means "begins with"; the
            // same idiom checks message prefixes below.
            EXPECT_EQ(assinado.rfind("<" + std::string(doc.docElement), 0), 0u) << "no declaration was added";
            std::string msg;
            // Second opinion from the facade itself, after xmlsec1, so signer and verifier are not
            // merely agreeing with each other.
            EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, doc.infElement)) << msg;
        }
    }
}

TEST_P(MsXmlSigners, EveryFormOfTheCouponVerifiesWithTheIndependentTool) {
    auto ssl = Fachada(Emitir("4A04", 1024), "4A04");
    // The same facade signs all the forms in turn, so anything one signature left behind would
    // show in the next.
    for (const test::TFormaDoDocumento& forma : test::FormasDaNfce()) {
        SCOPED_TRACE(forma.nome);
        const std::string assinado = ssl->Assinar(forma.xml, "NFe", "infNFe");
        EXPECT_TRUE(xmlsec1.Verifica(assinado)) << assinado;
        std::string msg;
        EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infNFe")) << msg;
    }
}

TEST_P(MsXmlSigners, ATamperedDocumentFailsAndResigningKeepsOneSignature) {
    auto ssl = Fachada(Emitir("4B01", 2048), "4B01");
    const std::string assinado = ssl->Assinar(NfceDeTeste(), "NFe", "infNFe");
    const std::string adulterado = std::regex_replace(assinado, std::regex("<vNF>100.00</vNF>"), "<vNF>1.00</vNF>");
    // Guards the test: if the fixture's total were no longer 100.00, nothing would be replaced and
    // the checks below would judge an untouched document.
    ASSERT_NE(adulterado, assinado);
    EXPECT_FALSE(xmlsec1.Verifica(adulterado));
    std::string msg;
    EXPECT_FALSE(ssl->VerificarAssinatura(adulterado, msg, "infNFe"));
    EXPECT_EQ(msg.rfind("Erro ao verificar assinatura do arquivo: ", 0), 0u) << msg;

    // Signed again in place: still one signature, and it verifies.
    const std::string novamente = ssl->Assinar(adulterado, "NFe", "infNFe");
    // The trailing space keeps SignatureValue and SignatureMethod out of the count.
    EXPECT_EQ(Contar(novamente, "<Signature "), 1);
    // The total is still the altered 1.00. It verifies because the new signature covers the text
    // as it now stands.
    EXPECT_TRUE(xmlsec1.Verifica(novamente));
    EXPECT_TRUE(ssl->VerificarAssinatura(novamente, msg, "infNFe")) << msg;
    // A UTF-8 declaration of the input comes back; no other.
    const std::string declarado = ssl->Assinar(std::string(kDeclaracaoUTF8) + NfceDeTeste(), "NFe", "infNFe");
    EXPECT_EQ(declarado.rfind(std::string(kDeclaracaoUTF8) + "<NFe", 0), 0u);
}

TEST_P(MsXmlSigners, AnotherCertificateBetweenSignaturesSignsWithItsOwnKey) {
    auto ssl = Fachada(Emitir("4B03", 1024), "4B03");
    // This first signature matters: it makes the facade use the old key before the certificate is
    // changed.
    EXPECT_TRUE(xmlsec1.Verifica(ssl->Assinar(NfceDeTeste(), "NFe", "infNFe")));

    const TCertificadoTeste novo = Emitir("4B04", 2048);
    repositorio.Instalar("cert4B04", novo, {});
    // Must choose the same route as Fachada, or the facade would hold two sources for its
    // certificate.
    if (GetParam().pelaStore)
        ssl->SetNumeroSerie("4B04");
    else
        ssl->SetDadosPFX(novo.pfx);
    ssl->SetSenha(novo.senha);
    const std::string assinado = ssl->Assinar(NfceDeTeste(), "NFe", "infNFe");
    // Checked apart from the signature: the new certificate beside a signature made with the old
    // key would pass here and fail on the next line.
    EXPECT_EQ(Entre(assinado, "<X509Certificate>", "</X509Certificate>"), DerBase64DoPem(novo.certPem));
    EXPECT_TRUE(xmlsec1.Verifica(assinado)) << "the signature must be made with the new certificate's key";
    std::string msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infNFe")) << msg;
}

// The text passes the 8-bit code page and loses its line breaks before it is signed: what
// the code page holds stays, anything else becomes "?", and a break between bytes of either
// kind goes.
TEST_P(MsXmlSigners, TheTextPassesTheCodePageAndLosesItsLineBreaksBeforeSigning) {
    auto ssl = Fachada(Emitir("4B02", 1024), "4B02");
    const TDocumento evento = Documentos()[1];
    struct TCaso {
        std::string justificativa, assinada;
    };
    // In the second case the euro sign and curly quotes exist in the code page and stay, the omega
    // does not and becomes "?", and the four-byte emoji gives a single "?". The literals are split
    // before "fim" because its f is a hexadecimal digit and would join the escape before it.
    const TCaso casos[] = {
        {"PROBLEMAS\r\n TECNICOS\nNO\rENVIO", "PROBLEMAS TECNICOSNOENVIO"},
        {"A\xC3\xA7\xC3\xA3o \xE2\x82\xAC\r\n\xCE\xA9\n\xE2\x80\x9C"
         "fim\xE2\x80\x9D \xF0\x9F\x98\x80 OK",
         "A\xC3\xA7\xC3\xA3o \xE2\x82\xAC?\xE2\x80\x9C"
         "fim\xE2\x80\x9D ? OK"},
        // Bytes that are not UTF-8, read as Latin-1 where they can be.
        {"\xE9t\xE2\x82 x\xC3", "\xC3\xA9t\xC3\xA2? x\xC3\x83"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.assinada);
        // The replacement is a format string to std::regex_replace, so a new case containing "$"
        // would have to write it as "$$".
        const std::string xml =
            std::regex_replace(evento.xml, std::regex("PROBLEMAS TECNICOS DURANTE O ENVIO"), caso.justificativa);
        ASSERT_NE(xml, evento.xml);
        const std::string assinado = ssl->Assinar(xml, evento.docElement, evento.infElement);
        EXPECT_EQ(Entre(assinado, "<xJust>", "</xJust>"), caso.assinada);
        // Passes only if the digest was taken over the converted text, not over the input.
        EXPECT_TRUE(xmlsec1.Verifica(assinado, evento.infElement)) << assinado;
    }
}

TEST_P(MsXmlSigners, SchemaValidationReportsTheFirstError) {
    auto ssl = Fachada(Emitir("4C01", 1024), "4C01");
    const std::string schema = PastaSchemas() + "/nfe_v4.00.xsd";
    const std::string assinado = ssl->Assinar(NfceDeTeste(), "NFe", "infNFe");
    std::string msg;
    EXPECT_TRUE(ssl->Validar(assinado, schema, msg)) << msg;
    EXPECT_EQ(msg, "");

    std::string invalido = std::regex_replace(assinado, std::regex("<mod>65</mod>"), "<mod>99</mod>");
    // A second invalid value, so that the check below shows that the message starts with the error
    // in mod and not this one.
    invalido = std::regex_replace(invalido, std::regex("<tpAmb>2</tpAmb>"), "<tpAmb>7</tpAmb>");
    EXPECT_FALSE(ssl->Validar(invalido, schema, msg));
    EXPECT_EQ(msg.rfind("Element '{http://www.portalfiscal.inf.br/nfe}mod': [facet 'enumeration']", 0), 0u) << msg;

    // ide aside, this text is not even well formed, so it fails on loading, before the schema
    // counts; the message then gives line and position.
    EXPECT_FALSE(ssl->Validar("<NFe><infNFe></NFe>", schema, msg));
    EXPECT_EQ(msg.rfind("Não foi possível carregar o arquivo.\r\nErr: ", 0), 0u) << msg;
    EXPECT_NE(msg.find(", Lin: 1, Pos: "), std::string::npos) << msg;
}

// The schema cache takes a schema under the namespace the component gives it (the layout's):
// a document changed after signing is then answered false with the schema's message. Left
// empty, the cache refuses the schema as MSXML does, with the platform's COM error.
TEST_P(MsXmlSigners, AChangedDocumentIsAnsweredWithTheSchemasMessageUnderTheLayoutNamespace) {
    auto ssl = Fachada(Emitir("4C02", 1024), "4C02");
    const std::string schema = PastaSchemas() + "/nfe_v4.00.xsd";
    // Changed after signing, so the signer sees a valid document and only Validar meets "3X".
    const std::string alterado =
        std::regex_replace(ssl->Assinar(NfceDeTeste(), "NFe", "infNFe"), std::regex("<cUF>35</cUF>"), "<cUF>3X</cUF>");
    std::string msg;
    EXPECT_FALSE(ssl->Validar(alterado, schema, msg));
    EXPECT_EQ(msg.rfind("Element '{http://www.portalfiscal.inf.br/nfe}cUF'", 0), 0u) << msg;

    ssl->SetNameSpaceURI("");
    // A refused schema is thrown as an exception, whereas an invalid document returns false and
    // fills msg.
    EXPECT_EQ(test::MensagemDe<com::EOleException>([&] { ssl->Validar(alterado, schema, msg); }),
              std::string("O namespace de destino do schema \"") + kNsNFe + "\" não é \"\"");
}

INSTANTIATE_TEST_SUITE_P(CadaPilha, MsXmlSigners, ::testing::ValuesIn(kPilhas),
                         [](const auto& info) { return std::string(info.param.nome); });

// --- Which back end and which provider the signers take ---------------------------------------

class MsXmlProvedores : public ::testing::Test {
protected:
    // Unlike the fixture above, it installs nothing: the caller must have installed the serial
    // first. It sets no namespace, as none of these tests validates against a schema.
    std::unique_ptr<TDFeSSL> Fachada(TSSLXmlSignLib assinador, TSSLCryptLib cripto, const std::string& serial) {
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(cripto);
        ssl->SetSSLXmlSignLib(assinador);
        ssl->SetNumeroSerie(serial);
        ssl->SetSenha("1234");
        return ssl;
    }
    std::string Assinar(TDFeSSL& ssl) { return ssl.Assinar(NfceDeTeste(), "NFe", "infNFe"); }

    TRepositorioDeTeste repositorio;
    test::TVerificadorXmlsec1 xmlsec1;
};

TEST_F(MsXmlProvedores, TheCapicomSignerNeedsTheCapicomBackEnd) {
    repositorio.Instalar("empresa", Emitir("5A01", 1024));
    for (TSSLCryptLib cripto : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryOpenSSL}) {
        auto ssl = Fachada(TSSLXmlSignLib::xsMsXmlCapicom, cripto, "5A01");
        // The facade is built outside the lambda, so the mismatch is expected when signing, not
        // when the options are set.
        EXPECT_EQ(MensagemDe([&] { Assinar(*ssl); }), "Erro de configuração. SSLCryptClass não é TDFeCapicom")
            << EnumName(cripto);
    }
}

TEST_F(MsXmlProvedores, AnAesProviderIsTriedAgainAsTheRsaFullProviderWhichHasNoSha2) {
    repositorio.Instalar("aes", Emitir("5B01", 1024), {.tipoProvedor = wincrypt::PROV_RSA_AES});
    for (TSSLXmlSignLib assinador : {TSSLXmlSignLib::xsMsXml, TSSLXmlSignLib::xsMsXmlCapicom}) {
        const TSSLCryptLib cripto =
            assinador == TSSLXmlSignLib::xsMsXml ? TSSLCryptLib::cryWinCrypt : TSSLCryptLib::cryCapicom;
        auto ssl = Fachada(assinador, cripto, "5B01");
        // Signed with the facade's default digest, which the fallback provider can compute; only
        // the change to SHA-256 below makes it fail.
        EXPECT_TRUE(xmlsec1.Verifica(Assinar(*ssl))) << EnumName(assinador);
        ssl->SetSSLDgst(TSSLDgst::dgstSHA256);
        // A try block instead of EXPECT_THROW, because both the message and the error code are
        // checked.
        try {
            Assinar(*ssl);
            ADD_FAILURE() << "the RSA full provider computes no SHA-256";
        } catch (const com::EOleException& e) {
            const std::string esperado =
                "O provedor da chave não calcula http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
            EXPECT_EQ(std::string(e.what()).rfind(esperado, 0), 0u) << e.what();
            EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode()), wincrypt::NTE_BAD_ALGID);
        }
    }
}

TEST_F(MsXmlProvedores, AKeyOfACngProviderIsNotReachedAndOneThatMayNotBeExportedSigns) {
    repositorio.Instalar("cng", Emitir("5C01", 1024), {.tipoProvedor = wincrypt::PROV_CNG});
    repositorio.Instalar("preso", Emitir("5C02", 1024), {.exportavel = false});
    // Same key, but each signer reports the failure in its own words, hence two expectations.
    EXPECT_EQ(MensagemDe([&] { Assinar(*Fachada(TSSLXmlSignLib::xsMsXml, TSSLCryptLib::cryWinCrypt, "5C01")); }),
              "Falha ao obter a Chave Privada do Certificado para Assinatura.");
    EXPECT_EQ(MensagemDe([&] { Assinar(*Fachada(TSSLXmlSignLib::xsMsXmlCapicom, TSSLCryptLib::cryCapicom, "5C01")); }),
              "Erro ao criar a chave do CSP.");
    for (TSSLXmlSignLib assinador : {TSSLXmlSignLib::xsMsXml, TSSLXmlSignLib::xsMsXmlCapicom}) {
        const TSSLCryptLib cripto =
            assinador == TSSLXmlSignLib::xsMsXml ? TSSLCryptLib::cryWinCrypt : TSSLCryptLib::cryCapicom;
        EXPECT_TRUE(xmlsec1.Verifica(Assinar(*Fachada(assinador, cripto, "5C02")))) << EnumName(assinador);
    }
}

// --- Documents the signers cannot take ---------------------------------------------------------

TEST_F(MsXmlProvedores, EachDocumentThatCannotBeVerifiedGetsItsOwnMessage) {
    repositorio.Instalar("empresa", Emitir("5E01", 1024));
    auto ssl = Fachada(TSSLXmlSignLib::xsMsXmlCapicom, TSSLCryptLib::cryCapicom, "5E01");
    const std::string assinado = Assinar(*ssl);
    // Holds the opening tag and the content but not the closing tag, so the replacements below
    // must leave that out too.
    const std::string certificado = "<X509Certificate>" + Entre(assinado, "<X509Certificate>", "</X509Certificate>");
    // Works on a copy and changes the first match only. The text sought must be present: otherwise
    // find gives npos and replace throws std::out_of_range.
    const auto trocar = [&](const std::string& de, const std::string& para) {
        std::string texto = assinado;
        return texto.replace(texto.find(de), de.size(), para);
    };
    // A well-formed certificate with another key, so verification gets past reading it and fails
    // on the signature itself.
    const std::string outroCertificado = "<X509Certificate>" + DerBase64DoPem(CertEmpresa().certPem);
    struct TCaso {
        const char* nome;
        std::string xml, mensagem;
    } casos[] = {
        {"does not parse", "<NFe><infNFe></NFe>", "Não foi possível carregar o arquivo."},
        {"unsigned", NfceDeTeste(), "Não foi possível ler o nó de Assinatura (.//ds:Signature)"},
        {"no certificate", trocar("<KeyInfo>" + Entre(assinado, "<KeyInfo>", "</KeyInfo>"), "<KeyInfo>"),
         "Erro ao ler <X509Data> da Assinatura"},
        {"not a certificate", trocar(certificado, "<X509Certificate>bm8gY2VydGlmaWNhZG8="),
         "Erro obter a Chave Publica de <X509Certificate>"},
        {"another holder's certificate", trocar(certificado, outroCertificado),
         "Erro ao verificar assinatura do arquivo: "},
    };
    for (const TCaso& caso : casos) {
        // Filled beforehand so that a failure that leaves msg untouched is noticed.
        std::string msg = "left from before";
        EXPECT_FALSE(ssl->VerificarAssinatura(caso.xml, msg, "infNFe")) << caso.nome;
        EXPECT_EQ(msg.substr(0, caso.mensagem.size()), caso.mensagem) << caso.nome;
    }

    // A text that does not parse is not signed; the message carries it whole.
    const std::string quebrado =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"><ide></infNFe></NFe>";
    const std::string msg = MensagemDe([&] { ssl->Assinar(quebrado, "NFe", "infNFe"); });
    EXPECT_EQ(msg.rfind("Não foi possível carregar XML\r\n<NFe ", 0), 0u) << msg;
    EXPECT_NE(msg.find("<ide></infNFe>"), std::string::npos) << msg;
}

TEST_F(MsXmlProvedores, ACardSignsWithTheCapicomSignerOnceItsPinIsTyped) {
    repositorio.Instalar("token", Emitir("5D01", 1024), {.hardware = true, .pin = "9876"});
    auto ssl = Fachada(TSSLXmlSignLib::xsMsXmlCapicom, TSSLCryptLib::cryCapicom, "5D01");
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA3);
    // This back end hands no PIN: the card asks for it, and nobody answers.
    EXPECT_THROW(Assinar(*ssl), com::EOleException);
    // Created only after the refused attempt, so that one runs with no answer to the PIN request.
    // The destructor clears the answer even if signing throws, so later tests do not inherit it.
    struct TPedidoDePIN {
        TPedidoDePIN() {
            wincrypt::DefinirPedidoDePIN([](const std::string&) { return std::string("9876"); });
        }
        ~TPedidoDePIN() { wincrypt::DefinirPedidoDePIN({}); }
    } usuarioDigitaOPin;
    EXPECT_TRUE(xmlsec1.Verifica(Assinar(*ssl)));
}

}  // namespace
}  // namespace zori
