/*
 * Builds a coupon's cancellation request in two forms, without sending it. Both start from the
 * same common fields; the immediate form adds the ordinary event and the coupon's own
 * justification, while the form by consultation picks the event and the justification by the
 * coupon's status and adds the substitute coupon's key.
 */
#include "app/cupom/PedidoCancelamento.h"

#include "app/cupom/TextosCupom.h"
#include "component/utilitarios/ChaveAcesso.h"
#include "model/ConversaoGeral.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

constexpr int kModeloNFCe = 65;
constexpr int kEmissaoOffLine = 9;

TPedidoCancelamento Comum(const TCupomACancelar& Cupom, const TDadosLoja& Loja, std::string_view Chave,
                          std::string_view Protocolo, zori::TDateTime Agora) {
    TPedidoCancelamento pedido;
    pedido.idLote = Cupom.Numero + kDeslocamentoLote;
    pedido.chNFe = ExtraiNumero(Chave);
    pedido.CNPJ = Loja.CNPJ;
    pedido.dhEvento = Agora;
    pedido.cOrgao = UFtocOrgao(Loja.Estado);
    pedido.nProt = Protocolo;
    return pedido;
}

}  // namespace

TPedidoCancelamento CancelamentoImediato(const TCupomACancelar& Cupom, const TDadosLoja& Loja, std::string_view Chave,
                                         std::string_view Protocolo, zori::TDateTime Agora) {
    TPedidoCancelamento pedido = Comum(Cupom, Loja, Chave, Protocolo, Agora);
    pedido.tpEvento = zori::TpcnTpEvento::teCancelamento;
    pedido.xJust = Cupom.Justificativa;
    return pedido;
}

TPedidoCancelamento CancelamentoPorConsulta(const TCupomACancelar& Cupom, const TDadosLoja& Loja,
                                            std::string_view Chave, std::string_view Protocolo, zori::TDateTime Agora) {
    TPedidoCancelamento pedido = Comum(Cupom, Loja, Chave, Protocolo, Agora);
    // Status "?" outside SP asks for cancellation by substitution; "?" in SP, and any other
    // status, asks for the ordinary one.
    pedido.tpEvento = Cupom.Status == "?" && Loja.Estado != "SP" ? zori::TpcnTpEvento::teCancSubst
                                                                 : zori::TpcnTpEvento::teCancelamento;
    // Status "*" carries the coupon's own justification; the others get the fixed contingency
    // text.
    pedido.xJust = Cupom.Status == "*" ? Cupom.Justificativa : std::string(kJustificativaContingencia);
    pedido.cOrgaoAutor = UFtocOrgao(Loja.Estado);
    pedido.verAplic = VersaoPrograma();
    pedido.chNFeRef = ChaveSubstituta(Cupom, Loja);
    return pedido;
}

// The substitute is taken to be the next number, issued off-line: for coupon 120, number 121 with
// code 121 + kDeslocamentoLote. This must match the number and code the substitute is really
// issued with, or the key names no document. A series that is not a number counts as 0.
std::string ChaveSubstituta(const TCupomACancelar& Cupom, const TDadosLoja& Loja) {
    const int seguinte = Cupom.Numero + 1;
    return zori::dfeutil::GerarChaveAcesso(zori::UFtoCUF(Loja.Estado), Cupom.DataEmissao, Loja.CNPJ,
                                           zori::StrToIntDef(Cupom.Serie, 0), seguinte, kEmissaoOffLine,
                                           seguinte + kDeslocamentoLote, kModeloNFCe);
}

std::string VersaoPrograma(bool Quatronumeros) {
    std::string versao = QUIRAVEL_VERSAO_PRINCIPAL;
    // The literals are joined at compile time, so the version macro must be a string literal.
    if (Quatronumeros) versao += "." QUIRAVEL_VERSAO_COMPILACAO;
    return versao;
}

}  // namespace quiravel
