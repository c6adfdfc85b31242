/*
 * Finishes a coupon whose row asks for its cancellation: it looks for the sale at the authority
 * under the keys it may have been sent with and acts on the one outcome of that search. An
 * authorised key gets a cancellation event, a cancelled or denied one is settled in the row, and
 * the number is voided only when the search found no key at all. The steps share the context C:
 * the row as read, and the collection whose document is loaded from XMLNFE before the search. The
 * later key and digest comparisons rely on that document, so loading must come first.
 */
#include "app/cupom/consulta/ConsultaCupom.h"

#include <algorithm>

#include "app/cupom/consulta/CancelamentoDatado.h"
#include "app/cupom/consulta/CancelamentoNaAutoridade.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/decisoes/TextosCupom.h"
#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"
#include "app/cupom/venda/AutorizacaoEncontrada.h"
#include "app/cupom/venda/EnviosDaVenda.h"
#include "model/VerificacaoChave.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

// The till gives a coupon it issued without a key one of zeros: its state code is "00".
bool SemChave(std::string_view Digitos) {
    return zori::auxiliar::TrechoDaChave(Digitos, zori::TChaveAcesso::kUF) == "00";
}

// The result code a row records once its number is known to be used under a key whose
// document this monitor does not hold and the sale can no longer be cancelled.
constexpr int kNumeroUsado = 241;

std::string DataHora(zori::TDateTime Momento) { return Momento.Format("DD/MM/YYYY HH:mm:ss"); }

}  // namespace

void TConsultaCupom::Executar() {
    // A row with the till's zeros never reached the authority: its document is not needed.
    const std::string daLinha = ExtraiNumero(C.Coluna("CHAVENFE"));
    // For a row with the till's zeros the collection is not loaded from XMLNFE, which is why later
    // methods test Notas.Count() before they touch the document.
    if (!SemChave(daLinha)) {
        C.Notas.LoadFromString(C.Coluna("XMLNFE"));
        zori::TNFe& nfe = C.Documento().NFe();
        // A document still carrying a key of zeros takes the row's key, because DaLinha and
        // EmissaoDoDocumento match documents by key and would otherwise treat it as belonging to
        // another coupon.
        if (SemChave(ExtraiNumero(nfe.infNFe.ID))) nfe.infNFe.ID = daLinha;
    }
    // Must run before CandidatosDaLinha gathers the keys: a kept send of another sale left among
    // them could lead to that sale being cancelled in place of this one.
    AfastarEnviosDeOutrasVendas(C.Envios, C.Autoridade, C.Venda);

    TConsultasDaVenda consultas(C);
    // The search ends in a single outcome. Candidato is dereferenced only in the cases that
    // concern a key; SemResposta and Nenhum do not read it.
    const TResultadoBusca busca = BuscarVenda(C, consultas, CandidatosDaLinha(C));
    switch (busca.Achado) {
        case TAchado::Autorizada: Cancelar(*busca.Candidato, busca.Consulta); break;
        case TAchado::Cancelada: Cancelado(*busca.Candidato, busca.Consulta); break;
        case TAchado::Denegada: AssentarDenegacao(C, busca.Candidato->Chave, busca.Consulta); break;
        case TAchado::NaoMostrada: NaoMostrada(*busca.Candidato, busca.Consulta); break;
        // A search without an answer does not show that the number is free, so it never leads to a
        // voiding. The only act left is a cancellation with the protocol the row itself holds.
        case TAchado::SemResposta: CancelarPeloProtocoloDaLinha(); break;  // logged by the search
        case TAchado::Nenhum: Inutilizar(); break;
    }
}

// Ler gives no value for a column that holds no valid key, and no value is equal to no key: such a
// row owns none of the candidates, and they are handled as keys it does not hold.
bool TConsultaCupom::DaLinha(const zori::TChaveAcesso& Chave) const {
    return zori::TChaveAcesso::Ler(C.Coluna("CHAVENFE")) == Chave;
}

std::string TConsultaCupom::NumeroDoCupom() const {
    return C.Coluna("SERIENOTAFISCAL") + "/" + C.Coluna("NUMERONOTAFISCAL");
}

void TConsultaCupom::Cancelar(const TCandidato& Candidato, const TRespostaConsulta& Consulta) {
    if (DaLinha(Candidato.Chave)) {
        // The row's document gets the protocol only when the protocol's digest is its own.
        if (!Consulta.digVal.empty() && C.Notas.Count() > 0 &&
            C.Documento().NFe().signature.DigestValue == Consulta.digVal)
            C.Ambiente.GravarXMLNFe(C.Lido, C.Documento().XMLOriginal());
        // Reached whether or not the document was written above: the digest decides what the row
        // keeps, not whether the sale is cancelled.
        PedirCancelamento(Consulta);
        return;
    }
    // A key of the sale the row does not hold (a kept send's, or the document's own where
    // CHAVENFE is no key of it): it is cancelled as the row asks, whatever document the
    // authority holds; the row takes the document only when the protocol's digest is one of
    // the sale's own.
    if (const auto encontrada = DocumentoDoProtocolo(C, Candidato.Chave, Consulta)) {
        // The authorisation has to be in the row before its cancellation is asked. When it is not
        // written, the method ends with no event sent.
        if (!GravarAutorizacaoEncontrada(C, *encontrada)) return;
    } else {
        C.Ambiente.DoSaveLog("A chave " + Candidato.Chave.Digitos() +
                             ", de um envio desta venda, está autorizada (protocolo " + Consulta.nProt +
                             ") com um documento que este monitor não guardou: o cupom é cancelado sem que o "
                             "documento autorizado seja gravado nele.");
    }
    PedirCancelamento(Consulta);
}

// Where the row does not hold the key, the document found for it is written first, and a write
// that does not succeed leaves the cancellation unsettled in this run. When no document matches
// the protocol, the cancellation is settled all the same.
void TConsultaCupom::Cancelado(const TCandidato& Candidato, const TRespostaConsulta& Consulta) {
    // Cancelled by an earlier exchange whose answer or record was lost.
    if (!DaLinha(Candidato.Chave))
        if (const auto encontrada = DocumentoDoProtocolo(C, Candidato.Chave, Consulta))
            if (!GravarAutorizacaoEncontrada(C, *encontrada)) return;
    AssentarCancelamento(C, Candidato.Chave, Consulta);
}

// Reads only the key and the protocol number from Consulta, so the partial answer built by
// ProtocoloDaLinha serves as well as a real reply. The authority's answer code then decides what
// is written to the row, if anything.
void TConsultaCupom::PedirCancelamento(const TRespostaConsulta& Consulta) {
    const TCupomACancelar cupom = C.CupomACancelar();
    const zori::TChaveAcesso chave(Consulta.chNFe);
    // A cancellation by substitution names a real substitute: a document the store holds
    // under the key the substitute is given; without one it is a plain cancellation.
    std::optional<zori::TChaveAcesso> substituta;
    if (PodeSubstituir(cupom, C.Loja)) {
        const zori::TChaveAcesso chaveSubstituta = ChaveSubstituta(cupom, C.Loja);
        if (!C.Ambiente.CuponsComChave(chaveSubstituta).empty()) substituta = chaveSubstituta;
    }
    // The event is dated on the authority's clock, and the emission passed along is the lower
    // bound of that date. It is empty when the loaded document is not the one of this key, and
    // then the bound is not known.
    const TRespostaEvento resposta = EnviarCancelamento(
        C, CancelamentoPorConsulta(cupom, C.Loja, chave, Consulta.nProt, C.Ambiente.AgoraNaAutoridade(), substituta),
        EmissaoDoDocumento(chave));
    switch (RespostaDoCancelamento(resposta.cStat)) {
        case TDecisaoCancelamento::CanceladoComRegistro:
            C.RegistrarCancelamento(cupom, resposta, C.Coluna("MODELONOTAFISCAL"));
            break;
        // The code alone does not prove the cancellation or bring its event, so the key is
        // consulted and the row is settled from that reply.
        case TDecisaoCancelamento::ConfirmarPorConsulta:
            ConfirmarCancelamento(C, chave, resposta.cStat, resposta.xMotivo);
            break;
        case TDecisaoCancelamento::DataRecusada: break;  // logged, and the sends suspended
        case TDecisaoCancelamento::RegistrarRejeicao:
            C.Ambiente.GravarRejeicao(C.Lido, resposta.cStat, resposta.xMotivo);
            break;
        case TDecisaoCancelamento::Aguardar:
            C.Ambiente.DoSaveLog("Cancelamento da chave " + chave.Digitos() + " respondido " +
                                 std::to_string(resposta.cStat) + " - " + resposta.xMotivo +
                                 "; nada foi gravado, fica para o próximo ciclo.");
            break;
    }
}

// Builds, with no exchange, the part of a consultation's answer that a cancellation needs, from
// the protocol inside the row's own document. It gives nothing unless document, protocol and row
// agree with one another.
std::optional<TRespostaConsulta> TConsultaCupom::ProtocoloDaLinha() const {
    if (C.Notas.Count() == 0) return std::nullopt;
    const zori::TNFe& nfe = C.Documento().NFe();
    const zori::TProcNFe& protocolo = nfe.procNFe;
    const std::optional<zori::TChaveAcesso> chave = zori::TChaveAcesso::Ler(nfe.infNFe.ID);
    // The key must be the same in the document, the protocol and CHAVENFE, the number the same in
    // the protocol and PROTOCOLO, and the digest the same in the protocol and the signature. The
    // tests for empty values are needed because two missing numbers or digests would compare equal
    // and pass for a match.
    const bool proprio = chave && DaLinha(*chave) && zori::TChaveAcesso::Ler(protocolo.chNFe) == chave &&
                         EhAutorizacao(protocolo.cStat) && !protocolo.nProt.empty() &&
                         protocolo.nProt == ExtraiNumero(C.Coluna("PROTOCOLO")) && !protocolo.digVal.empty() &&
                         protocolo.digVal == nfe.signature.DigestValue;
    if (!proprio) return std::nullopt;
    // The situation code stays 0 and HoraDaResposta stays empty, since the authority answered
    // nothing here; this value must not be passed to code that measures a window or judges the
    // situation.
    TRespostaConsulta daLinha;
    daLinha.cStatProtocolo = protocolo.cStat;
    daLinha.nProt = protocolo.nProt;
    daLinha.chNFe = chave->Digitos();
    daLinha.digVal = protocolo.digVal;
    daLinha.dhRecbto = protocolo.dhRecbto;
    return daLinha;
}

// The emission of the loaded document counts only for its own key. For another key the result is
// empty, so that the date of one document never bounds the event of another.
zori::TDateTime TConsultaCupom::EmissaoDoDocumento(const zori::TChaveAcesso& Chave) const {
    if (C.Notas.Count() == 0) return {};
    const zori::TNFe& nfe = C.Documento().NFe();
    return zori::TChaveAcesso::Ler(nfe.infNFe.ID) == Chave ? nfe.Ide.dEmi : zori::TDateTime();
}

void TConsultaCupom::CancelarPeloProtocoloDaLinha() {
    const std::optional<TRespostaConsulta> daLinha = ProtocoloDaLinha();
    // Without a consistent protocol in the row there is nothing to name in an event, so the row is
    // left as it is.
    if (!daLinha) return;
    // ConfirmarCancelamento sets this memory when the authority says the key is cancelled and the
    // consultation does not show it. Without the test, each cycle with no answer to its
    // consultations would send the same event again.
    if (C.Ambiente.CancelamentoJaNaAutoridade(zori::TChaveAcesso(daLinha->chNFe))) {
        C.Ambiente.DoSaveLog("A autoridade já respondeu que tem o cancelamento da chave " + daLinha->chNFe +
                             ": nenhum evento é enviado de novo; o cupom espera a consulta, que grava o evento dela.");
        return;
    }
    C.Ambiente.DoSaveLog("O cupom tem o seu documento autorizado (chave " + daLinha->chNFe + ", protocolo " +
                         daLinha->nProt + "): o cancelamento é pedido com ele, sem esperar a consulta.");
    PedirCancelamento(*daLinha);
}

void TConsultaCupom::NaoMostrada(const TCandidato& Candidato, const TRespostaConsulta& Consulta) {
    // With no authorisation moment the window cannot be measured, so the row is never given the
    // final code here and the outcome is only logged. The end computed below is used only when
    // this is true.
    const bool autorizacaoConhecida = !Consulta.dhRecbto.IsEmpty();
    const zori::TDateTime fim = FimDoPrazoDeCancelamento(C.Loja.Estado, Consulta.dhRecbto);
    if (autorizacaoConhecida && PrazoDeCancelamentoPassou(C.Loja.Estado, Consulta.dhRecbto, Consulta.HoraDaResposta,
                                                          C.Ambiente.AgoraNaAutoridade())) {
        // Past the window no monitor can cancel the sale under that key any more, so the row is
        // closed with a code that says why. Until then it is left unwritten, which leaves the
        // monitor holding the document free to act.
        C.Ambiente.GravarRejeicao(C.Lido, kNumeroUsado,
                                  "O número " + NumeroDoCupom() + " está usado sob a chave " +
                                      Candidato.Chave.Digitos() + " (protocolo " + Consulta.nProt +
                                      "), cujo documento este monitor não tem; o prazo de "
                                      "cancelamento passou em " +
                                      DataHora(fim) + ".");
        return;
    }
    C.Ambiente.DoSaveLog("A chave " + Candidato.Chave.Digitos() + " (" + Candidato.Origem +
                         "), que pode ser desta venda, está na autoridade (" + std::to_string(Consulta.cStat) +
                         ", protocolo " + Consulta.nProt +
                         ") com um documento que este monitor não tem: nada é inutilizado nem cancelado; o monitor "
                         "que tem o documento o resolve" +
                         (autorizacaoConhecida ? " até " + DataHora(fim) : std::string()) + ".");
}

// Goes from the cheapest proof to the request: a voiding already accepted and kept, then a number
// already known to be used, and only then the authority. Changing the order would ask again for
// what is already known.
void TConsultaCupom::Inutilizar() {
    if (AssentarPelaInutilizacaoGuardada()) return;
    TPedidoInutilizacao pedido;
    pedido.CNPJ = C.Loja.CNPJ;
    pedido.Justificativa = kJustificativaContingencia;
    // The year is the authority's: when this computer still reads 23:59 on 31 December and the
    // authority is past midnight, the request carries the new year.
    pedido.Ano = C.Ambiente.AgoraNaAutoridade().Decode().year;
    pedido.Modelo = zori::StrToIntDef(C.Coluna("MODELONOTAFISCAL"), 0);
    pedido.Serie = zori::StrToIntDef(C.Coluna("SERIENOTAFISCAL"), 0);
    pedido.Numero = C.ColunaInteira("NUMERONOTAFISCAL");
    // The environment is part of the number's identity, so a number found used in one environment
    // does not stop the voiding of the same number in another.
    const TNumeroDaSerie numero{.CNPJ = pedido.CNPJ,
                                .Modelo = pedido.Modelo,
                                .Serie = pedido.Serie,
                                .Numero = pedido.Numero,
                                .Ambiente = C.Ambiente.TipoAmbiente()};
    // The number is known to be used: it is not asked again.
    if (const std::optional<TNumeroUsado> usado = C.Ambiente.NumeroUsadoDesde(numero)) {
        // No exchange took place in this run, so the answer's instant is passed empty and the
        // window is measured against the clock.
        NumeroUsado(numero, *usado, {});
        return;
    }
    const TRespostaInutilizacao resposta = C.Autoridade.Inutilizar(pedido);
    switch (RespostaDaInutilizacao(resposta.cStat)) {
        case TDecisaoInutilizacao::InutilizadoComRegistro:
            RegistrarInutilizacao(pedido, resposta.ID, resposta.XML, resposta.Protocolo);
            break;
        case TDecisaoInutilizacao::PedidoRepetido:
            // The earlier request may be this monitor's own, whose record was not written.
            if (const std::string guardada = C.Ambiente.InutilizacaoHomologadaGuardada(resposta.ID);
                !guardada.empty()) {
                // The protocol is read from the kept document, since the answer to a repeated
                // request is about the repetition and not the voiding that was accepted.
                RegistrarInutilizacao(pedido, resposta.ID, guardada, LerInutilizacaoProcessada(guardada).Protocolo);
                break;
            }
            C.Ambiente.GravarInutilizado(C.Lido);
            C.Ambiente.DoSaveLog("Inutilização do número " + C.Coluna("SERIENOTAFISCAL") + "/" +
                                 std::to_string(pedido.Numero) + " respondida " + std::to_string(resposta.cStat) +
                                 " - " + resposta.xMotivo + " (" + resposta.ID +
                                 "): o cupom foi marcado inutilizado, sem registro; o protocolo da inutilização "
                                 "não está com este monitor.");
            break;
        case TDecisaoInutilizacao::Inutilizado: C.Ambiente.GravarInutilizado(C.Lido); break;
        case TDecisaoInutilizacao::NumeroUsado: {
            // Kept on the authority's clock, which measures the window.
            const zori::TDateTime desde =
                resposta.HoraDaResposta.IsEmpty() ? C.Ambiente.AgoraNaAutoridade() : resposta.HoraDaResposta;
            // Reached only while no moment is remembered for this number, because a remembered one
            // returned before the request. The window therefore keeps counting from the first
            // refusal and is not restarted by later cycles.
            C.Ambiente.GuardarNumeroUsado(numero, desde);
            NumeroUsado(numero, {.Desde = desde}, resposta.HoraDaResposta);
            break;
        }
        case TDecisaoInutilizacao::RegistrarRejeicao:
            C.Ambiente.GravarRejeicao(C.Lido, resposta.cStat, resposta.xMotivo);
            break;
        case TDecisaoInutilizacao::SomenteLog:
            // A failed call does not raise but leaves its text in MensagemErro, which tells more
            // than the code: when it ended before an answer, cStat is still 0 and the reason is
            // empty.
            C.Ambiente.DoSaveLog(resposta.MensagemErro.empty()
                                     ? "Inutilização do cupom " + std::to_string(pedido.Numero) +
                                           " sem resposta: " + std::to_string(resposta.cStat) + " - " + resposta.xMotivo
                                     : resposta.MensagemErro);
            break;
    }
}

// Covers a voiding the authority accepted whose record did not reach the store. Returns true once
// a kept voiding was found, even if the row could not be marked, so that the caller makes no new
// request.
bool TConsultaCupom::AssentarPelaInutilizacaoGuardada() {
    // Only the model, series and number are filled, as RegistrarInutilizacao reads just the series
    // and number of the request; the other fields stay at their defaults and this object must not
    // be sent.
    TPedidoInutilizacao pedido;
    pedido.Modelo = zori::StrToIntDef(C.Coluna("MODELONOTAFISCAL"), 0);
    pedido.Serie = zori::StrToIntDef(C.Coluna("SERIENOTAFISCAL"), 0);
    pedido.Numero = C.ColunaInteira("NUMERONOTAFISCAL");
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

void TConsultaCupom::NumeroUsado(const TNumeroDaSerie& Numero, const TNumeroUsado& Usado,
                                 zori::TDateTime HoraDaResposta) {
    // The key it is used under was authorised before the first 241: its cancellation window
    // ends at the latest a window after that.
    const zori::TDateTime fim = FimDoPrazoDeCancelamento(C.Loja.Estado, Usado.Desde);
    const std::string texto = "O número " + std::to_string(Numero.Serie) + "/" + std::to_string(Numero.Numero) +
                              " está usado sob uma chave que este monitor não tem (inutilização recusada com 241 em " +
                              DataHora(Usado.Desde) + ")";
    // A moment an earlier version kept may be the monitor's clock or the authority's: the
    // window is past only when it is past on both, so neither reading ends it early.
    zori::TDateTime agora = C.Ambiente.AgoraNaAutoridade();
    // With the authority's clock at 10:32, this computer's at 10:28 and a window ending at 10:30,
    // the earlier reading, 10:28, is taken and the window still counts as open.
    if (!Usado.NoRelogioDaAutoridade) agora = std::min(agora, C.Ambiente.Agora());
    // HoraDaResposta has a value only when the refusal came in this run with its own instant; for
    // a remembered number it is empty.
    if (PrazoDeCancelamentoPassou(C.Loja.Estado, Usado.Desde, HoraDaResposta, agora)) {
        C.Ambiente.GravarRejeicao(C.Lido, kNumeroUsado,
                                  texto + "; o prazo de cancelamento passou em " + DataHora(fim) + ".");
        return;
    }
    C.Ambiente.DoSaveLog(texto + ": nenhuma outra inutilização é pedida, e nada é gravado até " + DataHora(fim) +
                         ", para que o monitor que tem o documento cancele a venda.");
}

void TConsultaCupom::RegistrarInutilizacao(const TPedidoInutilizacao& Pedido, const std::string& ID,
                                           const std::string& XML, const std::string& Protocolo) {
    // The record is keyed by the digits of the voiding's ID, while the row is the one read at the
    // start. The store may accept the record and still not mark the row, so the two results are
    // reported apart.
    const TRegistroGravado gravado =
        C.Ambiente.GravarInutilizadoComRegistro(C.Lido, {.Modelo = C.Coluna("MODELONOTAFISCAL"),
                                                         .Serie = C.Coluna("SERIENOTAFISCAL"),
                                                         .Numero = Pedido.Numero,
                                                         .Chave = ExtraiNumero(ID),
                                                         .XML = XML});
    // An empty text means the row was marked and there is nothing to tell. Otherwise it holds the
    // reason, and the log line also says whether the record is new or was there before.
    if (gravado.CupomNaoMarcado.empty()) return;
    C.Ambiente.DoSaveLog("Inutilização do número " + std::to_string(Pedido.Serie) + "/" +
                         std::to_string(Pedido.Numero) + " aceita pela autoridade (" + ID + ", protocolo " + Protocolo +
                         ") " + (gravado.Inserido ? "registrada" : "já estava registrada") + ". " +
                         gravado.CupomNaoMarcado + "; só o registro foi gravado.");
}

}  // namespace quiravel
