// autoridade_local: the local double of the state tax authority (see Opcoes.cpp for the
// command line). It runs until it gets SIGINT or SIGTERM.
#include "tests/authority/server/estado/Estados.h"
#include "tests/authority/server/frente/ServidorHttps.h"
#include "tests/authority/server/pedidos/Autoridade.h"
#include "tests/authority/server/programa/Controle.h"
#include "tests/authority/server/programa/Opcoes.h"
#include "tests/authority/server/programa/TabelaServicos.h"
#include "tests/support/TestPki.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

using namespace zori::autoridade;

std::string LerArquivo(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo) throw std::runtime_error("não foi possível ler " + caminho.string());
    std::ostringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

// Written under another name first, so that whoever waits for the file never reads half.
void EscreverArquivo(const std::filesystem::path& caminho, const std::string& texto) {
    const std::filesystem::path provisorio = caminho.string() + ".novo";
    {
        std::ofstream arquivo(provisorio, std::ios::binary | std::ios::trunc);
        if (!(arquivo << texto)) throw std::runtime_error("não foi possível escrever " + provisorio.string());
    }
    std::filesystem::rename(provisorio, caminho);
}

// A new authority, the double's server certificate and a holder's certificate with its key
// and as PFX, in the folder.
void GerarPki(const TOpcoes& o) {
    std::filesystem::create_directories(o.gerarPki);
    const zori::test::TTestPki pki;
    const auto servidor = pki.EmitirServidor("IP:127.0.0.1");
    zori::test::TOpcoesCertificado titular;
    titular.commonName = o.titular;
    const std::string cnpj = o.titular.substr(o.titular.rfind(':') + 1);
    if (cnpj.size() == 14) titular.otherNames = {{"2.16.76.1.3.3", cnpj}};
    titular.senha = o.senhaPfx;
    const zori::test::TCertificadoTeste cliente = pki.Emitir(titular);
    EscreverArquivo(o.gerarPki / "ca.pem", pki.CaPem());
    EscreverArquivo(o.gerarPki / "servidor.pem", servidor.CertPem());
    EscreverArquivo(o.gerarPki / "servidor-chave.pem", servidor.ChavePem());
    EscreverArquivo(o.gerarPki / "cliente.pfx", cliente.pfx);
    EscreverArquivo(o.gerarPki / "cliente.pem", cliente.certPem);
    EscreverArquivo(o.gerarPki / "cliente-chave.pem", cliente.chavePem);
}

// Each connection the front holds takes a descriptor: it may hold as many as the system lets
// the program open, not only the soft limit it was started with.
void AbrirOLimiteDeDescritores() {
    rlimit limite{};
    if (getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur == limite.rlim_max) return;
    limite.rlim_cur = limite.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limite);
}

int Servir(const TOpcoes& o) {
    // The signals that end the program are taken by sigwait only, whatever thread runs.
    sigset_t finais;
    sigemptyset(&finais);
    sigaddset(&finais, SIGINT);
    sigaddset(&finais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &finais, nullptr);
    AbrirOLimiteDeDescritores();

    TConfiguracao configuracao;
    configuracao.pastaSchemas = o.schemas;
    configuracao.casPem = LerArquivo(o.ca);
    if (!o.crl.empty()) configuracao.crlsPem = LerArquivo(o.crl);
    configuracao.ambiente = o.ambiente;
    configuracao.cUF = EstadoDaSigla(o.uf)->codigo;
    configuracao.emProcessamento = o.emProcessamento;
    configuracao.tMed = o.tMed;
    configuracao.consumoIndevido = o.consumoIndevido;
    DefinirAjustes(configuracao, o);
    TAutoridade autoridade(configuracao);
    TServidorHttps frente({LerArquivo(o.certificado), LerArquivo(o.chave), configuracao.casPem},
                          [&](const TPedidoHttp& pedido) { return autoridade.Atender(pedido); });
    const int porta = frente.Iniciar(o.porta);
    TControle controle(autoridade, frente);
    const int portaControle = controle.Iniciar(o.portaControle);

    if (!o.tabelaSaida.empty()) {
        TOpcoesTabela tabela;
        tabela.porta = porta;
        tabela.uf = o.uf;
        tabela.ambiente = o.ambiente;
        tabela.nomesSoap = o.nomesSoap;
        EscreverArquivo(o.tabelaSaida, TabelaApontada(LerArquivo(o.tabelaBase), tabela));
    }
    if (!o.arquivoPortas.empty())
        EscreverArquivo(o.arquivoPortas,
                        "porta=" + std::to_string(porta) + "\ncontrole=" + std::to_string(portaControle) + "\n");
    std::cout << "autoridade local em https://127.0.0.1:" << porta << " (controle em http://127.0.0.1:" << portaControle
              << ")" << std::endl;

    int sinal = 0;
    sigwait(&finais, &sinal);
    std::cout << "autoridade local encerrada" << std::endl;
    // Connections held without an answer are not waited for.
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    // A client that goes away mid-reply must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    TOpcoes opcoes;
    try {
        opcoes = LerOpcoes(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "autoridade_local: " << e.what() << "\n\n" << kUso;
        return 2;
    }
    if (opcoes.ajuda) {
        std::cout << kUso;
        return 0;
    }
    try {
        if (!opcoes.gerarPki.empty()) {
            GerarPki(opcoes);
            return 0;
        }
        return Servir(opcoes);
    } catch (const std::exception& e) {
        std::cerr << "autoridade_local: " << e.what() << std::endl;
        return 1;
    }
}
