#pragma once
// The double's dispatcher: takes one HTTP request as the HTTPS front read it, finds the
// service by the address, commits the fault armed for it, reads the SOAP envelope strictly,
// checks the message against the service's schema and hands it to the service; then wraps
// the result message in the reply envelope. Requests are served one at a time, so the state
// they share needs no other lock. Every request is kept in a journal the tests can read.
#include "tests/authority/server/estado/Estado.h"
#include "tests/authority/server/estado/Relogio.h"
#include "tests/authority/server/pedidos/Assinaturas.h"
#include "tests/authority/server/programa/Falhas.h"
#include "tests/authority/server/servicos/ServicoAutoridade.h"
#include "tests/authority/server/xml/Schemas.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zori::autoridade {

struct TPedidoHttp {
    std::string metodo;
    std::string caminho;
    std::string contentType;
    std::string soapAction;
    std::string corpo;
    // The CNPJ (or CPF) the client's certificate names; empty when it names none.
    std::string cnpjTransmissor;
    // The client's certificate in DER; empty when there is none.
    std::string certificadoTransmissor;
    // The number of the connection the request came on (0: not known), and whether its TLS
    // session was one resumed from an earlier connection.
    std::uint64_t conexao = 0;
    bool sessaoRetomada = false;
};

// How the front delivers the reply.
enum class TEntrega {
    Normal,
    Mudo,    // hold the connection without answering for ms
    Lento,   // answer after ms
    Cortar,  // send half of the reply and drop the connection
    Fechar,  // drop the connection without a byte of the reply
};

struct TRespostaHttp {
    int status = 200;
    std::string contentType;
    std::string corpo;
    TEntrega entrega = TEntrega::Normal;
    int ms = 0;
    // Close the listening socket once this reply is sent (a "recusar" fault come due).
    std::optional<TFalha> recusarDepois;
};

// The service an address reaches: the last segment, in any letter case, with or without
// ".asmx", as the authorities publish them.
std::optional<TServico> ServicoDoCaminho(std::string_view caminho);
// The address is the national environment's rather than the state's.
bool CaminhoNacional(std::string_view caminho);

class TAutoridade {
public:
    explicit TAutoridade(TConfiguracao configuracao);
    ~TAutoridade();
    TAutoridade(const TAutoridade&) = delete;
    TAutoridade& operator=(const TAutoridade&) = delete;

    TRespostaHttp Atender(const TPedidoHttp& pedido);

    TFalhas& Falhas() { return falhas_; }
    TRelogio& Relogio() { return relogio_; }
    // Forgets every document, event, voiding, batch and code; clears the journal; every
    // setting back to the one the double was started with.
    void Zerar();
    void DefinirEmProcessamento(int vezes);
    void DefinirTMed(int segundos);
    void DefinirConsumoIndevido(int segundos);
    // "ID:CODE": the store's CSC and its id; empty: the QR code goes unchecked.
    void DefinirCsc(const std::string& idECodigo);
    // CNPJs or CPFs, each alone or with ":" and its IE, separated by commas; empty: every
    // emitter is registered.
    void DefinirCadastro(const std::string& lista);
    // "aceita" or "recusada": a late contingency authorised out of time (150) or refused (704).
    void DefinirContingenciaAtrasada(const std::string& escolha);
    void DefinirRegrasOpcionais(const std::string& lista);

    // One line per authorised document, event and voided range.
    std::string Situacao();
    // The clock and the moment each document was authorised, in seconds since 1970: "agora
    // <s>", then "nfe <key> <s>" per document (what a deadline is reckoned from).
    std::string Instantes();
    // One line per request received: number, service, HTTP status, fault, SOAP action,
    // content type, the connection it came on, the microseconds the double took on it (from
    // the request read to the reply made) and 1 when the connection resumed a TLS session.
    std::string Diario();
    // The body of request n (from 1), as received.
    std::optional<std::string> CorpoDoPedido(std::size_t n);

private:
    struct TRegistro {
        std::string servico;
        std::string soapAction;
        std::string contentType;
        std::string corpo;
        int status = 0;
        std::string falha;
        std::uint64_t conexao = 0;
        long long microssegundos = 0;
        bool sessaoRetomada = false;
    };

    struct TMensagemRecebida;

    TRespostaHttp Servir(const TPedidoHttp& pedido, TServico servico, const std::optional<TFalha>& falha);
    std::string ResultadoDoServico(const TPedidoHttp& pedido, TServico servico, const TPedidoSoap& soap,
                                   const std::optional<TFalha>& falha);
    TMensagemRecebida Receber(const TPedidoHttp& pedido, const TPedidoSoap& soap);
    // The result message of a request its fault lets through: the message's own rules, then
    // the service's.
    std::string MensagemAtendida(TServicoAutoridade& atendente, const TPedidoHttp& pedido, TServico servico,
                                 TMensagemRecebida& recebida);

    // The settings as the command line gave them, and as a test has changed them since.
    const TConfiguracao configuracaoInicial_;
    TConfiguracao configuracao_;
    TEstado estado_;
    TRelogio relogio_;
    TSchemas schemas_;
    TVerificadorAssinaturas assinaturas_;
    TRevogacoes revogacoes_;
    TRecursos recursos_;
    TFalhas falhas_;
    std::map<TServico, std::unique_ptr<TServicoAutoridade>> servicos_;
    std::mutex lock_;
    std::vector<TRegistro> diario_;
};

}  // namespace zori::autoridade
