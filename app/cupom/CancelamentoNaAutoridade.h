#pragma once
// A coupon the authority holds cancelled is set cancelled in its row together with the
// record of that cancellation, taken from the event the consultation of its key carries. An
// answer that only says the key is cancelled already (a cancellation answered as a duplicate
// event, a send answered "cancelled") finishes nothing by itself: the cancellation it speaks
// of may be another monitor's, whose answer or record was lost, and its record would be lost
// with it.
#include <string>

#include "app/cupom/ContextoCupom.h"

namespace quiravel {

// The consultation of Chave (Consulta) shows it cancelled: the row is set cancelled, with the
// record made of the event the reply carries (never a second record for the key). A reply
// that carries no event still sets the row cancelled, and one log line says that the store
// keeps no record of it. A record that cannot be written is logged with the event's Id and
// key, and the row stays for the next cycle.
void AssentarCancelamento(TContextoCupom& C, const zori::TChaveAcesso& Chave, const TRespostaConsulta& Consulta);

// The authority answered CStat, meaning that Chave is already cancelled: the key is
// consulted, and the row is settled as AssentarCancelamento does when the consultation shows
// it cancelled; otherwise nothing is written and one log line says why (the next cycle
// consults the coupon again). A consultation that cannot reach the authority raises.
void ConfirmarCancelamento(TContextoCupom& C, const zori::TChaveAcesso& Chave, int CStat);

}  // namespace quiravel
