#pragma once
// The authority's exchanges of the coupon work over the fiscal component's services: the
// batch service (with the receipt query when the authority answers later), the protocol
// query, the event service with its batch, and the voiding service. Every result is read
// from the service right after its own exchange, so no answer of an earlier coupon is ever
// taken for this one's.
#include <memory>

#include "app/AutoridadeNFCe.h"
#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "webservices/EventoNFe.h"
#include "webservices/NFeConsulta.h"
#include "webservices/NFeEnvEvento.h"
#include "webservices/NFeInutilizacao.h"
#include "webservices/NFeRecepcao.h"
#include "webservices/NFeRetRecepcao.h"

namespace quiravel {

class TAutoridadeComponente : public IAutoridadeNFCe {
public:
    // The component and its document collection must outlive this object.
    TAutoridadeComponente(zori::TZORiNFe& NFCE, zori::TNotasFiscais& Notas);

    TRespostaEnvio Enviar() override;
    TRespostaConsulta Consultar(const std::string& Chave) override;
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override;
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override;

private:
    // The synchronous send of the collection, followed by the receipt query when the
    // authority answered with a receipt; an unexpected answer raises with its reason.
    void EnviarLote(int Lote);

    zori::TZORiNFe& FNFCe;
    zori::TNotasFiscais& FNotas;
    zori::TNFeRecepcao FEnvio;
    zori::TNFeRetRecepcao FRetorno;
    zori::TNFeConsulta FConsulta;
    zori::TNFeInutilizacao FInutilizacao;
    zori::TEventoNFe FEventos;
    zori::TNFeEnvEvento FEnvioEventos;
};

}  // namespace quiravel
