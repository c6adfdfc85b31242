/*
 * Notes the name of each exchange before passing the call on, so that one that raises is still the
 * one Ultima names; the names are string literals, so the stored string_view never dangles.
 */
#include "app/cupom/autoridade/TrocasDoCupom.h"

namespace quiravel {

TRespostaEnvio TTrocasDoCupom::Enviar(int Sequencial, const TVenda& Venda) {
    ultima_ = "autorização";
    return autoridade_->Enviar(Sequencial, Venda);
}

TRespostaConsulta TTrocasDoCupom::Consultar(const std::string& Chave) {
    ultima_ = "consulta";
    return autoridade_->Consultar(Chave);
}

TRespostaEvento TTrocasDoCupom::Cancelar(const TPedidoCancelamento& Pedido) {
    ultima_ = "cancelamento";
    return autoridade_->Cancelar(Pedido);
}

TRespostaInutilizacao TTrocasDoCupom::Inutilizar(const TPedidoInutilizacao& Pedido) {
    ultima_ = "inutilização";
    return autoridade_->Inutilizar(Pedido);
}

}  // namespace quiravel
