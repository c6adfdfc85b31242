#pragma once
// The writes of the coupon work: the outcome into the coupon's row, and the accepted
// cancellations and voidings into their record tables. Every write is one transaction of
// parameterised statements committed at once; a failure raises the data layer's exception
// (or ECupomAlterado) and writes nothing.
//
// The row is the one DM.TBNotasPendentes holds open.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/RegistrosDeInutilizacao.h"
#include "app/cupom/contexto/AmbienteDoCupom.h"
#include "app/cupom/contexto/GravacoesDoCupom.h"
#include "platform/database/TField.h"

namespace quiravel {

class TDM;

// "<[CDATA[" (a till's typing slip, in any letter case) becomes "<![CDATA[".
std::string CorrigirCDATA(std::string_view XML);

// Re-reads the coupon row by its key into DM.TBNotasPendentes; false when it is gone.
bool ReabrirCupom(TDM& DM, int Sequencial);
// The SEQUENCIAL of the row DM.TBNotasPendentes holds open (the row may be gone since it was
// opened); 0 when it holds none.
int CupomAberto(TDM& DM);
// A column of the row DM.TBNotasPendentes holds, as last read. A column the row does not have
// raises the data layer's exception.
zori::db::TField& CampoDoCupom(TDM& DM, std::string_view Nome);
// The row DM.TBNotasPendentes holds, as a work that begins on it now reads it.
TCupomLido CupomLido(TDM& DM);

// Every write below is aimed at the row DM.TBNotasPendentes holds open: given a Lido of
// another row (its caller's fault) it raises std::logic_error and writes nothing. It is made
// only while the row is as Lido says (see TCupomLido); otherwise it raises ECupomAlterado and
// writes nothing. Afterwards DM.TBNotasPendentes holds the row as written, and Lido the row as
// the write left it, taken from what its own statement wrote in its transaction (never from a
// later read, which could see another program's change since): the next write of the work
// requires that. A write that raises leaves Lido as it was.

// Writes the authorisation into the row. The status is decided by the row's value at the
// moment of the write, in the statement itself: "G" becomes "E"; "C" or "*" (the till asked
// for a cancellation, also while the coupon was at the authority) "*", to be cancelled; a
// row the till asked to settle by consultation ("?", "X") keeps its status, which says how
// it is cancelled. Returns the status written.
std::string GravarAutorizacao(TDM& DM, TCupomLido& Lido, const TGravacaoAutorizacao& Autorizacao);

// The coupon's new number, written with the key and the signed document that carry it
// before that document goes to the authority, so that whoever numbers from the store's rows
// sees the number taken from then on, and the row's number, key and document always agree.
// Written only when no other model-65 row of the series holds the number: returns false,
// writing nothing, when one does.
bool ReservarNumero(TDM& DM, TCupomLido& Lido, const TReservaDeNumero& Reserva);

// STATUSNFE "E" and CANCELADO "Y": cancelled at the authority.
void GravarCancelado(TDM& DM, TCupomLido& Lido);
// STATUSNFE "I" and CANCELADO "Y": the number is voided.
void GravarInutilizado(TDM& DM, TCupomLido& Lido);
// CSTAT and MOTIVO (cut to the column; the code is what the work loop reads).
void GravarRejeicao(TDM& DM, TCupomLido& Lido, int CStat, std::string_view Motivo);
// XMLNFE alone, with CorrigirCDATA.
void GravarXMLNFe(TDM& DM, TCupomLido& Lido, std::string_view XML);

// The two writes below are the exception to the rule above: they keep the record of a legal
// act the authority accepted whatever became of the row, and only the row's change requires
// it to be as Lido (see TRegistroGravado); given the open row, they raise only the data
// layer's exception, and then write neither. Lido takes the row's change only when it was made.

void InserirRegistroCancelamento(TDM& DM, const TRegistroCancelamento& Registro);
// The coupon cancelled at the authority with its processed event kept, as one transaction:
// the row first ("E", CANCELADO "Y"; a till working the same row at the same moment waits
// here, and a second monitor that got here first leaves the row changed), then the record,
// unless one for the cancelled key is already there, then the commit.
TRegistroGravado GravarCanceladoComRegistro(TDM& DM, TCupomLido& Lido, const TRegistroCancelamento& Registro);

void InserirRegistroInutilizacao(TDM& DM, const TRegistroInutilizacao& Registro);
// The coupon's number voided with its processed voiding kept, as one transaction: the row
// first ("I", CANCELADO "Y"), then the record, unless one covering the number of that model
// and series is already there, then the commit. A record of this number alone that holds no
// accepted voiding (102) is replaced by one that does.
TRegistroGravado GravarInutilizadoComRegistro(TDM& DM, TCupomLido& Lido, const TRegistroInutilizacao& Registro);
// The store's voiding records, as the search for saved voidings without a record asks for
// them. RegistrarSemCupom is the record of an accepted voiding that no row's work wrote (the
// monitor that got the acceptance stopped before the record, and the row was finished
// meanwhile), in one transaction: the rows holding the number are locked first, as the writers
// of a row's record lock the row, then the record is written unless the number has one (see
// GravarInutilizadoComRegistro). No row is changed. Each raises only the data layer's
// exception, and then writes nothing.
class TRegistrosDeInutilizacaoDaLoja final : public IRegistrosDeInutilizacao {
public:
    explicit TRegistrosDeInutilizacaoDaLoja(TDM& DM) : dm_(DM) {}
    std::string CnpjDaLoja() override;
    std::vector<TFaixaRegistrada> FaixasRegistradas(int Inicio, int Fim) override;
    bool ExisteRegistro(const TRegistroDeReferencia& Registro) override;
    bool RegistrarSemCupom(const TRegistroInutilizacao& Registro) override;

private:
    TDM& dm_;
};
// Whether the store keeps a cancellation record of the key.
bool ExisteRegistroCancelamento(TDM& DM, const zori::TChaveAcesso& Chave);
// The model-65 rows other than Sequencial that hold the key in CHAVENFE (either form), with
// their numbers and documents.
std::vector<TOutroCupom> CuponsComChave(TDM& DM, int Sequencial, const zori::TChaveAcesso& Chave);

// The highest number of the series among the model-65 rows, only among the rows entered
// before AntesDoSequencial when given; 0 when there is none.
int MaiorNumeroDaSerie(TDM& DM, std::string_view Serie, std::optional<int> AntesDoSequencial = std::nullopt);

}  // namespace quiravel
