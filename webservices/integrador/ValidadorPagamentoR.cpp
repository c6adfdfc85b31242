/*
 * Fills requests and answers from text by looking fields up by tag over the whole text, not group
 * by group. Each specialisation of LerXml points the reader at the text, clears the object and
 * then assigns its fields; answers finish with the status block, which a second reader takes from
 * the same text. Two answers that may arrive as bare text share one helper.
 */
#include "webservices/integrador/ValidadorPagamentoR.h"

#include <string>

#include "platform/StrUtils.h"

namespace zori {
namespace {

using enum TpcnTipoCampo;

// The reader's fields over the whole text.
class TCampos {
public:
    TCampos(TLeitor& Leitor, std::string_view Texto) : FLeitor(Leitor) {
        FLeitor.Arquivo = Texto;
        // Making the whole text the current group lets rCampo find a tag at whatever depth, with
        // no rExtrai call first.
        FLeitor.Grupo = Texto;
    }
    std::string Texto(std::string_view Tag) { return FLeitor.rCampo(tcStr, Tag).Texto(); }
    int Inteiro(std::string_view Tag) { return FLeitor.rCampo(tcInt, Tag).Inteiro(); }
    double Decimal(std::string_view Tag) { return FLeitor.rCampo(tcDe2, Tag).Flutuante(); }

private:
    TLeitor& FLeitor;
};

// Whether the text is a structured answer rather than the validator's bare text.
bool EhRespostaEstruturada(std::string_view Texto) {
    // Looks for the words, not for tags: "<Retorno>7</Retorno>" counts as structured and
    // "Aprovado" as bare, but so does a plain sentence that mentions the integrator count as
    // structured.
    const std::string maiusculo = UpperCase(Texto);
    return maiusculo.find("RETORNO") != std::string::npos || maiusculo.find("INTEGRADOR") != std::string::npos;
}

// Reads the one text field of an answer that may also arrive bare: bare, the whole text is
// the field; structured, the field is "retorno" and the status block follows.
template <class TResposta>
bool LerRetornoSimples(TLeitor& Leitor, std::string_view Texto, TResposta& Resposta, std::string& Campo) {
    TCampos campos(Leitor, Texto);
    // Campo refers to a member of Resposta, so clearing must come before it is assigned. Texto is
    // used again afterwards and so must not view a string held by Resposta.
    Resposta.Clear();
    if (!EhRespostaEstruturada(Texto)) {
        Campo = Texto;
        return true;
    }
    Campo = campos.Texto("retorno");
    Resposta.IntegradorResposta.LerResposta(Texto);
    return true;
}

}  // namespace

template <>
bool TValidadorPagamentoR<TEnviarPagamento>::LerXml(std::string_view Texto) {
    TCampos campos(FLeitor, Texto);
    TEnviarPagamento& r = FObjeto;
    r.Clear();
    // Read as text and converted here, so that a missing or non-numeric session gives the default
    // 0.
    r.Identificador = StrToIntDef(campos.Texto("identificador"), 0);
    r.ChaveAcessoValidador = campos.Texto("chaveAcessoValidador");
    r.ChaveRequisicao = campos.Texto("chaveRequisicao");
    r.Estabelecimento = campos.Texto("Estabelecimento");
    r.CNPJ = campos.Texto("CNPJ");
    r.SerialPOS = campos.Texto("SerialPOS");
    r.IcmsBase = campos.Decimal("IcmsBase");
    r.ValorTotalVenda = campos.Decimal("ValorTotalVenda");
    return true;
}

template <>
bool TValidadorPagamentoR<TRespostaPagamento>::LerXml(std::string_view Texto) {
    TCampos campos(FLeitor, Texto);
    TRespostaPagamento& r = FObjeto;
    r.Clear();
    r.IDPagamento = campos.Inteiro("IDPagamento");
    r.Mensagem = campos.Texto("Mensagem");
    r.StatusPagamento = campos.Texto("StatusPagamento");
    r.Retorno = campos.Texto("retorno");
    // LerResposta leaves fields alone when their group is absent; the Clear above is what keeps an
    // earlier answer's status from surviving.
    r.IntegradorResposta.LerResposta(Texto);
    return true;
}

template <>
bool TValidadorPagamentoR<TRespostaStatusPagamento>::LerXml(std::string_view Texto) {
    return LerRetornoSimples(FLeitor, Texto, FObjeto, FObjeto.Retorno);
}

template <>
bool TValidadorPagamentoR<TRespostaVerificarStatusValidador>::LerXml(std::string_view Texto) {
    TCampos campos(FLeitor, Texto);
    TRespostaVerificarStatusValidador& r = FObjeto;
    r.Clear();
    r.CodigoAutorizacao = campos.Texto("CodigoAutorizacao");
    r.Bin = campos.Texto("Bin");
    r.DonoCartao = campos.Texto("DonoCartao");
    r.DataExpiracao = campos.Texto("DataExpiracao");
    r.InstituicaoFinanceira = campos.Texto("InstituicaoFinanceira");
    r.Parcelas = campos.Inteiro("Parcelas");
    r.UltimosQuatroDigitos = campos.Inteiro("UltimosQuatroDigitos");
    r.CodigoPagamento = campos.Texto("CodigoPagamento");
    r.ValorPagamento = campos.Decimal("ValorPagamento");
    r.IDFila = campos.Inteiro("idFila");
    r.Tipo = campos.Texto("Tipo");
    r.Retorno = campos.Texto("retorno");
    r.IntegradorResposta.LerResposta(Texto);
    return true;
}

template <>
bool TValidadorPagamentoR<TRetornoRespostaFiscal>::LerXml(std::string_view Texto) {
    // The field is still looked up under "retorno" when the answer is structured, although it is
    // stored in IdRespostaFiscal.
    return LerRetornoSimples(FLeitor, Texto, FObjeto, FObjeto.IdRespostaFiscal);
}

}  // namespace zori
