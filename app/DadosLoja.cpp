/*
 * Reads the store's row into a plain value and answers questions about a state's code.
 * EnvioComDataAtual compares exactly, so it relies on Ler having trimmed and upper-cased ESTADO: "
 * sp" matches only as "SP".
 */
#include "app/DadosLoja.h"

#include "app/TextosCupom.h"
#include "model/ConversaoGeral.h"
#include "platform/StrUtils.h"

namespace quiravel {

TDadosLoja TDadosLoja::Ler(zori::db::TFDQuery& TBPadrao) {
    TDadosLoja loja;
    loja.Estado = zori::UpperCase(zori::Trim(TBPadrao.FieldByName("ESTADO").AsString()));
    loja.CNPJ = ExtraiNumero(TBPadrao.FieldByName("CGC").AsString());
    loja.InformarRespTec = TBPadrao.FieldByName("INFORMARRESPTECNICA").AsString() == "Y";
    return loja;
}

bool EnvioComDataAtual(std::string_view Estado) { return Estado == "SP" || Estado == "CE"; }

int UFtocOrgao(std::string_view UF) { return zori::UFtoCUF(UF); }

}  // namespace quiravel
