/*
 * Edits a refused coupon's document in place, as the treatment chosen for its refusal asks, so
 * that it can be sent once more. One function tells whether a treatment has an edit and the other
 * dispatches to it; neither keeps state between calls.
 */
#include "app/cupom/envio/CorrecaoRejeicao.h"

#include "app/cupom/decisoes/TextosCupom.h"
#include "app/cupom/envio/PreparoCupom.h"

namespace quiravel {
namespace {

using zori::TpcnFormaPagamento;

// Only a document in contingency names its entry; a normal one (SP and CE) is refused for it (556).
void DatarContingencia(zori::TNFe& NFe, zori::TDateTime Agora) {
    // Set ahead of the test below, so a normal document gets the new date too, while its dhCont
    // and xJust stay as they were.
    NFe.Ide.dEmi = Agora;
    if (NFe.Ide.tpEmis == zori::TpcnTipoEmissao::teNormal) return;
    NFe.Ide.dhCont = Agora;
    NFe.Ide.xJust = kJustificativaContingencia;
}

void PagamentoInstantaneoEstatico(zori::TNFe& NFe) {
    for (auto& pagamento : NFe.pag)
        if (pagamento.tPag == TpcnFormaPagamento::fpPagamentoInstantaneo)
            pagamento.tPag = TpcnFormaPagamento::fpPagamentoInstantaneoEstatico;
}

void DescreverPagamentosOutros(zori::TNFe& NFe) {
    // Replaces a description the payment already had.
    for (auto& pagamento : NFe.pag)
        if (pagamento.tPag == TpcnFormaPagamento::fpOutro) pagamento.xPag = kDescricaoPBM;
}

}  // namespace

// Must list the same treatments as CorrigirDocumento: one added only here would count as
// correctable while the document stayed unchanged.
bool TemCorrecao(TTratamentoFalha Tratamento) {
    switch (Tratamento) {
        case TTratamentoFalha::ReenviarComDataAtual:
        case TTratamentoFalha::ReenviarPagamentoEstatico:
        case TTratamentoFalha::ReenviarDescricaoPBM:
        case TTratamentoFalha::ReenviarComRespTec: return true;
        default: return false;
    }
}

void CorrigirDocumento(TTratamentoFalha Tratamento, zori::TNFe& NFe, zori::TDateTime Agora) {
    switch (Tratamento) {
        // Only this case reads Agora.
        case TTratamentoFalha::ReenviarComDataAtual: DatarContingencia(NFe, Agora); break;
        case TTratamentoFalha::ReenviarPagamentoEstatico: PagamentoInstantaneoEstatico(NFe); break;
        case TTratamentoFalha::ReenviarDescricaoPBM: DescreverPagamentosOutros(NFe); break;
        case TTratamentoFalha::ReenviarComRespTec: PreencherRespTec(NFe); break;
        default: break;
    }
}

}  // namespace quiravel
