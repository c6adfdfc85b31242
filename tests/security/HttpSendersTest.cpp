// The four HTTPS senders of the facade against local servers: the exchange itself (body,
// headers, client certificate, reply bytes), the failure texts with the transport codes
// the monitor's contingency rule looks for, and the proxy settings.
#include "platform/ZORiDFeException.h"
#include "platform/http/ServerTrust.h"
#include "platform/windows/internet/WinHttp.h"
#include "security/DFeHttpOpenSSL.h"
#include "security/DFeHttpWinHttp.h"
#include "security/DFeSSL.h"
#include "security/DFeSSLHttpClass.h"
#include "security/ZORiWinHTTPReqResp.h"
#include "security/ZORiWinINetReqResp.h"
#include "tests/security/LocalHttpsServer.h"
#include "tests/support/MensagemDe.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"

#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zori {
namespace {

using test::ConfiancaDeTeste;
using test::THttpsLocal;
using test::TOpcoesServidor;

constexpr const char* kSoapAction = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF";
constexpr const char* kCorpo =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope><consStatServ versao=\"4.00\">"
    "<xMotivo>Operação São Paulo</xMotivo></consStatServ></soap12:Envelope>";

struct TSender {
    TSSLHttpLib lib;
    const char* agente;
    const char* contentType;
    // The OpenSSL sender leaves the port out of the Host header on purpose.
    bool hostComPorta;
    // The OpenSSL sender hands the proxy user to its client as it is; the others take a
    // user of blanks for none.
    bool usuarioDoProxyComoVeio;
    // The SOAP transport always posts and takes no extra header lines.
    bool soPost;
};

// clang-format off
const TSender kSenders[] = {
    {TSSLHttpLib::httpWinHttp, "WinHTTP ZORi/1.0", "application/soap+xml; charset=utf-8; charset=utf-8", true, false, false},
    {TSSLHttpLib::httpWinINet, "WinINet ZORi/1.0", "application/soap+xml; charset=utf-8; charset=utf-8", true, false, false},
    {TSSLHttpLib::httpOpenSSL, "Synapse OpenSSL ZORi/1.0", "application/soap+xml; charset=utf-8", false, true, false},
    {TSSLHttpLib::httpIndy, "SOAP HTTP ZORi/1.0", "application/soap+xml; charset=utf-8", true, false, true},
};
// clang-format on

std::string NomeDoSender(TSSLHttpLib lib) { return std::string(EnumName(lib)); }

// The component's errors; any other exception goes on to the test.
const auto MensagemDe = &test::MensagemDe<EZORiDFeException>;

std::string TextoEsperado(int codigo, int http, const std::string& url, const std::string& descricao,
                          const std::string& corpo) {
    return "Erro Interno: " + std::to_string(codigo) + "\r\nErro HTTP: " + std::to_string(http) + "\r\nURL: " + url +
           "\r\n" + descricao + "\r\n" + corpo;
}

// The facade as the application sets it up: the company's A1 from PFX bytes through the
// OpenSSL back end, and the sender under test.
std::unique_ptr<TDFeSSL> Fachada(TSSLHttpLib lib, bool comCertificado = true) {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl->SetDadosPFX(test::CertEmpresa().pfx);
    ssl->SetSenha(test::CertEmpresa().senha);
    ssl->SetSSLHttpLib(lib);
    ssl->SetUseCertificateHTTP(comCertificado);
    return ssl;
}

class Senders : public ::testing::TestWithParam<TSender> {
protected:
    ConfiancaDeTeste confianca_;
};

std::string RespostaGrande() {
    // More than two reads of the senders' 32768-byte buffer, with bytes a text layer
    // would change: NUL, CR LF, UTF-8 and a lone Latin-1 byte.
    std::string r = "<retConsStatServ><xMotivo>Serviço em Operação</xMotivo>\r\n";
    for (int i = 0; r.size() < 70000; ++i) r += static_cast<char>(i % 256);
    r.resize(70000);
    return r;
}

TEST_P(Senders, PostsTheSoapBodyWithTheClientCertificateAndReturnsTheReplyBytesUnchanged) {
    THttpsLocal servidor;
    const std::string resposta = RespostaGrande();
    servidor.Post("/ws/NFeStatusServico4.asmx", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(resposta, "application/soap+xml; charset=utf-8");
    });
    servidor.Iniciar();
    auto ssl = Fachada(GetParam().lib);
    const std::string url = servidor.Url("/ws/NFeStatusServico4.asmx");

    EXPECT_EQ(ssl->Enviar(kCorpo, url, kSoapAction), resposta);
    EXPECT_EQ(ssl->HTTPResultCode(), 200);
    EXPECT_EQ(ssl->InternalErrorCode(), 0);

    const auto pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    const test::TPedidoVisto& p = pedidos[0];
    EXPECT_EQ(p.metodo, "POST");
    EXPECT_EQ(p.alvo, "/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(p.corpo, kCorpo);
    EXPECT_EQ(p.Cabecalho("Host"),
              GetParam().hostComPorta ? "127.0.0.1:" + std::to_string(servidor.Porta()) : "127.0.0.1");
    EXPECT_EQ(p.Cabecalho("Content-Type"), GetParam().contentType);
    EXPECT_EQ(p.Cabecalho("SOAPAction"), std::string("\"") + kSoapAction + "\"");
    EXPECT_EQ(p.Cabecalho("User-Agent"), GetParam().agente);
    EXPECT_EQ(p.certificadoCliente, std::string("EMPRESA TESTE LTDA:") + test::kCNPJTeste);

    // The reply's header lines, status line first (the SOAP transport hands out none).
    const auto& cabecalho = ssl->SSLHttpClass().HeaderResp();
    if (GetParam().lib == TSSLHttpLib::httpIndy) {
        EXPECT_TRUE(cabecalho.empty());
    } else {
        ASSERT_FALSE(cabecalho.empty());
        EXPECT_EQ(cabecalho.front(), "HTTP/1.1 200 OK");
        EXPECT_NE(std::find(cabecalho.begin(), cabecalho.end(), "Content-Length: 70000"), cabecalho.end());
    }
}

TEST_P(Senders, WithoutTheClientCertificateTheHandshakeFailsWithTheCertificateDemandedCode) {
    THttpsLocal servidor;
    servidor.Post("/ws", [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
    servidor.Iniciar();
    auto ssl = Fachada(GetParam().lib, /*comCertificado=*/false);
    const std::string url = servidor.Url("/ws");

    EXPECT_EQ(MensagemDe([&] { ssl->Enviar(kCorpo, url, kSoapAction); }),
              TextoEsperado(12044, 0, url,
                            "Erro: 12044 - O servidor requer um certificado de cliente para autenticação", ""));
    EXPECT_TRUE(servidor.Pedidos().empty());
    EXPECT_TRUE(ssl->NadaDoPedidoSaiu());
    // A send that reached the server clears it.
    ssl->SetUseCertificateHTTP(true);
    EXPECT_EQ(ssl->Enviar(kCorpo, url, kSoapAction), "<ok/>");
    EXPECT_FALSE(ssl->NadaDoPedidoSaiu());
}

TEST_P(Senders, AnEmptyBodyMakesAGetAndAnAuthorizationLineTravelsWithTheRequest) {
    THttpsLocal servidor;
    const auto responder = [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<ok/>", "text/xml");
    };
    servidor.Get("/ws", responder);
    servidor.Post("/ws", responder);
    servidor.Iniciar();
    auto ssl = Fachada(GetParam().lib);

    EXPECT_EQ(ssl->Enviar("", servidor.Url("/ws"), kSoapAction, "", "Bearer abc123"), "<ok/>");

    const auto pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].metodo, GetParam().soPost ? "POST" : "GET");
    EXPECT_EQ(pedidos[0].Cabecalho("Authorization"), GetParam().soPost ? "" : "Bearer abc123");
}

TEST_P(Senders, ThePerThreadModeSendsWithAWorkersOwnSenderAndGivesUpAtTheDeadline) {
    test::TServidorMudo mudo;
    THttpsLocal servidor;
    servidor.Post("/ws", [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
    servidor.Iniciar();
    auto ssl = Fachada(GetParam().lib);
    ssl->SetTimeOutPorThread(true);
    ssl->SetTimeOut(5000);

    EXPECT_EQ(ssl->Enviar(kCorpo, servidor.Url("/ws"), kSoapAction), "<ok/>");
    EXPECT_EQ(servidor.Pedidos().at(0).certificadoCliente, std::string("EMPRESA TESTE LTDA:") + test::kCNPJTeste);

    ssl->SetTimeOut(400);
    const std::string mensagem = MensagemDe(
        [&] { ssl->Enviar(kCorpo, "https://127.0.0.1:" + std::to_string(mudo.Porta()) + "/ws", kSoapAction); });
    // Whichever comes first: the transfer's own time-out or the facade's deadline.
    EXPECT_TRUE(mensagem.find("12002 - TimeOut de Requisição") != std::string::npos ||
                mensagem == "Timeout - Não foi possível obter a resposta do servidor")
        << mensagem;
}

TEST_P(Senders, AbortFromAnotherThreadEndsTheRunningTransferAndTheSenderCarriesTheNextOne) {
    test::TServidorMudo mudo;
    THttpsLocal servidor;
    servidor.Post("/ws", [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
    servidor.Iniciar();
    auto ssl = Fachada(GetParam().lib);
    ssl->SetTimeOut(120000);
    TDFeSSLHttpClass& sender = ssl->SSLHttpClass();

    auto envio = std::async(std::launch::async, [&] {
        return MensagemDe([&] {
            sender.Enviar(kCorpo, "https://127.0.0.1:" + std::to_string(mudo.Porta()) + "/ws", kSoapAction, "text/xml",
                          "", true);
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sender.Abortar();
    ASSERT_EQ(envio.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_NE(envio.get(), "");

    EXPECT_EQ(ssl->Enviar(kCorpo, servidor.Url("/ws"), kSoapAction), "<ok/>");
}

INSTANTIATE_TEST_SUITE_P(CadaSender, Senders, ::testing::ValuesIn(kSenders),
                         [](const auto& info) { return NomeDoSender(info.param.lib); });

// --- The selector ------------------------------------------------------------------------

TEST(SeletorDoSender, EachValueBuildsItsSenderAndAWorkersCopyKeepsTheStack) {
    TDFeSSL ssl;
    const std::pair<TSSLHttpLib, std::string_view> casos[] = {{TSSLHttpLib::httpWinINet, "TDFeHttpWinHttp"},
                                                              {TSSLHttpLib::httpWinHttp, "TDFeHttpWinHttp"},
                                                              {TSSLHttpLib::httpOpenSSL, "TDFeHttpOpenSSL"},
                                                              {TSSLHttpLib::httpIndy, "TDFeHttpIndy"},
                                                              {TSSLHttpLib::httpNone, "TDFeSSLHttpClass"}};
    for (const auto& [lib, classe] : casos) {
        ssl.SetSSLHttpLib(lib);
        EXPECT_EQ(ssl.SSLHttpClass().NomeClasse(), classe) << EnumName(lib);
        EXPECT_EQ(ssl.SSLHttpClass().NovaInstancia()->NomeClasse(), classe) << EnumName(lib);
    }

    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    auto& wininet = dynamic_cast<TDFeHttpWinHttp&>(ssl.SSLHttpClass());
    EXPECT_NE(dynamic_cast<TZORiWinINetReqResp*>(&wininet.WinHTTPReqResp()), nullptr);
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    auto& winhttp = dynamic_cast<TDFeHttpWinHttp&>(ssl.SSLHttpClass());
    EXPECT_NE(dynamic_cast<TZORiWinHTTPReqResp*>(&winhttp.WinHTTPReqResp()), nullptr);
    // A copy made for a worker keeps the stack of the adapter it copies.
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinINet);
    auto copia = ssl.SSLHttpClass().NovaInstancia();
    ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
    EXPECT_NE(dynamic_cast<TZORiWinINetReqResp*>(&dynamic_cast<TDFeHttpWinHttp&>(*copia).WinHTTPReqResp()), nullptr);
}

// --- Server trust ------------------------------------------------------------------------

class ConfiancaNoServidor : public ::testing::TestWithParam<TSender> {
protected:
    ~ConfiancaNoServidor() override { http::DefinirConfiancaServidor({}); }
};

TEST_P(ConfiancaNoServidor, RootsComeFromTheBundleFileAndOnlyAnExplicitSettingTurnsTheCheckOff) {
    THttpsLocal servidor;
    servidor.Post("/ws", [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
    THttpsLocal desconhecido(TOpcoesServidor{.autoridadeConfiavel = false});
    desconhecido.Post("/ws",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
    servidor.Iniciar();
    desconhecido.Iniciar();
    quiravel::test::TempFolder pasta;
    const auto bundle = pasta.Path() / "ICPBrasil.pem";
    std::ofstream(bundle, std::ios::binary) << test::AutoridadeConfiavel().CaPem();
    auto ssl = Fachada(GetParam().lib);

    http::TConfiancaServidor c;
    c.ArquivoCAs = bundle;
    http::DefinirConfiancaServidor(c);
    EXPECT_EQ(ssl->Enviar(kCorpo, servidor.Url("/ws"), kSoapAction), "<ok/>");
    EXPECT_NE(MensagemDe([&] { ssl->Enviar(kCorpo, desconhecido.Url("/ws"), kSoapAction); }).find("12175 - "),
              std::string::npos);

    c.ArquivoCAs = pasta.Path() / "nenhum.pem";
    http::DefinirConfiancaServidor(c);
    EXPECT_NE(MensagemDe([&] { ssl->Enviar(kCorpo, servidor.Url("/ws"), kSoapAction); }).find("12175 - "),
              std::string::npos);

    c.VerificarServidor = false;
    http::DefinirConfiancaServidor(c);
    EXPECT_EQ(ssl->Enviar(kCorpo, desconhecido.Url("/ws"), kSoapAction), "<ok/>");
    EXPECT_EQ(ssl->Enviar(kCorpo, servidor.Url("/ws", "localhost"), kSoapAction), "<ok/>");
}

INSTANTIATE_TEST_SUITE_P(CadaSender, ConfiancaNoServidor, ::testing::ValuesIn(kSenders),
                         [](const auto& info) { return NomeDoSender(info.param.lib); });

// --- Proxy -------------------------------------------------------------------------------

// The proxy variables libcurl would read on its own, set for the life of the object.
class TVariaveisDeProxy {
public:
    explicit TVariaveisDeProxy(const std::string& proxy) {
        for (const char* nome : kNomes) {
            const char* antes = std::getenv(nome);
            antes_.emplace_back(nome, antes ? std::optional<std::string>(antes) : std::nullopt);
            ::setenv(nome, proxy.c_str(), 1);
        }
        for (const char* nome : {"no_proxy", "NO_PROXY"}) {
            const char* antes = std::getenv(nome);
            antes_.emplace_back(nome, antes ? std::optional<std::string>(antes) : std::nullopt);
            ::unsetenv(nome);
        }
    }
    ~TVariaveisDeProxy() {
        for (const auto& [nome, valor] : antes_)
            if (valor)
                ::setenv(nome.c_str(), valor->c_str(), 1);
            else
                ::unsetenv(nome.c_str());
    }

private:
    static constexpr const char* kNomes[] = {"http_proxy",  "https_proxy", "HTTP_PROXY",
                                             "HTTPS_PROXY", "all_proxy",   "ALL_PROXY"};
    std::vector<std::pair<std::string, std::optional<std::string>>> antes_;
};

// A proxy that answers every request itself.
std::unique_ptr<THttpsLocal> ProxyLocal() {
    auto proxy = std::make_unique<THttpsLocal>(TOpcoesServidor{.tls = false});
    const auto responder = [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<pelo-proxy/>", "text/xml");
    };
    proxy->Post(".*", responder);
    proxy->Get(".*", responder);
    proxy->Iniciar();
    return proxy;
}

using Proxy = Senders;

TEST_P(Proxy, SettingsReachTheTransportAndTheCredentialsGoOnlyToTheProxy) {
    auto proxy = ProxyLocal();
    auto ssl = Fachada(GetParam().lib);
    ssl->SetProxyHost("127.0.0.1");
    ssl->SetProxyPort(std::to_string(proxy->Porta()));
    ssl->SetProxyUser("usuario");
    ssl->SetProxyPass("s3nh@");

    EXPECT_EQ(ssl->Enviar(kCorpo, "http://192.0.2.10/ws/servico", kSoapAction), "<pelo-proxy/>");

    // For the Windows stacks and the SOAP transport blanks are no user name, and a password
    // alone is never handed over.
    ssl->SetProxyUser("   ");
    EXPECT_EQ(ssl->Enviar(kCorpo, "http://192.0.2.10/ws/servico", kSoapAction), "<pelo-proxy/>");

    const auto pedidos = proxy->Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].alvo, "http://192.0.2.10/ws/servico");
    EXPECT_EQ(pedidos[0].corpo, kCorpo);
    EXPECT_EQ(pedidos[0].Cabecalho("Proxy-Authorization"), "Basic dXN1YXJpbzpzM25oQA==");
    EXPECT_FALSE(pedidos[0].Tem("Authorization"));
    if (GetParam().usuarioDoProxyComoVeio)
        EXPECT_EQ(pedidos[1].Cabecalho("Proxy-Authorization"), "Basic ICAgOnMzbmhA");
    else
        EXPECT_FALSE(pedidos[1].Tem("Proxy-Authorization"));
    EXPECT_FALSE(pedidos[1].Tem("Authorization"));
}

TEST_P(Proxy, TheEnvironmentsProxyVariablesAreNotPickedUp) {
    auto proxy = ProxyLocal();
    THttpsLocal servidor;
    servidor.Post("/ws",
                  [](const httplib::Request&, httplib::Response& res) { res.set_content("<direto/>", "text/xml"); });
    servidor.Iniciar();
    TVariaveisDeProxy variaveis(proxy->Url(""));
    auto ssl = Fachada(GetParam().lib);

    EXPECT_EQ(ssl->Enviar(kCorpo, servidor.Url("/ws"), kSoapAction), "<direto/>");
    EXPECT_TRUE(proxy->Pedidos().empty());
    EXPECT_EQ(servidor.Pedidos().size(), 1u);

    // Nor does the environment's exception list take a request off the proxy it was given.
    test::TProxyTunel tunel;
    ::setenv("no_proxy", "*", 1);
    ::setenv("NO_PROXY", "*", 1);
    ssl->SetProxyHost("127.0.0.1");
    ssl->SetProxyPort(std::to_string(tunel.Porta()));
    EXPECT_EQ(ssl->Enviar(kCorpo, servidor.Url("/ws"), kSoapAction), "<direto/>");
    EXPECT_EQ(tunel.Pedidos().size(), 1u);
    EXPECT_EQ(servidor.Pedidos().size(), 2u);
}

// The authorities are reached over HTTPS, so through a proxy every request travels in a
// tunnel: the proxy gets the CONNECT with the proxy's credentials, the server the request
// with the client certificate and without them.
TEST_P(Proxy, AnHttpsAddressTravelsThroughTheProxysTunnelAndOnlyTheProxyGetsItsCredentials) {
    test::TProxyTunel proxy;
    THttpsLocal servidor;
    servidor.Post("/ws", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<pelo-tunel/>", "text/xml");
    });
    servidor.Iniciar();
    auto ssl = Fachada(GetParam().lib);
    ssl->SetProxyHost("127.0.0.1");
    ssl->SetProxyPort(std::to_string(proxy.Porta()));
    ssl->SetProxyUser("usuario");
    ssl->SetProxyPass("s3nh@");

    EXPECT_EQ(ssl->Enviar(kCorpo, servidor.Url("/ws"), kSoapAction), "<pelo-tunel/>");

    const auto pedidosAoProxy = proxy.Pedidos();
    ASSERT_EQ(pedidosAoProxy.size(), 1u);
    const std::string& connect = pedidosAoProxy[0];
    EXPECT_EQ(connect.substr(0, connect.find("\r\n")),
              "CONNECT 127.0.0.1:" + std::to_string(servidor.Porta()) + " HTTP/1.1");
    EXPECT_NE(connect.find("\r\nProxy-Authorization: Basic dXN1YXJpbzpzM25oQA==\r\n"), std::string::npos) << connect;
    EXPECT_EQ(connect.find(kSoapAction), std::string::npos);

    const auto pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].corpo, kCorpo);
    EXPECT_EQ(pedidos[0].certificadoCliente, std::string("EMPRESA TESTE LTDA:") + test::kCNPJTeste);
    EXPECT_FALSE(pedidos[0].Tem("Proxy-Authorization"));
    EXPECT_FALSE(pedidos[0].Tem("Authorization"));
}

INSTANTIATE_TEST_SUITE_P(CadaSender, Proxy, ::testing::ValuesIn(kSenders),
                         [](const auto& info) { return NomeDoSender(info.param.lib); });

TEST(ProxyDoUsuario, WithoutAProxyOfTheirOwnTheWindowsStacksUseTheUsersInternetSetting) {
    ConfiancaDeTeste confianca;
    auto proxy = ProxyLocal();
    winhttp::DefinirProxyDoUsuario("127.0.0.1:" + std::to_string(proxy->Porta()));
    for (const TSSLHttpLib lib : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet}) {
        auto ssl = Fachada(lib);
        EXPECT_EQ(ssl->Enviar(kCorpo, "http://192.0.2.10/ws", kSoapAction), "<pelo-proxy/>") << EnumName(lib);
    }
    winhttp::DefinirProxyDoUsuario("");
    EXPECT_EQ(proxy->Pedidos().size(), 2u);
}

// --- TLS versions ------------------------------------------------------------------------

struct TVersaoTls {
    const char* nome;
    TSSLHttpLib lib;
    TSSLType tipo;
    // The versions the server accepts (0: OpenSSL's range).
    int minimo, maximo;
    bool aceita;
};

const TVersaoTls kVersoesTls[] = {
    {"WinHttp13Com13", TSSLHttpLib::httpWinHttp, TSSLType::LT_TLSv1_3, TLS1_3_VERSION, TLS1_3_VERSION, true},
    {"WinHttp12Com12", TSSLHttpLib::httpWinHttp, TSSLType::LT_TLSv1_2, TLS1_2_VERSION, TLS1_2_VERSION, true},
    {"WinHttp12Com13", TSSLHttpLib::httpWinHttp, TSSLType::LT_TLSv1_2, TLS1_3_VERSION, TLS1_3_VERSION, false},
    // The mask of "all" stops at TLS 1.2.
    {"WinHttpTodosCom13", TSSLHttpLib::httpWinHttp, TSSLType::LT_all, TLS1_3_VERSION, TLS1_3_VERSION, false},
    {"WinHttpTodosCom12", TSSLHttpLib::httpWinHttp, TSSLType::LT_all, TLS1_2_VERSION, TLS1_2_VERSION, true},
    // SSL 3 is never offered, so nothing is left to offer.
    {"WinHttpSSL3", TSSLHttpLib::httpWinHttp, TSSLType::LT_SSLv3, 0, 0, false},
    // WinINet and the SOAP transport take the system's protocols whatever the choice.
    {"WinINetSSL3", TSSLHttpLib::httpWinINet, TSSLType::LT_SSLv3, 0, 0, true},
    {"WinINet12Com13", TSSLHttpLib::httpWinINet, TSSLType::LT_TLSv1_2, TLS1_3_VERSION, TLS1_3_VERSION, true},
    {"IndySSL2", TSSLHttpLib::httpIndy, TSSLType::LT_SSLv2, 0, 0, true},
    {"OpenSSL12Com13", TSSLHttpLib::httpOpenSSL, TSSLType::LT_TLSv1_2, TLS1_3_VERSION, TLS1_3_VERSION, false},
    {"OpenSSLTodosCom13", TSSLHttpLib::httpOpenSSL, TSSLType::LT_all, TLS1_3_VERSION, TLS1_3_VERSION, true},
    {"OpenSSL13Com13", TSSLHttpLib::httpOpenSSL, TSSLType::LT_TLSv1_3, TLS1_3_VERSION, TLS1_3_VERSION, true},
};

class VersoesTls : public ::testing::TestWithParam<TVersaoTls> {
protected:
    ConfiancaDeTeste confianca_;
};

TEST_P(VersoesTls, TheTlsChoiceDecidesWhichServersAreReached) {
    const TVersaoTls& caso = GetParam();
    THttpsLocal servidor(TOpcoesServidor{.tlsMinimo = caso.minimo, .tlsMaximo = caso.maximo});
    servidor.Post("/ws", [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
    servidor.Iniciar();
    auto ssl = Fachada(caso.lib);
    ssl->SetSSLType(caso.tipo);
    const std::string url = servidor.Url("/ws");

    if (caso.aceita) {
        EXPECT_EQ(ssl->Enviar(kCorpo, url, kSoapAction), "<ok/>");
    } else {
        EXPECT_EQ(MensagemDe([&] { ssl->Enviar(kCorpo, url, kSoapAction); }),
                  TextoEsperado(12157, 0, url, "Erro: 12157 - Erro relacionado ao Canal Seguro", ""));
        EXPECT_TRUE(servidor.Pedidos().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(PorSenderEVersao, VersoesTls, ::testing::ValuesIn(kVersoesTls),
                         [](const auto& info) { return std::string(info.param.nome); });

// A library that lacks one protocol method, as an older OpenSSL would.
class TOpenSSLSemMetodo : public http::TOpenSSLBinding {
public:
    explicit TOpenSSLSemMetodo(std::string metodo) : metodo_(std::move(metodo)) {}
    bool OfereceMetodo(std::string_view nome) const override {
        return nome != metodo_ && http::TOpenSSLBinding::OfereceMetodo(nome);
    }
    std::string Versao() const override { return "OpenSSL 1.0.1u  22 Sep 2016"; }

private:
    std::string metodo_;
};

TEST(DFeHttpOpenSSL, AProtocolTheLibraryLacksFailsBeforeAnyConnection) {
    ConfiancaDeTeste confianca;
    THttpsLocal servidor;
    servidor.Post("/ws", [](const httplib::Request&, httplib::Response& res) { res.set_content("<ok/>", "text/xml"); });
    servidor.Iniciar();
    const std::string url = servidor.Url("/ws");
    auto ssl = Fachada(TSSLHttpLib::httpOpenSSL);
    auto& sender = dynamic_cast<TDFeHttpOpenSSL&>(ssl->SSLHttpClass());

    sender.HTTP().Sock().SSL().Binding = std::make_shared<TOpenSSLSemMetodo>("TLSv1_2_method");
    ssl->SetSSLType(TSSLType::LT_TLSv1_2);
    EXPECT_EQ(MensagemDe([&] { ssl->Enviar(kCorpo, url, kSoapAction); }),
              TextoEsperado(0, 0, url, "OpenSSL 1.0.1u  22 Sep 2016, não suporta LT_TLSv1_2", ""));

    // SSL 3 counts as missing in every library.
    sender.HTTP().Sock().SSL().Binding = http::OpenSSLCarregado();
    ssl->SetSSLType(TSSLType::LT_SSLv3);
    EXPECT_EQ(MensagemDe([&] { ssl->Enviar(kCorpo, url, kSoapAction); }),
              TextoEsperado(0, 0, url, std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta LT_SSLv3", ""));
    EXPECT_TRUE(servidor.Pedidos().empty());

    // With the method there, the same sender gets through.
    ssl->SetSSLType(TSSLType::LT_TLSv1_2);
    EXPECT_EQ(ssl->Enviar(kCorpo, url, kSoapAction), "<ok/>");
}

// --- Failures ---------------------------------------------------------------------------

struct TFalha {
    const char* nome;
    // The address to send to; the servers it needs live in the test.
    std::function<std::string(struct TServidoresDeFalha&)> endereco;
    int codigo;
    int http;
    const char* descricao;
    // The reply body that reaches the error text, per sender (null: same for all).
    const char* corpo;
    std::function<std::string(TSSLHttpLib)> corpoDoSender;
    // No byte of the request was written: the server never saw it.
    bool nadaSaiu = false;
};

struct TServidoresDeFalha {
    // Holds the handler of "/calado" until the test ends.
    std::mutex lock;
    std::condition_variable soltar;
    bool solto = false;
    THttpsLocal confiavel;
    THttpsLocal desconhecido{TOpcoesServidor{.autoridadeConfiavel = false}};
    test::TServidorMudo mudo;

    TServidoresDeFalha() {
        auto& r = confiavel;
        r.Post("/indisponivel", [](const httplib::Request&, httplib::Response& res) {
            res.status = 503;
            res.set_content("Serviço indisponível", "text/plain; charset=utf-8");
        });
        r.Post("/falha-soap", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("<soap:Fault><soap:Reason>Rejeição</soap:Reason></soap:Fault>", "application/soap+xml");
        });
        r.Post("/cai", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "text/xml", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write("<parcial>", 9);
                return false;  // the connection is dropped with 991 bytes still owed
            });
        });
        // The handshake and the request go through; the reply never comes.
        r.Post("/calado", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock espera(lock);
            soltar.wait_for(espera, std::chrono::seconds(30), [this] { return solto; });
            res.set_content("<tarde-demais/>", "text/xml");
        });
        r.Post("/volta", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/volta");
            res.set_content("movido", "text/plain");
        });
        r.Get("/volta", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/volta");
            res.set_content("movido", "text/plain");
        });
        desconhecido.Post("/ws", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<nunca/>", "text/xml");
        });
        confiavel.Iniciar();
        desconhecido.Iniciar();
    }
    ~TServidoresDeFalha() {
        {
            std::lock_guard guard(lock);
            solto = true;
        }
        soltar.notify_all();
    }
};

constexpr const char* kTextoTimeOut = "Erro: 12002 - TimeOut de Requisição";
constexpr const char* kTextoSemConexao = "Erro: 12029 - Conexão com o Servidor falhou";
constexpr const char* kTextoCertificadoServidor =
    "Erro: 12175 - Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor";
constexpr const char* kTextoConexaoEncerrada =
    "Erro: 12030 - A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi "
    "encontrado";

// The Windows-style senders hand out what arrived before the drop; the others keep no body
// from a transfer that did not complete.
std::string CorpoAposQueda(TSSLHttpLib lib) {
    return lib == TSSLHttpLib::httpWinHttp || lib == TSSLHttpLib::httpWinINet ? "<parcial>" : "";
}

// clang-format off
const TFalha kFalhas[] = {
    {"SemServidor", [](TServidoresDeFalha&) { return "https://127.0.0.1:" + std::to_string(test::PortaSemServidor()) + "/ws"; },
     12029, 0, kTextoSemConexao, "", nullptr, true},
    {"ServidorMudo", [](TServidoresDeFalha& s) { return "https://127.0.0.1:" + std::to_string(s.mudo.Porta()) + "/ws"; },
     12002, 0, kTextoTimeOut, "", nullptr, true},
    {"ServidorNaoResponde", [](TServidoresDeFalha& s) { return s.confiavel.Url("/calado"); }, 12002, 0, kTextoTimeOut,
     "", nullptr},
    {"ConexaoCaiNaResposta", [](TServidoresDeFalha& s) { return s.confiavel.Url("/cai"); }, 12030, 200,
     kTextoConexaoEncerrada, nullptr, CorpoAposQueda},
    {"Http503", [](TServidoresDeFalha& s) { return s.confiavel.Url("/indisponivel"); }, 0, 503, "",
     "Serviço indisponível", nullptr},
    {"FalhaSoap500", [](TServidoresDeFalha& s) { return s.confiavel.Url("/falha-soap"); }, 0, 500, "",
     "<soap:Fault><soap:Reason>Rejeição</soap:Reason></soap:Fault>", nullptr},
    {"AutoridadeDesconhecida", [](TServidoresDeFalha& s) { return s.desconhecido.Url("/ws"); }, 12175, 0,
     kTextoCertificadoServidor, "", nullptr, true},
    {"NomeDoServidorErrado", [](TServidoresDeFalha& s) { return s.confiavel.Url("/ws", "localhost"); }, 12175, 0,
     kTextoCertificadoServidor, "", nullptr, true},
    {"RedirecionamentoSemFim", [](TServidoresDeFalha& s) { return s.confiavel.Url("/volta"); }, 0, 302, "", "movido",
     nullptr},
};
// clang-format on

class FalhasDosSenders : public ::testing::TestWithParam<std::tuple<TSender, TFalha>> {
protected:
    ConfiancaDeTeste confianca_;
};

TEST_P(FalhasDosSenders, GiveTheErrorTextWithTheTransportCodeAndWhetherTheRequestLeft) {
    const auto& [sender, falha] = GetParam();
    TServidoresDeFalha servidores;
    auto ssl = Fachada(sender.lib);
    // Only the time-out rows wait for the time-out; the others get room for a loaded machine
    // (a redirect chain makes eleven TLS exchanges).
    ssl->SetTimeOut(falha.codigo == 12002 ? 400 : 10000);
    const std::string url = falha.endereco(servidores);
    const std::string corpo = falha.corpoDoSender ? falha.corpoDoSender(sender.lib) : falha.corpo;

    const std::string mensagem = MensagemDe([&] { ssl->Enviar(kCorpo, url, kSoapAction); });

    EXPECT_EQ(mensagem, TextoEsperado(falha.codigo, falha.http, url, falha.descricao, corpo));
    EXPECT_EQ(ssl->InternalErrorCode(), falha.codigo);
    EXPECT_EQ(ssl->HTTPResultCode(), falha.http);
    EXPECT_EQ(ssl->NadaDoPedidoSaiu(), falha.nadaSaiu);
    if (falha.codigo != 0) {
        EXPECT_NE(mensagem.find(std::to_string(falha.codigo) + " - "), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(CadaSenderECadaFalha, FalhasDosSenders,
                         ::testing::Combine(::testing::ValuesIn(kSenders), ::testing::ValuesIn(kFalhas)),
                         [](const auto& info) {
                             return NomeDoSender(std::get<0>(info.param).lib) + "_" + std::get<1>(info.param).nome;
                         });

}  // namespace
}  // namespace zori
