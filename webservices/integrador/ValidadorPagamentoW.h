#pragma once
// The writers of the payment validator's requests. Each turns its request into the command
// envelope (webservices/integrador/IntegradorEnvelope.h) with the component "VFP-e", the request's
// method and, as the constructor's parameter, the validator access key:
//
//   <Integrador><Identificador><Valor>session</Valor></Identificador>
//     <Componente Nome="VFP-e"><Metodo Nome="EnviarPagamento">
//       <Construtor>...chaveAcessoValidador...</Construtor><Parametros>...</Parametros>
//     </Metodo></Componente></Integrador>
//
// A writer points to its request, which must outlive it, and owns its generator.
#include <string>
#include <string_view>
#include <vector>

#include "model/ConversaoGeral.h"
#include "model/Gerador.h"
#include "model/ValorCampo.h"
#include "webservices/integrador/ValidadorPagamentoMensagens.h"

namespace zori {

// One parameter of a request: its name as the validator expects it, its value and how the
// value is written.
struct TParametroValidador {
    std::string_view Nome;
    TValorCampo Valor;
    TpcnTipoCampo Tipo = TpcnTipoCampo::tcStr;
};

class TValidadorPagamentoW {
public:
    virtual ~TValidadorPagamentoW() = default;

    TGerador& Gerador() { return FGerador; }
    TGeradorOpcoes& Opcoes() { return FGerador.Opcoes; }

    // Writes the request into Gerador().ArquivoFormatoXML (no declaration, no line break);
    // true when no field recorded an alert. The text is complete either way.
    bool GerarXml();

protected:
    // What GerarXml writes: the session, the access key, the method and its parameters.
    struct TConteudo {
        int Identificador = 0;
        std::string_view ChaveAcessoValidador;
        std::string_view Metodo;
        std::vector<TParametroValidador> Parametros;
    };
    virtual TConteudo Conteudo() const = 0;

private:
    TGerador FGerador;
};

// The writer of one request (TEnviarPagamento, TStatusPagamento, TVerificarStatusValidador or
// TRespostaFiscal).
template <class TRequisicao>
class TRequisicaoValidadorW : public TValidadorPagamentoW {
public:
    explicit TRequisicaoValidadorW(const TRequisicao& ARequisicao) : FRequisicao(ARequisicao) {}

protected:
    TConteudo Conteudo() const override;

private:
    const TRequisicao& FRequisicao;
};

// clang-format off
template <> TValidadorPagamentoW::TConteudo TRequisicaoValidadorW<TEnviarPagamento>::Conteudo() const;
template <> TValidadorPagamentoW::TConteudo TRequisicaoValidadorW<TStatusPagamento>::Conteudo() const;
template <> TValidadorPagamentoW::TConteudo TRequisicaoValidadorW<TVerificarStatusValidador>::Conteudo() const;
template <> TValidadorPagamentoW::TConteudo TRequisicaoValidadorW<TRespostaFiscal>::Conteudo() const;
// clang-format on

using TEnviarPagamentoW = TRequisicaoValidadorW<TEnviarPagamento>;
using TStatusPagamentoW = TRequisicaoValidadorW<TStatusPagamento>;
using TVerificarStatusValidadorW = TRequisicaoValidadorW<TVerificarStatusValidador>;
using TRespostaFiscalW = TRequisicaoValidadorW<TRespostaFiscal>;

// The validator access key whose validator wants the sale's total as a text with a decimal
// comma in its shortest form ("12,5") rather than as a number with two decimals ("12.50").
inline constexpr std::string_view kChaveValidadorTotalComVirgula = "7A1B9E24-C6D0-4F53-8E2A-B91C04D7F6E5";

}  // namespace zori
