#pragma once
// The monitor's authority with something happening around its exchanges, as another program
// writing the same store would make it happen: Antes runs before a send goes (while the
// coupon is at the authority, for the store), Depois once its answer came and before the
// monitor writes it, DepoisDaConsulta once a consultation's answer came, DepoisDoEvento and
// DepoisDaInutilizacao once a cancellation's or a voiding's answer came. Any may be empty.
// Every exchange goes to the real authority.
#include <functional>
#include <string>

#include "app/cupom/autoridade/AutoridadeNFCe.h"

namespace quiravel::test {

class TAutoridadeComEfeito : public IAutoridadeNFCe {
public:
    using TEfeito = std::function<void(int Sequencial)>;
    // Real must outlive this object.
    TAutoridadeComEfeito(IAutoridadeNFCe& Real, TEfeito Antes, TEfeito Depois = {})
        : real_(Real), antes_(std::move(Antes)), depois_(std::move(Depois)) {}

    TRespostaEnvio Enviar(int Sequencial, const TVenda& Venda) override {
        if (antes_) antes_(Sequencial);
        TRespostaEnvio resposta = real_.Enviar(Sequencial, Venda);
        if (depois_) depois_(Sequencial);
        return resposta;
    }
    TRespostaConsulta Consultar(const std::string& Chave) override {
        TRespostaConsulta resposta = real_.Consultar(Chave);
        if (DepoisDaConsulta) DepoisDaConsulta(Chave);
        return resposta;
    }
    void AnexarProtocolo(const TRespostaConsulta& Consulta) override { real_.AnexarProtocolo(Consulta); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override {
        TRespostaEvento resposta = real_.Cancelar(Pedido);
        if (DepoisDoEvento) DepoisDoEvento(resposta);
        return resposta;
    }
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override {
        TRespostaInutilizacao resposta = real_.Inutilizar(Pedido);
        if (DepoisDaInutilizacao) DepoisDaInutilizacao(resposta);
        return resposta;
    }

    std::function<void(const std::string& Chave)> DepoisDaConsulta;
    std::function<void(const TRespostaEvento&)> DepoisDoEvento;
    std::function<void(const TRespostaInutilizacao&)> DepoisDaInutilizacao;

private:
    IAutoridadeNFCe& real_;
    TEfeito antes_;
    TEfeito depois_;
};

}  // namespace quiravel::test
