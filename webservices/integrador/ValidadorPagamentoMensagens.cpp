#include "webservices/integrador/ValidadorPagamentoMensagens.h"

#include "webservices/integrador/ValidadorPagamentoR.h"
#include "webservices/integrador/ValidadorPagamentoW.h"

namespace zori {

// The envelope whether or not a field raised an alert: the validator judges what it receives.
template <class TRequisicao>
std::string TRequisicaoValidador<TRequisicao>::AsXMLString() const {
    TRequisicaoValidadorW<TRequisicao> escritor(static_cast<const TRequisicao&>(*this));
    escritor.Opcoes().IdentarXML = false;
    escritor.GerarXml();
    return escritor.Gerador().ArquivoFormatoXML;
}

template class TRequisicaoValidador<TEnviarPagamento>;
template class TRequisicaoValidador<TStatusPagamento>;
template class TRequisicaoValidador<TVerificarStatusValidador>;
template class TRequisicaoValidador<TRespostaFiscal>;

void TEnviarPagamento::Clear() {
    Identificador = 0;
    ChaveAcessoValidador.clear();
    ChaveRequisicao.clear();
    Estabelecimento.clear();
    SerialPOS.clear();
    CNPJ.clear();
    IcmsBase = 0;
    ValorTotalVenda = 0;
}

void TEnviarPagamento::SetAsXMLString(std::string_view Value) { TEnviarPagamentoR(*this).LerXml(Value); }

template <class TResposta>
void TRespostaValidador<TResposta>::SetAsXMLString(std::string_view Value) {
    // The reader clears the answer as it starts, so it reads from a copy of its own.
    const std::string texto(Value);
    XML = texto;
    TValidadorPagamentoR<TResposta>(static_cast<TResposta&>(*this)).LerXml(texto);
}

template class TRespostaValidador<TRespostaPagamento>;
template class TRespostaValidador<TRespostaStatusPagamento>;
template class TRespostaValidador<TRespostaVerificarStatusValidador>;
template class TRespostaValidador<TRetornoRespostaFiscal>;

}  // namespace zori
