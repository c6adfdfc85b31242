#pragma once
// The authority as the cycle's coupon work reaches it, remembering the last exchange that
// failed, so that the cycle can name why the authority could not be reached: a server whose
// certificate the monitor could not verify (the trust file lacks its roots) reads otherwise
// than an authority that does not answer. It also measures the authority's clock against the
// monitor's at every answer that gives its own instant, and keeps the gap from cycle to cycle.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/cupom/autoridade/AutoridadeNFCe.h"

namespace quiravel {

class TComunicacaoDoCiclo : public IAutoridadeNFCe {
public:
    // `autoridade` must outlive this object; `agora` is the monitor's clock.
    TComunicacaoDoCiclo(IAutoridadeNFCe& autoridade, std::function<zori::TDateTime()> agora)
        : autoridade_(autoridade), agora_(std::move(agora)) {}

    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override;
    TRespostaConsulta Consultar(const std::string& Chave) override;
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override { autoridade_.AnexarProtocolo(Consulta); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override;
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override;

    // Whether the last exchange that failed since Esquecer failed because the server's
    // certificate could not be verified.
    bool ServidorNaoVerificado() const { return servidorNaoVerificado_; }
    void Esquecer() { servidorNaoVerificado_ = false; }
    // The monitor's clock read as the authority's: corrected by the gap measured at the last
    // answer that gave the authority's own instant; unchanged while none has.
    zori::TDateTime AgoraNaAutoridade() const;

private:
    void Falhou(const std::string& Mensagem);
    // Keeps the gap between the authority's instant of an answer (when it gave one) and the
    // monitor's clock as it came.
    void MedirRelogio(zori::TDateTime HoraDaResposta);
    // The answer of Pedir; a failure it raises is noted (Falhou) and raised on.
    template <typename F>
    auto ObservandoFalha(F Pedir) {
        try {
            return Pedir();
        } catch (const std::exception& e) {
            Falhou(e.what());
            throw;
        }
    }

    IAutoridadeNFCe& autoridade_;
    std::function<zori::TDateTime()> agora_;
    bool servidorNaoVerificado_ = false;
    // The authority's clock less the monitor's, in seconds, at the last answer measured.
    std::optional<std::int64_t> diferencaDoRelogio_;
};

}  // namespace quiravel
