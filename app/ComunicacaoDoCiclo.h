#pragma once
// The authority as the cycle's coupon work reaches it, remembering the last exchange that
// failed, so that the cycle can name why the authority could not be reached: a server whose
// certificate the monitor could not verify (the trust file lacks its roots) reads otherwise
// than an authority that does not answer.
#include <exception>
#include <string>

#include "app/cupom/AutoridadeNFCe.h"

namespace quiravel {

class TComunicacaoDoCiclo : public IAutoridadeNFCe {
public:
    // `autoridade` must outlive this object.
    explicit TComunicacaoDoCiclo(IAutoridadeNFCe& autoridade) : autoridade_(autoridade) {}

    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override;
    TRespostaConsulta Consultar(const std::string& Chave) override;
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override { autoridade_.AnexarProtocolo(Consulta); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override;
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override;

    // Whether the last exchange that failed since Esquecer failed because the server's
    // certificate could not be verified.
    bool ServidorNaoVerificado() const { return servidorNaoVerificado_; }
    void Esquecer() { servidorNaoVerificado_ = false; }

private:
    void Falhou(const std::string& Mensagem);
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
    bool servidorNaoVerificado_ = false;
};

}  // namespace quiravel
