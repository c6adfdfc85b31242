/*
 * Checks the OpenSSL back end through the TDFeSSL facade: loading certificates, reading their
 * data, hashing, signing and HMAC, and the PFX download with its cache file. A typical test issues
 * a certificate, gives its PFX bytes and password to the facade and then asks for a property. The
 * Cert getters load the certificate on demand, so an explicit CarregarCertificado appears mainly
 * where the load itself or its error is under test. The download tests swap the HTTP sender for a
 * scripted one, whose script supplies the reply and records the requests. Failures are compared by
 * message text, so a changed wording breaks these tests.
 */
#include "security/DFeOpenSSL.h"

#include "platform/Base64.h"
#include "platform/ZORiDFeException.h"
#include "security/DFeSSL.h"
#include "tests/security/FakeSender.h"
#include "tests/support/MensagemDe.h"
#include "tests/support/ProcessoNoFuso.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"
#include "tests/support/VerificadorXmlsec1.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zori {
namespace {

namespace fs = std::filesystem;
using test::CertEmpresa;
using test::kCNPJTeste;
using test::kCPFTeste;
using test::Pki;
using test::TCertificadoTeste;
using test::TOpcoesCertificado;

// The component's errors; any other exception goes on to the test.
const auto MensagemDe = &test::MensagemDe<EZORiDFeException>;

// Only configures the facade. The PFX is opened later, by the first Cert getter or by
// CarregarCertificado, so a wrong password or damaged bytes raise there and not here.
void UsarCertificado(TDFeSSL& ssl, const TCertificadoTeste& c) {
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetDadosPFX(c.pfx);
    ssl.SetSenha(c.senha);
}

using test::DerBase64DoPem;

TEST(DFeOpenSSL, CompanyCertificateDataTable) {
    TDFeSSL ssl;
    UsarCertificado(ssl, CertEmpresa());
    // Nothing has been loaded yet: this getter triggers the load, which is why CertificadoLido is
    // true on the next line.
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
    EXPECT_TRUE(ssl.CertificadoLido());
    const TDadosCertificado& d = ssl.DadosCertificado();
    EXPECT_EQ(d.NumeroSerie(), "0100FF00AB");
    // The CN joins company name and number with a colon. RazaoSocial must return only the part
    // before it, "EMPRESA TESTE LTDA".
    EXPECT_EQ(d.SubjectName(), "C=BR, O=ICP-Brasil, OU=Certificado PJ A1, CN=EMPRESA TESTE LTDA:11222333000181");
    EXPECT_EQ(d.RazaoSocial(), "EMPRESA TESTE LTDA");
    EXPECT_EQ(d.CNPJ(), kCNPJTeste);
    EXPECT_EQ(d.IssuerName(), "C=BR, O=ICP-Brasil, OU=Secretaria da Receita Federal do Brasil, CN=AC TESTE RFB v5");
    // Certificadora is shorter than the issuer's CN: "AC TESTE RFB v5" is reported as "AC TESTE".
    EXPECT_EQ(d.Certificadora(), "AC TESTE");
    EXPECT_EQ(d.DERBase64(), DerBase64DoPem(CertEmpresa().certPem));
    const std::string der = *DecodeBase64(d.DERBase64());
    // A second facade, with no certificate configured, hashes the decoded DER, so the expected
    // thumbprint does not come from the object under test. SHA-1 gives 20 bytes, hence 40 hex
    // digits.
    TDFeSSL outro;
    outro.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(d.ThumbPrint(), outro.CalcHash(std::string_view(der), TSSLDgst::dgstSHA1));
    EXPECT_EQ(d.ThumbPrint().size(), 40u);
    // Both sides are whole days, since DateOnly drops the time of expiry and Today has none. The
    // subtraction therefore counts calendar days, whatever the hour the test runs.
    const int diasAteVencer = static_cast<int>(ssl.CertDataVenc().DateOnly().Value() - TDateTime::Today().Value());
    EXPECT_EQ(diasAteVencer, 365);
    EXPECT_LT(d.DataInicioValidade(), TDateTime::Now());
}

// Neither common name has a number after a colon, so the holder's number can only come from the
// subject's otherName entries. CertCNPJ answers a CNPJ for a company and a CPF for a person.
TEST(DFeOpenSSL, HolderNumberFromTheIcpBrasilOtherNames) {
    TOpcoesCertificado empresa;
    empresa.commonName = "EMPRESA SEM NUMERO NO NOME";
    // The entry for the responsible person comes first and must be passed over: the company's
    // number is under 2.16.76.1.3.3.
    empresa.otherNames = {{"2.16.76.1.3.2", "RESPONSAVEL"}, {"2.16.76.1.3.3", kCNPJTeste}};
    empresa.bits = 1024;
    TOpcoesCertificado pessoa;
    pessoa.commonName = "FULANO DE TAL";
    // This value packs fixed-width fields: eight digits of birth date (01011980), then the eleven
    // of the CPF. The reader has to skip 8 characters and take the next 11, leaving the zeros and
    // "SSPSP" behind.
    pessoa.otherNames = {{"2.16.76.1.3.1", std::string("01011980") + kCPFTeste + "00000000000000000000000000SSPSP"}};
    pessoa.bits = 1024;
    for (const auto& [opcoes, esperado] : {std::pair{empresa, kCNPJTeste}, std::pair{pessoa, kCPFTeste}}) {
        TDFeSSL ssl;
        UsarCertificado(ssl, Pki().Emitir(opcoes));
        EXPECT_EQ(ssl.CertCNPJ(), esperado) << opcoes.commonName;
        EXPECT_EQ(ssl.CertRazaoSocial(), opcoes.commonName);
    }
}

TEST(DFeOpenSSL, ValidityDatesFollowRfc5280AndTheLocalZoneOfThatInstant) {
    // The expected dates below are local times of this zone, so it has to be in force before the
    // certificate is read.
    quiravel::test::ProcessoNoFuso saoPaulo("America/Sao_Paulo");
    TOpcoesCertificado o;
    o.commonName = "DATAS";
    o.bits = 1024;
    o.notBefore = "500101120000Z";  // UTCTime: 1950, not 2050
    // Two-digit years from 00 to 49 mean 20xx, so 26 is 2026, while the 50 above is the lowest
    // value that means 19xx.
    o.notAfter = "261231235959Z";
    TDFeSSL ssl;
    UsarCertificado(ssl, Pki().Emitir(o));
    // 23:59:59 UTC less three hours is 20:59:59 on the same day. The 1950 date below is only two
    // hours behind, so one fixed offset for both dates would fail.
    EXPECT_EQ(ssl.CertDataVenc(), TDateTime::Encode(2026, 12, 31, 20, 59, 59));
    // Brazil kept summer time in January 1950 (UTC-2).
    EXPECT_EQ(ssl.DadosCertificado().DataInicioValidade(), TDateTime::Encode(1950, 1, 1, 10, 0, 0));
}

TEST(DFeOpenSSL, WrongPasswordAndCorruptBytesGiveTheReasonOfOpenSSL) {
    // The fixed part of the load error. OpenSSL's own reason follows it, which is why the checks
    // below look at the start of the message and the reason separately.
    const std::string prefixo = "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada\r\n";
    TDFeSSL ssl;
    UsarCertificado(ssl, CertEmpresa());
    ssl.SetSenha("errada");
    const std::string senhaErrada = MensagemDe([&] { ssl.CarregarCertificado(); });
    // rfind with position 0 can only match at the very start, so this is a "starts with" test.
    EXPECT_EQ(senhaErrada.rfind(prefixo, 0), 0u) << senhaErrada;
    EXPECT_NE(senhaErrada.find("mac verify failure"), std::string::npos) << senhaErrada;
    EXPECT_FALSE(ssl.CertificadoLido());
    // DadosCertificado does not attempt a load: with the wrong password still set, an attempt
    // would raise. After a failure it answers empty fields.
    EXPECT_EQ(ssl.DadosCertificado().NumeroSerie(), "");

    // Half of the file leaves a truncated structure. The password is put back to the right one, so
    // the bytes are the only cause of this failure.
    ssl.SetDadosPFX(CertEmpresa().pfx.substr(0, CertEmpresa().pfx.size() / 2));
    ssl.SetSenha(CertEmpresa().senha);
    const std::string corrompido = MensagemDe([&] { ssl.CarregarCertificado(); });
    EXPECT_EQ(corrompido.rfind(prefixo, 0), 0u) << corrompido;
    // The reason for damaged bytes is not pinned to a wording. The message only has to be longer
    // than the prefix, which shows that some reason was appended.
    EXPECT_GT(corrompido.size(), prefixo.size());
}

TEST(DFeOpenSSL, LegacyProtectedPfxLoads) {
    // Made by the openssl command in its own process (RC2 and 3DES, as older Windows
    // exports), so this process gets the legacy algorithms only from the back end.
    quiravel::test::TempFolder pasta;
    const fs::path cert = pasta.Path() / "cert.pem", chave = pasta.Path() / "chave.pem", pfx = pasta.Path() / "a1.pfx";
    // Each temporary stream is closed at the end of its statement, so both files are complete on
    // disk before the command reads them.
    std::ofstream(cert) << CertEmpresa().certPem;
    std::ofstream(chave) << CertEmpresa().chavePem;
    const std::string cmd = "openssl pkcs12 -export -legacy -in " + cert.string() + " -inkey " + chave.string() +
                            " -passout pass:legado -out " + pfx.string() + " > /dev/null 2>&1";
    // Needs an openssl command on the path that knows -legacy. Stopping here keeps a failed export
    // from showing up later as a load error of the back end.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(pfx, std::ios::binary);
    TCertificadoTeste legado;
    // Binary mode and stream buffer iterators copy the file byte for byte; formatted reading would
    // drop bytes that look like white space.
    legado.pfx.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    legado.senha = "legado";
    TDFeSSL ssl;
    UsarCertificado(ssl, legado);
    EXPECT_EQ(ssl.CertCNPJ(), kCNPJTeste);
}

// An RSA signature is as long as the key's modulus: 1024 bits give 128 bytes, 2048 give 256 and
// 4096 give 512. A fixed-size buffer in the back end would fail for at least one of these keys.
TEST(DFeOpenSSL, SignaturesAreSizedFromTheKeyAndVerify) {
    for (int bits : {1024, 2048, 4096}) {
        TOpcoesCertificado o;
        o.commonName = "CHAVE " + std::to_string(bits);
        o.bits = bits;
        TDFeSSL ssl;
        UsarCertificado(ssl, Pki().Emitir(o));
        // The digest does not affect the length: 20 bytes of SHA-1 and 64 of SHA-512 both end as a
        // signature of bits / 8 bytes.
        for (TSSLDgst dgst : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
            const std::string assinatura =
                ssl.CalcHash(std::string_view("<SignedInfo/>"), dgst, TSSLHashOutput::outBinary, true);
            EXPECT_EQ(assinatura.size(), static_cast<std::size_t>(bits / 8)) << bits;
            EXPECT_TRUE(ssl.ValidarHash(std::string_view("<SignedInfo/>"), dgst, assinatura, true));
            // One extra space inside the tag changes the digest, so the same signature must no
            // longer match. A mismatch is answered with false, not raised.
            EXPECT_FALSE(ssl.ValidarHash(std::string_view("<SignedInfo />"), dgst, assinatura, true));
        }
    }
}

TEST(DFeOpenSSL, DigestsOfKnownVectors) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    struct Case {
        TSSLDgst dgst;
        const char* hex;
    };
    const Case cases[] = {
        {TSSLDgst::dgstMD4, "A448017AAF21D8525FC10AE87AA6729D"},
        {TSSLDgst::dgstMD5, "900150983CD24FB0D6963F7D28E17F72"},
        {TSSLDgst::dgstRMD160, "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
        {TSSLDgst::dgstSHA1, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {TSSLDgst::dgstSHA256, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    };
    // Without an output argument CalcHash answers upper-case hex, the form in which the table
    // spells its values.
    for (const Case& c : cases) EXPECT_EQ(ssl.CalcHash(std::string_view("abc"), c.dgst), c.hex) << EnumName(c.dgst);
    // Base64 is taken over the 20 raw bytes, not over the hex text: the first three, A9 99 3E,
    // become "qZk+", and the whole value is 28 characters.
    EXPECT_EQ(ssl.CalcHash(std::string_view("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64),
              "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    // A digest this OpenSSL does not offer raises with its name and OpenSSL's reason
    // instead of answering an empty digest.
    for (TSSLDgst ausente : {TSSLDgst::dgstMD2, TSSLDgst::dgstSHA}) {
        // The call is wrapped because it has to raise. Only the start of the text is compared, as
        // the rest comes from OpenSSL.
        const std::string msg = MensagemDe([&] { ssl.CalcHash(std::string_view("abc"), ausente); });
        EXPECT_EQ(msg.rfind("Erro ao carregar Digest: ", 0), 0u) << msg;
    }
    // An unsigned check compares the whole value: the digest with other bytes around it does
    // not match.
    const std::string digest = ssl.CalcHash(std::string_view("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
    EXPECT_TRUE(ssl.ValidarHash(std::string_view("abc"), TSSLDgst::dgstSHA1, digest));
    // These are 24 bytes with the right 20 in the middle. A search for the digest inside the given
    // value would wrongly accept them.
    EXPECT_FALSE(ssl.ValidarHash(std::string_view("abc"), TSSLDgst::dgstSHA1, "xx" + digest + "yy"));
    EXPECT_FALSE(ssl.ValidarHash(std::string_view("abd"), TSSLDgst::dgstSHA1, digest));
}

TEST(DFeOpenSSL, HmacOfPublishedVectors) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    // CalcHMAC returns raw bytes, while the published values are written in lower-case hex.
    const auto hex = [](const std::string& bytes) {
        std::string out;
        static const char* d = "0123456789abcdef";
        // The unsigned type matters: 0xef gives 14 and 15, hence "ef". As a signed char it would
        // be negative, and the shift would index outside the table.
        for (unsigned char b : bytes) out += d[b >> 4], out += d[b & 15];
        return out;
    };
    // RFC 2202 and RFC 4231, test case 2.
    EXPECT_EQ(hex(ssl.CalcHMAC("what do ya want for nothing?", "Jefe", TSSLDgst::dgstMD5)),
              "750c783e6ab0b503eaa86e310a5db738");
    EXPECT_EQ(hex(ssl.CalcHMAC("what do ya want for nothing?", "Jefe", TSSLDgst::dgstSHA1)),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(hex(ssl.CalcHMAC("what do ya want for nothing?", "Jefe", TSSLDgst::dgstSHA512)),
              "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdca"
              "eab1a34d4a6b4b636e070a38bce737");
    // RFC 4231, test case 6: a key longer than the block is hashed first.
    EXPECT_EQ(hex(ssl.CalcHMAC("Test Using Larger Than Block-Size Key - Hash Key First", std::string(131, '\xaa'),
                               TSSLDgst::dgstSHA256)),
              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

// A new password makes the loaded certificate stale, so the facade drops it and the next use has
// to open the PFX again. Setting the value it already has must not cost a reload.
TEST(DFeOpenSSL, PasswordChangesUnloadButTheSamePasswordDoesNot) {
    TDFeSSL ssl;
    UsarCertificado(ssl, CertEmpresa());
    // Loads explicitly, because CertificadoLido only reports the state and the test needs a
    // certificate to lose.
    ssl.CarregarCertificado();
    ssl.SetSenha(CertEmpresa().senha);
    EXPECT_TRUE(ssl.CertificadoLido());
    ssl.SetSenha("outra");
    EXPECT_FALSE(ssl.CertificadoLido());
}

// Loading does not refuse an expired certificate. The caller learns of it by comparing
// CertDataVenc with the current date, as done here.
TEST(DFeOpenSSL, ExpiredCertificateLoadsAndTellsItsPastExpiry) {
    TOpcoesCertificado o;
    o.commonName = std::string("EMPRESA VENCIDA LTDA:") + kCNPJTeste;
    o.bits = 1024;
    o.notBefore = "240101000000Z";
    o.notAfter = "250101000000Z";
    TDFeSSL ssl;
    UsarCertificado(ssl, Pki().Emitir(o));
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
    EXPECT_LT(ssl.CertDataVenc(), TDateTime::Today());
}

// The comparison is on the company's first eight digits, not on the whole number. Punctuation is
// ignored, so 11.222.333/0002-62 and the certificate's 11222333000181 share the root 11222333.
TEST(DFeOpenSSL, DocumentCnpjMustBelongToTheCertificatesCompany) {
    TDFeSSL ssl;
    UsarCertificado(ssl, CertEmpresa());
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11.222.333/0002-62"));  // another branch
    // A person's CPF has no company root to compare, so it passes, and so does an empty document
    // number on the next line.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado(kCPFTeste));
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado(""));
    EXPECT_EQ(MensagemDe([&] { ssl.ValidarCNPJCertificado("99999999000191"); }),
              "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
    // Here the root matches, but the number ends in 80 where the check digits should be 81. The
    // number itself is rejected, with a different message from that of another company.
    EXPECT_EQ(MensagemDe([&] { ssl.ValidarCNPJCertificado("11222333000180"); }).rfind("Erro CNPJ Documento: ", 0), 0u);
}

TEST(DFeOpenSSL, SourcesWithoutAStoreAndFromAFile) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    // OpenSSL has no certificate store to search by serial number, so this source is refused at
    // load time and not when it is set.
    ssl.SetNumeroSerie("0100FF00AB");
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
              "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
    EXPECT_EQ(MensagemDe([&] { ssl.LerCertificadosStore(); }),
              "\"LerCertificadosStore\" não suportado em: TDFeOpenSSL");

    quiravel::test::TempFolder pasta;
    const std::string arquivo = (pasta.Path() / "cert.pfx").string();
    ssl.SetArquivoPFX(arquivo);
    ssl.SetSenha(CertEmpresa().senha);
    // The path is only looked at when loading. The failure leaves the path and password in place,
    // so the same facade loads once the file has been written below.
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }), "Arquivo: " + arquivo + " não encontrado");
    std::ofstream(arquivo, std::ios::binary) << CertEmpresa().pfx;
    ssl.CarregarCertificado();
    EXPECT_EQ(ssl.CertCNPJ(), kCNPJTeste);
    // Once read, the certificate's source is the bytes.
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    EXPECT_EQ(ssl.DadosPFX(), CertEmpresa().pfx);
}

// A path that exists but cannot be read gets its own message, "não pode ser lido", distinct from
// the "não encontrado" of a missing file.
TEST(DFeOpenSSL, APfxPathThatIsNoReadableFileIsTheComponentsErrorNamingIt) {
    quiravel::test::TempFolder pasta;
    const std::string semLeitura = (pasta.Path() / "sem-leitura.pfx").string();
    std::ofstream(semLeitura, std::ios::binary) << CertEmpresa().pfx;
    std::filesystem::permissions(semLeitura, std::filesystem::perms::none);
    const bool leituraBloqueada = !std::ifstream(semLeitura).is_open();  // root reads anything
    // The folder itself is the first case: it passes a check for existence but yields no content.
    for (const std::string& caminho : {pasta.Path().string(), semLeitura}) {
        if (caminho == semLeitura && !leituraBloqueada) continue;
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetArquivoPFX(caminho);
        ssl.SetSenha(CertEmpresa().senha);
        const std::string mensagem = MensagemDe([&] { ssl.CarregarCertificado(); });
        EXPECT_EQ(mensagem, "Arquivo: " + caminho + " não pode ser lido");
        EXPECT_EQ(ssl.ArquivoPFX(), caminho);  // the source stays as configured
    }
}

TEST(DFeOpenSSL, PublicCertificateFromBase64) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    EXPECT_TRUE(ssl.CarregarCertificadoPublico(DerBase64DoPem(CertEmpresa().certPem)));
    EXPECT_EQ(ssl.DadosCertificado().CNPJ(), kCNPJTeste);
    // Input that yields no certificate is answered with false and not with an exception, and the
    // same goes for empty text.
    EXPECT_FALSE(ssl.CarregarCertificadoPublico("bm90IGEgY2VydGlmaWNhdGU="));
    EXPECT_FALSE(ssl.CarregarCertificadoPublico(""));
}

TEST(DFeOpenSSL, VersionTexts) {
    // The number is cut by hex digits into 1, 2, 2 and 3, and the first part is padded: 0x30000130
    // is 3, 00, 00, 130.
    EXPECT_EQ(FormatarVersaoOpenSSL(0x30000130UL, ""), "03.00.00.130");
    EXPECT_EQ(FormatarVersaoOpenSSL(0x1000214FUL, ""), "01.00.02.14F");
    // With the number zero the version comes from the text instead, as its second word.
    EXPECT_EQ(FormatarVersaoOpenSSL(0, "OpenSSL 1.0.2u  20 Dec 2019"), "1.0.2u");
    EXPECT_FALSE(VersaoOpenSSLAntiga("03.00.00.130"));
    EXPECT_FALSE(VersaoOpenSSLAntiga("01.01.01.00F"));
    EXPECT_TRUE(VersaoOpenSSLAntiga("01.00.02.14F"));
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    // The cast is valid only because cryOpenSSL was selected just above. With the default
    // selection the facade holds a different class.
    auto& openssl = static_cast<TDFeOpenSSL&>(ssl.SSLCryptClass());
    EXPECT_EQ(openssl.OpenSSLVersion().rfind("03.", 0), 0u);
    EXPECT_NE(openssl.Versao().find("OpenSSL"), std::string::npos);
}

// --- The PFX download with its local cache ------------------------------------------------

struct Download {
    // Declared before cache, whose initialiser asks it for the path; members are initialised in
    // declaration order.
    quiravel::test::TempFolder pasta;
    std::string cache = (pasta.Path() / "certificado.pfx").string();
    const std::string url = "https://127.0.0.1/certificado.pfx";
    TDFeSSL ssl;
    // Shared with the sender, which the facade takes over in the constructor. Through this pointer
    // a test can still change the reply and read the recorded requests.
    std::shared_ptr<test::TRoteiroEnvio> roteiro = std::make_shared<test::TRoteiroEnvio>();

    Download() {
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLHttpClass(std::make_unique<test::TFakeSender>(ssl, roteiro));
    }
    void Servir(const TCertificadoTeste& c) { roteiro->resposta = c.pfx; }
    // Writes the cache file and then backdates it; 3 days back is 259200 seconds before now. The
    // stream is already closed when utime runs, since a later write would set the time to the
    // present again.
    void Cache(const TCertificadoTeste& c, int diasAtras) {
        std::ofstream(cache, std::ios::binary) << c.pfx;
        const std::time_t quando = std::time(nullptr) - diasAtras * 86400;
        utimbuf tempos{quando, quando};
        utime(cache.c_str(), &tempos);
    }
    // Address and file form one source together, the file being the download's cache. Setting PFX
    // bytes afterwards would clear both.
    void Configurar(const std::string& senha) {
        ssl.SetURLPFX(url);
        ssl.SetArquivoPFX(cache);
        ssl.SetSenha(senha);
    }
    std::string LerCache() const {
        std::ifstream in(cache, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TCertificadoTeste CertVencendoEm(int dias, const std::string& cnpj = kCNPJTeste) {
    TOpcoesCertificado o;
    o.commonName = "EMPRESA TESTE LTDA:" + cnpj;
    o.bits = 1024;
    o.validadeDias = dias;
    // The serial tells which certificate was loaded. The decimal digits are taken as hex: 400 days
    // give "500", read back as "0500", and 16 days give "116", read back as "0116".
    o.serialHex = std::to_string(100 + dias);
    return Pki().Emitir(o);
}

TEST(PFXDownload, CacheIsKeptWhileMoreThan15DaysRemainOrWhenWrittenToday) {
    struct Case {
        int diasRestantes;
        int cacheEscritoHaDias;
        bool baixa;
    };
    // 16 days left is enough even for yesterday's file. At 15 days a download is due, unless the
    // file was written today, which limits renewal attempts to one a day.
    const Case cases[] = {{16, 1, false}, {15, 1, true}, {15, 0, false}};
    for (const Case& c : cases) {
        Download d;
        const TCertificadoTeste emCache = CertVencendoEm(c.diasRestantes);
        const TCertificadoTeste novo = CertVencendoEm(400);
        d.Cache(emCache, c.cacheEscritoHaDias);
        d.Servir(novo);
        // One password has to open both files, as the setting is the same whether the cached or
        // the downloaded PFX is read.
        d.Configurar("1234");
        d.ssl.CarregarCertificado();
        EXPECT_EQ(d.roteiro->pedidos.size(), c.baixa ? 1u : 0u) << c.diasRestantes << "/" << c.cacheEscritoHaDias;
        EXPECT_EQ(d.LerCache(), c.baixa ? novo.pfx : emCache.pfx);
        EXPECT_EQ(d.ssl.CertNumeroSerie(), c.baixa ? "0500" : (c.diasRestantes == 16 ? "0116" : "0115"));
        if (c.baixa) {
            EXPECT_EQ(d.roteiro->pedidos[0].method, "GET");
            EXPECT_EQ(d.roteiro->pedidos[0].url, d.url);
            // The download itself presents no client certificate; the setting comes back.
            EXPECT_TRUE(d.ssl.UseCertificateHTTP());
        }
    }
}

TEST(PFXDownload, AMissingCacheFileIsCreatedFromTheDownload) {
    Download d;
    const TCertificadoTeste novo = CertVencendoEm(400);
    d.Servir(novo);
    d.Configurar("1234");
    d.ssl.CarregarCertificado();
    EXPECT_EQ(d.LerCache(), novo.pfx);
    // No file with the .tmp suffix may be left beside the finished cache.
    EXPECT_FALSE(std::filesystem::exists(d.cache + ".tmp"));
    // Afterwards the source is the bytes.
    EXPECT_EQ(d.ssl.URLPFX(), "");
    EXPECT_EQ(d.ssl.DadosPFX(), novo.pfx);
}

TEST(PFXDownload, FailuresOfTheDownload) {
    {
        Download d;
        d.roteiro->resultCode = 404;
        d.Configurar("1234");
        EXPECT_EQ(MensagemDe([&] { d.ssl.CarregarCertificado(); }), "Http erro 404, baixando Certificado de " + d.url);
        // An error page must not end up as the cached certificate, so nothing is written when the
        // download fails.
        EXPECT_FALSE(std::filesystem::exists(d.cache));
    }
    {
        Download d;
        d.roteiro->resposta = "";
        d.Configurar("1234");
        EXPECT_EQ(MensagemDe([&] { d.ssl.CarregarCertificado(); }), "Certificado obtido de " + d.url + " é inválido");
    }
    {
        Download d;
        d.roteiro->resposta = "isto não é um PFX";
        d.Configurar("1234");
        EXPECT_EQ(MensagemDe([&] { d.ssl.CarregarCertificado(); }), "Certificado obtido de " + d.url + " é inválido");
    }
    {
        Download d;
        // Ten days left and a file three days old make a download due. The new certificate belongs
        // to another company and is refused.
        d.Cache(CertVencendoEm(10), 3);
        d.Servir(CertVencendoEm(400, "99999999000191"));
        d.Configurar("1234");
        EXPECT_EQ(MensagemDe([&] { d.ssl.CarregarCertificado(); }),
                  "CNPJ do Certificado obtido de " + d.url + " é diferente do CNPJ atual");
        // The refusal leaves no certificate loaded, not even the cached one that was still valid.
        EXPECT_FALSE(d.ssl.CertificadoLido());
    }
    {
        TDFeSSL ssl;  // the inert sender: nothing comes back
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetURLPFX("https://127.0.0.1/x.pfx");
        EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
                  "Http erro 0, baixando Certificado de https://127.0.0.1/x.pfx");
    }
}

}  // namespace
}  // namespace zori
