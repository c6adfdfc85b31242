#pragma once
// One web service of the double: what the dispatcher hands it (the message out of its
// envelope, already valid against the service's schema) and what it gives back (the result
// message, the text the reply's result element carries). Each service lives in a file of
// its own; they share the state, the clock, the schemas and the signature checks.
#include "tests/authority/server/estado/Estado.h"
#include "tests/authority/server/estado/Relogio.h"
#include "tests/authority/server/pedidos/Assinaturas.h"
#include "tests/authority/server/pedidos/Soap.h"
#include "tests/authority/server/programa/Falhas.h"
#include "tests/authority/server/xml/Schemas.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zori::autoridade {

// The version of the authority's application every reply names.
inline constexpr std::string_view kVerAplic = "AUTORIDADE-LOCAL-1";

// An emitter the state's registry holds: its CNPJ (or CPF) and, when the registry names it,
// its IE (empty: not named, any IE is taken).
struct TInscrito {
    std::string numero;
    std::string ie;
};

struct TConfiguracao {
    std::filesystem::path pastaSchemas;
    // The authorities whose certificates the double trusts (clients and signers), in PEM.
    std::string casPem;
    // Their revocation lists, in PEM: a revoked transmitter is refused (284), a revoked
    // signer too (294); empty: none.
    std::string crlsPem;
    // 1 production, 2 homologation: requests of the other environment are refused (252).
    int ambiente = 2;
    // The state code the double answers for when a request names none.
    int cUF = 35;
    // How many receipt queries of a new batch answer 105 before it reads as processed.
    int emProcessamento = 0;
    // Average processing time in seconds the replies announce; a batch's receipt answers 105
    // until that time has passed on the double's clock since the batch was received.
    int tMed = 1;
    // Identical queries (the same receipt, key or state) closer than this many seconds on the
    // double's clock are answered 656; 0: never.
    int consumoIndevido = 0;
    // The store's security code for the NFC-e's QR code, and its id; while the code is empty the
    // QR code is not checked (464).
    int idCsc = 0;
    std::string csc;
    // The emitters the state's registry holds; empty: every emitter (245 never). An IE it
    // names is the emitter's own: another IE is refused (230, or 231 when it is another
    // emitter's).
    std::vector<TInscrito> cadastro;
    // Whether the registry holds the number (a CNPJ or CPF): always when it is empty.
    bool NoCadastro(std::string_view numero) const {
        return cadastro.empty() ||
               std::any_of(cadastro.begin(), cadastro.end(), [&](const TInscrito& i) { return i.numero == numero; });
    }
    // Whether the state takes an NFC-e issued in contingency that comes more than 24 hours
    // after its issue: authorised out of time (150), as the table reads; or refused (704).
    bool aceitaContingenciaAtrasada = true;
    // The optional rules switched on, by the manual's id of each ("H02-10"): the state's
    // choices and the facultative rules the double did not apply before; and, by name, the
    // checks and answers whose code or condition the manual does not settle ("substituicao",
    // "inutilizacao900", "situacao155"). Off unless named.
    std::set<std::string, std::less<>> regrasLigadas;
    bool Ligada(std::string_view regra) const { return regrasLigadas.contains(regra); }
};

struct TRecursos {
    const TConfiguracao& configuracao;
    TEstado& estado;
    TRelogio& relogio;
    TSchemas& schemas;
    const TVerificadorAssinaturas& assinaturas;
};

struct TMensagem {
    // The message alone, copied out of the envelope.
    TDocumento documento;
    xmlNode* raiz = nullptr;
    const TPedidoSoap* soap = nullptr;
    // The CNPJ (or CPF) the client's TLS certificate names.
    std::string cnpjTransmissor;
    // Reached at the national environment's address rather than the state's.
    bool nacional = false;
    // A fault that touches the answer of a document or event, or the distributed documents.
    std::optional<TFalha> falha;
    TInstante agora;
};

class TServicoAutoridade {
public:
    explicit TServicoAutoridade(TRecursos& recursos) : r_(recursos) {}
    virtual ~TServicoAutoridade() = default;
    TServicoAutoridade(const TServicoAutoridade&) = delete;
    TServicoAutoridade& operator=(const TServicoAutoridade&) = delete;

    // The result message for a message valid against the service's schema.
    virtual std::string Processar(TMensagem& mensagem) = 0;
    // The result message that refuses the whole request with the code and reason given; the
    // message may be invalid (a schema failure) or even missing.
    virtual std::string Recusar(const TMensagem& mensagem, int cStat, const std::string& xMotivo) = 0;
    // The code of a message that fails the schema.
    virtual int CodigoFalhaSchema() const { return 215; }
    // The schema the message is checked against, when it is not the service's (a state with
    // a layout of its own); nullopt: the service's.
    virtual std::optional<std::string_view> SchemaDaMensagem(const TMensagem&) const { return std::nullopt; }

protected:
    TRecursos& r_;
};

std::unique_ptr<TServicoAutoridade> NovoServicoStatus(TRecursos& recursos);
std::unique_ptr<TServicoAutoridade> NovoServicoAutorizacao(TRecursos& recursos);
std::unique_ptr<TServicoAutoridade> NovoServicoRetAutorizacao(TRecursos& recursos);
std::unique_ptr<TServicoAutoridade> NovoServicoConsulta(TRecursos& recursos);
std::unique_ptr<TServicoAutoridade> NovoServicoInutilizacao(TRecursos& recursos);
std::unique_ptr<TServicoAutoridade> NovoServicoEvento(TRecursos& recursos);
std::unique_ptr<TServicoAutoridade> NovoServicoCadastro(TRecursos& recursos);
std::unique_ptr<TServicoAutoridade> NovoServicoCsc(TRecursos& recursos);
std::unique_ptr<TServicoAutoridade> NovoServicoDistribuicao(TRecursos& recursos);

// "ID:CODE" into the configuration's CSC (empty: none); throws std::invalid_argument for
// anything else.
void DefinirCsc(TConfiguracao& configuracao, const std::string& idECodigo);
// CNPJs or CPFs, each alone or followed by ":" and its IE, separated by commas, into the
// configuration's registry (empty: none); throws std::invalid_argument for a number of the
// wrong size or an IE that is not of 2 to 14 digits.
void DefinirCadastro(TConfiguracao& configuracao, const std::string& lista);
// "aceita" (a late contingency authorised out of time) or "recusada" (refused 704) into the
// configuration; throws std::invalid_argument for anything else.
void DefinirContingenciaAtrasada(TConfiguracao& configuracao, const std::string& escolha);
// The names of the optional rules to switch on, separated by commas (a rule's id, or one of
// the names of the checks the manual does not settle), or empty (none), into the
// configuration; the ones not named are switched off. Throws std::invalid_argument for an
// unknown name.
void DefinirRegrasOpcionais(TConfiguracao& configuracao, const std::string& lista);
// Every name the switch takes, in the order of the checks.
std::vector<std::string_view> NomesDasRegrasOpcionais();

// The reason to answer: the one given, else the authority's text for the code; cut to the
// 255 characters the layouts allow.
std::string Motivo(int cStat, const std::string& xMotivo = {});
// The state code a request names in the element given (cUF, or the key's first two
// digits), else the one the double plays.
int EstadoDoPedido(const TRecursos& recursos, const std::string& codigo);

}  // namespace zori::autoridade
