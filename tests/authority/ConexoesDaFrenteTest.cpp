// The double's front under the clients a real front meets: crowds of idle and slow ones, one
// that pipelines its requests, one that sends a body without saying its length, one silent
// for a while at each stage, one that trickles on past its time, one whose request is framed
// wrong, and more than the front has room for; and a crowd of requests at once at the
// control port.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/ClienteTlsCru.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/frente/ServidorHttps.h"
#include "tests/support/TestPki.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zori::test {
namespace {

using namespace std::chrono_literals;
using autoridade::Descricao;

// How long a test waits for what a healthy exchange brings, on a busy machine.
constexpr auto kLimite = 20s;
// How long a request that comes after a crowd of slow clients waits for its reply: about a
// second on a quiet machine, a few on two busy cores; a front whose threads the crowd holds
// answers after the crowd's deadlines (30 s and more).
constexpr auto kLimiteDaSonda = 10s;
// The clients of each crowd.
constexpr int kMultidao = 300;

bool UmaResposta(const std::string& bytes) { return !RespostasHttp(bytes).empty(); }

std::string PedidoDe(TServico servico, const std::string& mensagem) {
    return PedidoHttp(Descricao(servico).caminho, Envelope(Descricao(servico).namespaceWsdl, mensagem));
}

std::string CStat(const TRespostaCrua& resposta) {
    const std::optional<std::string> ret = ResultadoDaResposta(resposta.corpo);
    return ret ? Campo(*ret, "cStat") : "sem resultado";
}

// Room for every client socket of a test of crowds, in this process and in the double it
// starts, which inherits the limit.
void AbrirLimiteDeDescritores(rlim_t precisos) {
    rlimit limite{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limite), 0);
    if (limite.rlim_cur >= precisos) return;
    ASSERT_GE(limite.rlim_max, precisos) << "the system lets this process open too few descriptors";
    limite.rlim_cur = precisos;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limite), 0);
}

class ConexoesDaFrente : public ComAutoridade {
protected:
    static void SetUpTestSuite() {
        AbrirLimiteDeDescritores(3 * kMultidao + 256);
        ComAutoridade::SetUpTestSuite();
    }

    // A client of the double with the company's certificate, past its handshake.
    static std::unique_ptr<TClienteTlsCru> Apertado(std::chrono::milliseconds limite = kLimite) {
        auto cliente = std::make_unique<TClienteTlsCru>(autoridade_->Porta());
        EXPECT_TRUE(cliente->Apertar(autoridade_->CaPem(), autoridade_->Certificado().certPem,
                                     autoridade_->Certificado().chavePem, limite));
        return cliente;
    }
};

// Hundreds of clients that say nothing, or next to nothing, hold no thread of the front: a
// request that comes after each crowd is answered (in about a second on a quiet machine; the
// limit covers a busy one), and the crowd is still held, not cut to make way.
TEST_F(ConexoesDaFrente, HundredsOfIdleSilentAndTricklingClientsLeaveTheOthersServed) {
    const std::string pedido = PedidoDe(TServico::Status, ConsStatServ());
    // The tricklers: a third in their TLS handshake, a third in a header line, a third in a
    // request body, a byte a second.
    const std::string inicios[] = {
        std::string("\x16\x03\x01\x02\x00", 5),
        "POST /ws/NFeStatusServico4.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: ",
        "POST /ws/NFeStatusServico4.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\n\r\n<",
    };
    enum class TMultidao { Ociosos, Mudos, Gotejando };
    const std::pair<TMultidao, const char*> multidoes[] = {
        {TMultidao::Ociosos, "idle after their handshake"},
        {TMultidao::Mudos, "silent before their handshake"},
        {TMultidao::Gotejando, "trickling"},
    };
    std::vector<std::unique_ptr<TClienteTlsCru>> ociosos;
    std::vector<std::unique_ptr<TClienteTlsCru>> mudos;
    std::vector<std::unique_ptr<TClienteTlsCru>> gotejando;
    std::mutex lockGotejando;
    const std::jthread gotejador([&](std::stop_token parar) {
        for (int passo = 0; !parar.stop_requested(); ++passo) {
            if (passo % 10 == 0) {
                std::lock_guard guarda(lockGotejando);
                for (auto& cliente : gotejando) cliente->Enviar("x");
            }
            std::this_thread::sleep_for(100ms);
        }
    });
    for (const auto& [multidao, nome] : multidoes) {
        SCOPED_TRACE(nome);
        for (int i = 0; i < kMultidao; ++i) {
            if (multidao == TMultidao::Ociosos) {
                ociosos.push_back(Apertado(kLimiteDaSonda));
            } else if (multidao == TMultidao::Mudos) {
                mudos.push_back(std::make_unique<TClienteTlsCru>(autoridade_->Porta()));
            } else {
                auto cliente =
                    i % 3 == 0 ? std::make_unique<TClienteTlsCru>(autoridade_->Porta()) : Apertado(kLimiteDaSonda);
                ASSERT_TRUE(cliente->Enviar(inicios[i % 3])) << i;
                std::lock_guard guarda(lockGotejando);
                gotejando.push_back(std::move(cliente));
            }
            // A front that holds a thread per client stops here: no need to wait for it 300 times.
            if (HasFailure()) return;
        }
        const auto sonda = Apertado(kLimiteDaSonda);
        ASSERT_TRUE(sonda->Enviar(pedido));
        const std::vector<TRespostaCrua> respostas = RespostasHttp(sonda->Receber(kLimiteDaSonda, UmaResposta).bytes);
        ASSERT_EQ(respostas.size(), 1u);
        EXPECT_EQ(CStat(respostas[0]), "107");
    }
    // The first of them all is still there to be served.
    ASSERT_TRUE(ociosos.front()->Enviar(pedido));
    const std::vector<TRespostaCrua> respostas =
        RespostasHttp(ociosos.front()->Receber(kLimiteDaSonda, UmaResposta).bytes);
    ASSERT_EQ(respostas.size(), 1u);
    EXPECT_EQ(CStat(respostas[0]), "107");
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

// The front itself, in this process, within the limits a test gives: its handler answers
// with the request's body, and holds the reply to a body of "segurar" until the test lets it
// go.
class TFrenteEmProcesso {
public:
    explicit TFrenteEmProcesso(const autoridade::TLimitesHttp& limites) {
        const auto certificado = Pki().EmitirServidor("IP:127.0.0.1");
        servidor_ = std::make_unique<autoridade::TServidorHttps>(
            autoridade::TMaterialTls{certificado.CertPem(), certificado.ChavePem(), Pki().CaPem()},
            [this](const autoridade::TPedidoHttp& pedido) { return Atender(pedido); }, limites);
        porta_ = servidor_->Iniciar(0);
    }
    ~TFrenteEmProcesso() {
        Soltar();
        servidor_.reset();
    }

    int Porta() const { return porta_; }
    // A client past its handshake; the handshake failing fails the test.
    std::unique_ptr<TClienteTlsCru> Apertado() const {
        auto cliente = std::make_unique<TClienteTlsCru>(porta_);
        EXPECT_TRUE(cliente->Apertar(Pki().CaPem(), CertEmpresa().certPem, CertEmpresa().chavePem, kLimite));
        return cliente;
    }
    // The bodies of the requests the handler was given, in order.
    std::vector<std::string> Corpos() const {
        std::lock_guard guarda(lock_);
        return corpos_;
    }
    // Waits until the handler holds a reply; false past the limit.
    bool AguardarSegurado() {
        std::unique_lock guarda(lock_);
        return mudou_.wait_for(guarda, kLimite, [this] { return segurados_ > 0; });
    }
    void Soltar() {
        {
            std::lock_guard guarda(lock_);
            solto_ = true;
        }
        mudou_.notify_all();
    }

private:
    autoridade::TRespostaHttp Atender(const autoridade::TPedidoHttp& pedido) {
        std::unique_lock guarda(lock_);
        corpos_.push_back(pedido.corpo);
        if (pedido.corpo == "segurar") {
            ++segurados_;
            mudou_.notify_all();
            mudou_.wait(guarda, [this] { return solto_; });
        }
        autoridade::TRespostaHttp resposta;
        resposta.contentType = "text/plain";
        resposta.corpo = pedido.corpo;
        return resposta;
    }

    mutable std::mutex lock_;
    std::condition_variable mudou_;
    std::vector<std::string> corpos_;
    int segurados_ = 0;
    bool solto_ = false;
    std::unique_ptr<autoridade::TServidorHttps> servidor_;
    int porta_ = 0;
};

// Short limits, so that a test sees them run out.
class PrazosDaFrente : public ::testing::Test {
protected:
    bool Apertar(TClienteTlsCru& cliente) const {
        return cliente.Apertar(Pki().CaPem(), CertEmpresa().certPem, CertEmpresa().chavePem, kLimite);
    }

    const autoridade::TLimitesHttp limites_{.pedido = 1500ms, .ociosa = 1500ms};
    TFrenteEmProcesso frente_{limites_};
    const int porta_ = frente_.Porta();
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

// Framing that could be read two ways is refused at once, before the request's time is up
// (which would answer 408), and never reaches the handler; sound framing reaches it with the
// body whole.
TEST_F(PrazosDaFrente, MalformedFramingIsRefusedAtOnceAndSoundFramingGetsItsBodyWhole) {
    const std::string inicio = "POST /eco HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const std::string emPedacos = inicio + "Transfer-Encoding: chunked\r\n\r\n";
    struct TCaso {
        const char* nome;
        std::string pedido;
        int status;
        // The body the handler answers with, for a request it was given.
        std::string corpo;
    };
    const TCaso casos[] = {
        {"a negative Content-Length", inicio + "Content-Length: -5\r\n\r\nabcde", 400, ""},
        {"a signed Content-Length", inicio + "Content-Length: +5\r\n\r\nabcde", 400, ""},
        {"a non-numeric Content-Length", inicio + "Content-Length: cinco\r\n\r\nabcde", 400, ""},
        {"an empty Content-Length", inicio + "Content-Length:\r\n\r\nabcde", 400, ""},
        {"two Content-Lengths that differ", inicio + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nabcde", 400, ""},
        {"a list of Content-Lengths that differ", inicio + "Content-Length: 5, 6\r\n\r\nabcde", 400, ""},
        {"a Content-Length beside chunks", emPedacos + "Content-Length: 5\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 400, ""},
        {"chunks applied twice", inicio + "Transfer-Encoding: chunked, chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 400,
         ""},
        {"a chunk size that is no number", emPedacos + "zz\r\nabcde\r\n0\r\n\r\n", 400, ""},
        {"a chunk longer than its size", emPedacos + "3\r\nabcde\r\n0\r\n\r\n", 400, ""},
        {"blanks before a header's colon", inicio + "Content-Length : 5\r\n\r\nabcde", 400, ""},
        {"a folded header line", inicio + "X-Dobra: a\r\n b\r\nContent-Length: 5\r\n\r\nabcde", 400, ""},
        {"a coding other than chunked", inicio + "Transfer-Encoding: gzip\r\n\r\nabcde", 501, ""},
        {"a header block past 64 KiB", inicio + "X-Longo: " + std::string(70000, 'a') + "\r\n\r\n", 431, ""},
        // A reader that takes no body for a GET would take this one's for the next request.
        {"a GET whose Content-Length is past the largest body",
         "GET /eco HTTP/1.1\r\nContent-Length: 9000000\r\n\r\nPOST /eco HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde",
         413, ""},
        {"a bare LF in a header line", inicio + "X-Solto: a\nContent-Length: 5\r\n\r\nabcde", 400, ""},
        {"a NUL in a header value", inicio + "X-Nulo: a" + std::string(1, '\0') + "b\r\nContent-Length: 5\r\n\r\nabcde",
         400, ""},
        {"two equal Content-Lengths", inicio + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nabcde", 200, "abcde"},
        {"chunks with an extension and a trailer field",
         emPedacos + "3;nome=valor\r\nabc\r\n2\r\nde\r\n0\r\nX-Soma: md5\r\nX-Outro: 1\r\n\r\n", 200, "abcde"},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto cliente = frente_.Apertado();
        ASSERT_TRUE(cliente->Enviar(c.pedido));
        const TRecebido recebido = cliente->Receber(kLimite, UmaResposta);
        const std::vector<TRespostaCrua> respostas = RespostasHttp(recebido.bytes);
        EXPECT_EQ(respostas.size(), 1u) << recebido.bytes;
        if (respostas.empty()) continue;
        EXPECT_EQ(respostas[0].status, c.status);
        EXPECT_EQ(respostas[0].corpo, c.corpo);
        if (c.status != 200) {
            EXPECT_NE(recebido.bytes.find("\r\nConnection: close\r\n"), std::string::npos) << recebido.bytes;
            EXPECT_TRUE(cliente->Receber(kLimite).encerrada);
        }
    }
    EXPECT_EQ(frente_.Corpos(), (std::vector<std::string>{"abcde", "abcde"}));
}

TEST_F(PrazosDaFrente, ABodyThatStopsShortIsAnswered408AtItsDeadline) {
    const auto cliente = frente_.Apertado();
    const auto inicio = std::chrono::steady_clock::now();
    ASSERT_TRUE(cliente->Enviar("POST /eco HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\nabcde"));

    const TRecebido recebido = cliente->Receber(kLimite);

    EXPECT_GE(std::chrono::steady_clock::now() - inicio, limites_.pedido);
    const std::vector<TRespostaCrua> respostas = RespostasHttp(recebido.bytes);
    ASSERT_EQ(respostas.size(), 1u) << recebido.bytes;
    EXPECT_EQ(respostas[0].status, 408);
    EXPECT_TRUE(recebido.encerrada);
    EXPECT_TRUE(frente_.Corpos().empty());
}

// A client that asks to be told before it sends its body is told, and its body then reaches
// the handler once.
TEST_F(PrazosDaFrente, AClientThatWaitsToBeToldToSendItsBodyIsTold) {
    const auto cliente = frente_.Apertado();
    ASSERT_TRUE(
        cliente->Enviar("POST /eco HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n"));
    ASSERT_EQ(RespostasHttp(cliente->Receber(kLimite, UmaResposta).bytes).at(0).status, 100);

    ASSERT_TRUE(cliente->Enviar("abcde"));
    const std::vector<TRespostaCrua> respostas = RespostasHttp(cliente->Receber(kLimite, UmaResposta).bytes);
    ASSERT_EQ(respostas.size(), 1u);
    EXPECT_EQ(respostas[0].status, 200);
    EXPECT_EQ(respostas[0].corpo, "abcde");
}

// At its cap the front closes, to serve a new connection, the one that has waited longest for
// its handshake or its next request; one receiving a request only when no other is left, and
// one whose request is being answered never.
TEST(LimiteDaFrente, AtItsCapTheConnectionWaitingLongestMakesRoomAndOneReceivingARequestIsKept) {
    TFrenteEmProcesso frente({.conexoes = 4});
    const auto respondendo = frente.Apertado();
    ASSERT_TRUE(respondendo->Enviar(PedidoHttp("/eco", "segurar")));
    ASSERT_TRUE(frente.AguardarSegurado());
    const auto aMeio = frente.Apertado();
    ASSERT_TRUE(aMeio->Enviar("POST /eco HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"));
    const auto ociosa = frente.Apertado();
    const auto semAperto = std::make_unique<TClienteTlsCru>(frente.Porta());

    // Idle since its handshake, in its handshake since it came, then the first new one, idle
    // since its reply; never the one in the middle of its request, older than them all.
    std::vector<std::unique_ptr<TClienteTlsCru>> novas;
    const std::vector<std::function<TClienteTlsCru*()>> aFechar{[&] { return ociosa.get(); },
                                                                [&] { return semAperto.get(); },
                                                                [&] { return novas.front().get(); }};
    for (const auto& fechada : aFechar) {
        const auto& nova = novas.emplace_back(frente.Apertado());
        ASSERT_TRUE(nova->Enviar(PedidoHttp("/eco", "nova")));
        const std::vector<TRespostaCrua> respostas = RespostasHttp(nova->Receber(kLimite, UmaResposta).bytes);
        ASSERT_EQ(respostas.size(), 1u);
        EXPECT_EQ(respostas[0].corpo, "nova");
        EXPECT_TRUE(fechada()->Receber(kLimite).encerrada);
    }

    ASSERT_TRUE(aMeio->Enviar("defghij"));
    const std::vector<TRespostaCrua> doMeio = RespostasHttp(aMeio->Receber(kLimite, UmaResposta).bytes);
    ASSERT_EQ(doMeio.size(), 1u);
    EXPECT_EQ(doMeio[0].corpo, "abcdefghij");
    frente.Soltar();
    const std::vector<TRespostaCrua> respostas = RespostasHttp(respondendo->Receber(kLimite, UmaResposta).bytes);
    ASSERT_EQ(respostas.size(), 1u);
    EXPECT_EQ(respostas[0].corpo, "segurar");
}

// TCP connections that say nothing, opened one after the other for as long as the server's
// socket takes them: each within the limit, and none once one is not.
class TConexoesMudas {
public:
    TConexoesMudas(int porta, int quantas, std::chrono::milliseconds limite) {
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < quantas; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (s < 0) return;
            sockets_.push_back(s);
            if (::connect(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0) continue;
            pollfd p{s, POLLOUT, 0};
            int erro = 0;
            socklen_t tamanho = sizeof erro;
            if (errno != EINPROGRESS || poll(&p, 1, static_cast<int>(limite.count())) != 1 ||
                getsockopt(s, SOL_SOCKET, SO_ERROR, &erro, &tamanho) != 0 || erro != 0)
                return;
        }
    }
    ~TConexoesMudas() {
        for (const int s : sockets_) ::close(s);
    }
    TConexoesMudas(const TConexoesMudas&) = delete;
    TConexoesMudas& operator=(const TConexoesMudas&) = delete;

    std::size_t Abertas() const { return sockets_.size(); }

private:
    std::vector<int> sockets_;
};

// The double itself at a low descriptor limit: room for 136 connections (200 less its
// reserve), which a crowd of silent clients fills.
class FrenteNoLimiteDeDescritores : public ConexoesDaFrente {
protected:
    static void SetUpTestSuite() {
        AbrirLimiteDeDescritores(3 * kMultidao + 256);
        TOpcoesAutoridade opcoes;
        opcoes.limiteDeDescritores = 200;
        autoridade_ = std::make_unique<TAutoridadeLocal>(opcoes);
    }

    // The status request on the connection is answered.
    static void Servida(TClienteTlsCru& cliente) {
        ASSERT_TRUE(cliente.Enviar(PedidoDe(TServico::Status, ConsStatServ())));
        const std::vector<TRespostaCrua> respostas = RespostasHttp(cliente.Receber(kLimite, UmaResposta).bytes);
        ASSERT_EQ(respostas.size(), 1u);
        EXPECT_EQ(CStat(respostas[0]), "107");
    }
};

// A crowd of silent clients comes past the cap again and again: each of them makes room by
// closing another of the crowd, never the upload in progress, which ends and is answered.
TEST_F(FrenteNoLimiteDeDescritores, AnUploadInProgressOutlivesAFloodOfSilentConnections) {
    // A status request of 256 KiB: its envelope and blanks after it.
    const std::string corpo = Envelope(Descricao(TServico::Status).namespaceWsdl, ConsStatServ());
    const std::string pedido =
        PedidoHttp(Descricao(TServico::Status).caminho, corpo + std::string(256 * 1024 - corpo.size(), '\n'));
    const auto enviando = Apertado();
    ASSERT_TRUE(enviando->Enviar(pedido.substr(0, pedido.size() / 2)));

    std::vector<std::unique_ptr<TClienteTlsCru>> mudos;
    for (int i = 0; i < kMultidao; ++i) mudos.push_back(std::make_unique<TClienteTlsCru>(autoridade_->Porta()));
    // Served once the front has taken the whole crowd before it.
    Servida(*Apertado());

    ASSERT_TRUE(enviando->Enviar(pedido.substr(pedido.size() / 2)));
    const std::vector<TRespostaCrua> respostas = RespostasHttp(enviando->Receber(kLimite, UmaResposta).bytes);
    ASSERT_EQ(respostas.size(), 1u);
    EXPECT_EQ(CStat(respostas[0]), "107");
}

// The control port takes a few connections at once and leaves the others waiting in its
// socket's queue: a crowd of silent ones there holds none of the descriptors the HTTPS front
// counts on, and the front closes none of its kept connections to take new ones. (A port
// that took them all would take every descriptor left.)
TEST_F(FrenteNoLimiteDeDescritores, SilentConnectionsToTheControlPortLeaveTheFrontItsDescriptors) {
    std::vector<std::unique_ptr<TClienteTlsCru>> mantidas;
    for (int i = 0; i < 100; ++i) mantidas.push_back(Apertado());
    const TConexoesMudas naPortaDeControle(autoridade_->PortaControle(), kMultidao, 3s);
    ASSERT_GT(naPortaDeControle.Abertas(), 0u);

    for (int i = 0; i < 30; ++i) Servida(*Apertado());
    for (const auto& mantida : mantidas) Servida(*mantida);
}

// What one connection of a crowd got: the bytes of its answer, or the error (errno) that
// ended it.
struct TDesfecho {
    std::string bytes;
    int erro = 0;
};

// The request sent on connections to the port, all of them connecting at once before any is
// answered, and each answer read to its end (the request asks the server to close); one loop
// moves them all. A connection still open once none has moved for the pause given ends with
// ETIME: a server that serves each in its turn always moves one within a pause of seconds.
std::vector<TDesfecho> DeUmaVez(int porta, std::size_t conexoes, const std::string& pedido,
                                std::chrono::milliseconds pausa) {
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<TDesfecho> desfechos(conexoes);
    std::vector<int> sockets(conexoes, -1);
    std::vector<bool> enviado(conexoes, false);
    const auto encerrar = [&](std::size_t i, int erro) {
        desfechos[i].erro = erro;
        ::close(sockets[i]);
        sockets[i] = -1;
    };
    for (std::size_t i = 0; i < conexoes; ++i) {
        sockets[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (sockets[i] < 0) {
            desfechos[i].erro = errno;
            continue;
        }
        if (::connect(sockets[i], reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 &&
            errno != EINPROGRESS)
            encerrar(i, errno);
    }
    for (;;) {
        std::vector<pollfd> abertas;
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < conexoes; ++i) {
            if (sockets[i] < 0) continue;
            abertas.push_back({sockets[i], static_cast<short>(enviado[i] ? POLLIN : POLLOUT), 0});
            indices.push_back(i);
        }
        if (abertas.empty()) return desfechos;
        if (::poll(abertas.data(), abertas.size(), static_cast<int>(pausa.count())) <= 0) {
            for (const std::size_t i : indices) encerrar(i, ETIME);
            return desfechos;
        }
        for (std::size_t k = 0; k < abertas.size(); ++k) {
            if (abertas[k].revents == 0) continue;
            const std::size_t i = indices[k];
            if (!enviado[i]) {
                int erro = 0;
                socklen_t tamanho = sizeof erro;
                if (getsockopt(sockets[i], SOL_SOCKET, SO_ERROR, &erro, &tamanho) != 0) erro = errno;
                // A request this small goes whole in one send on a new connection.
                if (erro == 0 && ::send(sockets[i], pedido.data(), pedido.size(), MSG_NOSIGNAL) !=
                                     static_cast<ssize_t>(pedido.size()))
                    erro = errno;
                if (erro != 0)
                    encerrar(i, erro);
                else
                    enviado[i] = true;
                continue;
            }
            char bloco[4096];
            const ssize_t lidos = ::recv(sockets[i], bloco, sizeof bloco, 0);
            if (lidos > 0)
                desfechos[i].bytes.append(bloco, static_cast<std::size_t>(lidos));
            else if (lidos == 0)
                encerrar(i, 0);
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                encerrar(i, errno);
        }
    }
}

// The control port with room in this process for a crowd of clients at once.
class PortaDeControle : public ConexoesDaFrente {
protected:
    static constexpr std::size_t kPedidosDeUmaVez = 2000;
    static void SetUpTestSuite() {
        AbrirLimiteDeDescritores(kPedidosDeUmaVez + 256);
        ComAutoridade::SetUpTestSuite();
    }
};

// Two thousand requests to the control port at once (tests run side by side, a script
// steering the double): the port serves a few at a time and the others wait their turn in
// its socket's queue, none reset by the system nor left to give up on its connection.
TEST_F(PortaDeControle, ACrowdOfRequestsAtOnceIsAnsweredWhole) {
    const std::vector<TDesfecho> desfechos =
        DeUmaVez(autoridade_->PortaControle(), kPedidosDeUmaVez,
                 "GET /falhas HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 60s);
    std::map<std::string, std::size_t> porDesfecho;
    for (const TDesfecho& d : desfechos)
        ++porDesfecho[d.erro != 0 ? std::strerror(d.erro) : d.bytes.substr(0, d.bytes.find("\r\n"))];
    EXPECT_EQ(porDesfecho, (std::map<std::string, std::size_t>{{"HTTP/1.1 200 OK", kPedidosDeUmaVez}}));
}

}  // namespace
}  // namespace zori::test
