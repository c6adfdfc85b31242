/*
 * Settles a row whose key the authority reports as cancelled. ConfirmarCancelamento takes a bare
 * status code and consults the key, so that only a consultation showing the cancellation reaches
 * AssentarCancelamento. That one writes the row, with a record when the reply carries the event
 * and without one when it does not.
 */
#include "app/cupom/CancelamentoNaAutoridade.h"

#include <exception>

#include "app/cupom/DecisoesCupom.h"
#include "platform/StrUtils.h"

namespace quiravel {

void AssentarCancelamento(TContextoCupom& C, const zori::TChaveAcesso& Chave, const TRespostaConsulta& Consulta) {
    if (Consulta.Cancelamento.XML.empty()) {
        C.Ambiente.GravarCancelado(C.Lido);
        C.Ambiente.DoSaveLog("A chave " + Chave.Digitos() + " está cancelada na autoridade (" +
                             std::to_string(Consulta.cStat) + " - " + Consulta.xMotivo +
                             "), mas a consulta não trouxe o evento: o cupom foi marcado cancelado sem o registro "
                             "do cancelamento.");
        return;
    }
    // The cancellation was accepted in an earlier exchange whose answer or record was lost:
    // the event the authority holds is the store's record of it.
    const TCupomACancelar cupom = C.CupomACancelar();
    // The failure is caught here, so the caller goes on as if settled; the event's Id and key then
    // survive in the log line.
    try {
        C.RegistrarCancelamento(cupom, Consulta.Cancelamento, C.Coluna("MODELONOTAFISCAL"));
    } catch (const std::exception& e) {
        C.Ambiente.DoSaveLog("Cupom " + cupom.Serie + "/" + std::to_string(cupom.Numero) + " cancelado (evento " +
                             Consulta.Cancelamento.Id + ", chave " + zori::OnlyNumber(Consulta.Cancelamento.chNFe) +
                             "), mas a gravação do cancelamento no banco falhou: " + e.what());
    }
}

void ConfirmarCancelamento(TContextoCupom& C, const zori::TChaveAcesso& Chave, int CStat) {
    // The consultation comes before any write: if it raises, the row is still as it was.
    const TRespostaConsulta consulta = C.Autoridade.Consultar(Chave.Digitos());
    // Both codes count, the reply's own and its protocol's; CStat serves only the log line below.
    if (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo) == TSituacaoConsulta::JaCancelado) {
        AssentarCancelamento(C, Chave, consulta);
        return;
    }
    C.Ambiente.DoSaveLog("A autoridade respondeu " + std::to_string(CStat) + " (já cancelada) para a chave " +
                         Chave.Digitos() + ", mas a consulta da chave não mostra o cancelamento (" +
                         std::to_string(consulta.cStat) + " - " + consulta.xMotivo +
                         "); nada foi gravado: o cupom fica para o próximo ciclo.");
}

}  // namespace quiravel
