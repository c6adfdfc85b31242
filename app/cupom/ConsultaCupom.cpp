/*
 * Finishes a coupon whose fate is in doubt by having it cancelled at the authority or its number
 * voided. Executar consults the row's key and lets the answer choose: an authorised key is
 * cancelled, a cancelled one is recorded, and an inconclusive answer is only logged. When the row
 * has no key, or the authority does not know it, the keys of the coupon's kept sends are consulted
 * next, and the number is voided only if none of them settles the matter. That order matters,
 * because one of those sends may have been authorised under another key.
 */
#include "app/cupom/ConsultaCupom.h"

#include "app/cupom/AutorizacaoEncontrada.h"
#include "app/cupom/CancelamentoNaAutoridade.h"
#include "app/cupom/DecisoesCupom.h"
#include "app/cupom/InutilizacoesGuardadas.h"
#include "app/cupom/TextosCupom.h"
#include "model/VerificacaoChave.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

// The till gives a coupon it issued without a key one of zeros: its state code is "00".
bool SemChave(std::string_view Digitos) {
    // The state code alone decides: 44 zeros give "00" and count as no key, while digits starting
    // with "35" count as one whatever follows them.
    return zori::auxiliar::TrechoDaChave(Digitos, zori::TChaveAcesso::kUF) == "00";
}

}  // namespace

void TConsultaCupom::Executar() {
    // What the row holds may be no key (the till's zeros, or no valid key at all): its digits
    // are what the number's fate is decided by, and what the authority is asked about.
    const std::string daLinha = ExtraiNumero(C.Coluna("CHAVENFE"));
    // With zeros there is nothing to consult for the row itself, so the work goes straight to the
    // kept sends and then to voiding.
    if (SemChave(daLinha)) {
        if (!AssentarPelosEnvios(daLinha)) Inutilizar();
        return;
    }
    // Loaded before the consultation because Cancelar compares this document's digest with the one
    // in the reply.
    C.Notas.LoadFromString(C.Coluna("XMLNFE"));
    zori::TNFe& nfe = C.Documento().NFe();
    if (SemChave(ExtraiNumero(nfe.infNFe.ID))) nfe.infNFe.ID = daLinha;

    const TRespostaConsulta consulta = C.Autoridade.Consultar(daLinha);
    switch (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo)) {
        case TSituacaoConsulta::Autorizado: Cancelar(consulta); break;
        // The authority answered about it: the row's digits are a key.
        case TSituacaoConsulta::JaCancelado: AssentarCancelamento(C, zori::TChaveAcesso(daLinha), consulta); break;
        case TSituacaoConsulta::Desconhecido:
            // Unknown under the row's key does not yet mean unknown to the authority; a false here
            // says that no other kept send is known either.
            if (!AssentarPelosEnvios(daLinha)) Inutilizar();
            break;
        case TSituacaoConsulta::Aguardar: LogSemResposta(daLinha, consulta); break;
    }
}

// Returns true when the coupon needs nothing more in this pass, which includes a wait, and false
// when the caller may void the number. The first key with an answer other than unknown ends the
// search: with sends A, B and C and A in the row, A is skipped, B unknown moves on to C, and C
// authorised is cancelled.
bool TConsultaCupom::AssentarPelosEnvios(std::string_view DigitosDaLinha) {
    for (const zori::TChaveAcesso& chave : C.Ambiente.ChavesEnviadas()) {
        // Executar has already consulted the row's own key before coming here, so asking again
        // would add nothing.
        if (chave.Digitos() == DigitosDaLinha) continue;
        const TRespostaConsulta consulta = C.Autoridade.Consultar(chave.Digitos());
        switch (SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo)) {
            case TSituacaoConsulta::Autorizado: CancelarEnvio(chave, consulta); return true;
            case TSituacaoConsulta::JaCancelado:
                // Cancelled by an earlier exchange whose answer or record was lost.
                if (const auto encontrada = DocumentoDoProtocolo(C, chave, consulta))
                    if (!GravarAutorizacaoEncontrada(C, *encontrada)) return true;
                // Also reached when no document matched the protocol: the cancellation is settled
                // even though the row keeps its old document.
                AssentarCancelamento(C, chave, consulta);
                return true;
            // True although nothing was settled: while this key's fate is open the number must not
            // be voided, as the send may prove authorised.
            case TSituacaoConsulta::Aguardar: LogSemResposta(chave.Digitos(), consulta); return true;
            case TSituacaoConsulta::Desconhecido: break;
        }
    }
    return false;
}

void TConsultaCupom::CancelarEnvio(const zori::TChaveAcesso& Chave, const TRespostaConsulta& Consulta) {
    // The key is this sale's (a send kept for this row went under it): it is cancelled as the
    // row asks, whatever document the authority holds; the row takes the document only when
    // the protocol's digest is one of its own sends'.
    if (const auto encontrada = DocumentoDoProtocolo(C, Chave, Consulta)) {
        // When the authorisation found is not written to the row, the work stops before the
        // cancellation is requested.
        if (!GravarAutorizacaoEncontrada(C, *encontrada)) return;
    } else {
        C.Ambiente.DoSaveLog("A chave " + Chave.Digitos() + ", de um envio deste cupom, está autorizada (protocolo " +
                             Consulta.nProt +
                             ") com um documento que este monitor não guardou: o cupom é cancelado sem que o "
                             "documento autorizado seja gravado nele.");
    }
    PedirCancelamento(Consulta);
}

void TConsultaCupom::Cancelar(const TRespostaConsulta& Consulta) {
    // The row's document gets the protocol only when the protocol's digest is its own.
    if (!Consulta.digVal.empty() && C.Documento().NFe().signature.DigestValue == Consulta.digVal)
        C.Ambiente.GravarXMLNFe(C.Documento().XMLOriginal());
    // Requested whether or not the digests matched; a mismatch or an empty digest only leaves the
    // row's document as it is.
    PedirCancelamento(Consulta);
}

// Shared end of Cancelar and CancelarEnvio: sends the cancellation for an authorised key and
// writes the row according to the answer.
void TConsultaCupom::PedirCancelamento(const TRespostaConsulta& Consulta) {
    const TCupomACancelar cupom = C.CupomACancelar();
    // Taken from the reply and not from the row, since the authorised key may be that of another
    // send.
    const zori::TChaveAcesso chave(Consulta.chNFe);
    const TPedidoCancelamento pedido =
        CancelamentoPorConsulta(cupom, C.Loja, chave, Consulta.nProt, C.Ambiente.Agora());
    const TRespostaEvento resposta = C.Autoridade.Cancelar(pedido);
    switch (RespostaDoCancelamento(resposta.cStat)) {
        case TDecisaoCancelamento::CanceladoComRegistro:
            C.RegistrarCancelamento(cupom, resposta, C.Coluna("MODELONOTAFISCAL"));
            break;
        // This answer brings no record to keep, so the key is consulted again to obtain the event.
        case TDecisaoCancelamento::Cancelado: ConfirmarCancelamento(C, chave, resposta.cStat); break;
        case TDecisaoCancelamento::RegistrarRejeicao:
            C.Ambiente.GravarRejeicao(resposta.cStat, resposta.xMotivo);
            break;
        // Nothing is written, so the row keeps the state it had before the request.
        case TDecisaoCancelamento::Aguardar: break;
    }
}

void TConsultaCupom::LogSemResposta(const std::string& Chave, const TRespostaConsulta& Consulta) {
    C.Ambiente.DoSaveLog(TextoSemRespostaConclusiva(Chave, Consulta));
}

// Voids the coupon's number. A voiding already kept for it is used first, and the authority is
// asked only when there is none.
void TConsultaCupom::Inutilizar() {
    if (AssentarPelaInutilizacaoGuardada()) return;
    TPedidoInutilizacao pedido;
    pedido.CNPJ = C.Loja.CNPJ;
    pedido.Justificativa = kJustificativaContingencia;
    pedido.Ano = C.Ambiente.Agora().Decode().year;
    // Text that is not a number becomes 0 here instead of raising.
    pedido.Modelo = zori::StrToIntDef(C.Coluna("MODELONOTAFISCAL"), 0);
    pedido.Serie = zori::StrToIntDef(C.Coluna("SERIENOTAFISCAL"), 0);
    pedido.Numero = C.ColunaInteira("NUMERONOTAFISCAL");
    const TRespostaInutilizacao resposta = C.Autoridade.Inutilizar(pedido);
    switch (RespostaDaInutilizacao(resposta.cStat)) {
        case TDecisaoInutilizacao::InutilizadoComRegistro:
            RegistrarInutilizacao(pedido, resposta.ID, resposta.XML, resposta.Protocolo);
            break;
        case TDecisaoInutilizacao::PedidoRepetido:
            // The earlier request may be this monitor's own, whose record was not written.
            if (const std::string guardada = C.Ambiente.InutilizacaoHomologadaGuardada(resposta.ID);
                !guardada.empty()) {
                // The record is built from the kept document, and its protocol is read from there,
                // not from the repeated answer.
                RegistrarInutilizacao(pedido, resposta.ID, guardada, LerInutilizacaoProcessada(guardada).Protocolo);
                break;
            }
            // With no kept document there is nothing to record, so the row is only marked and the
            // log line holds the answer's code and ID.
            C.Ambiente.GravarInutilizado();
            C.Ambiente.DoSaveLog("Inutilização do número " + C.Coluna("SERIENOTAFISCAL") + "/" +
                                 std::to_string(pedido.Numero) + " respondida " + std::to_string(resposta.cStat) +
                                 " - " + resposta.xMotivo + " (" + resposta.ID +
                                 "): o cupom foi marcado inutilizado, sem registro; o protocolo da inutilização "
                                 "não está com este monitor.");
            break;
        case TDecisaoInutilizacao::Inutilizado: C.Ambiente.GravarInutilizado(); break;
        case TDecisaoInutilizacao::RegistrarRejeicao:
            C.Ambiente.GravarRejeicao(resposta.cStat, resposta.xMotivo);
            break;
        // The row is left untouched; the log line prefers the error message and falls back to the
        // code and reason when that is empty.
        case TDecisaoInutilizacao::SomenteLog:
            C.Ambiente.DoSaveLog(resposta.MensagemErro.empty()
                                     ? "Inutilização do cupom " + std::to_string(pedido.Numero) +
                                           " sem resposta: " + std::to_string(resposta.cStat) + " - " + resposta.xMotivo
                                     : resposta.MensagemErro);
            break;
    }
}

// Returns true when a kept voiding settled the number, so that Inutilizar sends no request.
bool TConsultaCupom::AssentarPelaInutilizacaoGuardada() {
    // Only carries model, series and number to the search and to RegistrarInutilizacao, which
    // reads no other field of it; it is never sent.
    TPedidoInutilizacao pedido;
    pedido.Modelo = zori::StrToIntDef(C.Coluna("MODELONOTAFISCAL"), 0);
    pedido.Serie = zori::StrToIntDef(C.Coluna("SERIENOTAFISCAL"), 0);
    pedido.Numero = C.ColunaInteira("NUMERONOTAFISCAL");
    // The environment is part of the search, so a voiding made in homologation does not settle the
    // same number in production.
    const std::string guardada = C.Ambiente.InutilizacaoGuardadaDoNumero({.CNPJ = C.Loja.CNPJ,
                                                                          .Modelo = pedido.Modelo,
                                                                          .Serie = pedido.Serie,
                                                                          .Numero = pedido.Numero,
                                                                          .Ambiente = C.Ambiente.TipoAmbiente()});
    if (guardada.empty()) return false;
    const TInutilizacaoProcessada lida = LerInutilizacaoProcessada(guardada);
    C.Ambiente.DoSaveLog("A inutilização do número " + C.Coluna("SERIENOTAFISCAL") + "/" +
                         std::to_string(pedido.Numero) + " já foi aceita pela autoridade (" + lida.ID + ", protocolo " +
                         lida.Protocolo + ") e está guardada por este monitor: é registrada sem novo pedido.");
    RegistrarInutilizacao(pedido, lida.ID, guardada, lida.Protocolo);
    return true;
}

// Writes the voiding's record and marks the row in one call, for a fresh answer as well as for a
// kept document. The record's key is the digits of ID, so "ID3512" would give "3512".
void TConsultaCupom::RegistrarInutilizacao(const TPedidoInutilizacao& Pedido, const std::string& ID,
                                           const std::string& XML, const std::string& Protocolo) {
    const TRegistroGravado gravado = C.Ambiente.GravarInutilizadoComRegistro({.Modelo = C.Coluna("MODELONOTAFISCAL"),
                                                                              .Serie = C.Coluna("SERIENOTAFISCAL"),
                                                                              .Numero = Pedido.Numero,
                                                                              .Chave = ExtraiNumero(ID),
                                                                              .XML = XML});
    // An empty text means the row was marked too and nothing needs telling. Otherwise only the
    // record stands, and the line names the number, such as 1/201, and whether the record was new.
    if (gravado.CupomNaoMarcado.empty()) return;
    C.Ambiente.DoSaveLog("Inutilização do número " + std::to_string(Pedido.Serie) + "/" +
                         std::to_string(Pedido.Numero) + " aceita pela autoridade (" + ID + ", protocolo " + Protocolo +
                         ") " + (gravado.Inserido ? "registrada" : "já estava registrada") + ". " +
                         gravado.CupomNaoMarcado + "; só o registro foi gravado.");
}

}  // namespace quiravel
