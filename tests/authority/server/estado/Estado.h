#pragma once
// What the double remembers between requests, for the life of the process (or until a test
// resets it): authorised (and denied) documents with their protocols, registered events,
// voided ranges, batches waiting for their receipt query, security codes, and the
// distribution sequence.
// It is kept by the dispatcher, which serves one request at a time.
#include "tests/authority/server/estado/Relogio.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zori::autoridade {

// The codes of a denial: the document is registered with its protocol, and its use denied.
inline bool Denegacao(int cStat) { return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303; }

// A document the authority registered: authorised, or denied.
struct TNotaAutorizada {
    std::string chave;
    std::string nProt;
    std::string digVal;
    TInstante recebimento;
    // 100 or 150; a denial's code when denied.
    int cStat = 100;
    std::string xMotivo;
    int cUF = 0;
    int tpAmb = 2;
    std::string cnpj, modelo, serie, numero;
    // For the distribution's summaries.
    std::string xNome, ie, dhEmi, tpNF, vNF;
    // The NFe element as it arrived, signature and all.
    std::string nfe;
    bool cancelada = false;
    bool canceladaForaDePrazo = false;

    bool Denegada() const { return Denegacao(cStat); }
    // Cancelled or denied: no event can have it as its document.
    bool SemUso() const { return cancelada || Denegada(); }
};

struct TEventoRegistrado {
    std::string chave;
    int tpEvento = 0;
    int nSeqEvento = 0;
    std::string nProt;
    int cStat = 135;
    TInstante registro;
    std::string autor;
    std::string xEvento;
    std::string dhEvento;
    int cOrgao = 0;
    // The procEventoNFe element: the event as it arrived and the authority's answer.
    std::string procEventoNFe;
};

struct TInutilizacao {
    std::string cnpj;
    int modelo = 0, serie = 0, inicio = 0, fim = 0;
    std::string nProt;
};

struct TLoteRecebido {
    int cUF = 0;
    int tpAmb = 2;
    TInstante recebimento;
    // protNFe elements, one per document, in batch order.
    std::vector<std::string> protocolos;
    // How many more queries answer 105 before the batch reads as processed.
    int emProcessamento = 0;
    // And not before this instant (the reception plus the average time announced).
    TInstante pronto;
};

struct TCsc {
    int id = 0;
    std::string codigo;
    bool ativo = true;
    // When the company revoked it (while not ativo).
    TInstante revogacao{};
};

enum class TTipoDistribuido { ResumoNFe, NFe, ResumoEvento, Evento };

struct TDistribuido {
    std::uint64_t nsu = 0;
    std::string cnpj;
    TTipoDistribuido tipo = TTipoDistribuido::ResumoNFe;
    std::string chave;
    // Position in the event list for events.
    std::size_t evento = 0;
};

struct TEstado {
    std::map<std::string, TNotaAutorizada> notas;
    std::vector<TEventoRegistrado> eventos;
    std::vector<TInutilizacao> inutilizacoes;
    std::map<std::string, TLoteRecebido> lotes;
    std::map<std::string, std::vector<TCsc>> cscs;
    std::vector<TDistribuido> distribuidos;
    std::uint64_t sequencial = 0;
    // When each query (service and subject) was last made, for the rule against querying too often.
    std::map<std::string, TInstante> consultas;

    // "1", the state code, the year's last two digits and ten digits of a sequence shared by
    // every protocol the double gives.
    std::string NovoProtocolo(int cUF, TInstante agora);
    // The state code, "1" and twelve digits of the same sequence.
    std::string NovoRecibo(int cUF);
    // Puts a document in the distribution of the party, under the party's next NSU.
    void Distribuir(const std::string& cnpj, TTipoDistribuido tipo, const std::string& chave, std::size_t evento = 0);

    // The authorised document with that number of that issuer, model and series, if any.
    const TNotaAutorizada* NotaDoNumero(const std::string& cnpj, const std::string& modelo, int serie,
                                        int numero) const;
    // Notes the query made now; whether the same one was made less than intervalo before
    // (never while intervalo is zero, and then the query is not noted).
    bool ConsultaRepetida(const std::string& consulta, TInstante agora, std::chrono::seconds intervalo);
    const TInutilizacao* InutilizacaoDoNumero(const std::string& cnpj, int modelo, int serie, int numero) const;
};

}  // namespace zori::autoridade
