#include "app/cupom/consulta/CancelamentoDatado.h"

#include "app/cupom/decisoes/DecisoesCupom.h"

namespace quiravel {

TRespostaEvento EnviarCancelamento(TContextoCupom& C, TPedidoCancelamento Pedido, zori::TDateTime Emissao) {
    Pedido.dhEvento = DataDoEvento(Pedido.dhEvento, Emissao);
    TRespostaEvento resposta = C.Autoridade.Cancelar(Pedido);
    if (!EhDataRecusadaPeloRelogio(resposta.cStat)) return resposta;
    // The refusal's answer gave the authority's instant: the date is made anew from it.
    Pedido.dhEvento = DataDoEvento(C.Ambiente.AgoraNaAutoridade(), Emissao);
    resposta = C.Autoridade.Cancelar(Pedido);
    if (EhDataRecusadaPeloRelogio(resposta.cStat))
        C.DataRecusadaDeNovo("Cancelamento da chave " + Pedido.chNFe.Digitos(), resposta.cStat, resposta.xMotivo);
    return resposta;
}

}  // namespace quiravel
