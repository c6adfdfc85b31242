/*
 * Turns a payment request into the integrator's command envelope. Each request type supplies only
 * its content through Conteudo: session, access key, method name and an ordered parameter list.
 * GerarXml, common to them all, wraps that content with the envelope writers, which share one
 * generator, so the order of the calls is the order of the XML. A new request needs only another
 * Conteudo specialisation.
 */
#include "webservices/integrador/ValidadorPagamentoW.h"

#include "platform/FormatFloat.h"
#include "webservices/integrador/IntegradorEnvelope.h"

namespace zori {
namespace {

using enum TpcnTipoCampo;

constexpr std::string_view kComponenteValidador = "VFP-e";

// The total has two forms, chosen by the access key: for the one key compared here it goes as text
// already formatted by FloatToStrBR, and for the others as a tcDe2 number that the generator
// formats.
TParametroValidador ValorTotalVenda(const TEnviarPagamento& r) {
    if (r.ChaveAcessoValidador == kChaveValidadorTotalComVirgula)
        return {"ValorTotalVenda", FloatToStrBR(r.ValorTotalVenda), tcStr};
    return {"ValorTotalVenda", r.ValorTotalVenda, tcDe2};
}

}  // namespace

// The result is false when a field raised an alert, but the envelope is still written to its end,
// so a caller may ignore the result and use the text, as AsXMLString does.
bool TValidadorPagamentoW::GerarXml() {
    FGerador.IniciarDocumento();
    FGerador.LayoutArquivoTXT.clear();
    const TConteudo conteudo = Conteudo();

    TMetodo metodo(FGerador);
    // The parameters follow the constructor, so their group is opened here.
    metodo.AdicionarParametros = false;
    metodo.GerarMetodo(conteudo.Identificador, kComponenteValidador, conteudo.Metodo);
    // The access key goes out as the constructor's single parameter, not in the method's parameter
    // list.
    TConstrutor(FGerador).GerarConstructor("chaveAcessoValidador", conteudo.ChaveAcessoValidador);
    FGerador.wGrupo("Parametros");
    TParametro parametro(FGerador);
    // The final true keeps the values treated as plain text to be escaped, not as ready-made XML.
    for (const TParametroValidador& p : conteudo.Parametros) parametro.GerarParametro(p.Nome, p.Valor, p.Tipo, true);
    // FinalizarMetodo must now close the Parametros group opened by hand above; with the flag left
    // false, Metodo would be closed while Parametros was still open.
    metodo.AdicionarParametros = true;
    metodo.FinalizarMetodo();
    return FGerador.ListaDeAlertas.empty();
}

// Parameters are written in list order, and their names are part of the message: here SerialPos
// and Cnpj differ in case from the fields SerialPOS and CNPJ. The three flags go as tcBoolStr.
template <>
TValidadorPagamentoW::TConteudo TRequisicaoValidadorW<TEnviarPagamento>::Conteudo() const {
    const TEnviarPagamento& r = FRequisicao;
    return {r.Identificador,
            r.ChaveAcessoValidador,
            "EnviarPagamento",
            {
                {"ChaveRequisicao", r.ChaveRequisicao, tcStr},
                {"Estabelecimento", r.Estabelecimento, tcStr},
                {"SerialPos", r.SerialPOS, tcStr},
                {"Cnpj", r.CNPJ, tcStr},
                {"IcmsBase", r.IcmsBase, tcDe2},
                ValorTotalVenda(r),
                {"HabilitarMultiplosPagamentos", r.HabilitarMultiplosPagamentos, tcBoolStr},
                {"HabilitarControleAntiFraude", r.HabilitarControleAntiFraude, tcBoolStr},
                {"CodigoMoeda", r.CodigoMoeda, tcStr},
                {"EmitirCupomNFCE", r.EmitirCupomNFCE, tcBoolStr},
                {"OrigemPagamento", r.OrigemPagamento, tcStr},
            }};
}

// The card data comes from the TDadosPagamentoCartao base, and the reader of the validator's
// status answer looks for these same tag names.
template <>
TValidadorPagamentoW::TConteudo TRequisicaoValidadorW<TStatusPagamento>::Conteudo() const {
    const TStatusPagamento& r = FRequisicao;
    return {r.Identificador,
            r.ChaveAcessoValidador,
            "EnviarStatusPagamento",
            {
                {"CodigoAutorizacao", r.CodigoAutorizacao, tcStr},
                {"Bin", r.Bin, tcStr},
                {"DonoCartao", r.DonoCartao, tcStr},
                {"DataExpiracao", r.DataExpiracao, tcStr},
                {"InstituicaoFinanceira", r.InstituicaoFinanceira, tcStr},
                {"Parcelas", r.Parcelas, tcInt},
                {"CodigoPagamento", r.CodigoPagamento, tcStr},
                {"ValorPagamento", r.ValorPagamento, tcDe2},
                {"idFila", r.IDFila, tcInt},
                {"Tipo", r.Tipo, tcStr},
                {"UltimosQuatroDigitos", r.UltimosQuatroDigitos, tcInt},
            }};
}

// The queue number identifies the payment asked about; the tax number's parameter is spelled cnpj
// here, unlike in the other requests.
template <>
TValidadorPagamentoW::TConteudo TRequisicaoValidadorW<TVerificarStatusValidador>::Conteudo() const {
    const TVerificarStatusValidador& r = FRequisicao;
    return {r.Identificador,
            r.ChaveAcessoValidador,
            "VerificarStatusValidador",
            {
                {"idFila", r.IDFila, tcInt},
                {"cnpj", r.CNPJ, tcStr},
            }};
}

// Text fields left empty stay in the list, so the parameter is still sent, as an empty element,
// and the alert makes GerarXml return false.
template <>
TValidadorPagamentoW::TConteudo TRequisicaoValidadorW<TRespostaFiscal>::Conteudo() const {
    const TRespostaFiscal& r = FRequisicao;
    return {r.Identificador,
            r.ChaveAcessoValidador,
            "RespostaFiscal",
            {
                {"idFila", r.IDFila, tcInt},
                {"ChaveAcesso", r.ChaveAcesso, tcStr},
                {"Nsu", r.Nsu, tcStr},
                {"NumerodeAprovacao", r.NumerodeAprovacao, tcStr},
                {"Bandeira", r.Bandeira, tcStr},
                {"Adquirente", r.Adquirente, tcStr},
                {"CNPJ", r.CNPJ, tcStr},
                {"ImpressaoFiscal", r.ImpressaoFiscal, tcStr},
                {"NumeroDocumento", r.NumeroDocumento, tcStr},
            }};
}

}  // namespace zori
