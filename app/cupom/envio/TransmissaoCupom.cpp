#include "app/cupom/envio/TransmissaoCupom.h"

#include <exception>

#include "app/cupom/consulta/CancelamentoDatado.h"
#include "app/cupom/consulta/CancelamentoNaAutoridade.h"
#include "app/cupom/envio/CorrecaoRejeicao.h"
#include "app/cupom/envio/DuplicidadeCupom.h"
#include "app/cupom/envio/PreparoCupom.h"
#include "app/cupom/venda/EnviosDaVenda.h"

namespace quiravel {

void TTransmissaoCupom::Executar() {
    C.Notas.LoadFromString(C.Coluna("XMLNFE"));
    const TVenda& venda = C.VendaDoCupom();
    AfastarEnviosDeOutrasVendas(C.Envios, C.Autoridade, venda);
    zori::TNFe& nfe = C.Documento().NFe();
    PrepararDocumento(nfe, C.Loja, C.Ambiente.AgoraNaAutoridade(),
                      [this](std::string_view gtin) { return C.Ambiente.BuscarProduto(gtin); });
    GerarEAssinar();
    if (!ValidarAntesDoEnvio()) return;

    const TRespostaEnvio resposta = C.Enviar(TEnvioDoCupom::Primeiro);
    if (!Aceito(resposta) && resposta.Falhou) TratarFalha(resposta);
    // Any other reply the component accepts writes nothing: the coupon is sent again at the
    // next cycle.
}

bool TTransmissaoCupom::Aceito(const TRespostaEnvio& Resposta) {
    if (Resposta.Falhou) return false;
    if (EhAutorizacao(Resposta.cStat))
        Autorizado(Resposta);
    else if (EhDenegacao(Resposta.cStat))
        Denegado(Resposta);
    else
        return false;
    return true;
}

void TTransmissaoCupom::Denegado(const TRespostaEnvio& Resposta) {
    BaixarContingencia();
    C.Ambiente.GravarRejeicao(C.Lido, Resposta.cStat, Resposta.xMotivo);
    Log("Cupom denegado pela autoridade (" + std::to_string(Resposta.cStat) + " - " + Resposta.xMotivo + ", chave " +
        C.ChaveDoDocumento().ComPrefixo() + "): a denegação foi registrada.");
}

void TTransmissaoCupom::GerarEAssinar() {
    // Signing generates the document from its model first, so no separate generation runs.
    C.Notas.Assinar();
}

bool TTransmissaoCupom::ValidarAntesDoEnvio() {
    try {
        C.Notas.Validar();
        return true;
    } catch (const std::exception& e) {
        C.Ambiente.GravarRejeicao(C.Lido, 1, e.what());
        Log(e.what());
        return false;
    }
}

void TTransmissaoCupom::Autorizado(const TRespostaEnvio& Resposta) {
    zori::NotaFiscal& nota = C.Documento();
    TGravacaoAutorizacao gravacao{.Protocolo = nota.NFe().procNFe.nProt,
                                  .Chave = C.ChaveDoDocumento(),
                                  .XML = nota.XMLOriginal(),
                                  .Recibo = Resposta.Recibo};
    if (EnvioComDataAtual(C.Loja.Estado)) {
        gravacao.Data = C.Ambiente.Agora();
        gravacao.TambemDataEmissao = true;
    }
    if (!Resposta.FalhaAposResposta.empty())
        Log("Cupom autorizado (protocolo " + gravacao.Protocolo + ", chave " + gravacao.Chave.ComPrefixo() +
            "); falha local após a resposta: " + Resposta.FalhaAposResposta);
    // The authority answered: the till may issue online again, whatever becomes of the row.
    BaixarContingencia();
    std::string status;
    try {
        status = C.Ambiente.GravarAutorizacao(C.Lido, gravacao);
    } catch (const std::exception& e) {
        // The authority holds the coupon authorised: the next cycle finds it again through
        // the duplicate-number consultation.
        Log("Cupom autorizado (protocolo " + gravacao.Protocolo + ", chave " + gravacao.Chave.ComPrefixo() +
            "), mas a gravação no banco falhou: " + e.what());
        return;
    }
    DescartarEnviados(C.Envios, C.VendaDoCupom(), gravacao.Chave);
    if (status == "*") CancelarImediatamente();
}

void TTransmissaoCupom::BaixarContingencia() {
    try {
        C.Ambiente.AtivarDesativarContigencia(false);
    } catch (const std::exception& e) {
        // The authorisation is written all the same; the next answer lowers the flag.
        Log(std::string("A contingência do caixa não pôde ser desligada: ") + e.what());
    }
}

void TTransmissaoCupom::CancelarImediatamente() {
    // A failure here is logged, and raises the contingency flag when the authority could not be
    // reached, as any exchange that cannot reach it does: the row stays "*" and the
    // consultation path cancels the coupon at a later cycle. No recovery of a send may run on
    // an authorised sale.
    try {
        const TCupomACancelar cupom = C.CupomACancelar();
        // The key the authorisation wrote into the row.
        const zori::TChaveAcesso chave(C.Coluna("CHAVENFE"));
        const TRespostaEvento resposta = EnviarCancelamento(
            C, CancelamentoImediato(cupom, C.Loja, chave, C.Coluna("PROTOCOLO"), C.Ambiente.AgoraNaAutoridade()),
            C.Documento().NFe().Ide.dEmi);
        switch (RespostaDoCancelamento(resposta.cStat)) {
            case TDecisaoCancelamento::CanceladoComRegistro: C.RegistrarCancelamento(cupom, resposta, "65"); break;
            case TDecisaoCancelamento::ConfirmarPorConsulta:
                ConfirmarCancelamento(C, chave, resposta.cStat, resposta.xMotivo);
                break;
            default: break;
        }
    } catch (const std::exception& e) {
        Log(e.what());
        if (EhFalhaDeTransporte(e.what())) ElevarContingencia();
    }
}

void TTransmissaoCupom::ElevarContingencia() {
    try {
        C.Ambiente.AtivarDesativarContigencia(true);
    } catch (const std::exception& e) {
        Log(std::string("A contingência do caixa não pôde ser ligada: ") + e.what());
    }
}

void TTransmissaoCupom::TratarFalha(const TRespostaEnvio& Resposta) {
    const TDestinoDoEnvio& destino = Resposta.Destino;
    AplicarContingencia(destino.Contingencia);
    if (TemCorrecao(destino.Tratamento)) {
        ReenviarCorrigido(destino.Tratamento);
        return;
    }
    switch (destino.Tratamento) {
        case TTratamentoFalha::CanceladoNaAutoridade:
            ConfirmarCancelamento(C, C.ChaveDoDocumento(), Resposta.cStat, Resposta.xMotivo);
            break;
        case TTratamentoFalha::RecuperarDuplicidade: RecuperarDuplicidade(Resposta); break;
        case TTratamentoFalha::AguardarAutoridade:
            Log("Envio recusado com " + std::to_string(Resposta.cStat) + " - " + Resposta.xMotivo +
                ", uma recusa que não é desta venda: nada foi gravado, nenhum outro cupom é enviado neste ciclo, e o "
                "próximo ciclo tenta de novo.");
            break;
        case TTratamentoFalha::AguardarRelogio: break;  // the send logged it, and suspended the sends
        case TTratamentoFalha::RegistrarRejeicao:
            C.Ambiente.GravarRejeicao(C.Lido, Resposta.cStat, Resposta.xMotivo);
            break;
        default: Log(Resposta.Mensagem); break;
    }
}

void TTransmissaoCupom::ReenviarCorrigido(TTratamentoFalha Correcao) {
    zori::TNFe& nfe = C.Documento().NFe();
    CorrigirDocumento(Correcao, nfe, C.Ambiente.AgoraNaAutoridade());
    if (Correcao == TTratamentoFalha::ReenviarComRespTec) {
        // Every later coupon of the store carries the group from now on.
        C.Ambiente.GravarInformarRespTec();
    }
    nfe.signature.Clear();
    GerarEAssinar();
    C.Notas.Validar();

    // Its answer's destination never corrects it again.
    const TRespostaEnvio resposta = C.Enviar(TEnvioDoCupom::Corrigido);
    if (!Aceito(resposta) && resposta.Falhou) TratarFalha(resposta);
}

void TTransmissaoCupom::RecuperarDuplicidade(const TRespostaEnvio& Resposta) {
    const zori::TChaveAcesso chaveEnviada = C.ChaveDoDocumento();
    const TResultadoDuplicidade resultado = ResolveDuplicidadeNFCe(C, Resposta);
    if (resultado.Resolvido) {
        // The copies kept of the refused send (its key may differ from the one recorded).
        DescartarEnviados(C.Envios, C.VendaDoCupom(), chaveEnviada);
        // A coupon the till asked to cancel is cancelled now, as after any authorisation.
        if (resultado.StatusGravado == "*") CancelarImediatamente();
        return;
    }
    if (!resultado.Mensagem.empty()) Log(resultado.Mensagem);
    if (resultado.CStatARegistrar != 0) C.Ambiente.GravarRejeicao(C.Lido, resultado.CStatARegistrar, resultado.Motivo);
}

void TTransmissaoCupom::AplicarContingencia(TContingencia Contingencia) {
    if (Contingencia == TContingencia::Elevar) C.Ambiente.AtivarDesativarContigencia(true);
    if (Contingencia == TContingencia::Baixar) C.Ambiente.AtivarDesativarContigencia(false);
}

void TTransmissaoCupom::Log(const std::string& Mensagem) { C.Ambiente.DoSaveLog(Mensagem); }

}  // namespace quiravel
