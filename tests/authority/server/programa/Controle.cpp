#include "tests/authority/server/programa/Controle.h"

#include <httplib.h>
#include <sys/socket.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tests/authority/server/frente/Trabalhadores.h"

namespace zori::autoridade {
namespace {

constexpr const char* kTexto = "text/plain; charset=utf-8";

// Connections the control port serves at once. Those beyond wait in the listening socket's
// queue, where they hold no descriptor of the process: the port never takes more than these
// (and the one accepted while they are busy) from the reserve the HTTPS front leaves it.
constexpr std::size_t kConexoesDeControle = 8;

// cpp-httplib's queue of connections for the control port: workers of its own serve them, and
// the thread that accepts them waits while every one is busy.
class TFilaDoControle final : public httplib::TaskQueue {
public:
    explicit TFilaDoControle(std::size_t conexoes) : maximo_(conexoes), trabalhadores_(conexoes) {}
    ~TFilaDoControle() override { shutdown(); }
    TFilaDoControle(const TFilaDoControle&) = delete;
    TFilaDoControle& operator=(const TFilaDoControle&) = delete;

    void enqueue(std::function<void()> conexao) override {
        {
            std::unique_lock guarda(lock_);
            livre_.wait(guarda, [this] { return ocupadas_ < maximo_; });
            ++ocupadas_;
        }
        trabalhadores_.Executar([this, conexao = std::move(conexao)] {
            conexao();
            {
                std::lock_guard guarda(lock_);
                --ocupadas_;
            }
            livre_.notify_one();
        });
    }
    // Serves the connections already taken, then ends the workers.
    void shutdown() override { trabalhadores_.Encerrar(); }

private:
    const std::size_t maximo_;
    std::mutex lock_;
    std::condition_variable livre_;
    std::size_t ocupadas_ = 0;
    // Last, so that it ends first, while what its tasks use still stands.
    TTrabalhadores trabalhadores_;
};

std::vector<std::string_view> Linhas(std::string_view texto) {
    std::vector<std::string_view> linhas;
    while (!texto.empty()) {
        const std::size_t fim = std::min(texto.find('\n'), texto.size());
        std::string_view linha = texto.substr(0, fim);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        if (linha.find_first_not_of(" \t") != std::string_view::npos) linhas.push_back(linha);
        texto.remove_prefix(std::min(fim + 1, texto.size()));
    }
    return linhas;
}

// "nome=valor" lines read one by one; an unknown name or a bad value throws.
template <typename F>
void ParaCadaAjuste(std::string_view corpo, F&& aplicar) {
    for (const std::string_view linha : Linhas(corpo)) {
        const std::size_t igual = linha.find('=');
        if (igual == std::string_view::npos) throw std::invalid_argument("esperado nome=valor: " + std::string(linha));
        aplicar(linha.substr(0, igual), std::string(linha.substr(igual + 1)));
    }
}

int Inteiro(const std::string& valor) {
    std::size_t usados = 0;
    const int n = std::stoi(valor, &usados);
    if (usados != valor.size()) throw std::invalid_argument("número inválido: " + valor);
    return n;
}

// Runs the command; a failure answers 400 with its reason.
template <typename F>
void Executar(httplib::Response& res, F&& comando) {
    try {
        comando();
        if (res.body.empty()) res.set_content("ok\n", kTexto);
    } catch (const std::exception& e) {
        res.status = 400;
        res.set_content(std::string(e.what()) + "\n", kTexto);
    }
}

}  // namespace

TControle::TControle(TAutoridade& autoridade, TServidorHttps& frente)
    : autoridade_(autoridade), frente_(frente), servidor_(std::make_unique<httplib::Server>()) {
    httplib::Server& s = *servidor_;
    s.new_task_queue = [] { return new TFilaDoControle(kConexoesDeControle); };
    s.set_socket_options([this](socket_t escuta) {
        httplib::default_socket_options(escuta);
        escuta_ = escuta;
    });
    s.Post("/falhas", [this](const httplib::Request& req, httplib::Response& res) {
        Executar(res, [&] {
            std::vector<TFalha> falhas;
            for (const std::string_view linha : Linhas(req.body)) falhas.push_back(LerFalha(linha));
            for (const TFalha& f : falhas) {
                if (f.tipo == TTipoFalha::Recusar && f.apos == 0)
                    frente_.Recusar(std::chrono::milliseconds(f.ms));
                else
                    autoridade_.Falhas().Armar(f);
            }
        });
    });
    s.Get("/falhas", [this](const httplib::Request&, httplib::Response& res) {
        std::string texto;
        for (const TFalha& f : autoridade_.Falhas().Armadas()) texto += TextoDaFalha(f) + "\n";
        res.set_content(texto, kTexto);
    });
    s.Delete("/falhas", [this](const httplib::Request&, httplib::Response& res) {
        Executar(res, [&] {
            autoridade_.Falhas().Limpar();
            frente_.LiberarMudos();
            frente_.Reabrir();
        });
    });
    s.Post("/zerar", [this](const httplib::Request&, httplib::Response& res) {
        Executar(res, [&] {
            autoridade_.Falhas().Limpar();
            frente_.LiberarMudos();
            frente_.Reabrir();
            autoridade_.Zerar();
            autoridade_.Relogio().Zerar();
        });
    });
    s.Post("/relogio", [this](const httplib::Request& req, httplib::Response& res) {
        Executar(res, [&] {
            const std::string corpo(Linhas(req.body).empty() ? std::string_view() : Linhas(req.body).front());
            if (corpo == "zerar") return autoridade_.Relogio().Zerar();
            ParaCadaAjuste(corpo, [&](std::string_view nome, const std::string& valor) {
                if (nome == "avancar") {
                    autoridade_.Relogio().Avancar(std::chrono::seconds(Inteiro(valor)));
                } else if (nome == "fixar") {
                    const std::optional<TInstante> instante = LerDataHora(valor);
                    if (!instante)
                        throw std::invalid_argument(
                            "data-hora inválida (AAAA-MM-DDThh:mm:ss, só dígitos em cada campo e um dia que o mês "
                            "tem, seguida de Z ou ±hh:mm, dos anos de " +
                            std::to_string(kPrimeiroAnoDoRelogio) + " a " + std::to_string(kUltimoAnoDoRelogio) +
                            "): " + valor);
                    autoridade_.Relogio().Fixar(*instante);
                } else {
                    throw std::invalid_argument("ajuste de relógio desconhecido: " + std::string(nome));
                }
            });
        });
    });
    s.Post("/ajustes", [this](const httplib::Request& req, httplib::Response& res) {
        Executar(res, [&] {
            ParaCadaAjuste(req.body, [&](std::string_view nome, const std::string& valor) {
                if (nome == "emprocessamento")
                    autoridade_.DefinirEmProcessamento(Inteiro(valor));
                else if (nome == "tmed")
                    autoridade_.DefinirTMed(Inteiro(valor));
                else if (nome == "consumoindevido")
                    autoridade_.DefinirConsumoIndevido(Inteiro(valor));
                else if (nome == "csc")
                    autoridade_.DefinirCsc(valor);
                else if (nome == "cadastro")
                    autoridade_.DefinirCadastro(valor);
                else if (nome == "contingenciaatrasada")
                    autoridade_.DefinirContingenciaAtrasada(valor);
                else if (nome == "regrasopcionais")
                    autoridade_.DefinirRegrasOpcionais(valor);
                else
                    throw std::invalid_argument("ajuste desconhecido: " + std::string(nome));
            });
        });
    });
    s.Get("/estado",
          [this](const httplib::Request&, httplib::Response& res) { res.set_content(autoridade_.Situacao(), kTexto); });
    s.Get("/instantes", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(autoridade_.Instantes(), kTexto);
    });
    s.Get("/pedidos",
          [this](const httplib::Request&, httplib::Response& res) { res.set_content(autoridade_.Diario(), kTexto); });
    s.Get(R"(/pedidos/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::optional<std::string> corpo = autoridade_.CorpoDoPedido(std::stoul(req.matches[1].str()));
        if (corpo)
            res.set_content(*corpo, "application/octet-stream");
        else
            res.status = 404;
    });
}

TControle::~TControle() {
    servidor_->stop();
    if (thread_.joinable()) thread_.join();
}

int TControle::Iniciar(int porta) {
    const int aberta = porta == 0 ? servidor_->bind_to_any_port("127.0.0.1")
                                  : (servidor_->bind_to_port("127.0.0.1", porta) ? porta : -1);
    if (aberta <= 0) throw std::runtime_error("a porta de controle " + std::to_string(porta) + " não pôde ser aberta");
    // cpp-httplib listens with a queue of 5 connections: a crowd of requests at once (a script
    // steering the double, tests run side by side) overflowed it while the few served were
    // busy, and the system dropped the rest until they were reset or gave up. Listening again
    // deepens the queue of the same socket to the HTTPS side's.
    if (::listen(escuta_, SOMAXCONN) != 0)
        throw std::runtime_error("a fila da porta de controle " + std::to_string(aberta) + " não pôde ser aumentada");
    thread_ = std::thread([this] { servidor_->listen_after_bind(); });
    // A stop before the loop runs would be lost.
    while (!servidor_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return aberta;
}

}  // namespace zori::autoridade
