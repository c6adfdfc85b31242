#include "app/ContextoCupom.h"

#include "app/UDM.h"

namespace quiravel {

TContextoCupom TContextoCupom::DoCupomAtual(TDM& DM, TFrmQuiravel& Frm, zori::TNotasFiscais& Notas,
                                            IAutoridadeNFCe& Autoridade) {
    TContextoCupom contexto{DM, Frm, Notas, Autoridade, TDadosLoja::Ler(DM.TBPadrao)};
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

zori::NotaFiscal& TContextoCupom::Documento() const { return Notas.Items(0); }

}  // namespace quiravel
