/*
 * Builds the working state of one coupon and carries its sends and its cancellation record between
 * the store and the authority. DoCupomAtual fills the settings, the row as read, the kept copies
 * and the sale that the other methods lean on. A send passes that sale to the authority, joins the
 * kept copy to Envios and turns the answer into a destination, which may suspend the cycle's
 * sends.
 */
#include "app/cupom/contexto/ContextoCupom.h"

#include "app/cupom/contexto/RelogioDaAutoridade.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/decisoes/TextosCupom.h"
#include "app/cupom/venda/EnviosDaVenda.h"
#include "platform/StrUtils.h"

namespace quiravel {

TContextoCupom TContextoCupom::DoCupomAtual(IAmbienteDoCupom& Ambiente, zori::TNotasFiscais& Notas,
                                            IAutoridadeNFCe& Autoridade) {
    TDadosLoja loja = Ambiente.LerDadosLoja();
    TCupomLido lido = Ambiente.IniciarTrabalho();
    // Held on the heap because the context keeps both a reference to it and a share in its
    // ownership: copies of the context, and its return by value, leave the reference valid. It
    // takes Sequencial here, before lido is moved from below.
    auto envios = std::make_shared<TEnviosDoCupom>(Ambiente, lido.Sequencial);
    TContextoCupom contexto{.Ambiente = Ambiente,
                            .Notas = Notas,
                            .Autoridade = Autoridade,
                            .Loja = std::move(loja),
                            .Lido = std::move(lido),
                            .Venda = std::nullopt,
                            .Envios = *envios,
                            .DonoDosEnvios = envios};
    // Filled last because it needs the reader of kept copies already in place; the state comes
    // from contexto.Loja, since the local loja has been moved from.
    contexto.Venda = VendaDaLinha(contexto.Envios, Ambiente.Coluna("XMLNFE"), EnvioComDataAtual(contexto.Loja.Estado));
    return contexto;
}

const TVenda& TContextoCupom::VendaDoCupom() const {
    if (!Venda)
        throw zori::EZORiException("O XMLNFE do cupom " + std::to_string(Lido.Sequencial) +
                                   " não contém um documento legível.");
    return *Venda;
}

TRespostaEnvio TContextoCupom::Enviar(TEnvioDoCupom Envio) {
    // VendaDoCupom raises when the row had no readable document, so nothing is sent in that case.
    TRespostaEnvio resposta = Autoridade.Enviar(Lido.Sequencial, VendaDoCupom());
    // Done before the answer is judged, so a copy kept by a failed send joins the list too.
    if (resposta.Guardado) Envios.Acrescentar(*resposta.Guardado);
    resposta.Destino = DestinoDoEnvio(Envio, resposta.Mensagem, resposta.xMotivo, resposta.cStat);
    // An answer the component took as processed suspends nothing.
    if (!resposta.Falhou) return resposta;
    // The same code can end differently by send: 703 on the first send suspends nothing, as the
    // document is to be dated anew, but on the corrected resend it reaches RelogioDoComputador. A
    // 656 gives EnviosRecusados on any send.
    switch (resposta.Destino.Suspensao) {
        case TSuspensaoDosEnvios::Nenhuma: break;
        case TSuspensaoDosEnvios::EnviosRecusados: Ambiente.SuspenderEnvios(resposta.cStat, resposta.xMotivo); break;
        case TSuspensaoDosEnvios::RelogioDoComputador:
            DataRecusadaDeNovo("Envio", resposta.cStat, resposta.xMotivo);
            break;
    }
    return resposta;
}

void TContextoCupom::DataRecusadaDeNovo(const std::string& Ato, int CStat, std::string_view Motivo) {
    Ambiente.DoSaveLog(
        Ato + " recusado com " + std::to_string(CStat) + " - " + std::string(Motivo) +
        " depois de datado de novo pelo relógio da SEFAZ; " + RelogioDoComputador(Ambiente.DiferencaDoRelogio()) +
        ": nada foi gravado, nenhum outro cupom é enviado neste ciclo, e o próximo ciclo tenta de novo.");
    Ambiente.SuspenderEnviosPeloRelogio(CStat);
}

std::string TContextoCupom::Coluna(std::string_view Nome) const { return Ambiente.Coluna(Nome); }

int TContextoCupom::ColunaInteira(std::string_view Nome) const { return Ambiente.ColunaInteira(Nome); }

TCupomACancelar TContextoCupom::CupomACancelar() const {
    TCupomACancelar cupom;
    cupom.Status = Coluna("STATUSNFE");
    cupom.Serie = Coluna("SERIENOTAFISCAL");
    cupom.Numero = ColunaInteira("NUMERONOTAFISCAL");
    cupom.DataEmissao = Ambiente.ColunaData("DATAEMISSAO");
    // This is the row's column; the accepted event goes to the table of the same name.
    cupom.Justificativa = Coluna("XML_CANCELAMENTO");
    return cupom;
}

void TContextoCupom::RegistrarCancelamento(const TCupomACancelar& Cupom, const TRespostaEvento& Resposta,
                                           const std::string& Modelo) {
    // Built before the write, so a key that does not parse raises while the store is still
    // untouched.
    const zori::TChaveAcesso cancelada(Resposta.chNFe);
    const TRegistroGravado gravado =
        Ambiente.GravarCanceladoComRegistro(Lido, {.Modelo = Modelo,
                                                   .Serie = Cupom.Serie,
                                                   .Numero = Cupom.Numero,
                                                   .Chave = ExtraiNumero(Resposta.Id),
                                                   .ChaveCanc = cancelada,
                                                   .Valor = Ambiente.ColunaValor("TOTALGERALNOTA"),
                                                   .XML = Resposta.XML});
    // With the row marked there is nothing to report, even if the record already existed; Inserido
    // only changes the wording below.
    if (gravado.CupomNaoMarcado.empty()) return;
    Ambiente.DoSaveLog("Cancelamento aceito pela autoridade (" + std::to_string(Resposta.cStat) + ", evento " +
                       Resposta.Id + ", protocolo " + Resposta.nProt + ", chave " + cancelada.Digitos() + ") " +
                       (gravado.Inserido ? "registrado" : "já estava registrado") + ". " + gravado.CupomNaoMarcado +
                       "; só o registro foi gravado.");
}

zori::NotaFiscal& TContextoCupom::Documento() const { return Notas.Items(0); }

zori::TChaveAcesso TContextoCupom::ChaveDoDocumento() const { return zori::TChaveAcesso(Documento().NFe().infNFe.ID); }

}  // namespace quiravel
