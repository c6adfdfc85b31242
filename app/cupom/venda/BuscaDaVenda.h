#pragma once
// Where the authority may hold the row's sale: its candidate keys, each consulted at most once
// in a settlement, and what their answers say.
//
// The candidates: the row's CHAVENFE, the row's signed document's Id, each kept send's key
// (read from the document inside the file), the row's key under the other emission type (the
// monitor sends a till's offline coupon as a normal issue in SP and CE, and a refused one the
// other way round), and the key a 561 or 562 names. A key read alone (CHAVENFE that is not the
// document's, the other emission type, a named key) is first checked against the sale's
// header (VendaDoCupom.h); one that cannot be the sale's is logged and asked about for no row.
// Only a candidate that comes with a document shown to be the sale's is ever cancelled: a
// header match alone proves nothing.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/cupom/contexto/ContextoCupom.h"

namespace quiravel {

struct TCandidato {
    zori::TChaveAcesso Chave;
    // A document shown to be the sale's carries this key (the row's own, or a kept send).
    bool ComDocumento = false;
    // Where the key came from, for the log.
    std::string Origem;
};

// The answers of one settlement, one per key: a key is never asked about twice (a throttling
// authority answers a repeated question 656, which says nothing).
class TConsultasDaVenda {
public:
    explicit TConsultasDaVenda(TContextoCupom& Contexto) : C(Contexto) {}
    // Raises as IAutoridadeNFCe::Consultar does.
    const TRespostaConsulta& Consultar(const zori::TChaveAcesso& Chave);
    // The keys asked about, in the order they were asked.
    const std::vector<zori::TChaveAcesso>& Consultadas() const { return consultadas_; }

private:
    TContextoCupom& C;
    std::map<std::string, TRespostaConsulta> respostas_;
    std::vector<zori::TChaveAcesso> consultadas_;
};

// What the candidates' answers say, in the order they were asked.
enum class TAchado {
    Autorizada,  // a candidate with the sale's document is authorised: it may be cancelled
    Cancelada,   // a candidate with the sale's document is cancelled
    Denegada,    // a candidate with the sale's document is denied: a final state of the number
    // A candidate is held (authorised, cancelled or denied) whose document cannot be shown to
    // be the sale's: nothing may be voided or cancelled on it
    NaoMostrada,
    SemResposta,  // an answer that says nothing: wait
    Nenhum,       // no candidate is held: the number may be voided
};

struct TResultadoBusca {
    TAchado Achado = TAchado::Nenhum;
    std::optional<TCandidato> Candidato;
    TRespostaConsulta Consulta;
};

// Adds the candidate unless the list holds its key already.
void AcrescentarCandidato(std::vector<TCandidato>& Candidatos, TCandidato Candidato);
// Adds the keys the sale's kept sends went under, each with the sale's document.
void AcrescentarEnviosGuardados(TContextoCupom& C, std::vector<TCandidato>& Candidatos);

// The candidates of the row as the context holds it, those with the sale's document first.
// Logs once when CHAVENFE is a key that cannot be the sale's (the document's key is used).
std::vector<TCandidato> CandidatosDaLinha(TContextoCupom& C);

// Consults the candidates in order until one answers more than "not held" (a key a 561 or 562
// names joins the list when it may be the sale's). Logs one line for an answer that says
// nothing. A consultation that cannot reach the authority raises.
TResultadoBusca BuscarVenda(TContextoCupom& C, TConsultasDaVenda& Consultas, std::vector<TCandidato> Candidatos);

// The key a refusal's or a consultation's reason names ("... [chNFe:<44 digits>]", blanks
// allowed after the colon); nothing when no key follows the mark.
std::optional<zori::TChaveAcesso> ChaveDoMotivo(const std::string& Motivo);

// The key under the other emission type (1 and 9 swapped, the check digit recomputed);
// nothing for a key of another emission type.
std::optional<zori::TChaveAcesso> ChaveComOutroTipoDeEmissao(const zori::TChaveAcesso& Chave);

}  // namespace quiravel
