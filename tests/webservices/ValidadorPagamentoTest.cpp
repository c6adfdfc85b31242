// The payment validator's messages: each request's envelope, the two forms of the sale's
// total, requests with missing fields, and the answers read structured or bare.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "webservices/integrador/ValidadorPagamentoR.h"
#include "webservices/integrador/ValidadorPagamentoW.h"

namespace zori {
namespace {

using TParametros = std::vector<std::pair<std::string, std::string>>;

// Writes the pairs in the order given, since the envelopes are compared as whole strings. An empty
// value becomes "<Valor/>". Nothing is escaped here, so an expected value has to be passed in its
// escaped form, such as "Ana &amp; Cia".
std::string Parametros(const TParametros& parametros) {
    std::string texto;
    for (const auto& [nome, valor] : parametros)
        texto += "<Parametro><Nome>" + nome + "</Nome>" +
                 (valor.empty() ? "<Valor/>" : "<Valor>" + valor + "</Valor>") + "</Parametro>";
    return texto;
}

// The envelope of a validator request as the integrator expects it.
std::string Envelope(int sessao, std::string_view metodo, std::string_view chave, const TParametros& parametros) {
    // The validator key goes into the constructor's own parameter list, apart from the method's
    // parameters. There is no white space between the elements, because the writers are expected
    // to produce a single line.
    return "<Integrador><Identificador><Valor>" + std::to_string(sessao) +
           "</Valor></Identificador><Componente Nome=\"VFP-e\"><Metodo Nome=\"" + std::string(metodo) +
           "\"><Construtor><Parametros><Parametro><Nome>chaveAcessoValidador</Nome><Valor>" + std::string(chave) +
           "</Valor></Parametro></Parametros></Construtor><Parametros>" + Parametros(parametros) +
           "</Parametros></Metodo></Componente></Integrador>";
}

// A payment with each field the tests vary or compare. HabilitarControleAntiFraude and
// EmitirCupomNFCE are not set, so the "false" expected for them comes from the type's defaults.
TEnviarPagamento Pagamento(std::string_view chave, double total) {
    TEnviarPagamento p;
    p.Identificador = 10;
    p.ChaveAcessoValidador = chave;
    p.ChaveRequisicao = "req-1";
    p.Estabelecimento = "5";
    p.SerialPOS = "pos-9";
    p.CNPJ = "11222333000181";
    p.IcmsBase = 1.2;
    p.ValorTotalVenda = total;
    p.HabilitarMultiplosPagamentos = true;
    p.CodigoMoeda = "BRL";
    p.OrigemPagamento = "Mesa 1";
    return p;
}

TEST(ValidadorPagamento, APaymentRequestIsOneLineEnvelopeWithTheTotalInTheKeysForm) {
    struct Caso {
        std::string_view chave;
        double total;
        std::string escrito;
    };
    // One particular key switches the total to a decimal comma without padding: 12.5 becomes
    // "12,5" and 10 becomes "10". Another key gets a point and two decimals, "12.50" and "10.00".
    // Each amount appears with both keys, so the difference can only come from the key.
    const Caso casos[] = {
        {"chave-1", 12.5, "12.50"},
        {kChaveValidadorTotalComVirgula, 12.5, "12,5"},
        {kChaveValidadorTotalComVirgula, 10, "10"},
        {"chave-1", 10, "10.00"},
    };
    for (const Caso& caso : casos) {
        const TEnviarPagamento pagamento = Pagamento(caso.chave, caso.total);
        // Whole strings are compared, so the names, their capitals and their order are all fixed.
        // Only the total follows the key: IcmsBase is "1.20" in each case.
        EXPECT_EQ(pagamento.AsXMLString(), Envelope(10, "EnviarPagamento", caso.chave,
                                                    {{"ChaveRequisicao", "req-1"},
                                                     {"Estabelecimento", "5"},
                                                     {"SerialPos", "pos-9"},
                                                     {"Cnpj", "11222333000181"},
                                                     {"IcmsBase", "1.20"},
                                                     {"ValorTotalVenda", caso.escrito},
                                                     {"HabilitarMultiplosPagamentos", "true"},
                                                     {"HabilitarControleAntiFraude", "false"},
                                                     {"CodigoMoeda", "BRL"},
                                                     {"EmitirCupomNFCE", "false"},
                                                     {"OrigemPagamento", "Mesa 1"}}));
        // True means that the writer has nothing to report: each parameter has a value.
        EXPECT_TRUE(TEnviarPagamentoW(pagamento).GerarXml());
    }
}

// clang-format off
TEST(ValidadorPagamento, TheOtherRequestsNameTheirParametersAsTheValidatorDoes) {
    TStatusPagamento status;
    status.Identificador = 11;
    status.ChaveAcessoValidador = "k";
    status.CodigoAutorizacao = "AUT";
    status.Bin = "123456";
    // The plain "&" must come out as "&amp;" in the envelope, or the request would not be
    // well-formed XML.
    status.DonoCartao = "Ana & Cia";
    status.DataExpiracao = "12/29";
    status.InstituicaoFinanceira = "Banco";
    status.Parcelas = 3;
    status.CodigoPagamento = "P1";
    // Rounded to two decimals, not cut: 99.999 is written "100.00".
    status.ValorPagamento = 99.999;
    status.IDFila = 77;
    status.Tipo = "Credito";
    status.UltimosQuatroDigitos = 4321;
    EXPECT_EQ(status.AsXMLString(),
              Envelope(11, "EnviarStatusPagamento", "k",
                       {{"CodigoAutorizacao", "AUT"}, {"Bin", "123456"}, {"DonoCartao", "Ana &amp; Cia"},
                        {"DataExpiracao", "12/29"}, {"InstituicaoFinanceira", "Banco"}, {"Parcelas", "3"},
                        {"CodigoPagamento", "P1"}, {"ValorPagamento", "100.00"}, {"idFila", "77"}, {"Tipo", "Credito"},
                        {"UltimosQuatroDigitos", "4321"}}));

    TVerificarStatusValidador verificar;
    verificar.Identificador = 12;
    verificar.ChaveAcessoValidador = "k";
    verificar.IDFila = 0;
    verificar.CNPJ = "11222333000181";
    // The spelling of a parameter belongs to its request: "cnpj" here, "Cnpj" in the payment and
    // "CNPJ" in the fiscal answer, just as "idFila" keeps its small initial. Making them uniform
    // would change what is sent.
    EXPECT_EQ(verificar.AsXMLString(), Envelope(12, "VerificarStatusValidador", "k",
                                                {{"idFila", "0"}, {"cnpj", "11222333000181"}}));

    TRespostaFiscal fiscal;
    fiscal.Identificador = 13;
    fiscal.ChaveAcessoValidador = "k";
    fiscal.IDFila = 77;
    fiscal.ChaveAcesso = "3524";
    fiscal.Nsu = "N";
    fiscal.NumerodeAprovacao = "A";
    fiscal.Bandeira = "B";
    fiscal.Adquirente = "Q";
    fiscal.CNPJ = "11222333000181";
    fiscal.ImpressaoFiscal = "I";
    fiscal.NumeroDocumento = "D";
    // ChaveAcesso, a parameter of the method, is a different value from ChaveAcessoValidador,
    // which goes into the constructor.
    EXPECT_EQ(fiscal.AsXMLString(),
              Envelope(13, "RespostaFiscal", "k",
                       {{"idFila", "77"}, {"ChaveAcesso", "3524"}, {"Nsu", "N"}, {"NumerodeAprovacao", "A"},
                        {"Bandeira", "B"}, {"Adquirente", "Q"}, {"CNPJ", "11222333000181"}, {"ImpressaoFiscal", "I"},
                        {"NumeroDocumento", "D"}}));
}
// clang-format on

TEST(ValidadorPagamento, ARequestWithAnEmptyFieldIsStillWrittenButNotReportedComplete) {
    // The CNPJ is left unset on purpose; it is the one empty field of this request.
    TVerificarStatusValidador verificar;
    verificar.Identificador = 12;
    verificar.ChaveAcessoValidador = "k";
    EXPECT_EQ(verificar.AsXMLString(), Envelope(12, "VerificarStatusValidador", "k", {{"idFila", "0"}, {"cnpj", ""}}));
    // AsXMLString returns only the text. The alerts are kept by the writer, so it is used directly
    // here.
    TVerificarStatusValidadorW escritor(verificar);
    EXPECT_FALSE(escritor.GerarXml());
    // One alert and not two: a queue number of 0 is written as "0" and counts as a value, while
    // the empty CNPJ does not. The ASSERT also guards the index below.
    ASSERT_EQ(escritor.Gerador().ListaDeAlertas.size(), 1u);
    EXPECT_NE(escritor.Gerador().ListaDeAlertas[0].find("Valor do Parâmetro"), std::string::npos);

    // A value over 99 characters is written whole, with its alert.
    verificar.CNPJ = std::string(100, '1');
    // One character over the limit: the alert does not shorten the value, which is written with
    // all 100 characters.
    EXPECT_NE(verificar.AsXMLString().find("<Valor>" + verificar.CNPJ + "</Valor>"), std::string::npos);
    EXPECT_FALSE(TVerificarStatusValidadorW(verificar).GerarXml());
}

// The text is flat, with no integrator envelope. Fields of the request are replaced, while some
// settings of the point of sale stay as the program set them, even when the text says otherwise.
TEST(ValidadorPagamento, APaymentRequestReadFromAFlatTextKeepsThePointOfSalesSettings) {
    // Starts from values that differ from those in the text, so a field that was not read would
    // show.
    TEnviarPagamento pagamento = Pagamento("velha", 1);
    const std::string texto =
        "<EnviarPagamento><identificador>321</identificador><CHAVEACESSOVALIDADOR>nova</CHAVEACESSOVALIDADOR>"
        "<chaveRequisicao>r2</chaveRequisicao><Estabelecimento>7</Estabelecimento><CNPJ>999</CNPJ>"
        "<SerialPOS>s2</SerialPOS><IcmsBase>3,5</IcmsBase><ValorTotalVenda>20.25</ValorTotalVenda>"
        "<CodigoMoeda>USD</CodigoMoeda><HabilitarMultiplosPagamentos>false</HabilitarMultiplosPagamentos>"
        "</EnviarPagamento>";
    // Reads the same text twice, to show that the outcome does not depend on what an earlier read
    // left in the object.
    for (int vez = 0; vez < 2; ++vez) {
        pagamento.SetAsXMLString(texto);
        // Tag names are matched without regard to capitals: "identificador" fills this field and
        // "CHAVEACESSOVALIDADOR" the next.
        EXPECT_EQ(pagamento.Identificador, 321);
        EXPECT_EQ(pagamento.ChaveAcessoValidador, "nova");
        EXPECT_EQ(pagamento.ChaveRequisicao, "r2");
        EXPECT_EQ(pagamento.Estabelecimento, "7");
        EXPECT_EQ(pagamento.CNPJ, "999");
        EXPECT_EQ(pagamento.SerialPOS, "s2");
        // Written "3,5" in the text, while the total below is written "20.25": both decimal signs
        // are read.
        EXPECT_DOUBLE_EQ(pagamento.IcmsBase, 3.5);
        EXPECT_DOUBLE_EQ(pagamento.ValorTotalVenda, 20.25);
        // The text says "false" and "USD", yet the object keeps its own true and "BRL".
        // OrigemPagamento is not in the text at all and stays too.
        EXPECT_TRUE(pagamento.HabilitarMultiplosPagamentos);
        EXPECT_EQ(pagamento.CodigoMoeda, "BRL");
        EXPECT_EQ(pagamento.OrigemPagamento, "Mesa 1");
    }
    // What is absent reads as empty; an identifier that is no number as 0.
    pagamento.SetAsXMLString("<x><identificador>12a</identificador></x>");
    // "12a" is not read as 12: a text that is not wholly a number gives 0.
    EXPECT_EQ(pagamento.Identificador, 0);
    // The absent field is emptied and does not keep the "r2" of the previous read; the total falls
    // from 20.25 to 0 in the same way.
    EXPECT_TRUE(pagamento.ChaveRequisicao.empty());
    EXPECT_EQ(pagamento.ValorTotalVenda, 0);
}

// Leaves "Integrador" open: whoever uses it has to append the answer and the closing tag.
constexpr std::string_view kStatusBloco =
    "<Integrador><Identificador><Valor>55</Valor></Identificador><IntegradorResposta><Codigo>AP</Codigo>"
    "<Valor>Processado</Valor></IntegradorResposta>";

TEST(ValidadorPagamento, AnswersAreReadFieldByFieldWithTheIntegratorsStatus) {
    const std::string pagamentoTexto = std::string(kStatusBloco) +
                                       "<Resposta><retorno>r</retorno><IDPagamento>9</IDPagamento>"
                                       "<Mensagem>Ok &amp; pronto</Mensagem><StatusPagamento>Aprovado</StatusPagamento>"
                                       "</Resposta></Integrador>";
    TRespostaPagamento pagamento;
    pagamento.SetAsXMLString(pagamentoTexto);
    // The text is kept as received, beside the fields read from it, and so still holds the "&amp;"
    // that Mensagem shows as "&".
    EXPECT_EQ(pagamento.XML, pagamentoTexto);
    EXPECT_EQ(pagamento.IDPagamento, 9);
    EXPECT_EQ(pagamento.Mensagem, "Ok & pronto");
    EXPECT_EQ(pagamento.StatusPagamento, "Aprovado");
    EXPECT_EQ(pagamento.Retorno, "r");
    // Two blocks carry a "Valor" tag: the one in Identificador gives 55, the one in
    // IntegradorResposta gives "Processado". They must not be mixed up.
    EXPECT_EQ(pagamento.IntegradorResposta.Identificador, 55);
    EXPECT_EQ(pagamento.IntegradorResposta.Codigo, "AP");
    EXPECT_EQ(pagamento.IntegradorResposta.Valor, "Processado");

    // A second answer leaves nothing of the first behind.
    pagamento.SetAsXMLString("<Resposta><Mensagem>so</Mensagem></Resposta>");
    // The first answer gave 9. The second has neither this field nor a status block, so both go
    // back to empty.
    EXPECT_EQ(pagamento.IDPagamento, 0);
    EXPECT_EQ(pagamento.Mensagem, "so");
    EXPECT_TRUE(pagamento.IntegradorResposta.Codigo.empty());
    pagamento.Clear();
    EXPECT_TRUE(pagamento.Mensagem.empty());
    // Clear empties the fields read from the answer but leaves the received text in place.
    EXPECT_EQ(pagamento.XML, "<Resposta><Mensagem>so</Mensagem></Resposta>");

    TRespostaVerificarStatusValidador verificar;
    verificar.SetAsXMLString(
        std::string(kStatusBloco) +
        "<Resposta><CodigoAutorizacao>A1</CodigoAutorizacao><Bin>4111</Bin><DonoCartao>Ana</DonoCartao>"
        "<DataExpiracao>12/29</DataExpiracao><InstituicaoFinanceira>Banco</InstituicaoFinanceira>"
        "<Parcelas>3</Parcelas><UltimosQuatroDigitos>1234</UltimosQuatroDigitos>"
        "<CodigoPagamento>P</CodigoPagamento><ValorPagamento>10.5</ValorPagamento>"
        "<IDFILA>8</IDFILA><Tipo>Debito</Tipo><retorno>feito</retorno></Resposta></Integrador>");
    EXPECT_EQ(verificar.CodigoAutorizacao, "A1");
    EXPECT_EQ(verificar.Bin, "4111");
    EXPECT_EQ(verificar.DonoCartao, "Ana");
    EXPECT_EQ(verificar.DataExpiracao, "12/29");
    EXPECT_EQ(verificar.InstituicaoFinanceira, "Banco");
    EXPECT_EQ(verificar.Parcelas, 3);
    // A number here, as in the request, so leading zeros of a card ending are not kept.
    EXPECT_EQ(verificar.UltimosQuatroDigitos, 1234);
    EXPECT_EQ(verificar.CodigoPagamento, "P");
    EXPECT_DOUBLE_EQ(verificar.ValorPagamento, 10.5);
    // Comes from the tag "IDFILA": capitals do not matter in answers either.
    EXPECT_EQ(verificar.IDFila, 8);
    EXPECT_EQ(verificar.Tipo, "Debito");
    EXPECT_EQ(verificar.Retorno, "feito");
    EXPECT_EQ(verificar.IntegradorResposta.Identificador, 55);
}

TEST(ValidadorPagamento, AStatusOrFiscalAnswerArrivesStructuredOrBare) {
    struct Caso {
        std::string texto;
        std::string lido;
        std::string codigo;
    };
    // With neither a "retorno" element nor a status block, the whole text is the answer, even when
    // it is markup. A "retorno" in any capitals gives just its content. With a status block but no
    // "retorno" the result is empty, so the envelope is not mistaken for an answer.
    const Caso casos[] = {
        {"Pagamento registrado", "Pagamento registrado", ""},
        {"<ok>sem marcas</ok>", "<ok>sem marcas</ok>", ""},
        {"<RETORNO>x</RETORNO>", "x", ""},
        {std::string(kStatusBloco) + "<retorno>42</retorno></Integrador>", "42", "AP"},
        {std::string(kStatusBloco) + "</Integrador>", "", "AP"},
    };
    for (const Caso& caso : casos) {
        // Each text goes through both answer types, which follow the same reading and differ in
        // the field that receives it: Retorno here, IdRespostaFiscal in the fiscal answer.
        TRespostaStatusPagamento status;
        status.SetAsXMLString(caso.texto);
        EXPECT_EQ(status.Retorno, caso.lido) << caso.texto;
        EXPECT_EQ(status.IntegradorResposta.Codigo, caso.codigo) << caso.texto;
        EXPECT_EQ(status.XML, caso.texto);

        TRetornoRespostaFiscal fiscal;
        fiscal.SetAsXMLString(caso.texto);
        EXPECT_EQ(fiscal.IdRespostaFiscal, caso.lido) << caso.texto;
        EXPECT_EQ(fiscal.IntegradorResposta.Codigo, caso.codigo) << caso.texto;
    }
}

}  // namespace
}  // namespace zori
