#pragma once
// The writes of the coupon work: the outcome into the coupon's row, and the accepted
// cancellations and voidings into their record tables. Every write is one parameterised
// statement committed at once; a failure raises the data layer's exception and writes
// nothing.
//
// The row is the one DM.TBNotasPendentes holds open; writes that decide on the row's own
// value read it afresh afterwards, so the caller sees what was written.
#include <optional>
#include <string>
#include <string_view>

#include "app/cupom/GravacoesDoCupom.h"

namespace quiravel {

class TDM;

// "<[CDATA[" (a till's typing slip, in any letter case) becomes "<![CDATA[".
std::string CorrigirCDATA(std::string_view XML);

// Re-reads the coupon row by its key into DM.TBNotasPendentes; false when it is gone.
bool ReabrirCupom(TDM& DM, int Sequencial);

// Writes the authorisation into the row. The status is decided by the row's value at the
// moment of the write, in the statement itself: "G" (and an "E" another till already wrote)
// becomes "E"; anything else ("C", or a till that asked for a cancellation meanwhile) "*",
// to be cancelled. Returns the status written.
std::string GravarAutorizacao(TDM& DM, int Sequencial, const TGravacaoAutorizacao& Autorizacao);

// STATUSNFE "E" and CANCELADO "Y": cancelled at the authority.
void GravarCancelado(TDM& DM);
// STATUSNFE "I" and CANCELADO "Y": the number is voided.
void GravarInutilizado(TDM& DM);
// CSTAT and MOTIVO (cut to the column; the code is what the work loop reads).
void GravarRejeicao(TDM& DM, int CStat, std::string_view Motivo);
// XMLNFE alone, with CorrigirCDATA.
void GravarXMLNFe(TDM& DM, std::string_view XML);

void InserirRegistroCancelamento(TDM& DM, const TRegistroCancelamento& Registro);
// The coupon cancelled at the authority with its processed event kept, as one transaction:
// the row first ("E", CANCELADO "Y"; a till working the same row at the same moment waits
// here or fails), then the record, unless one for the cancelled key is already there, then
// the commit. A failure writes neither. Returns whether a record was inserted.
bool GravarCanceladoComRegistro(TDM& DM, const TRegistroCancelamento& Registro);

void InserirRegistroInutilizacao(TDM& DM, const TRegistroInutilizacao& Registro);
// The coupon's number voided with its processed voiding kept, as one transaction: the row
// first ("I", CANCELADO "Y"), then the record, unless one covering the number of that model
// and series is already there, then the commit. A failure writes neither. Returns whether a
// record was inserted.
bool GravarInutilizadoComRegistro(TDM& DM, const TRegistroInutilizacao& Registro);
// Whether the store keeps a cancellation record of the key (the digits of the key).
bool ExisteRegistroCancelamento(TDM& DM, std::string_view Chave);

// The highest number of the series among the model-65 rows, only among the rows entered
// before AntesDoSequencial when given; 0 when there is none.
int MaiorNumeroDaSerie(TDM& DM, std::string_view Serie, std::optional<int> AntesDoSequencial = std::nullopt);

}  // namespace quiravel
