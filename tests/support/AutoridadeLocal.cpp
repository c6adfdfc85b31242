/*
 * Runs the double as a child process and steers it from the test. The constructor lays out the
 * certificates in the run's folder, spawns the program and waits until both of its ports appear in
 * a file, so a constructed object can be used at once. Clients reach the services by HTTPS on one
 * port; the object's own calls go by plain HTTP to the control port. These calls pass through one
 * helper that turns a refusal into an exception, and the queries split its reply into lines and
 * fields. The destructor stops and reaps the child.
 */
#include "tests/support/AutoridadeLocal.h"

#include "tests/authority/server/programa/TabelaServicos.h"

#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zori::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kEsperaPelaPorta = 30s;
// The time the child has to end after SIGTERM before the destructor sends SIGKILL.
constexpr auto kEsperaPeloFim = 5s;

// A file that is missing or can't be opened gives an empty text, not an error. The constructor's
// wait relies on this, as the ports file may not exist yet when it is first read.
std::string LerArquivo(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::ostringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

// Replaces what the file held. Binary mode matters because the PFX goes through here too.
void EscreverArquivo(const std::filesystem::path& caminho, const std::string& texto) {
    std::ofstream arquivo(caminho, std::ios::binary | std::ios::trunc);
    if (!(arquivo << texto)) throw std::runtime_error("não foi possível escrever " + caminho.string());
}

// The environment variable, when set, wins over the folder fixed at build time.
std::string PastaSchemas() {
    const char* pasta = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return pasta != nullptr ? pasta : QUIRAVEL_TEST_SCHEMA_DIR;
}

// The value of "nome=N" in the ports file; 0 when it is not there yet.
int Valor(const std::string& texto, const std::string& nome) {
    // With "porta=40123" and the name "porta", the match is at 0 and the number starts at 0 + 5 +
    // 1 = 6; atoi stops at the end of the line.
    const std::size_t inicio = texto.find(nome + "=");
    return inicio == std::string::npos ? 0 : std::atoi(texto.c_str() + inicio + nome.size() + 1);
}

// Checks at least once, then every 10 ms until the time is up. True means the child has also been
// reaped, so its pid must not be signalled or waited for again.
bool Terminou(pid_t pid, std::chrono::steady_clock::duration prazo) {
    const auto limite = std::chrono::steady_clock::now() + prazo;
    do {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < limite);
    return false;
}

// Empty fields in the middle are kept, but a separator at the end adds none: "a\n" gives one
// field, and an empty text gives none.
std::vector<std::string> Campos(const std::string& linha, char separador) {
    std::vector<std::string> campos;
    std::istringstream entrada(linha);
    for (std::string campo; std::getline(entrada, campo, separador);) campos.push_back(campo);
    return campos;
}

}  // namespace

TAutoridadeLocal::TAutoridadeLocal(TOpcoesAutoridade opcoes) : opcoes_(std::move(opcoes)) {
    const std::filesystem::path& pasta = pasta_.Path();
    std::filesystem::path pki = opcoes_.pki;
    if (pki.empty()) {
        pki = pasta;
        const auto servidor = Pki().EmitirServidor("IP:127.0.0.1");
        EscreverArquivo(pasta / "ca.pem", Pki().CaPem());
        EscreverArquivo(pasta / "servidor.pem", servidor.CertPem());
        EscreverArquivo(pasta / "servidor-chave.pem", servidor.ChavePem());
        certificado_ = CertEmpresa();
    } else {
        certificado_.pfx = LerArquivo(pki / "cliente.pfx");
        certificado_.senha = opcoes_.senhaPfx;
        certificado_.certPem = LerArquivo(pki / "cliente.pem");
        certificado_.chavePem = LerArquivo(pki / "cliente-chave.pem");
    }
    caPem_ = LerArquivo(pki / "ca.pem");
    // Written in both cases, so that ArquivoPfx() is valid even when the PKI folder is another
    // one.
    EscreverArquivo(ArquivoPfx(), certificado_.pfx);

    const std::filesystem::path portas = pasta / "portas";
    // clang-format off
    std::vector<std::string> argumentos{QUIRAVEL_AUTORIDADE_LOCAL,
                                        "--schemas", PastaSchemas(),
                                        "--pki", pki.string(),
                                        "--arquivo-portas", portas.string(),
                                        "--ambiente", std::to_string(opcoes_.ambiente),
                                        "--uf", opcoes_.uf,
                                        "--em-processamento", std::to_string(opcoes_.emProcessamento),
                                        "--tmed", std::to_string(opcoes_.tMed)};
    argumentos.insert(argumentos.end(), opcoes_.argumentos.begin(), opcoes_.argumentos.end());
    // clang-format on
    // The program is the one prlimit runs (in the same process) under the limit given.
    if (opcoes_.limiteDeDescritores > 0) {
        // A limit of 64 gives "--nofile=64:64", soft and hard alike. The full path is needed
        // because posix_spawn does not search PATH.
        const std::string limite = std::to_string(opcoes_.limiteDeDescritores);
        argumentos.insert(argumentos.begin(), {"/usr/bin/prlimit", "--nofile=" + limite + ":" + limite, "--"});
    }
    // These pointers reach into the strings of argumentos, so the list must be complete before
    // this point: a later insertion could leave them dangling.
    std::vector<char*> argv;
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string registro = (pasta / "autoridade.log").string();
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, registro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in the order they were added: standard output is already the log here, so
    // errors land in the same file.
    posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn returns the error number instead of setting errno, hence strerror(erro) below.
    const int erro = posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) throw std::runtime_error(std::string("autoridade local não iniciou: ") + std::strerror(erro));

    const auto limite = std::chrono::steady_clock::now() + kEsperaPelaPorta;
    // Both ports are needed, so a file read while it holds only one of them keeps the loop going.
    while (porta_ == 0 || portaControle_ == 0) {
        // A child that dies while starting is noticed at once instead of after the full wait, and
        // its log goes into the exception. This waitpid reaps it, so the pid is no longer ours.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("autoridade local terminou ao iniciar:\n" + LerArquivo(registro));
        }
        if (std::chrono::steady_clock::now() > limite) throw std::runtime_error("autoridade local não abriu a porta");
        std::this_thread::sleep_for(10ms);
        const std::string texto = LerArquivo(portas);
        porta_ = Valor(texto, "porta");
        portaControle_ = Valor(texto, "controle");
    }
}

TAutoridadeLocal::~TAutoridadeLocal() {
    // With -1, kill would signal every process this user may signal, and with 0 the whole process
    // group.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!Terminou(pid_, kEsperaPeloFim)) {
        kill(pid_, SIGKILL);
        // SIGKILL can't be ignored, so this wait has no time limit; it keeps the child from
        // staying a zombie.
        waitpid(pid_, nullptr, 0);
    }
}

std::string TAutoridadeLocal::Url(TServico servico) const {
    return "https://127.0.0.1:" + std::to_string(porta_) + std::string(autoridade::Descricao(servico).caminho);
}

const TCertificadoTeste& TAutoridadeLocal::Certificado() const { return certificado_; }

std::string TAutoridadeLocal::CaPem() const { return caPem_; }

void TAutoridadeLocal::InstalarConfianca(const std::filesystem::path& pasta) const {
    EscreverArquivo(pasta / "ICPBrasil.pem", CaPem());
}

// Port, state and environment come from this object, so the table matches what the running double
// was told to play.
void TAutoridadeLocal::EscreverTabelaServicos(const std::filesystem::path& arquivo, bool nomesSoap) const {
    autoridade::TOpcoesTabela opcoes;
    opcoes.porta = porta_;
    opcoes.uf = opcoes_.uf;
    opcoes.ambiente = opcoes_.ambiente;
    opcoes.nomesSoap = nomesSoap;
    const std::string base =
        LerArquivo(std::filesystem::path(QUIRAVEL_TEST_SOURCE_DIR) / "resources" / "ZORiNFeServicos.ini");
    // An unreadable table arrives here as an empty text.
    if (base.empty()) throw std::runtime_error("tabela de serviços do projeto não encontrada");
    EscreverArquivo(arquivo, autoridade::TabelaApontada(base, opcoes));
}

std::string TAutoridadeLocal::Controlar(const std::string& metodo, const std::string& caminho,
                                        const std::string& corpo) const {
    httplib::Client cliente("127.0.0.1", portaControle_);
    cliente.set_connection_timeout(5);
    cliente.set_read_timeout(10);
    // Any method other than GET and DELETE is sent as a POST, and only a POST carries the body.
    const httplib::Result r = metodo == "GET"      ? cliente.Get(caminho.c_str())
                              : metodo == "DELETE" ? cliente.Delete(caminho.c_str())
                                                   : cliente.Post(caminho.c_str(), corpo, "text/plain; charset=utf-8");
    // No HTTP reply at all, such as a refused connection or a timeout; a reply with an error
    // status is handled next.
    if (!r) throw std::runtime_error("controle da autoridade local sem resposta: " + caminho);
    if (r->status != 200)
        throw std::runtime_error("autoridade local recusou " + caminho + " (" + std::to_string(r->status) +
                                 "): " + r->body);
    return r->body;
}

void TAutoridadeLocal::Injetar(const TFalha& falha) const {
    Controlar("POST", "/falhas", autoridade::TextoDaFalha(falha));
}

void TAutoridadeLocal::LimparFalhas() const { Controlar("DELETE", "/falhas"); }

void TAutoridadeLocal::Zerar() const { Controlar("POST", "/zerar"); }

void TAutoridadeLocal::AvancarRelogio(std::chrono::seconds quanto) const {
    // Coarser durations convert on the way in: 2min is sent as "avancar=120".
    Controlar("POST", "/relogio", "avancar=" + std::to_string(quanto.count()));
}

void TAutoridadeLocal::FixarRelogio(std::string_view dataHora) const {
    Controlar("POST", "/relogio", "fixar=" + std::string(dataHora));
}

void TAutoridadeLocal::DefinirEmProcessamento(int vezes) const {
    Controlar("POST", "/ajustes", "emprocessamento=" + std::to_string(vezes));
}

void TAutoridadeLocal::DefinirTMed(int segundos) const {
    Controlar("POST", "/ajustes", "tmed=" + std::to_string(segundos));
}

void TAutoridadeLocal::DefinirConsumoIndevido(int segundos) const {
    Controlar("POST", "/ajustes", "consumoindevido=" + std::to_string(segundos));
}

void TAutoridadeLocal::DefinirCsc(int id, std::string_view codigo) const {
    Controlar("POST", "/ajustes", "csc=" + std::to_string(id) + ":" + std::string(codigo));
}

void TAutoridadeLocal::DefinirCadastro(const std::vector<std::string>& emitentes) const {
    std::string lista;
    // Two emitters A and B are sent as "cadastro=A,B"; an empty list is sent as "cadastro=".
    for (const std::string& e : emitentes) lista += (lista.empty() ? "" : ",") + e;
    Controlar("POST", "/ajustes", "cadastro=" + lista);
}

void TAutoridadeLocal::DefinirContingenciaAtrasada(bool aceita) const {
    Controlar("POST", "/ajustes", std::string("contingenciaatrasada=") + (aceita ? "aceita" : "recusada"));
}

std::vector<std::string> TAutoridadeLocal::Situacao() const { return Campos(Controlar("GET", "/estado"), '\n'); }

std::vector<std::string> TAutoridadeLocal::Instantes() const { return Campos(Controlar("GET", "/instantes"), '\n'); }

std::vector<TPedidoRecebido> TAutoridadeLocal::Pedidos() const {
    std::vector<TPedidoRecebido> pedidos;
    for (const std::string& linha : Campos(Controlar("GET", "/pedidos"), '\n')) {
        const std::vector<std::string> c = Campos(linha, '\t');
        // The fields are taken by position up to c[8], so a shorter line is passed over. In the
        // lines kept, a number that can't be parsed makes stoi and its kin throw.
        if (c.size() < 9) continue;
        pedidos.push_back({std::stoi(c[0]), c[1], std::stoi(c[2]), c[3], c[4], c[5], std::stoull(c[6]),
                           std::stoll(c[7]), c[8] == "1"});
    }
    return pedidos;
}

std::string TAutoridadeLocal::CorpoDoPedido(int numero) const {
    return Controlar("GET", "/pedidos/" + std::to_string(numero));
}

}  // namespace zori::test
