#pragma once
// The authority's exchanges of the coupon work over the complete component's service set:
// the batch send (with the receipt query when the authority answers later), the protocol
// query, the event service over the component's event batch, and the voiding. Every result
// is read from the service right after its own exchange, so no answer of an earlier coupon
// is ever taken for this one's.
#include "app/cupom/autoridade/AutoridadeNFCe.h"
#include "webservices/ZORiNFeCompleto.h"

namespace quiravel {

class TAutoridadeComponente : public IAutoridadeNFCe {
public:
    // The component must outlive this object; the coupon's document is the first of its
    // collection.
    explicit TAutoridadeComponente(zori::TZORiNFeCompleto& NFCE);

    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override;
    TRespostaConsulta Consultar(const std::string& Chave) override;
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override;
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override;
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override;

private:
    // Document 0 holds an authorisation protocol for its key that it did not hold before the
    // send (ProtocoloAntes).
    bool AutorizadoPorEsteEnvio(const std::string& ProtocoloAntes);

    zori::TZORiNFeCompleto& FNFCe;
};

}  // namespace quiravel
