/*
 * Builds, in memory only, the cancellation event for a coupon from its row, the store's settings,
 * the key and the protocol; sending and recording are left to the caller. Both kinds of
 * cancellation start from one common request and then set the event type and the justification.
 * The event date is taken as given, so a caller that needs the emission floor passes the result of
 * DataDoEvento.
 */
#include "app/cupom/consulta/PedidoCancelamento.h"

#include "app/cupom/decisoes/TextosCupom.h"
#include "app/cupom/venda/VendaDoCupom.h"
#include "component/utilitarios/ChaveAcesso.h"
#include "model/ConversaoGeral.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

constexpr int kModeloNFCe = 65;
constexpr int kEmissaoOffLine = 9;

// Leaves tpEvento at its default and xJust empty: each caller must set them. The initializers have
// to keep the field order of TPedidoCancelamento.
TPedidoCancelamento Comum(const TCupomACancelar& Cupom, const TDadosLoja& Loja, const zori::TChaveAcesso& Chave,
                          std::string_view Protocolo, zori::TDateTime Agora) {
    return {.idLote = Cupom.Numero + kDeslocamentoLote,
            .chNFe = Chave,
            .CNPJ = Loja.CNPJ,
            .dhEvento = Agora,
            .cOrgao = UFtocOrgao(Loja.Estado),
            .nProt = std::string(Protocolo)};
}

}  // namespace

zori::TDateTime DataDoEvento(zori::TDateTime AgoraNaAutoridade, zori::TDateTime Emissao) {
    if (Emissao.IsEmpty()) return AgoraNaAutoridade;
    // With the clock at 10:00:00, an emission at 10:00:30 gives 10:00:31, and one at 09:58:00
    // leaves 10:00:00.
    const zori::TDateTime piso = Emissao.AddSeconds(1);
    return AgoraNaAutoridade < piso ? piso : AgoraNaAutoridade;
}

TPedidoCancelamento CancelamentoImediato(const TCupomACancelar& Cupom, const TDadosLoja& Loja,
                                         const zori::TChaveAcesso& Chave, std::string_view Protocolo,
                                         zori::TDateTime Agora) {
    TPedidoCancelamento pedido = Comum(Cupom, Loja, Chave, Protocolo, Agora);
    pedido.tpEvento = zori::TpcnTpEvento::teCancelamento;
    pedido.xJust = Cupom.Justificativa;
    return pedido;
}

bool PodeSubstituir(const TCupomACancelar& Cupom, const TDadosLoja& Loja) {
    return Cupom.Status == "?" && Loja.Estado != "SP";
}

TPedidoCancelamento CancelamentoPorConsulta(const TCupomACancelar& Cupom, const TDadosLoja& Loja,
                                            const zori::TChaveAcesso& Chave, std::string_view Protocolo,
                                            zori::TDateTime Agora,
                                            const std::optional<zori::TChaveAcesso>& Substituta) {
    TPedidoCancelamento pedido = Comum(Cupom, Loja, Chave, Protocolo, Agora);
    // A substitute key given for "X", "*" or a store in SP is ignored and the event stays plain.
    const bool porSubstituicao = PodeSubstituir(Cupom, Loja) && Substituta;
    pedido.tpEvento = porSubstituicao ? zori::TpcnTpEvento::teCancSubst : zori::TpcnTpEvento::teCancelamento;
    pedido.xJust = Cupom.Status == "*" ? Cupom.Justificativa : std::string(kJustificativaContingencia);
    pedido.cOrgaoAutor = UFtocOrgao(Loja.Estado);
    pedido.verAplic = VersaoPrograma();
    // Set under the same condition as teCancSubst, so a plain event never carries a substitute
    // key.
    if (porSubstituicao) pedido.chNFeRef = Substituta;
    return pedido;
}

zori::TChaveAcesso ChaveSubstituta(const TCupomACancelar& Cupom, const TDadosLoja& Loja) {
    // Number and numeric code both come from this value: coupon 120 gives a key for 121. A series
    // that is not a number counts as 0.
    const int seguinte = Cupom.Numero + 1;
    return zori::TChaveAcesso(zori::dfeutil::GerarChaveAcesso(zori::UFtoCUF(Loja.Estado), Cupom.DataEmissao, Loja.CNPJ,
                                                              zori::StrToIntDef(Cupom.Serie, 0), seguinte,
                                                              kEmissaoOffLine, CodigoNumericoRenumerado(seguinte),
                                                              kModeloNFCe));
}

std::string VersaoPrograma(bool Quatronumeros) {
    std::string versao = QUIRAVEL_VERSAO_PRINCIPAL;
    // The literals are joined at compile time, so the build macro must be a string literal.
    if (Quatronumeros) versao += "." QUIRAVEL_VERSAO_COMPILACAO;
    return versao;
}

}  // namespace quiravel
