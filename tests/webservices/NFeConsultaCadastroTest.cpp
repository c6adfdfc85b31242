// The taxpayer-registry query: its request, its reader, and its exchanges with the double
// (São Paulo's registry, and Mato Grosso's service, which wants its own body element).
#include <gtest/gtest.h>

#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/servicos/NFeConsultaCadastro.h"

namespace zori {
namespace {

using test::ServicosComAutoridade;
using test::TServico;
using test::ValidoContra;

// Checks the registry query in three stages: the request text and the reply reader work on literal
// XML, the identifier setters on a service that sends nothing, and whole exchanges go through the
// local authority. An exchange sets state and identifier, calls Executar, and reads status,
// message and registrations from the same service object. The São Paulo tests rely on their
// fixture for the connection, while the Mato Grosso test starts its own authority and has to
// install and lift the server trust itself. The constant is the opening that the expected requests
// share, up to the identifier.
constexpr std::string_view kAbertura =
    "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
    "<infCons><xServ>CONS-CAD</xServ><UF>SP</UF>";

TEST(NFeConsultaCadastro, TheRequestCarriesTheFirstIdentifierSet) {
    struct Caso {
        std::string ie, cnpj, cpf, identificador;
    };
    // The identifiers drop out one at a time from the front, which fixes the precedence: IE before
    // CNPJ before CPF. With none set the request still carries an empty CPF element.
    const Caso casos[] = {
        {"111111111111", "11222333000181", "11144477735", "<IE>111111111111</IE>"},
        {"", "11222333000181", "11144477735", "<CNPJ>11222333000181</CNPJ>"},
        {"", "", "11144477735", "<CPF>11144477735</CPF>"},
        {"", "", "", "<CPF></CPF>"},
    };
    for (const Caso& caso : casos) {
        TConsCad pedido;
        pedido.UF = "SP";
        pedido.Versao = "2.00";
        pedido.IE = caso.ie, pedido.CNPJ = caso.cnpj, pedido.CPF = caso.cpf;
        const std::string xml = pedido.GerarXML();
        EXPECT_EQ(xml, std::string(kAbertura) + caso.identificador + "</infCons></ConsCad>");
        // An empty CPF occurs only in the case without identifiers, whose empty element is left
        // out of the schema check.
        if (!caso.cpf.empty()) {
            EXPECT_TRUE(ValidoContra(xml, "consCad_v2.00.xsd"));
        }
    }
}

TEST(NFeConsultaCadastro, SettingOneIdentifierEmptiesTheOthersUnlessItIsEmpty) {
    test::TComponenteDeTeste c;
    TNFeConsultaCadastro cadastro(c.nfe);
    cadastro.SetCNPJ("11222333000181");
    cadastro.SetIE("111111111111");
    EXPECT_EQ(cadastro.CNPJ(), "");
    // An empty value must not count as a choice: the IE set before it has to survive, whereas the
    // CPF set next does replace it.
    cadastro.SetCNPJ("");
    EXPECT_EQ(cadastro.IE(), "111111111111");
    cadastro.SetCPF("11144477735");
    EXPECT_EQ(cadastro.IE(), "");
    EXPECT_EQ(cadastro.CPF(), "11144477735");
}

TEST(NFeConsultaCadastro, TheReaderFindsEveryFieldByLocalNameAndPadsShortenedNumbers) {
    TRetConsCad ret;
    ret.XmlRetorno =
        "<n:retConsCad xmlns:n=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><n:infCons>"
        "<n:verAplic>SP-1</n:verAplic><n:cStat>112</n:cStat><n:xMotivo>Consulta cadastro com mais de uma ocorrência"
        "</n:xMotivo><n:UF>SP</n:UF><n:CNPJ>1444777000161</n:CNPJ><n:dhCons>2026-12-12T10:00:00</n:dhCons>"
        "<n:cUF>35</n:cUF>"
        "<n:infCad><n:IE>222222222222</n:IE><n:CNPJ>1444777000161</n:CNPJ><n:UF>SP</n:UF><n:cSit>1</n:cSit>"
        "<n:xNome>DISTRIBUIDORA BOA SAÚDE &amp; CIA</n:xNome><n:CNAE>4644301</n:CNAE>"
        "<n:dIniAtiv>2001-07-15</n:dIniAtiv><n:ender><n:xLgr>AVENIDA PAULISTA</n:xLgr><n:nro>1000</n:nro>"
        "<n:cMun>3550308</n:cMun><n:CEP>01310100</n:CEP></n:ender></n:infCad>"
        "<n:infCad><n:IE>333333333333</n:IE><n:CPF>144477735</n:CPF><n:cSit>0</n:cSit></n:infCad>"
        "</n:infCons><n:infCad><n:IE>fora do infCons</n:IE></n:infCad></n:retConsCad>";
    ASSERT_TRUE(ret.LerXML());
    EXPECT_EQ(ret.versao, "2.00");
    EXPECT_EQ(ret.cStat, 112);
    EXPECT_EQ(ret.xMotivo, "Consulta cadastro com mais de uma ocorrência");
    // The reply carries 1444777000161, 13 digits with the leading zero lost; the reader pads it
    // back to 14. The CPF 144477735 below goes from 9 digits to 11 in the same way.
    EXPECT_EQ(ret.CNPJ, "01444777000161");
    EXPECT_EQ(ret.CPF, "");
    EXPECT_EQ(ret.dhCons, TDateTime::Encode(2026, 12, 12, 10));
    EXPECT_EQ(ret.cUF, 35);
    // The text holds three infCad elements, but the third sits outside infCons, so only two may be
    // collected.
    ASSERT_EQ(ret.InfCad.size(), 2u);
    const TInfCadCollectionItem& primeiro = ret.InfCad[0];
    EXPECT_EQ(primeiro.CNPJ, "01444777000161");
    EXPECT_EQ(primeiro.xNome, "DISTRIBUIDORA BOA SAÚDE & CIA");
    EXPECT_EQ(primeiro.CNAE, 4644301);
    EXPECT_EQ(primeiro.dIniAtiv, TDateTime::Encode(2001, 7, 15));
    EXPECT_EQ(primeiro.xLgr, "AVENIDA PAULISTA");
    EXPECT_EQ(primeiro.cMun, 3550308);
    // The postcode is kept as a number, so 01310100 loses its leading zero, unlike the padded CNPJ
    // and CPF texts.
    EXPECT_EQ(primeiro.CEP, 1310100);
    // This registration has no ender group; its address fields must stay at their defaults and not
    // repeat the first registration's.
    const TInfCadCollectionItem& segundo = ret.InfCad[1];
    EXPECT_EQ(segundo.CPF, "00144477735");
    EXPECT_EQ(segundo.xLgr, "");
    EXPECT_EQ(segundo.cMun, 0);
    EXPECT_EQ(segundo.CEP, 0);

    // A reply without infCons still counts as read. The infCad placed directly under the root is
    // ignored.
    TRetConsCad semInfCons;
    semInfCons.XmlRetorno = "<retConsCad versao=\"2.00\"><infCad><IE>1</IE></infCad></retConsCad>";
    EXPECT_TRUE(semInfCons.LerXML());
    EXPECT_TRUE(semInfCons.InfCad.empty());
    // The second text leaves cStat unclosed. The status must stay 0, so that a broken reply does
    // not leave 111 behind as if it had been answered.
    for (std::string_view ruim : {"", "<retConsCad><infCons><cStat>111</infCons>"}) {
        TRetConsCad outro;
        outro.XmlRetorno = ruim;
        EXPECT_FALSE(outro.LerXML()) << ruim;
        EXPECT_EQ(outro.cStat, 0);
    }
}

class NFeConsultaCadastroComAutoridade : public ServicosComAutoridade {};

TEST_F(NFeConsultaCadastroComAutoridade, OneOrSeveralRegistrationsAreSuccessAndAnUnknownOneIsNot) {
    TNFeConsultaCadastro cadastro(c.nfe);
    cadastro.SetUF("SP");

    cadastro.SetCNPJ("11444777000161");
    EXPECT_TRUE(cadastro.Executar());
    EXPECT_EQ(cadastro.cStat(), 112);
    ASSERT_EQ(cadastro.RetConsCad().InfCad.size(), 2u);
    EXPECT_EQ(cadastro.RetConsCad().InfCad[1].xFant, "BOA SAÚDE - DEPÓSITO");
    EXPECT_EQ(cadastro.RetConsCad().InfCad[1].xMun, "OSASCO");
    EXPECT_EQ(cadastro.cUF(), 35);
    EXPECT_FALSE(cadastro.DhCons().IsEmpty());
    EXPECT_NE(cadastro.DadosMsg().find("<UF>SP</UF><CNPJ>11444777000161</CNPJ>"), std::string::npos);
    EXPECT_FALSE(c.LerSalvo("ped-cad.xml").empty());
    EXPECT_TRUE(ValidoContra(c.LerSalvo("cad.xml"), "retConsCad_v2.00.xsd"));

    // The same object is used again: setting the IE empties the CNPJ, and the list must hold the
    // one new registration, not three with the earlier two.
    cadastro.SetIE("111111110110");
    EXPECT_TRUE(cadastro.Executar());
    EXPECT_EQ(cadastro.cStat(), 111);
    ASSERT_EQ(cadastro.RetConsCad().InfCad.size(), 1u);
    EXPECT_EQ(cadastro.RetConsCad().InfCad[0].xFant, "DROGARIA SÃO JOÃO & CIA");
    EXPECT_EQ(cadastro.RetConsCad().InfCad[0].CEP, 1001000);

    cadastro.SetCPF("11144477735");  // registered in Mato Grosso only
    EXPECT_FALSE(cadastro.Executar());
    EXPECT_EQ(cadastro.cStat(), 264);
    EXPECT_EQ(cadastro.Msg(), "Rejeição: CPF da consulta não cadastrado como contribuinte na UF");
    // A refused query also clears the registration that the IE query had left in the list.
    EXPECT_TRUE(cadastro.RetConsCad().InfCad.empty());
    EXPECT_EQ(cadastro.CPF(), "11144477735");  // the request stays for the next exchange
}

TEST_F(NFeConsultaCadastroComAutoridade, AnEmptyStateQueriesTheConfiguredOne) {
    TNFeConsultaCadastro cadastro(c.nfe);
    cadastro.SetCNPJ("11222333000181");
    EXPECT_TRUE(cadastro.Executar()) << cadastro.Msg();
    // The state was not set by the test, so SP comes from the configuration, and the service
    // reports it after the exchange.
    EXPECT_EQ(cadastro.UF(), "SP");
    EXPECT_EQ(cadastro.URL(), autoridade_->Url(TServico::Cadastro));
    EXPECT_NE(cadastro.DadosMsg().find("<UF>SP</UF>"), std::string::npos);
}

TEST(NFeConsultaCadastroMatoGrosso, TheMessageGoesInsideConsultaCadastroAndTheBodyElementComesBack) {
    test::TOpcoesAutoridade opcoes;
    opcoes.uf = "MT";
    test::TAutoridadeLocal autoridade(opcoes);
    quiravel::test::TempFolder confianca;
    autoridade.InstalarConfianca(confianca.Path());
    http::TConfiancaServidor regras;
    regras.ArquivoCAs = confianca.Path() / "ICPBrasil.pem";
    http::DefinirConfiancaServidor(regras);

    test::TComponenteDeTeste c;
    TConfiguracoesNFe& conf = c.nfe.Configuracoes();
    conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    conf.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
    conf.Certificados().SetDadosPFX(autoridade.Certificado().pfx);
    conf.Certificados().SetSenha(autoridade.Certificado().senha);
    // The table has to be on disk before LerParamsIni runs. Params is cleared in between so that
    // the addresses come from this table and not from an earlier load.
    autoridade.EscreverTabelaServicos(conf.Arquivos().IniServicos());
    conf.WebServices().Params.clear();
    c.nfe.LerParamsIni(false);

    TNFeConsultaCadastro cadastro(c.nfe);
    cadastro.SetUF("MT");
    cadastro.SetCPF("11144477735");
    // The result is kept and the trust lifted before the checks, because a failing ASSERT_EQ
    // returns from the test at once and would leave the trust set for later tests.
    const bool resultado = cadastro.Executar();
    http::DefinirConfiancaServidor({});
    EXPECT_TRUE(resultado) << cadastro.Msg();
    EXPECT_EQ(cadastro.cStat(), 111);
    ASSERT_EQ(cadastro.RetConsCad().InfCad.size(), 1u);
    EXPECT_EQ(cadastro.RetConsCad().InfCad[0].xNome, "JOSÉ DA SILVA");
    EXPECT_EQ(cadastro.cUF(), 51);
    // The two searches stop and resume at the quotes around the namespace, so the nesting is
    // checked without fixing the namespace's value.
    EXPECT_NE(cadastro.EnvelopeSoap().find("<soap12:Body><consultaCadastro xmlns=\""), std::string::npos);
    EXPECT_NE(cadastro.EnvelopeSoap().find("\"><nfeDadosMsg><ConsCad "), std::string::npos);
    EXPECT_EQ(cadastro.BodyElement(), "nfeDadosMsg");
}

}  // namespace
}  // namespace zori
