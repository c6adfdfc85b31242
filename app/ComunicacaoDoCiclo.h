#pragma once
// The authority as the cycle's coupon work reaches it, remembering the last exchange that
// failed, so that the cycle can name why the authority could not be reached: a server whose
// certificate the monitor could not verify (the trust file lacks its roots) reads otherwise
// than an authority that does not answer. It also measures the authority's clock against the
// monitor's at every answer that gives its own instant (a send's, an event's, a consultation's,
// a voiding's), and keeps the gap from cycle to cycle; a gap of more than kDiferencaQueSeAvisa
// is told to the log once a cycle, with its sign.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include "app/cupom/autoridade/AutoridadeNFCe.h"

namespace quiravel {

class TComunicacaoDoCiclo : public IAutoridadeNFCe {
public:
    // `autoridade` must outlive this object; `agora` is the monitor's clock; `aviso` writes one
    // line to the log.
    TComunicacaoDoCiclo(IAutoridadeNFCe& autoridade, std::function<zori::TDateTime()> agora,
                        std::function<void(const std::string&)> aviso)
        : autoridade_(autoridade), agora_(std::move(agora)), aviso_(std::move(aviso)) {}

    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override;
    TRespostaConsulta Consultar(const std::string& Chave) override;
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override { autoridade_.AnexarProtocolo(Consulta); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override;
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override;

    // Whether the last exchange that failed since Esquecer failed because the server's
    // certificate could not be verified.
    bool ServidorNaoVerificado() const { return servidorNaoVerificado_; }
    // A new cycle: the failure noted is forgotten, and a gap measured from now on is told to the
    // log again. The gap itself is kept.
    void Esquecer() {
        servidorNaoVerificado_ = false;
        diferencaAvisada_ = false;
    }
    // The monitor's clock read as the authority's: corrected by the gap measured at the last
    // answer that gave the authority's own instant; unchanged while none has.
    zori::TDateTime AgoraNaAutoridade() const;
    // That gap: the authority's clock less the monitor's, in seconds; nothing while no answer
    // gave the authority's instant.
    std::optional<std::int64_t> DiferencaDoRelogio() const { return diferencaDoRelogio_; }

private:
    void Falhou(const std::string& Mensagem);
    // Keeps the gap between the authority's instant of an answer (when it gave one) and the
    // monitor's clock as it came; tells a large one to the log, once a cycle.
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
    std::function<void(const std::string&)> aviso_;
    bool servidorNaoVerificado_ = false;
    // A gap larger than kDiferencaQueSeAvisa was told to the log since Esquecer.
    bool diferencaAvisada_ = false;
    // The authority's clock less the monitor's, in seconds, at the last answer measured.
    std::optional<std::int64_t> diferencaDoRelogio_;
};

}  // namespace quiravel
