/*
 * Checks the TDFeSSL facade without real back ends: its defaults, the rules among its settings,
 * the checks it makes before delegating, and sending both directly and through a worker thread. A
 * new facade holds base classes that refuse most operations with an error naming the operation and
 * the class, so the message shows how far a call got. The sending tests install a fake sender
 * whose script is shared with the test: it sets the reply, delay or failure beforehand and holds
 * the recorded requests afterwards.
 */
#include "security/DFeSSL.h"

#include "platform/ZORiDFeException.h"
#include "security/DFeSSLCryptClass.h"
#include "security/DFeSSLHttpClass.h"
#include "security/DFeSSLXmlSignClass.h"
#include "tests/security/FakeSender.h"
#include "tests/support/MensagemDe.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zori {
namespace {

using test::TFakeSender;
using test::TRoteiroEnvio;

// The component's errors; any other exception goes on to the test.
const auto MensagemDe = &test::MensagemDe<EZORiDFeException>;

// Sending is set to go without a client certificate, because the facade starts with that option on
// and no certificate source is configured here. The script is shared, so it stays reachable after
// the facade has taken over the sender.
struct FacadeComFake {
    TDFeSSL ssl;
    std::shared_ptr<TRoteiroEnvio> roteiro = std::make_shared<TRoteiroEnvio>();
    FacadeComFake() {
        ssl.SetUseCertificateHTTP(false);
        ssl.SetSSLHttpClass(std::make_unique<TFakeSender>(ssl, roteiro));
    }
};

TEST(DFeSSL, StartsWithInertBackEndsAndTheDefaults) {
    TDFeSSL ssl;
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryNone);
    EXPECT_EQ(ssl.SSLHttpLib(), TSSLHttpLib::httpNone);
    EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsNone);
    // The class names matter beyond this test: the refusal messages checked further down end with
    // them.
    EXPECT_EQ(ssl.SSLCryptClass().NomeClasse(), "TDFeSSLCryptClass");
    EXPECT_EQ(ssl.SSLHttpClass().NomeClasse(), "TDFeSSLHttpClass");
    EXPECT_EQ(ssl.SSLXmlSignClass().NomeClasse(), "TDFeSSLXmlSignClass");
    EXPECT_EQ(ssl.TimeOut(), 5000);
    EXPECT_FALSE(ssl.TimeOutPorThread());
    EXPECT_EQ(ssl.SSLType(), TSSLType::LT_TLSv1_2);
    EXPECT_EQ(ssl.SSLDgst(), TSSLDgst::dgstSHA1);
    EXPECT_EQ(ssl.StoreLocation(), TSSLStoreLocation::slCurrentUser);
    EXPECT_EQ(ssl.StoreName(), "My");
    EXPECT_TRUE(ssl.UseCertificateHTTP());
    EXPECT_FALSE(ssl.CertificadoLido());
}

TEST(DFeSSL, TheCertificateSourceSetLastWins) {
    TDFeSSL ssl;
    // Blanks are removed inside the number as well as around it, and letters become upper case.
    ssl.SetNumeroSerie("  1a2b 3c4d ");
    EXPECT_EQ(ssl.NumeroSerie(), "1A2B3C4D");
    // The layer keeps the number by the same rule as the settings: a tab is a blank too.
    ssl.SetNumeroSerie("1a2b\t3c4d");
    EXPECT_EQ(ssl.NumeroSerie(), "1A2B3C4D");

    // Only one source is active at a time: setting the bytes clears the serial number, and setting
    // the address below clears the bytes.
    ssl.SetDadosPFX("pfx-bytes");
    EXPECT_EQ(ssl.NumeroSerie(), "");
    EXPECT_EQ(ssl.DadosPFX(), "pfx-bytes");

    ssl.SetURLPFX("https://127.0.0.1/cert.pfx");
    EXPECT_EQ(ssl.DadosPFX(), "");
    // The file and the address stay together: the file caches the download.
    ssl.SetArquivoPFX("/tmp/cache.pfx");
    EXPECT_EQ(ssl.URLPFX(), "https://127.0.0.1/cert.pfx");
    EXPECT_EQ(ssl.ArquivoPFX(), "/tmp/cache.pfx");

    // Bytes replace the address and the cache file as a pair; leaving either behind would make the
    // next load ambiguous.
    ssl.SetDadosPFX("other-bytes");
    EXPECT_EQ(ssl.URLPFX(), "");
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    // An empty value clears nothing.
    ssl.SetNumeroSerie("");
    EXPECT_EQ(ssl.DadosPFX(), "other-bytes");
}

TEST(DFeSSL, TheProxyTravelsAsOneValueAndEachPartKeepsItsName) {
    TDFeSSL ssl;
    ssl.SetProxy({.Host = "proxy.loja", .Port = "3128", .User = "caixa", .Pass = "s3nh@"});
    EXPECT_EQ(ssl.ProxyHost(), "proxy.loja");
    EXPECT_EQ(ssl.ProxyPort(), "3128");
    EXPECT_EQ(ssl.ProxyUser(), "caixa");
    EXPECT_EQ(ssl.ProxyPass(), "s3nh@");
    // Changing one part must leave the other three as they were, which the comparison of the whole
    // value shows.
    ssl.SetProxyPort("8080");
    EXPECT_EQ(ssl.Proxy(), (TProxy{.Host = "proxy.loja", .Port = "8080", .User = "caixa", .Pass = "s3nh@"}));
}

TEST(DFeSSL, PasswordIsKeptScrambled) {
    TDFeSSL ssl;
    // The getter must return exactly the bytes that were set, including a letter that takes more
    // than one byte in UTF-8. An empty password must come back empty as well.
    ssl.SetSenha("Sênha!123");
    EXPECT_EQ(ssl.Senha(), "Sênha!123");
    ssl.SetSenha("");
    EXPECT_EQ(ssl.Senha(), "");
}

TEST(DFeSSL, SelectorsWithoutABackEndOfTheirOwnRefuseNamingTheClass) {
    TDFeSSL ssl;
    // With no source at all the facade raises its own error before asking the back end.
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
              "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    ssl.SetDadosPFX("bytes");
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
              "\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass");
    EXPECT_FALSE(ssl.CertificadoLido());
    // Replaces the bytes as the source, so the next refusal names the serial number operation.
    // CertCNPJ raises it because the getter tries to load first.
    ssl.SetNumeroSerie("ABCD");
    EXPECT_EQ(MensagemDe([&] { ssl.CertCNPJ(); }),
              "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeSSLCryptClass");
    // The refusal is CalcHash's own and not the one for loading by serial number: a plain digest
    // needs no certificate.
    EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(std::string_view("abc"), TSSLDgst::dgstSHA1); }),
              "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
    EXPECT_EQ(MensagemDe([&] { ssl.Assinar("<NFe/>", "NFe", "infNFe"); }),
              "TDFeSSLXmlSignClass.Assinar, não implementado");
    std::string msg;
    EXPECT_EQ(MensagemDe([&] { ssl.VerificarAssinatura("<NFe/>", msg); }),
              "\"ValidarAssinatura\" não suportado em: TDFeSSLXmlSignClass");
}

TEST(DFeSSL, ValidationChecksTheSchemaNameAndFileBeforeTheSigner) {
    TDFeSSL ssl;
    // Starts with old text to show that Validar clears the message even when it then raises.
    std::string msg = "old";
    EXPECT_EQ(MensagemDe([&] { ssl.Validar("<a/>", "", msg); }), "Arquivo de Schema não especificado");
    EXPECT_EQ(msg, "");
    EXPECT_EQ(MensagemDe([&] { ssl.Validar("<a/>", "/nao/existe.xsd", msg); }),
              "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado");
    quiravel::test::TempFolder folder;
    const std::string xsd = (folder.Path() / "a.xsd").string();
    // The file only has to exist at this stage. Its content is no schema, yet the call gets
    // through to the signer, whose refusal is the expected error.
    std::ofstream(xsd) << "<x/>";
    EXPECT_EQ(MensagemDe([&] { ssl.Validar("<a/>", xsd, msg); }), "\"Validar\" não suportado em: TDFeSSLXmlSignClass");
}

// The base back end would answer "não suportado", so these messages prove that a null stream, an
// empty stream and an empty hash are stopped before it is called.
TEST(DFeSSL, HashInputIsCheckedBeforeTheBackEnd) {
    TDFeSSL ssl;
    std::istringstream vazio;
    EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(nullptr, TSSLDgst::dgstSHA1); }), "Stream inválido");
    EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(&vazio, TSSLDgst::dgstSHA1); }), "Stream vazio");
    std::istringstream dados("abc");
    EXPECT_EQ(MensagemDe([&] { ssl.ValidarHash(&dados, TSSLDgst::dgstSHA1, ""); }), "Hash vazio");
}

TEST(DFeSSL, AHandlerThatChangesTheTextBeforeSigningGetsItBackUnsigned) {
    TDFeSSL ssl;
    std::string docVisto;
    // The handler receives the document by reference. If the text differs after the call, the
    // facade takes it as final and returns it.
    ssl.AntesDeAssinar = [&](std::string& xml, const std::string& doc, const std::string&, const std::string&,
                             const std::string&, const std::string&) {
        docVisto = doc;
        xml = "<assinado-por-fora/>";
    };
    // The base signer raises on any call, so a normal return shows that it was not reached.
    EXPECT_EQ(ssl.Assinar("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe/>", "NFe", "infNFe"), "<assinado-por-fora/>");
    EXPECT_EQ(docVisto, "NFe");
    // A handler that leaves the text alone lets the signer work (here: the refusing base).
    ssl.AntesDeAssinar = [](std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&) {};
    EXPECT_EQ(MensagemDe([&] { ssl.Assinar("<NFe/>", "NFe", "infNFe"); }),
              "TDFeSSLXmlSignClass.Assinar, não implementado");
}

TEST(DFeSSLHttp, TheInertSenderAnswersNothingWithCodeZero) {
    TDFeSSL ssl;
    ssl.SetUseCertificateHTTP(false);
    // The last argument turns the result code check off, so code zero comes back as an empty
    // reply. The next call leaves the check on, and zero is then an error.
    EXPECT_EQ(ssl.Enviar("<a/>", "https://127.0.0.1/ws", "acao", "", "", false), "");
    EXPECT_EQ(MensagemDe([&] { ssl.Enviar("<a/>", "https://127.0.0.1/ws", "acao"); }),
              "Erro Interno: 0\r\nErro HTTP: 0\r\nURL: https://127.0.0.1/ws\r\n\r\n");
}

// The body decides the method: with text it is a POST, without it a GET. An omitted MIME type
// becomes the SOAP 1.2 one, while a given type is passed on unchanged.
TEST(DFeSSLHttp, MethodFollowsTheBodyAndTheMimeTypeHasItsDefault) {
    FacadeComFake f;
    EXPECT_EQ(f.ssl.Enviar("<consStatServ/>", "https://127.0.0.1/ws", "urn:acao"), "<ok/>");
    EXPECT_EQ(f.ssl.Enviar("", "https://127.0.0.1/ws", "", "text/xml"), "<ok/>");
    // Stops the test when a request is missing, since the lines below index into the list.
    ASSERT_EQ(f.roteiro->pedidos.size(), 2u);
    EXPECT_EQ(f.roteiro->pedidos[0].method, "POST");
    EXPECT_EQ(f.roteiro->pedidos[0].body, "<consStatServ/>");
    EXPECT_EQ(f.roteiro->pedidos[0].mimeType, "application/soap+xml; charset=utf-8");
    EXPECT_EQ(f.roteiro->pedidos[0].soapAction, "urn:acao");
    EXPECT_EQ(f.roteiro->pedidos[1].method, "GET");
    EXPECT_EQ(f.roteiro->pedidos[1].body, "");
    EXPECT_EQ(f.roteiro->pedidos[1].mimeType, "text/xml");
}

// The same sender serves both calls, so a header kept from the first would send its credentials
// along with the second.
TEST(DFeSSLHttp, AuthorizationHeaderOnlyWhenGivenAndNeverLeftOver) {
    FacadeComFake f;
    f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", "", "", "Bearer abc");
    f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", "");
    ASSERT_EQ(f.roteiro->pedidos.size(), 2u);
    EXPECT_EQ(f.roteiro->pedidos[0].headers, std::vector<std::string>{"Authorization: Bearer abc"});
    EXPECT_TRUE(f.roteiro->pedidos[1].headers.empty());
}

TEST(DFeSSLHttp, ResultCodeCheckAndErrorText) {
    FacadeComFake f;
    // The check accepts 202 as a success, not only 200.
    f.roteiro->resultCode = 202;
    EXPECT_EQ(f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", ""), "<ok/>");

    f.roteiro->resultCode = 500;
    f.roteiro->resposta = "<soap:Fault>falhou</soap:Fault>";
    // The error text gives the internal code, the HTTP code and the address, then a blank line and
    // the reply's body, so the server's fault text reaches the caller.
    EXPECT_EQ(MensagemDe([&] { f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", ""); }),
              "Erro Interno: 0\r\nErro HTTP: 500\r\nURL: https://127.0.0.1/ws\r\n\r\n<soap:Fault>falhou</soap:Fault>");
    EXPECT_EQ(f.ssl.HTTPResultCode(), 500);
    // Without the check any code returns the body.
    EXPECT_EQ(f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", "", "", "", false), "<soap:Fault>falhou</soap:Fault>");

    // A transport failure: the sender's code and description replace the raised message.
    f.roteiro->falhaInterna = 12029;
    // The script still says 500, but no HTTP answer counts after a transport failure: the HTTP
    // code is reported as 0, and the sender's description stands where the body was.
    EXPECT_EQ(MensagemDe([&] { f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", ""); }),
              "Erro Interno: 12029\r\nErro HTTP: 0\r\nURL: https://127.0.0.1/ws\r\nErro 12029\r\n");
    EXPECT_EQ(f.ssl.InternalErrorCode(), 12029);
}

TEST(DFeSSLSendThread, AWorkerSendsWithItsOwnSenderAndReturnsTheReply) {
    FacadeComFake f;
    f.ssl.SetTimeOutPorThread(true);
    // A time-out under one second is still a time-out in milliseconds, not zero seconds
    // (which would give up on any reply that takes time at all).
    f.ssl.SetTimeOut(999);
    f.roteiro->atraso = std::chrono::milliseconds(5);
    EXPECT_EQ(f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", "acao", "", "Bearer ignorado"), "<ok/>");
    ASSERT_EQ(f.roteiro->pedidos.size(), 1u);
    // The worker sends no Authorization header and always checks the result code.
    EXPECT_TRUE(f.roteiro->pedidos[0].headers.empty());
    // The facade's own sender made no transfer.
    EXPECT_EQ(f.ssl.HTTPResultCode(), 0);

    f.roteiro->atraso = std::chrono::milliseconds(0);
    f.roteiro->resultCode = 503;
    f.roteiro->resposta = "indisponivel";
    // An error raised in the worker reaches the caller's thread as an exception, with a prefix
    // that tells where it happened and the usual text after it.
    EXPECT_EQ(MensagemDe([&] { f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", ""); }),
              "Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 503\r\nURL: https://127.0.0.1/ws\r\n\r\n"
              "indisponivel");
}

TEST(DFeSSLSendThread, AWorkerPastTheDeadlineIsAbandonedAndAborted) {
    FacadeComFake f;
    f.ssl.SetTimeOutPorThread(true);
    f.ssl.SetTimeOut(50);
    // The fake sender does not answer, so only the 50 ms limit can end the wait.
    f.roteiro->bloquear = true;
    EXPECT_EQ(MensagemDe([&] { f.ssl.Enviar("<a/>", "https://127.0.0.1/ws", ""); }),
              "Timeout - Não foi possível obter a resposta do servidor");
    // The worker does not take an empty body. The GET that a direct send would make is refused as
    // an invalid parameter and never reaches the deadline.
    EXPECT_EQ(MensagemDe([&] { f.ssl.Enviar("", "https://127.0.0.1/ws", ""); }),
              "TDFeSendThread, parâmetros inválidos");
}

TEST(DFeSSLSendThread, TheFacadeMayBeDestroyedWhileAnAbandonedTransferRuns) {
    // Created outside the inner block so that its counters can still be read once the facade is
    // gone.
    auto roteiro = std::make_shared<TRoteiroEnvio>();
    roteiro->bloquear = true;
    {
        TDFeSSL ssl;
        ssl.SetUseCertificateHTTP(false);
        ssl.SetSSLHttpClass(std::make_unique<TFakeSender>(ssl, roteiro));
        ssl.SetTimeOutPorThread(true);
        // With no time to wait, the caller gives up at once, perhaps before the worker has begun
        // its transfer. Both outcomes satisfy the final check: no request and no abort, or one of
        // each.
        ssl.SetTimeOut(0);
        EXPECT_THROW(ssl.Enviar("<a/>", "https://127.0.0.1/ws", ""), EZORiDFeException);
    }
    // Destroying the facade returned: it aborted a transfer that had begun (or kept one
    // from beginning) and joined the worker instead of leaving it running on a dead facade.
    EXPECT_EQ(roteiro->abortos, static_cast<int>(roteiro->pedidos.size()));
}

}  // namespace
}  // namespace zori
