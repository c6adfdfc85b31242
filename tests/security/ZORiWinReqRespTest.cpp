// The Windows-style request/response objects over both stacks: address parts, error texts,
// redirections and an abort from another thread, against local plain-HTTP servers.
#include "platform/StrUtils.h"
#include "security/ZORiWinHTTPReqResp.h"
#include "security/ZORiWinINetReqResp.h"
#include "tests/security/LocalHttpsServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace zori {
namespace {

using test::THttpsLocal;
using test::TOpcoesServidor;

using TFabrica = std::function<std::unique_ptr<TZORiWinReqResp>()>;

struct TPilha {
    const char* nome;
    TFabrica criar;
};

const TPilha kPilhas[] = {
    {"WinHTTP", [] { return std::unique_ptr<TZORiWinReqResp>(new TZORiWinHTTPReqResp); }},
    {"WinINet", [] { return std::unique_ptr<TZORiWinReqResp>(new TZORiWinINetReqResp); }},
};

// --- Address parts and texts (no network) ------------------------------------------------

struct TEndereco {
    const char* url;
    const char* prot;
    const char* host;
    const char* port;
    std::uint16_t portNumber;
    const char* uri;
};

TEST(ZORiWinReqResp, SplitsTheAddressIntoItsParts) {
    const TEndereco casos[] = {
        {"https://nfce.sefaz.rs.gov.br/ws/NfeAutorizacao4.asmx", "https", "nfce.sefaz.rs.gov.br", "443", 443,
         "/ws/NfeAutorizacao4.asmx"},
        {"HTTPS://host:8443/a?b=1", "HTTPS", "host", "8443", 8443, "/a?b=1"},
        {"http://host:443/x", "http", "host", "443", 443, "/x"},
        {"http://host", "http", "host", "80", 80, "/"},
        {"host/caminho", "http", "host", "80", 80, "/caminho"},
        {"https://usuario:senha@host/p", "https", "host", "443", 443, "/p"},
        {"https://host:0/p", "https", "host", "0", 443, "/p"},
    };
    TZORiWinHTTPReqResp rr;
    for (const TEndereco& c : casos) {
        SCOPED_TRACE(c.url);
        rr.SetURL(c.url);
        EXPECT_EQ(rr.Prot(), c.prot);
        EXPECT_EQ(rr.Host(), c.host);
        EXPECT_EQ(rr.Port(), c.port);
        EXPECT_EQ(rr.PortNumber(), c.portNumber);
        EXPECT_EQ(rr.URI(), c.uri);
    }
}

TEST(ZORiWinReqResp, ProxyPortJoinsTheHostOnlyWhenItReadsAsANumber) {
    TZORiWinHTTPReqResp rr;
    rr.ProxyHost() = "proxy.loja";
    for (const auto& [porta, esperado] : std::vector<std::pair<std::string, std::string>>{
             {"3128", "proxy.loja:3128"}, {"0", "proxy.loja"}, {"abc", "proxy.loja"}, {"", "proxy.loja"}}) {
        rr.ProxyPort() = porta;
        EXPECT_EQ(rr.ProxyHostAndPort(), esperado) << porta;
    }
}

TEST(ZORiWinReqResp, TheFourProxySettingsAreThePartsOfTheOneProxyValue) {
    TZORiWinINetReqResp rr;
    rr.ProxyHost() = "proxy.loja";
    rr.ProxyPort() = "3128";
    rr.ProxyUser() = "caixa";
    rr.ProxyPass() = "s3nh@";
    EXPECT_EQ(rr.Proxy(), (TProxy{.Host = "proxy.loja", .Port = "3128", .User = "caixa", .Pass = "s3nh@"}));

    rr.Proxy() = {.Host = "outro.proxy", .Port = "8080", .User = "gerente", .Pass = ""};
    EXPECT_EQ(rr.ProxyHost(), "outro.proxy");
    EXPECT_EQ(rr.ProxyPort(), "8080");
    EXPECT_EQ(rr.ProxyUser(), "gerente");
    EXPECT_EQ(rr.ProxyPass(), "");
    EXPECT_EQ(rr.ProxyHostAndPort(), "outro.proxy:8080");
}

TEST(ZORiWinReqResp, ErrorTextsCarryTheCodeTheMonitorLooksFor) {
    TZORiWinHTTPReqResp rr;
    EXPECT_EQ(rr.GetWinInetError(0), "");
    EXPECT_EQ(rr.GetWinInetError(12002), "Erro: 12002 - TimeOut de Requisição");
    EXPECT_EQ(rr.GetWinInetError(12007), "Erro: 12007 - O nome do servidor não pode ser resolvido");
    EXPECT_EQ(rr.GetWinInetError(12031), "Erro: 12031 - A conexão com o servidor foi redefinida");
    EXPECT_EQ(rr.GetWinInetError(12157), "Erro: 12157 - Erro relacionado ao Canal Seguro");
    EXPECT_EQ(rr.GetWinInetError(12186),
              "Erro: 12186 - Falha ao obter a Chave Privada do Certificado para comunicação segura");
    EXPECT_EQ(rr.GetWinInetError(4242), "Erro: 4242 - ");
}

TEST(ZORiWinReqResp, ClearRestoresTheDefaultsAndKeepsAddressAndProxy) {
    TZORiWinINetReqResp rr;
    rr.SetURL("https://host/ws");
    rr.ProxyHost() = "proxy";
    rr.SetMethod("post");
    rr.MimeType = "text/xml";
    rr.SOAPAction = "acao";
    rr.TimeOut = 1;
    rr.Data = "x";
    rr.HeaderReq().push_back("A: b");
    EXPECT_EQ(rr.Method(), "POST");
    rr.Clear();
    EXPECT_EQ(rr.Method(), "GET");
    EXPECT_EQ(rr.MimeType, "text/html");
    EXPECT_EQ(rr.Charsets, "utf-8");
    EXPECT_EQ(rr.SOAPAction, "");
    EXPECT_EQ(rr.TimeOut, 10000);
    EXPECT_EQ(rr.Data, "");
    EXPECT_TRUE(rr.HeaderReq().empty());
    EXPECT_EQ(rr.SSLType, TSSLType::LT_all);
    EXPECT_EQ(rr.URL(), "https://host/ws");
    EXPECT_EQ(rr.ProxyHost(), "proxy");
}

// --- Redirections ------------------------------------------------------------------------

struct TRedirecionamento {
    const char* nome;
    int status;
    // Location relative to the server ("{base}" is replaced by the server's address).
    const char* local;
    const char* metodoSeguinte;
    const char* alvoSeguinte;
    bool repeteCorpo;
};

const TRedirecionamento kRedirecionamentos[] = {
    {"Post302CaminhoAbsoluto", 302, "/novo/lugar", "GET", "/novo/lugar", false},
    {"Post301Relativo", 301, "outro", "GET", "/a/b/outro", false},
    {"Post303", 303, "/consulta", "GET", "/consulta", false},
    {"Post307", 307, "/repete", "POST", "/repete", true},
    {"Post308EnderecoCompleto", 308, "{base}/permanente", "POST", "/permanente", true},
};

class Redirecionamentos : public ::testing::TestWithParam<std::tuple<TPilha, TRedirecionamento>> {};

TEST_P(Redirecionamentos, FollowTheLocationWithTheRightMethodAndKeepOnlyTheFinalReply) {
    // Named references rather than a structured binding, which the server's handler could not
    // capture under every compiler.
    const TPilha& pilha = std::get<0>(GetParam());
    const TRedirecionamento& caso = std::get<1>(GetParam());
    THttpsLocal servidor(TOpcoesServidor{.tls = false});
    servidor.Post("/a/b/servico", [&](const httplib::Request&, httplib::Response& res) {
        res.status = caso.status;
        res.set_header("Location", ReplaceAll(caso.local, "{base}", servidor.Url("")));
        res.set_content("pagina do redirecionamento", "text/html");
    });
    const auto final = [](const httplib::Request&, httplib::Response& res) { res.set_content("<final/>", "text/xml"); };
    for (const char* caminho : {"/novo/lugar", "/a/b/outro", "/consulta", "/repete", "/permanente"}) {
        servidor.Post(caminho, final);
        servidor.Get(caminho, final);
    }
    servidor.Iniciar();

    auto rr = pilha.criar();
    // A "/" in the query is no folder of the path.
    rr->SetURL(servidor.Url("/a/b/servico?origem=/x/y"));
    rr->MimeType = "application/soap+xml";
    std::string resposta = "sobra de antes";
    rr->Execute("<pedido/>", resposta);

    EXPECT_EQ(resposta, "<final/>");
    EXPECT_EQ(rr->HttpResultCode(), 200);
    const auto pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[1].metodo, caso.metodoSeguinte);
    EXPECT_EQ(pedidos[1].alvo, caso.alvoSeguinte);
    EXPECT_EQ(pedidos[1].corpo, caso.repeteCorpo ? "<pedido/>" : "");
    EXPECT_EQ(pedidos[1].Cabecalho("Content-Type"),
              caso.repeteCorpo ? "application/soap+xml; charset=utf-8" : "text/html; charset=utf-8");
}

INSTANTIATE_TEST_SUITE_P(CadaPilha, Redirecionamentos,
                         ::testing::Combine(::testing::ValuesIn(kPilhas), ::testing::ValuesIn(kRedirecionamentos)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).nome) + "_" + std::get<1>(info.param).nome;
                         });

class Pilhas : public ::testing::TestWithParam<TPilha> {};

TEST_P(Pilhas, TenRedirectionsAreFollowedAndTheEleventhEndsTheExchangeWithoutError) {
    THttpsLocal servidor(TOpcoesServidor{.tls = false});
    int vezes = 0;
    servidor.Get("/volta", [&](const httplib::Request&, httplib::Response& res) {
        ++vezes;
        res.status = 302;
        res.set_header("Location", "/volta");
        res.set_content("volta " + std::to_string(vezes), "text/plain");
    });
    servidor.Iniciar();

    auto rr = GetParam().criar();
    rr->SetURL(servidor.Url("/volta"));
    std::string resposta;
    rr->Execute(resposta);

    EXPECT_EQ(servidor.Pedidos().size(), 11u);
    EXPECT_EQ(rr->HttpResultCode(), 302);
    EXPECT_EQ(resposta, "volta 11");
}

TEST_P(Pilhas, ARedirectionWithoutALocationIsTheFinalReply) {
    THttpsLocal servidor(TOpcoesServidor{.tls = false});
    servidor.Get("/a/b", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_content("sem destino", "text/plain");
    });
    servidor.Iniciar();

    auto rr = GetParam().criar();
    rr->SetURL(servidor.Url("/a/b"));
    std::string resposta;
    rr->Execute(resposta);

    EXPECT_EQ(servidor.Pedidos().size(), 1u);
    EXPECT_EQ(rr->HttpResultCode(), 302);
    EXPECT_EQ(resposta, "sem destino");
}

TEST_P(Pilhas, AStepFailureNamesTheStepAndTheCodeAndClosesEverything) {
    auto rr = GetParam().criar();
    rr->SetURL("http://127.0.0.1:" + std::to_string(test::PortaSemServidor()) + "/ws");
    std::string resposta;
    try {
        rr->Execute("<a/>", resposta);
        FAIL() << "nada foi levantado";
    } catch (const EZORiWinReqResp& e) {
        EXPECT_EQ(std::string(e.what()), "Falha Enviando a Requisição. Erro: 12029 - Conexão com o Servidor falhou");
    }
    EXPECT_EQ(rr->InternalErrorCode(), 12029);
    EXPECT_EQ(rr->HttpResultCode(), 0);
    // Nothing stays open: the same object carries the next exchange.
    THttpsLocal servidor(TOpcoesServidor{.tls = false});
    servidor.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    servidor.Iniciar();
    rr->Clear();
    rr->SetURL(servidor.Url("/ok"));
    rr->Execute(resposta);
    EXPECT_EQ(resposta, "ok");
    EXPECT_EQ(rr->InternalErrorCode(), 0);
}

TEST_P(Pilhas, AbortFromAnotherThreadEndsTheExchangeThatWaitsForASilentServerOnly) {
    test::TServidorMudo mudo;
    auto rr = GetParam().criar();
    rr->SetURL("http://127.0.0.1:" + std::to_string(mudo.Porta()) + "/ws");
    rr->TimeOut = 120000;
    auto troca = std::async(std::launch::async, [&] {
        std::string resposta;
        try {
            rr->Execute("<a/>", resposta);
        } catch (const EZORiWinReqResp& e) {
            return std::string(e.what());
        }
        return std::string("(terminou sem erro)");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    rr->Abortar();
    ASSERT_EQ(troca.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const std::string mensagem = troca.get();
    EXPECT_TRUE(mensagem == "Conexão foi abortada" || mensagem.find("12017 - ") != std::string::npos) << mensagem;

    // The abort ended that exchange only.
    THttpsLocal servidor(TOpcoesServidor{.tls = false});
    servidor.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    servidor.Iniciar();
    rr->Clear();
    rr->SetURL(servidor.Url("/ok"));
    std::string resposta;
    rr->Execute(resposta);
    EXPECT_EQ(resposta, "ok");
}

INSTANTIATE_TEST_SUITE_P(CadaPilha, Pilhas, ::testing::ValuesIn(kPilhas),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
}  // namespace zori
