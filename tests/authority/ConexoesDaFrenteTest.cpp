// The double's front under the clients a real front meets: many slow ones at once, one that
// pipelines its requests, one that sends a body without saying its length, one silent for a
// while at each stage, and one that trickles on past its time.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/ClienteTlsCru.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/ServidorHttps.h"
#include "tests/support/TestPki.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace zori::test {
namespace {

using namespace std::chrono_literals;
using autoridade::Descricao;

// How long a test waits for what a healthy exchange brings, on a busy machine.
constexpr auto kLimite = 20s;

bool UmaResposta(const std::string& bytes) { return !RespostasHttp(bytes).empty(); }

std::string PedidoDe(TServico servico, const std::string& mensagem) {
    return PedidoHttp(Descricao(servico).caminho, Envelope(Descricao(servico).namespaceWsdl, mensagem));
}

std::string CStat(const TRespostaCrua& resposta) {
    const std::optional<std::string> ret = ResultadoDaResposta(resposta.corpo);
    return ret ? Campo(*ret, "cStat") : "sem resultado";
}

class ConexoesDaFrente : public ComAutoridade {
protected:
    // A client of the double with the company's certificate, past its handshake.
    static std::unique_ptr<TClienteTlsCru> Apertado() {
        auto cliente = std::make_unique<TClienteTlsCru>(autoridade_->Porta());
        EXPECT_TRUE(cliente->Apertar(autoridade_->CaPem(), autoridade_->Certificado().certPem,
                                     autoridade_->Certificado().chavePem, kLimite));
        return cliente;
    }
};

TEST_F(ConexoesDaFrente, ManyClientsTricklingAtOnceLeaveTheOthersServed) {
    // A third trickle their TLS handshake, a third a header line, a third a request body, a
    // byte a second: more than a front of a fixed few workers has.
    const std::string inicios[] = {
        std::string("\x16\x03\x01\x02\x00", 5),
        "POST /ws/NFeStatusServico4.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: ",
        "POST /ws/NFeStatusServico4.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\n\r\n<",
    };
    std::vector<std::unique_ptr<TClienteTlsCru>> lentos;
    for (int i = 0; i < 33; ++i) {
        auto cliente = i % 3 == 0 ? std::make_unique<TClienteTlsCru>(autoridade_->Porta()) : Apertado();
        ASSERT_TRUE(cliente->Enviar(inicios[i % 3])) << i;
        lentos.push_back(std::move(cliente));
    }
    std::atomic<bool> parar = false;
    std::thread gotejador([&] {
        for (int passo = 0; !parar; ++passo) {
            if (passo % 10 == 0)
                for (auto& cliente : lentos) cliente->Enviar("x");
            std::this_thread::sleep_for(100ms);
        }
    });

    const TRespostaSoap r = cliente_.Enviar(TServico::Status, ConsStatServ());
    parar = true;
    gotejador.join();

    ASSERT_EQ(r.erro, CURLE_OK);
    const std::optional<std::string> ret = ResultadoDaResposta(r.corpo);
    ASSERT_TRUE(ret) << r.corpo;
    EXPECT_EQ(Campo(*ret, "cStat"), "107");
}

TEST_F(ConexoesDaFrente, PipelinedRequestsAreAnsweredInOrderOnTheirConnection) {
    const auto cliente = Apertado();
    ASSERT_TRUE(cliente->Enviar(PedidoDe(TServico::Status, ConsStatServ()) +
                                PedidoDe(TServico::Consulta, ConsSitNFe(kChaveNfceTeste))));

    const TRecebido recebido =
        cliente->Receber(kLimite, [](const std::string& bytes) { return RespostasHttp(bytes).size() >= 2; });

    const std::vector<TRespostaCrua> respostas = RespostasHttp(recebido.bytes);
    ASSERT_EQ(respostas.size(), 2u) << recebido.bytes;
    EXPECT_EQ(CStat(respostas[0]), "107");
    const std::optional<std::string> consulta = ResultadoDaResposta(respostas[1].corpo);
    ASSERT_TRUE(consulta) << respostas[1].corpo;
    EXPECT_NE(consulta->find("<retConsSitNFe"), std::string::npos) << *consulta;
    const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].servico, "status");
    EXPECT_EQ(pedidos[1].servico, "consulta");
    EXPECT_EQ(pedidos[0].conexao, pedidos[1].conexao);
}

// A body whose end only the end of the connection could tell leaves no way back for a reply:
// such a request is refused at once. A body in chunks says where it ends.
TEST_F(ConexoesDaFrente, ABodyWithoutItsLengthIsRefusedWith411AndTheConnectionEnds) {
    const std::string corpo = Envelope(Descricao(TServico::Status).namespaceWsdl, ConsStatServ());
    const std::string cabecalho = " " + std::string(Descricao(TServico::Status).caminho) +
                                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml\r\n";
    char tamanho[16];
    std::snprintf(tamanho, sizeof tamanho, "%zx", corpo.size());
    struct TCaso {
        const char* nome;
        std::string pedido;
        bool fecharEnvio;
        int status;
    };
    const TCaso casos[] = {
        {"HTTP/1.0 ended by a half-close",
         "POST " + std::string(Descricao(TServico::Status).caminho) +
             " HTTP/1.0\r\nContent-Type: application/soap+xml\r\n\r\n" + corpo,
         true, 411},
        {"HTTP/1.1 without a length", "POST" + cabecalho + "\r\n" + corpo, false, 411},
        {"HTTP/1.1 in chunks",
         "POST" + cabecalho + "Transfer-Encoding: chunked\r\n\r\n" + tamanho + "\r\n" + corpo + "\r\n0\r\n\r\n", false,
         200},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto cliente = Apertado();
        ASSERT_TRUE(cliente->Enviar(c.pedido));
        if (c.fecharEnvio) cliente->FecharEnvio();
        const TRecebido recebido = cliente->Receber(kLimite, UmaResposta);
        const std::vector<TRespostaCrua> respostas = RespostasHttp(recebido.bytes);
        ASSERT_EQ(respostas.size(), 1u) << recebido.bytes;
        EXPECT_EQ(respostas[0].status, c.status);
        if (c.status == 411) {
            EXPECT_NE(recebido.bytes.find("\r\nConnection: close\r\n"), std::string::npos) << recebido.bytes;
            EXPECT_TRUE(cliente->Receber(kLimite).encerrada);
        }
    }
    const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].status, 200);
}

// Silence is no fault while a client is within its time: before its handshake, between it and
// its request, or in the middle of a request.
TEST_F(ConexoesDaFrente, AClientSilentForSecondsAtAnyStageWithinItsTimeIsServed) {
    const std::string pedido = PedidoDe(TServico::Status, ConsStatServ());
    TClienteTlsCru antesDoAperto(autoridade_->Porta());
    const auto aposOAperto = Apertado();
    const auto noMeioDoPedido = Apertado();
    ASSERT_TRUE(noMeioDoPedido->Enviar(pedido.substr(0, pedido.size() / 2)));

    std::this_thread::sleep_for(6s);

    ASSERT_TRUE(antesDoAperto.Apertar(autoridade_->CaPem(), autoridade_->Certificado().certPem,
                                      autoridade_->Certificado().chavePem, kLimite));
    ASSERT_TRUE(antesDoAperto.Enviar(pedido));
    ASSERT_TRUE(aposOAperto->Enviar(pedido));
    ASSERT_TRUE(noMeioDoPedido->Enviar(pedido.substr(pedido.size() / 2)));
    for (TClienteTlsCru* cliente : {&antesDoAperto, aposOAperto.get(), noMeioDoPedido.get()}) {
        const std::vector<TRespostaCrua> respostas = RespostasHttp(cliente->Receber(kLimite, UmaResposta).bytes);
        ASSERT_EQ(respostas.size(), 1u);
        EXPECT_EQ(CStat(respostas[0]), "107");
    }
}

// The front itself, with short limits, so that a test sees them run out.
class PrazosDaFrente : public ::testing::Test {
protected:
    PrazosDaFrente() {
        const auto certificado = Pki().EmitirServidor("IP:127.0.0.1");
        servidor_ = std::make_unique<autoridade::TServidorHttps>(
            autoridade::TMaterialTls{certificado.CertPem(), certificado.ChavePem(), Pki().CaPem()},
            [](const autoridade::TPedidoHttp&) {
                autoridade::TRespostaHttp resposta;
                resposta.contentType = "text/plain";
                resposta.corpo = "ok";
                return resposta;
            },
            limites_);
        porta_ = servidor_->Iniciar(0);
    }

    bool Apertar(TClienteTlsCru& cliente) const {
        return cliente.Apertar(Pki().CaPem(), CertEmpresa().certPem, CertEmpresa().chavePem, kLimite);
    }

    const autoridade::TLimitesHttp limites_{.pedido = 1500ms, .ociosa = 1500ms};
    std::unique_ptr<autoridade::TServidorHttps> servidor_;
    int porta_ = 0;
};

TEST_F(PrazosDaFrente, AClientIsCutWhenItsTimeIsUpHoweverItTrickles) {
    struct TCaso {
        const char* nome;
        bool apertar;
        // Sent once, then a byte every 100 ms when goteja.
        std::string primeirosBytes;
        bool goteja;
        std::chrono::milliseconds prazo;
    };
    const TCaso casos[] = {
        {"the handshake trickled", false, std::string("\x16\x03\x01\x02\x00", 5), true, limites_.pedido},
        {"a header line trickled", true, "POST / HTTP/1.1\r\nX-Lento: ", true, limites_.pedido},
        {"a body trickled", true, "POST / HTTP/1.1\r\nContent-Length: 100000\r\n\r\n", true, limites_.pedido},
        {"silent after the handshake", true, "", false, limites_.ociosa},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        auto inicio = std::chrono::steady_clock::now();
        TClienteTlsCru cliente(porta_);
        if (c.apertar) {
            ASSERT_TRUE(Apertar(cliente));
            // A request's time runs from its first byte; an idle connection's from the end of
            // the server's handshake, which comes after the client began its own.
            if (!c.primeirosBytes.empty()) inicio = std::chrono::steady_clock::now();
        }
        ASSERT_TRUE(cliente.Enviar(c.primeirosBytes));
        const auto limite = std::chrono::steady_clock::now() + kLimite;
        bool cortada = false;
        while (!cortada && std::chrono::steady_clock::now() < limite)
            cortada = (c.goteja && !cliente.Enviar("x")) || cliente.Receber(100ms).encerrada;
        const auto decorrido = std::chrono::steady_clock::now() - inicio;
        EXPECT_TRUE(cortada);
        EXPECT_GE(decorrido, c.prazo);
    }
}

}  // namespace
}  // namespace zori::test
