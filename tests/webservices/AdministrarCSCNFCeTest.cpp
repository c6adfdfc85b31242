// The NFC-e security-code administration: its request, its reader, and a code's life at the
// double (which checks the message's shape, since no schema of it is published).
#include <gtest/gtest.h>

#include "platform/StrUtils.h"
#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/servicos/AdministrarCSCNFCe.h"

namespace zori {
namespace {

using test::ServicosComAutoridade;
using test::TServico;

// The root start tag GerarXML writes for version 1.00. The expected bodies below go between it and
// the end tag, so the request is compared as one whole text, order of elements included.
constexpr std::string_view kAbertura = "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">";

TEST(AdministrarCSCNFCe, OnlyARevocationCarriesTheCodeWithASixDigitIdentifier) {
    struct Caso {
        TpcnIndOperacao operacao;
        std::string esperado;
    };
    const Caso casos[] = {
        {TpcnIndOperacao::ioConsultaCSC, "<tpAmb>2</tpAmb><indOp>1</indOp><raizCNPJ>11222333</raizCNPJ>"},
        {TpcnIndOperacao::ioNovoCSC, "<tpAmb>2</tpAmb><indOp>2</indOp><raizCNPJ>11222333</raizCNPJ>"},
        {TpcnIndOperacao::ioRevogaCSC,
         "<tpAmb>2</tpAmb><indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>000007</idCsc>"
         "<codigoCsc>0123456789ABCDEF</codigoCsc></dadosCsc>"},
    };
    // The three requests carry the same identifier and code, so the operation alone decides
    // whether dadosCsc is written. The identifier 7 is padded to six digits, "000007".
    for (const Caso& caso : casos) {
        TAdmCSCNFCe pedido;
        pedido.Versao = "1.00";
        pedido.indOP = caso.operacao;
        pedido.raizCNPJ = "11222333";
        pedido.idCsc = 7;
        pedido.codigoCsc = "0123456789ABCDEF";
        EXPECT_EQ(pedido.GerarXML(), std::string(kAbertura) + caso.esperado + "</admCscNFCe>");
    }
    // Padding widens a short identifier but does not cut a long one: the seven digits of 1234567
    // are written whole.
    TAdmCSCNFCe longo;
    longo.indOP = TpcnIndOperacao::ioRevogaCSC;
    longo.idCsc = 1234567;
    EXPECT_NE(longo.GerarXML().find("<idCsc>1234567</idCsc>"), std::string::npos);
    EXPECT_TRUE(longo.ObterNomeArquivo().ends_with("-ped-csc.xml"));
}

TEST(AdministrarCSCNFCe, TheReaderKeepsTheCodesInTheAnswersOrder) {
    TRetAdmCSCNFCe ret;
    // The elements carry a namespace prefix, so the reader has to find them by their local names.
    // The identifiers come as 2 and then 1, so a reader that sorted them would fail the checks
    // below.
    ret.XmlRetorno =
        "<p:retAdmCscNFCe xmlns:p=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><p:tpAmb>2</p:tpAmb>"
        "<p:indOp>3</p:indOp><p:cStat>152</p:cStat><p:xMotivo>CSC revogado com sucesso</p:xMotivo>"
        "<p:dadosCsc><p:idCsc>000002</p:idCsc><p:codigoCsc>B</p:codigoCsc></p:dadosCsc>"
        "<p:dadosCsc><p:idCsc>000001</p:idCsc><p:codigoCsc>A</p:codigoCsc></p:dadosCsc></p:retAdmCscNFCe>";
    ASSERT_TRUE(ret.LerXml());
    EXPECT_EQ(ret.versao, "1.00");
    EXPECT_EQ(ret.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(ret.indOP, TpcnIndOperacao::ioRevogaCSC);
    EXPECT_EQ(ret.cStat, 152);
    EXPECT_EQ(ret.xMotivo, "CSC revogado com sucesso");
    ASSERT_EQ(ret.dadosCsc.size(), 2u);
    EXPECT_EQ(ret.dadosCsc[0].idCsc, 2);
    EXPECT_EQ(ret.dadosCsc[0].codigoCsc, "B");
    EXPECT_EQ(ret.dadosCsc[1].idCsc, 1);

    // Codes the reader does not know do not make the reading fail: tpAmb 9 is read as taProducao
    // and indOp x as ioConsultaCSC. A caller therefore cannot tell these from real values by the
    // result of LerXml.
    TRetAdmCSCNFCe semCodigos;
    semCodigos.XmlRetorno = "<retAdmCscNFCe><tpAmb>9</tpAmb><indOp>x</indOp><cStat>150</cStat></retAdmCscNFCe>";
    ASSERT_TRUE(semCodigos.LerXml());
    EXPECT_TRUE(semCodigos.dadosCsc.empty());
    EXPECT_EQ(semCodigos.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(semCodigos.indOP, TpcnIndOperacao::ioConsultaCSC);

    // An empty text and one whose cStat element is not closed are both reported by a false result,
    // with no exception.
    for (std::string_view ruim : {"", "<retAdmCscNFCe><cStat>150</retAdmCscNFCe>"}) {
        TRetAdmCSCNFCe outro;
        outro.XmlRetorno = ruim;
        EXPECT_FALSE(outro.LerXml()) << ruim;
    }
}

class AdministrarCSCNFCeComAutoridade : public ServicosComAutoridade {
protected:
    // Sets the operation, identifier and code on every call, so a call without the last two clears
    // what an earlier one left. RaizCNPJ is not touched: the test sets it first and it holds for
    // the calls that follow.
    bool Executar(TpcnIndOperacao operacao, int id = 0, const std::string& codigo = {}) {
        csc.indOP = operacao;
        csc.idCsc = id;
        csc.codigoCsc = codigo;
        return csc.Executar();
    }
    TAdministrarCSCNFCe csc{c.nfe};
};

TEST_F(AdministrarCSCNFCeComAutoridade, ACodesLifeFromCreationToRevocation) {
    csc.RaizCNPJ = "11222333";
    ASSERT_TRUE(Executar(TpcnIndOperacao::ioConsultaCSC)) << csc.Msg();
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 150);
    EXPECT_TRUE(csc.retAdmCSCNFCe().dadosCsc.empty());
    // Always with the header, although layout 4.00 sends none elsewhere.
    EXPECT_NE(csc.EnvelopeSoap().find("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                      "CscNFCe\"><cUF>35</cUF><versaoDados>1.00</versaoDados></nfeCabecMsg>"),
              std::string::npos)
        << csc.EnvelopeSoap();
    EXPECT_EQ(csc.SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe/admCscNFCe");

    ASSERT_TRUE(Executar(TpcnIndOperacao::ioNovoCSC)) << csc.Msg();
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 151);
    ASSERT_EQ(csc.retAdmCSCNFCe().dadosCsc.size(), 1u);
    // Taken as a copy because the same service object runs again below and its answer then holds
    // other codes. This first code is needed to the end of the test.
    const TRetdadosCscCollectionItem primeiro = csc.retAdmCSCNFCe().dadosCsc[0];
    ASSERT_TRUE(Executar(TpcnIndOperacao::ioNovoCSC));
    // A third code takes the place of the oldest.
    ASSERT_TRUE(Executar(TpcnIndOperacao::ioNovoCSC));
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 153);
    ASSERT_TRUE(Executar(TpcnIndOperacao::ioConsultaCSC));
    ASSERT_EQ(csc.retAdmCSCNFCe().dadosCsc.size(), 2u);
    // At most two codes stay active: after three creations the first is gone, and the code now at
    // the front is the one revoked next.
    EXPECT_NE(csc.retAdmCSCNFCe().dadosCsc[0].idCsc, primeiro.idCsc);
    const TRetdadosCscCollectionItem ativo = csc.retAdmCSCNFCe().dadosCsc[0];

    EXPECT_TRUE(Executar(TpcnIndOperacao::ioRevogaCSC, ativo.idCsc, ativo.codigoCsc)) << csc.Msg();
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 152);
    EXPECT_EQ(csc.Msg(), "CSC revogado com sucesso");

    c.tratarErros = true;
    // The first code was displaced by the third, so it is no longer active and its revocation is
    // rejected with 998.
    EXPECT_FALSE(Executar(TpcnIndOperacao::ioRevogaCSC, primeiro.idCsc, primeiro.codigoCsc));
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 998);
    EXPECT_EQ(csc.Msg(), "Rejeição: CSC a revogar não localizado entre os ativos");
    EXPECT_NE(csc.DadosMsg().find("<indOp>3</indOp><raizCNPJ>11222333</raizCNPJ><dadosCsc><idCsc>" +
                                  IntToStrZero(primeiro.idCsc, 6) + "</idCsc><codigoCsc>" + primeiro.codigoCsc +
                                  "</codigoCsc></dadosCsc>"),
              std::string::npos)
        << csc.DadosMsg();
    EXPECT_FALSE(c.LerSalvo("ped-csc.xml").empty());
    EXPECT_FALSE(c.LerSalvo("csc-soap.xml").empty());
}

TEST_F(AdministrarCSCNFCeComAutoridade, AnotherTaxpayersRootIsRefusedAndAFailedSendHasTheServicesText) {
    csc.RaizCNPJ = "99888777";
    // A rejection the authority answers comes back as false with its code readable, and raises
    // nothing even though errors are not declared handled here.
    EXPECT_FALSE(Executar(TpcnIndOperacao::ioConsultaCSC));
    EXPECT_EQ(csc.retAdmCSCNFCe().cStat, 213);

    // The accepted root is put back first, so the injected HTTP failure is the one cause left for
    // the error. Unlike the rejection above, a failed send raises, and its text opens with the
    // service's own.
    csc.RaizCNPJ = "11222333";
    autoridade_->Injetar({.servico = TServico::Csc, .tipo = test::TTipoFalha::Http503});
    const std::string erro = test::ErroDe([&] { Executar(TpcnIndOperacao::ioConsultaCSC); });
    EXPECT_TRUE(
        erro.starts_with("WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.\r\n"))
        << erro;
}

}  // namespace
}  // namespace zori
