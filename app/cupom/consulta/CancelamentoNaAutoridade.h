#pragma once
// A coupon the authority holds cancelled is set cancelled in its row together with the
// record of that cancellation, taken from the event the consultation of its key carries. An
// answer that only says the key is cancelled already (a cancellation answered as a duplicate
// event, a send answered "cancelled"), or that it needs an authorised document (the key was
// cancelled or denied meanwhile), finishes nothing by itself: the cancellation it speaks of may
// be another monitor's, whose answer or record was lost, and its record would be lost with it.
// A key the authority holds denied is a final state of its number: the row records the denial.
#include <string>
#include <string_view>

#include "app/cupom/contexto/ContextoCupom.h"

namespace quiravel {

// The consultation of Chave (Consulta) shows it cancelled: the row is set cancelled, with the
// record made of the event the reply carries (never a second record for the key). A reply
// that carries no event still sets the row cancelled, and one log line says that the store
// keeps no record of it. A record that cannot be written is logged with the event's Id and
// key, and the row stays for the next cycle.
void AssentarCancelamento(TContextoCupom& C, const zori::TChaveAcesso& Chave, const TRespostaConsulta& Consulta);

// The consultation of Chave (Consulta) shows it denied: the row records the denial's code and
// reason (CSTAT and MOTIVO), as the answer to a send does, and one log line says so.
void AssentarDenegacao(TContextoCupom& C, const zori::TChaveAcesso& Chave, const TRespostaConsulta& Consulta);

// The authority answered CStat (Motivo) to an act on Chave, meaning that the key is cancelled
// already or no longer authorised: the key is consulted, and the row is settled as
// AssentarCancelamento or AssentarDenegacao does when the consultation shows it so; otherwise
// nothing is written, one log line says why (the next cycle consults the coupon again), and the
// key is remembered (IAmbienteDoCupom::LembrarCancelamentoJaNaAutoridade): no event of it is sent
// again while the consultations say nothing. A consultation that cannot reach the authority
// raises.
void ConfirmarCancelamento(TContextoCupom& C, const zori::TChaveAcesso& Chave, int CStat, std::string_view Motivo);

}  // namespace quiravel
