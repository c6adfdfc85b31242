#pragma once
// The authority as the coupon work reaches it, remembering which exchange came last, so
// that a log line written while a coupon is worked names the exchange it follows (the one
// that failed, for a transport failure). Every call passes to the authority the owner holds
// at the time of the call.
#include <memory>
#include <string>
#include <string_view>

#include "app/cupom/autoridade/AutoridadeNFCe.h"

namespace quiravel {

class TTrocasDoCupom : public IAutoridadeNFCe {
public:
    // `autoridade` must outlive this object; what it holds may change between calls.
    explicit TTrocasDoCupom(std::unique_ptr<IAutoridadeNFCe>& autoridade) : autoridade_(autoridade) {}

    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override;
    TRespostaConsulta Consultar(const std::string& Chave) override;
    // No exchange: the last exchange stays the one named.
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override { autoridade_->AnexarProtocolo(Consulta); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override;
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override;

    // The last exchange started ("autorização", "consulta", "cancelamento", "inutilização"),
    // empty when none since Esquecer.
    std::string_view Ultima() const { return ultima_; }
    void Esquecer() { ultima_ = {}; }

private:
    std::unique_ptr<IAutoridadeNFCe>& autoridade_;
    std::string_view ultima_;
};

}  // namespace quiravel
