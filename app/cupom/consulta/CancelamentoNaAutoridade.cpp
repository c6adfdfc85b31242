/*
 * Settles a coupon's row from what a consultation of its key shows: cancelled, with the record of
 * the event the reply carries, or denied, with the denial's code. ConfirmarCancelamento makes the
 * consultation itself and hands the reply to one of the other two, while a caller that already
 * holds a reply goes to them directly. A consultation that raises leaves before anything is
 * written.
 */
#include "app/cupom/consulta/CancelamentoNaAutoridade.h"

#include <exception>

#include "app/cupom/decisoes/DecisoesCupom.h"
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
    // The cancellation stands at the authority whatever the database does, so a failed write ends
    // here in a log line and is not raised to the caller, who could not tell it from a failed
    // exchange.
    try {
        C.RegistrarCancelamento(cupom, Consulta.Cancelamento, C.Coluna("MODELONOTAFISCAL"));
    } catch (const std::exception& e) {
        C.Ambiente.DoSaveLog("Cupom " + cupom.Serie + "/" + std::to_string(cupom.Numero) + " cancelado (evento " +
                             Consulta.Cancelamento.Id + ", chave " + zori::OnlyNumber(Consulta.Cancelamento.chNFe) +
                             "), mas a gravação do cancelamento no banco falhou: " + e.what());
    }
}

void AssentarDenegacao(TContextoCupom& C, const zori::TChaveAcesso& Chave, const TRespostaConsulta& Consulta) {
    // The protocol's own code is preferred. The reply's situation code is recorded when the
    // protocol's is no denial, for example when it is 0 because the reply brought no protocol.
    const bool doProtocolo = EhDenegacao(Consulta.cStatProtocolo);
    const int codigo = doProtocolo ? Consulta.cStatProtocolo : Consulta.cStat;
    C.Ambiente.GravarRejeicao(C.Lido, codigo, Consulta.xMotivo);
    C.Ambiente.DoSaveLog("A chave " + Chave.Digitos() + " está denegada na autoridade (" + std::to_string(codigo) +
                         " - " + Consulta.xMotivo + (Consulta.nProt.empty() ? "" : ", protocolo " + Consulta.nProt) +
                         "): a denegação foi registrada no cupom.");
}

void ConfirmarCancelamento(TContextoCupom& C, const zori::TChaveAcesso& Chave, int CStat, std::string_view Motivo) {
    const TRespostaConsulta consulta = C.Autoridade.Consultar(Chave.Digitos());
    switch (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo)) {
        case TSituacaoConsulta::JaCancelado: AssentarCancelamento(C, Chave, consulta); return;
        case TSituacaoConsulta::Denegado: AssentarDenegacao(C, Chave, consulta); return;
        default: break;
    }
    // Reached for the other situations, an authorised key included: the earlier answer and the
    // consultation disagree, so neither is written to the row.
    C.Ambiente.DoSaveLog("A autoridade respondeu " + std::to_string(CStat) + " - " + std::string(Motivo) +
                         " para a chave " + Chave.Digitos() +
                         ", mas a consulta da chave não a mostra cancelada nem denegada (" +
                         std::to_string(consulta.cStat) + " - " + consulta.xMotivo +
                         "); nada foi gravado: o cupom fica para o próximo ciclo.");
    // Another event of the key would meet the same answer: the row waits for the consultation.
    C.Ambiente.LembrarCancelamentoJaNaAutoridade(Chave);
}

}  // namespace quiravel
