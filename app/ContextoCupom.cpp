/*
 * Ties one coupon's work to the current row of TBNotasPendentes. The context is built while the
 * cursor stands on the coupon; it takes the store's data and SEQUENCIAL then, while Coluna,
 * ColunaInteira and the total of a cancellation are read from whatever row is current when they
 * are called. The cursor must therefore still be on this coupon at each of those calls.
 */
#include "app/ContextoCupom.h"

#include "app/RegistroCupom.h"
#include "app/TextosCupom.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"

namespace quiravel {

TContextoCupom TContextoCupom::DoCupomAtual(TDM& DM, TFrmQuiravel& Frm, zori::TNotasFiscais& Notas,
                                            IAutoridadeNFCe& Autoridade) {
    // The initialisers go by position, so their order must follow the members' order in the
    // struct.
    TContextoCupom contexto{DM, Frm, Notas, Autoridade, TDadosLoja::Ler(DM.TBPadrao)};
    // Kept as a value, so that the row can be found again by number after the query has moved or
    // been reopened.
    contexto.Sequencial = DM.TBNotasPendentes.FieldByName("SEQUENCIAL").AsInteger();
    return contexto;
}

std::string TContextoCupom::Coluna(std::string_view Nome) const {
    return DM.TBNotasPendentes.FieldByName(Nome).AsString();
}

int TContextoCupom::ColunaInteira(std::string_view Nome) const {
    return DM.TBNotasPendentes.FieldByName(Nome).AsInteger();
}

TCupomACancelar TContextoCupom::CupomACancelar() const {
    TCupomACancelar cupom;
    cupom.Status = Coluna("STATUSNFE");
    cupom.Serie = Coluna("SERIENOTAFISCAL");
    cupom.Numero = ColunaInteira("NUMERONOTAFISCAL");
    cupom.DataEmissao = DM.TBNotasPendentes.FieldByName("DATAEMISSAO").AsDateTime();
    cupom.Justificativa = Coluna("XML_CANCELAMENTO");
    return cupom;
}

void TContextoCupom::RegistrarCancelamento(const TCupomACancelar& Cupom, const TRespostaEvento& Resposta,
                                           const std::string& Modelo) const {
    // Pending window messages are handled before the write. The total below is read only
    // afterwards, from the row current at that moment, unlike the series and number, which were
    // copied into Cupom earlier.
    Frm.View().ProcessMessages();
    GravarCanceladoComRegistro(DM, {.Modelo = Modelo,
                                     .Serie = Cupom.Serie,
                                     .Numero = Cupom.Numero,
                                     .Chave = ExtraiNumero(Resposta.Id),
                                     .ChaveCanc = ExtraiNumero(Resposta.chNFe),
                                     .Valor = DM.TBNotasPendentes.FieldByName("TOTALGERALNOTA").AsCurrency(),
                                     .XML = Resposta.XML});
}

// Needs a loaded collection. Code that clears and reloads Notas should call this again rather than
// keep the old reference.
zori::NotaFiscal& TContextoCupom::Documento() const { return Notas.Items(0); }

}  // namespace quiravel
