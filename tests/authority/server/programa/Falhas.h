#pragma once
// Faults the double can be told to commit, each for the next requests of one service (or
// of every service). A fault is written as one line of text, the form the control
// endpoint takes and the test fixture writes:
//
//   <service|*> <kind> [vezes=N] [apos=K] [cstat=C] [ms=T] [xmotivo=text to the end of the line]
//
// It applies to N requests (1 by default) once K requests of its service have gone by
// (0 by default). "recusar" closes the listening socket once K requests of its service
// have been answered (at once for K = 0), so that every later connection is refused, until
// the faults are cleared or T milliseconds have passed.
//
// A request met by http503, http500, vazio or cstat is not processed: the double's state
// stays as it was; but for a cstat of a denial (110, 301, 302, 303) to an authorisation,
// which registers each document the double would authorise as denied, as cstat-item does,
// so that the same document sent again is refused 205. Every other fault lets the request
// be processed as usual and spoils only its answer, so that a client that lost the answer
// finds the work done (an authorisation sent again is a duplicate).
#include "tests/authority/server/pedidos/Servicos.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zori::autoridade {

enum class TTipoFalha {
    Recusar,             // connections refused (listening socket closed)
    Mudo,                // request read, never answered (held T ms, 10 minutes by default)
    Lento,               // answered normally after T ms
    Cortar,              // connection dropped half-way through the reply
    Fechar,              // request read, connection closed without a byte of answer (as a
                         // server closes a kept connection it has given up on)
    Http503,             // "Service Unavailable"
    Http500,             // SOAP 1.2 Fault
    Vazio,               // 200 with an empty body
    SemResultado,        // a SOAP reply without the result element
    XmlQuebrado,         // a reply that is not well-formed
    ResultadoEscapado,   // the result message as escaped text inside the result element
    ResultadoPrefixado,  // the result element with a namespace prefix
    CStat,               // the reply carries cStat C (and xMotivo): the request is not processed
                         // (a denial to an authorisation is registered, see above)
    CStatItem,           // the document's protocol or the event's answer carries cStat C
    DocZipQuebrado,      // one distributed document is not valid compressed data
    Ocupado,             // a synchronous batch is answered as an asynchronous one (103 and a receipt)
    // the result message as escaped text whose xMotivo ends in "&#6;" (a reference to a
    // character XML forbids)
    ResultadoEscapadoProibido,
};

struct TNomeFalha {
    TTipoFalha tipo;
    std::string_view nome;
};

inline constexpr std::array<TNomeFalha, 17> kNomesFalhas{{
    {TTipoFalha::Recusar, "recusar"},
    {TTipoFalha::Mudo, "mudo"},
    {TTipoFalha::Lento, "lento"},
    {TTipoFalha::Cortar, "cortar"},
    {TTipoFalha::Fechar, "fechar"},
    {TTipoFalha::Http503, "http503"},
    {TTipoFalha::Http500, "http500"},
    {TTipoFalha::Vazio, "vazio"},
    {TTipoFalha::SemResultado, "sem-resultado"},
    {TTipoFalha::XmlQuebrado, "xml-quebrado"},
    {TTipoFalha::ResultadoEscapado, "resultado-escapado"},
    {TTipoFalha::ResultadoPrefixado, "resultado-prefixado"},
    {TTipoFalha::CStat, "cstat"},
    {TTipoFalha::CStatItem, "cstat-item"},
    {TTipoFalha::DocZipQuebrado, "doczip-quebrado"},
    {TTipoFalha::Ocupado, "ocupado"},
    {TTipoFalha::ResultadoEscapadoProibido, "resultado-escapado-proibido"},
}};

constexpr std::string_view NomeDaFalha(TTipoFalha tipo) {
    for (const auto& n : kNomesFalhas)
        if (n.tipo == tipo) return n.nome;
    return {};
}

struct TFalha {
    // Empty: every service.
    std::optional<TServico> servico{};
    TTipoFalha tipo = TTipoFalha::Http503;
    int vezes = 1;
    int apos = 0;
    int cStat = 0;
    // Empty: the authority's text for cStat.
    std::string xMotivo{};
    int ms = 0;
};

// The line that describes the fault (xMotivo must not hold a line break).
inline std::string TextoDaFalha(const TFalha& f) {
    std::string linha = f.servico ? std::string(Descricao(*f.servico).nome) : std::string("*");
    linha += " " + std::string(NomeDaFalha(f.tipo));
    linha += " vezes=" + std::to_string(f.vezes) + " apos=" + std::to_string(f.apos);
    if (f.cStat != 0) linha += " cstat=" + std::to_string(f.cStat);
    if (f.ms != 0) linha += " ms=" + std::to_string(f.ms);
    if (!f.xMotivo.empty()) linha += " xmotivo=" + f.xMotivo;
    return linha;
}

// Reads one line; throws std::invalid_argument with the reason for a line it cannot read.
TFalha LerFalha(std::string_view linha);

// What one request meets: the fault it commits, if any, and whether the listening socket
// closes once it is answered.
struct TFalhasDoPedido {
    std::optional<TFalha> falha;
    std::optional<TFalha> recusarDepois;
};

// The faults armed and still to be committed. Safe to use from any thread.
class TFalhas {
public:
    // A refusal with K = 0 is not kept: the caller closes the listening socket at once.
    void Armar(const TFalha& falha);
    void Limpar();
    // Every armed fault of the service still waiting for its K requests counts this one;
    // of those due, the first armed is committed.
    TFalhasDoPedido Proximas(TServico servico);
    std::vector<TFalha> Armadas() const;

private:
    mutable std::mutex lock_;
    std::vector<TFalha> falhas_;
};

}  // namespace zori::autoridade
