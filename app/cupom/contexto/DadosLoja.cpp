/*
 * Tests the state by exact upper-case text and looks up its numeric code.
 */
#include "app/cupom/contexto/DadosLoja.h"

#include "model/ConversaoGeral.h"

namespace quiravel {

bool EnvioComDataAtual(std::string_view Estado) { return Estado == "SP" || Estado == "CE"; }

int UFtocOrgao(std::string_view UF) { return zori::UFtoCUF(UF); }

}  // namespace quiravel
