#pragma once
// The messages of the integrator's payment validator (the integrator component "VFP-e"):
// four requests the point of sale sends and the four answers it gets back.
//
// A request's AsXMLString gives its command envelope (see ValidadorPagamentoW.h), ready for
// the integrator's input folder. An answer's SetAsXMLString keeps the integrator's answer text
// in XML and reads its fields and the integrator's status block out of it
// (ValidadorPagamentoR.h). Texts are UTF-8 in memory; the exchange writes the 8-bit form.
#include <string>
#include <string_view>
#include <utility>

#include "webservices/integrador/IntegradorResposta.h"

namespace zori {

// ---- Requests ---------------------------------------------------------------------------------

// What every request holds: the session and the validator's access key. Each request
// TRequisicao derives from TRequisicaoValidador<TRequisicao>.
template <class TRequisicao>
class TRequisicaoValidador {
public:
    int Identificador = 0;  // session number, set by the client when it sends
    std::string ChaveAcessoValidador;

    // Resets every field.
    void Clear() { static_cast<TRequisicao&>(*this) = TRequisicao(); }
    // The command envelope, on one line, whether or not a field was missing.
    std::string AsXMLString() const;
};

// A payment to be taken by the validator.
class TEnviarPagamento : public TRequisicaoValidador<TEnviarPagamento> {
public:
    std::string ChaveRequisicao;
    std::string Estabelecimento;
    std::string SerialPOS;
    std::string CNPJ;
    double IcmsBase = 0;
    double ValorTotalVenda = 0;
    bool HabilitarMultiplosPagamentos = false;
    bool HabilitarControleAntiFraude = false;
    std::string CodigoMoeda;
    bool EmitirCupomNFCE = false;
    std::string OrigemPagamento;

    // Resets the session number, the texts from ChaveAcessoValidador to CNPJ and the two
    // values; the two enabling flags, CodigoMoeda, EmitirCupomNFCE and OrigemPagamento are
    // settings of the point of sale and keep their values.
    void Clear();
    // Fills the request from a flat text (see TEnviarPagamentoR); the settings Clear keeps
    // are not read and stay as they are.
    void SetAsXMLString(std::string_view Value);
};

// What the card's side says of a payment: reported to the validator by the point of sale
// (TStatusPagamento) and reported back by the validator (TRespostaVerificarStatusValidador).
struct TDadosPagamentoCartao {
    std::string CodigoAutorizacao;
    std::string Bin;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string InstituicaoFinanceira;
    int Parcelas = 0;
    std::string CodigoPagamento;
    double ValorPagamento = 0;
    int IDFila = 0;  // the payment's place in the validator's queue
    std::string Tipo;
    int UltimosQuatroDigitos = 0;
};

// The outcome of a card payment, reported back to the validator.
class TStatusPagamento : public TRequisicaoValidador<TStatusPagamento>, public TDadosPagamentoCartao {};

// Asks the validator for the state of a queued payment.
class TVerificarStatusValidador : public TRequisicaoValidador<TVerificarStatusValidador> {
public:
    int IDFila = 0;
    std::string CNPJ;
};

// Tells the validator which fiscal document settled a payment.
class TRespostaFiscal : public TRequisicaoValidador<TRespostaFiscal> {
public:
    int IDFila = 0;
    std::string ChaveAcesso;
    std::string Nsu;
    std::string NumerodeAprovacao;
    std::string Bandeira;
    std::string Adquirente;
    std::string CNPJ;
    std::string ImpressaoFiscal;
    std::string NumeroDocumento;
};

// ---- Answers ----------------------------------------------------------------------------------

// What every answer holds: the integrator's status block and the text last read. Each
// answer TResposta derives from TRespostaValidador<TResposta>.
template <class TResposta>
class TRespostaValidador {
public:
    TIntegradorResposta IntegradorResposta;
    std::string XML;  // the answer text last given to SetAsXMLString; Clear keeps it

    // Resets every field but XML.
    void Clear() {
        std::string xml = std::move(XML);
        static_cast<TResposta&>(*this) = TResposta();
        XML = std::move(xml);
    }
    // Keeps the text in XML and reads the answer from it.
    void SetAsXMLString(std::string_view Value);
};

class TRespostaPagamento : public TRespostaValidador<TRespostaPagamento> {
public:
    int IDPagamento = 0;
    std::string Mensagem;
    std::string StatusPagamento;
    std::string Retorno;
};

class TRespostaStatusPagamento : public TRespostaValidador<TRespostaStatusPagamento> {
public:
    std::string Retorno;
};

class TRespostaVerificarStatusValidador : public TRespostaValidador<TRespostaVerificarStatusValidador>,
                                          public TDadosPagamentoCartao {
public:
    std::string Retorno;
};

class TRetornoRespostaFiscal : public TRespostaValidador<TRetornoRespostaFiscal> {
public:
    std::string IdRespostaFiscal;
};

}  // namespace zori
