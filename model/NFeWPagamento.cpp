// The payments (pag, with the card data and the change) and the sale's intermediary.
#include "model/ConversaoGeral.h"
#include "model/ConversaoTransportePagamento.h"
#include "model/NFeW.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using T = TpcnTipoCampo;

}  // namespace

// Writes the payments in one of two shapes. With two payments, 4.00 gives one pag holding two
// detPag and then vTroco, while an older layout gives two separate pag groups and no vTroco.
void TNFeW::Gerarpag() {
    const TpagCollection& pagamentos = FNFe.pag;
    // From 4.00 one pag holds every payment as a detPag, and the change; before, one pag each.
    const bool desde400 = Desde(4.0);
    // Opened outside the loop, so from 4.00 the pag group is written even when the list of
    // payments is empty.
    if (desde400) Gerador.wGrupo("pag", "YA01");
    for (const TpagCollectionItem& pagamento : pagamentos) {
        Gerador.wGrupo(desde400 ? "detPag" : "pag", desde400 ? "YA01a" : "YA01");
        if (desde400)
            Gerador.wCampo(T::tcStr, "YA01b", "indPag", 1, 1, 0, IndpagToStr(pagamento.indPag),
                           "Indicador da forma de pagamento");
        Gerador.wCampo(T::tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(pagamento.tPag), "Forma de Pagamento");
        Gerador.wCampo(T::tcStr, "YA02a", "xPag", 2, 60, 0, pagamento.xPag, "Descrição da forma de Pagamento");
        Gerador.wCampo(T::tcDe2, "YA03", "vPag", 1, 15, 1, pagamento.vPag, "Valor do Pagamento");
        Gerador.wCampo(T::tcDat, "YA03a", "dPag", 10, 10, 0, pagamento.dPag,
                       "Data de pagamento do Documento de Arrecadação");
        // The two fields go together: filling either one writes both as required, so a payment
        // with only UFPag still asks for CNPJPag.
        if (!pagamento.CNPJPag.empty() || !pagamento.UFPag.empty()) {
            Gerador.wCampo(T::tcStr, "YA03c", "CNPJPag", 14, 14, 1, pagamento.CNPJPag,
                           "CNPJ Transacional do Pagamento");
            Gerador.wCampo(T::tcStr, "YA03d", "UFPag", 2, 2, 1, pagamento.UFPag,
                           "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
        }
        // tiNaoInformado means no card group at all, even if other card fields such as cAut are
        // filled.
        if (pagamento.tpIntegra != TtpIntegra::tiNaoInformado) GerarpagCard(pagamento);
        // Must pick the same name as the opening call at the top of the loop, or the groups no
        // longer nest.
        Gerador.wGrupo(desde400 ? "/detPag" : "/pag");
    }
    // The change belongs to the whole list, not to one payment, so it follows the last detPag and
    // precedes the closing of pag.
    if (desde400) {
        Gerador.wCampo(T::tcDe2, "YA09", "vTroco", 1, 15, 0, pagamentos.vTroco, "Valor do Pagamento");
        Gerador.wGrupo("/pag");
    }
    // The limit of 100 is only reported here; the loop has already written every payment.
    AlertaOcorrencias("YA01", "pag", "", pagamentos.Count(), 100);
}

// Called by Gerarpag inside the open payment group, once tpIntegra is known to be informed; that
// is why tpIntegra is the required field here and the others are optional.
void TNFeW::GerarpagCard(const TpagCollectionItem& pagamento) {
    Gerador.wGrupo("card", "YA04");
    Gerador.wCampo(T::tcStr, "YA04a", "tpIntegra", 1, 1, 1, tpIntegraToStr(pagamento.tpIntegra),
                   "Tipo de Integração para pagamento");
    Gerador.wCampo(T::tcStr, "YA05", "CNPJ", 14, 14, 0, pagamento.CNPJ, "CNPJ(MF)");
    Gerador.wCampo(T::tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToStr(pagamento.tBand),
                   "Bandeira da Operadora de Cartão");
    Gerador.wCampo(T::tcStr, "YA07", "cAut", 1, 128, 0, pagamento.cAut, "Número da Autorização");
    Gerador.wCampo(T::tcStr, "YA07a", "CNPJReceb", 14, 14, 0, pagamento.CNPJReceb, "CNPJ do beneficiário do pagamento");
    Gerador.wCampo(T::tcStr, "YA07b", "idTermPag", 0, 40, 0, pagamento.idTermPag,
                   "Identificador do terminal de pagamento");
    Gerador.wGrupo("/card");
}

void TNFeW::GerarInfIntermed() {
    const TinfIntermed& intermediador = FNFe.infIntermed;
    // Joining the trimmed values skips the group only when both are blank. If just one is filled,
    // the group is written and both fields are asked for as required.
    if ((Trim(intermediador.CNPJ) + Trim(intermediador.idCadIntTran)).empty()) return;
    Gerador.wGrupo("infIntermed", "YB01");
    Gerador.wCampo(T::tcStr, "YB02", "CNPJ", 14, 14, 1, intermediador.CNPJ, "CNPJ do Intermediador da Transação");
    Gerador.wCampo(T::tcStr, "YB03", "idCadIntTran", 2, 60, 1, intermediador.idCadIntTran,
                   "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
    Gerador.wGrupo("/infIntermed");
}

}  // namespace zori
