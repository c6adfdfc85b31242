#pragma once
// The local double of the tax authority as a test uses it: the program started as a child
// process on free loopback ports, with a server certificate and a trusted authority made for
// the run (the company's test certificate, TestPki.h, is the client certificate and the
// signer the double accepts), and stopped and reaped when the object goes away.
//
//   zori::test::TAutoridadeLocal autoridade;
//   autoridade.InstalarConfianca(pastaDoPrograma);              // ICPBrasil.pem
//   autoridade.EscreverTabelaServicos(pastaDoPrograma / "ZORiNFeServicos.ini");
//   autoridade.Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Http503});
//
// Every call that steers the double throws std::runtime_error with the double's answer when
// the double refuses it.
#include "tests/authority/server/pedidos/Servicos.h"
#include "tests/authority/server/programa/Falhas.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zori::test {

using autoridade::TFalha;
using autoridade::TServico;
using autoridade::TTipoFalha;

// A fault of one service, as most tests inject it.
inline TFalha Falha(TServico servico, TTipoFalha tipo, int cStat = 0, std::string xMotivo = {}) {
    return {.servico = servico, .tipo = tipo, .cStat = cStat, .xMotivo = std::move(xMotivo)};
}

struct TOpcoesAutoridade {
    // The state and environment the double plays and the services table points at.
    std::string uf = "SP";
    int ambiente = 2;
    // Receipt queries of each new batch answered 105 before 104.
    int emProcessamento = 0;
    // The average time the double announces, and until which a batch's receipt answers 105
    // on the double's clock: none, so that a test waits only when it moves the clock.
    int tMed = 0;
    // A folder made by the program's --gerar-pki (the demonstration's way); empty: the test
    // PKI's authority and company certificate. The PFX there is opened with senhaPfx.
    std::filesystem::path pki;
    std::string senhaPfx = "1234";
    // More options for the program's command line.
    std::vector<std::string> argumentos;
    // The descriptors the program may open (its soft and hard limits); 0: this process's.
    int limiteDeDescritores = 0;
};

// One line of the double's journal.
struct TPedidoRecebido {
    int numero = 0;
    std::string servico;
    int status = 0;
    // The fault committed ("-" for none) and the SOAP action received ("-" for none).
    std::string falha;
    std::string soapAction;
    std::string contentType;
    // The connection the request came on (the double numbers them from 1), the
    // microseconds the double took to make the reply, and whether the connection resumed a
    // TLS session of an earlier one.
    std::uint64_t conexao = 0;
    long long microssegundosServidor = 0;
    bool sessaoRetomada = false;
};

class TAutoridadeLocal {
public:
    explicit TAutoridadeLocal(TOpcoesAutoridade opcoes = {});
    ~TAutoridadeLocal();
    TAutoridadeLocal(const TAutoridadeLocal&) = delete;
    TAutoridadeLocal& operator=(const TAutoridadeLocal&) = delete;

    int Porta() const { return porta_; }
    int PortaControle() const { return portaControle_; }
    // "https://127.0.0.1:<port>" and the service's address.
    std::string Url(TServico servico) const;

    // The client side: the certificate to present and to sign with, and the authority that
    // issued it and the double's server certificate.
    const TCertificadoTeste& Certificado() const;
    // The same certificate as a PFX file (opened with Certificado().senha), in Pasta().
    std::filesystem::path ArquivoPfx() const { return Pasta() / "cliente.pfx"; }
    std::string CaPem() const;
    // Writes "ICPBrasil.pem" (the test authority) into the folder, where the HTTPS senders
    // look for the extra roots they trust.
    void InstalarConfianca(const std::filesystem::path& pasta) const;
    // Writes the services table that points the client at the double: every address of the
    // shipped table moved to the double, and every service of the chosen state and
    // environment (both models) and of the national environment listed. With nomesSoap the
    // table also names each service's namespace and SOAP action; without, the client builds
    // its defaults.
    void EscreverTabelaServicos(const std::filesystem::path& arquivo, bool nomesSoap = false) const;

    void Injetar(const TFalha& falha) const;
    void LimparFalhas() const;
    // Forgets the state, the faults and the journal; the clock back to the computer's.
    void Zerar() const;
    void AvancarRelogio(std::chrono::seconds quanto) const;
    // The double's clock runs on from this moment ("2026-12-12T10:00:00-03:00").
    void FixarRelogio(std::string_view dataHora) const;
    void DefinirEmProcessamento(int vezes) const;
    void DefinirTMed(int segundos) const;
    // Identical queries closer than this on the double's clock are answered 656 (0: never).
    void DefinirConsumoIndevido(int segundos) const;
    // The store's CSC and its id: from now on the NFC-e's QR code is checked (464).
    void DefinirCsc(int id, std::string_view codigo) const;
    // The emitters the state's registry holds (CNPJ or CPF, each with ":" and its IE when
    // the registry names it): the others are refused (245), another IE too (230, 231).
    void DefinirCadastro(const std::vector<std::string>& emitentes) const;
    // Whether the state takes an NFC-e issued in contingency more than 24 hours before it
    // comes: authorised out of time (150, the double's default), or refused (704).
    void DefinirContingenciaAtrasada(bool aceita) const;

    // "nfe <key> <protocol> <cStat> autorizada|cancelada|denegada", "evento <key> <type> <seq>
    // <protocol> <cStat>", "inutilizacao <cnpj> <model> <series> <first> <last> <protocol>".
    std::vector<std::string> Situacao() const;
    // "agora <seconds since 1970>" (the double's clock), then "nfe <key> <seconds>": when each
    // document was authorised.
    std::vector<std::string> Instantes() const;
    std::vector<TPedidoRecebido> Pedidos() const;
    std::string CorpoDoPedido(int numero) const;

    // The folder of the run: the PKI files and the double's log ("autoridade.log").
    const std::filesystem::path& Pasta() const { return pasta_.Path(); }

private:
    std::string Controlar(const std::string& metodo, const std::string& caminho, const std::string& corpo = {}) const;

    quiravel::test::TempFolder pasta_;
    TCertificadoTeste certificado_;
    std::string caPem_;
    pid_t pid_ = -1;
    int porta_ = 0;
    int portaControle_ = 0;
    TOpcoesAutoridade opcoes_;
};

}  // namespace zori::test
