// The status service against the local authority double: the whole exchange over HTTPS with
// the client certificate, the authority's answers, the faults of its replies, and the
// transport failures each sender reports in the words the monitor looks for.
#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/Base64.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/http/ServerTrust.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/webservices/ComponenteDeTeste.h"
#include "tests/webservices/IntegradorDeTeste.h"
#include "webservices/servicos/NFeStatusServico.h"

namespace zori {
namespace {

using test::ErroDe;
using test::TAutoridadeLocal;
using test::TServico;
using test::TTipoFalha;

// The service's own opening for its errors. Tests append "\r\n" and the particular cause, so its
// line breaks are part of what is compared.
constexpr std::string_view kErroStatus =
    "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";

// The double is static and serves the whole suite, while googletest builds a new fixture, and with
// it a new component "c", for each test. What a test changes in the double therefore outlives it
// unless it is undone.
class StatusNaAutoridade : public ::testing::Test {
protected:
    // The double announces an average time of one second, as the authorities usually do.
    static void SetUpTestSuite() {
        test::TOpcoesAutoridade opcoes;
        opcoes.tMed = 1;
        // Has to exist before the first fixture is built, since the constructor and the static
        // helpers use it without checking for null.
        autoridade_ = std::make_unique<TAutoridadeLocal>(opcoes);
    }
    static void TearDownTestSuite() { autoridade_.reset(); }

    // Clears the double before anything is sent, so that requests and unused faults of an earlier
    // test do not count in this one. Then the process accepts the double's authority and the
    // component is pointed at it.
    StatusNaAutoridade() {
        autoridade_->Zerar();
        autoridade_->LimparFalhas();
        ConfiarNaAutoridade(true);
        Preparar(c);
    }
    // The server trust is set for the whole process, not for the component, so it is put back to
    // its default for whatever test runs next.
    ~StatusNaAutoridade() override { http::DefinirConfiancaServidor({}); }

    // The CA file path does not exist on purpose: the double's CA enters only as text through
    // CAsPem. With "confiar" false there is neither file nor text, and the server's certificate
    // must be refused.
    static void ConfiarNaAutoridade(bool confiar) {
        http::TConfiancaServidor confianca;
        confianca.ArquivoCAs = "/nonexistent/ICPBrasil.pem";
        if (confiar) confianca.CAsPem = autoridade_->CaPem();
        http::DefinirConfiancaServidor(confianca);
    }
    // The component pointed at the double, presenting the company's certificate over the
    // OpenSSL back end.
    static void Preparar(test::TComponenteDeTeste& componente, bool nomesSoap = false) {
        ApontarParaAutoridade(componente, nomesSoap);
        componente.nfe.Configuracoes().Geral().SetSSLLib(TSSLLib::libOpenSSL);
        UsarCertificado(componente, autoridade_->Certificado());
    }
    // The order matters: the table is written to the component's own file, the parameters already
    // held are emptied, and the file is read again. A test may call this repeatedly on one
    // component to switch between tables with and without SOAP names.
    static void ApontarParaAutoridade(test::TComponenteDeTeste& componente, bool nomesSoap) {
        autoridade_->EscreverTabelaServicos(componente.nfe.Configuracoes().Arquivos().IniServicos(), nomesSoap);
        componente.nfe.Configuracoes().WebServices().Params.clear();
        componente.nfe.LerParamsIni(false);
    }
    // Hands over the PFX and its password from memory. Calling it again replaces the certificate,
    // which is how the unknown-client case swaps in one from another authority.
    static void UsarCertificado(test::TComponenteDeTeste& componente, const test::TCertificadoTeste& certificado) {
        componente.nfe.Configuracoes().Certificados().SetDadosPFX(certificado.pfx);
        componente.nfe.Configuracoes().Certificados().SetSenha(certificado.senha);
    }
    // The double's average processing time, through its control port.
    static void DefinirTMed(int segundos) {
        // Settings travel over plain HTTP on the loopback address, apart from the HTTPS service,
        // with a body such as "tmed=3".
        httplib::Client controle("127.0.0.1", autoridade_->PortaControle());
        const auto r = controle.Post("/ajustes", "tmed=" + std::to_string(segundos), "text/plain");
        // The result is empty when the request itself failed, so it is tested before its status is
        // read. A failed ASSERT here leaves this helper only; the calling test goes on.
        ASSERT_TRUE(r && r->status == 200);
    }

    static inline std::unique_ptr<TAutoridadeLocal> autoridade_;
    test::TComponenteDeTeste c;
};

// Both rounds use one component and expect the same address and SOAP action, whether the action
// comes from the table or from the service's defaults.
TEST_F(StatusNaAutoridade, InOperationWithTheTablesSoapNamesOrWithTheDefaults) {
    for (bool nomesSoap : {true, false}) {
        ApontarParaAutoridade(c, nomesSoap);
        TNFeStatusServico status(c.nfe);
        ASSERT_TRUE(status.Executar()) << status.Msg();
        EXPECT_EQ(status.cStat(), 107);
        EXPECT_EQ(status.xMotivo(), "Serviço em Operação");
        EXPECT_EQ(status.Msg(), "Serviço em Operação\r\n");
        EXPECT_EQ(status.versao(), "4.00");
        EXPECT_EQ(status.tpAmb(), TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(status.cUF(), 35);
        EXPECT_EQ(status.TMed(), 1);
        // A TDateTime value counts days, and a day has 1440 minutes, so 5.0 / 1440 allows five
        // minutes between the double's clock reading and this one.
        EXPECT_LT(std::fabs(status.dhRecbto().Value() - TDateTime::Now().Value()), 5.0 / 1440);
        // A running service announces no return time; the field stays at the default value.
        EXPECT_EQ(status.dhRetorno(), TDateTime());
        EXPECT_EQ(status.URL(), autoridade_->Url(TServico::Status));
        EXPECT_EQ(status.SoapAction(), "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
        const auto pedidos = autoridade_->Pedidos();
        ASSERT_FALSE(pedidos.empty());
        // The last request is the one to look at, because the second round adds to the list the
        // first one left.
        EXPECT_EQ(pedidos.back().servico, "status");
        EXPECT_EQ(pedidos.back().status, 200);
        EXPECT_EQ(pedidos.back().soapAction, status.SoapAction());
        // The body the double received, looked up by request number, must equal the envelope the
        // service says it sent.
        EXPECT_EQ(autoridade_->CorpoDoPedido(pedidos.back().numero), status.EnvelopeSoap());
    }
}

TEST_F(StatusNaAutoridade, TheExchangeIsLoggedAndBothSidesAreSaved) {
    TNFeStatusServico status(c.nfe);
    ASSERT_TRUE(status.Executar());
    // Each side is saved twice: with its SOAP envelope and as the bare message. The comparison is
    // exact, so an extra file fails the test.
    EXPECT_EQ(c.Salvos(), (std::vector<std::string>{"ped-sta-soap.xml", "ped-sta.xml", "sta-soap.xml", "sta.xml"}));
    EXPECT_EQ(c.LerSalvo("ped-sta.xml"), std::string(kDeclaracaoUTF8) + status.DadosMsg());
    EXPECT_EQ(c.LerSalvo("sta.xml"), std::string(kDeclaracaoUTF8) + status.RetWS());
    // The declaration is taken off both sides, so that its presence in only one of them makes no
    // difference.
    EXPECT_EQ(RemoverDeclaracaoXML(c.LerSalvo("sta-soap.xml")), RemoverDeclaracaoXML(status.RetornoWS()));
    EXPECT_TRUE(status.RetWS().starts_with("<retConsStatServ versao=\"4.00\"")) << status.RetWS();

    // Ensures that front and back exist and are two different entries.
    ASSERT_GE(c.log.size(), 2u);
    EXPECT_EQ(c.log.front(), "Inicio TNFeStatusServico");
    const std::string recebimento = status.dhRecbto().Format("DD/MM/YYYY hh:nn:ss");
    // The whole entry is compared. Labels without a value, here Retorno and Observação, are still
    // written. The application version and the receipt time vary from run to run, so they are
    // taken from the service.
    EXPECT_EQ(c.log.back(),
              "Versão Layout: 4.00 \r\nAmbiente: 2\r\nVersão Aplicativo: " + status.verAplic() +
                  " \r\nStatus Código: 107\r\nStatus Descrição: Serviço em Operação\r\nUF: SP\r\nRecebimento: " +
                  recebimento + "\r\nTempo Médio: 1\r\nRetorno: \r\nObservação: \r\n");
}

// The two faults are used up in the order they were injected, one per call: the first call gets
// 108, the second 109, and the third finds none left and gets the normal 107.
TEST_F(StatusNaAutoridade, AStoppedServiceAnswersFalseWithTheAuthoritysText) {
    autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::CStat, .cStat = 108});
    autoridade_->Injetar(
        {.servico = TServico::Status, .tipo = TTipoFalha::CStat, .cStat = 109, .xMotivo = "Parado & sem previsão"});
    // One service object makes all three calls, so each reply has to replace what the previous one
    // left.
    TNFeStatusServico status(c.nfe);

    // A stopped service is a valid reply: Executar returns false and the fields can be read, where
    // an unreadable reply raises an error.
    EXPECT_FALSE(status.Executar());
    EXPECT_EQ(status.cStat(), 108);
    EXPECT_EQ(status.xMotivo(), "Serviço Paralisado Momentaneamente (curto prazo)");
    EXPECT_EQ(status.Msg(), "Serviço Paralisado Momentaneamente (curto prazo)\r\n");
    EXPECT_GT(status.dhRetorno(), status.dhRecbto());
    EXPECT_NE(c.log.back().find("\r\nRetorno: " + status.dhRetorno().Format("DD/MM/YYYY hh:nn:ss") + "\r\n"),
              std::string::npos);

    // An "&amp;" in the reply's text is read as the "&" it stands for, not as a broken reply.
    EXPECT_FALSE(status.Executar());
    EXPECT_EQ(status.cStat(), 109);
    EXPECT_EQ(status.xMotivo(), "Parado & sem previsão");
    // The 108 reply carried a return time and the 109 has none. The field must go back to the
    // default instead of keeping the earlier moment.
    EXPECT_EQ(status.dhRetorno(), TDateTime());
    EXPECT_NE(c.log.back().find("\r\nRetorno: \r\n"), std::string::npos);

    EXPECT_TRUE(status.Executar());
    EXPECT_EQ(status.cStat(), 107);
}

TEST_F(StatusNaAutoridade, TheAverageTimeBecomesTheWaitBeforeReceiptQueriesOnlyWhenAsked) {
    DefinirTMed(3);
    TWebServicesConf& webServices = c.nfe.Configuracoes().WebServices();
    // A starting value that differs from the result expected later, so that a change cannot be
    // missed.
    webServices.AguardarConsultaRet = 500;
    TNFeStatusServico status(c.nfe);
    ASSERT_TRUE(status.Executar());
    EXPECT_EQ(status.TMed(), 3);
    // The average time was read, but with AjustaAguardaConsultaRet off the configured wait is left
    // alone.
    EXPECT_EQ(webServices.AguardarConsultaRet, 500u);

    webServices.AjustaAguardaConsultaRet = true;
    ASSERT_TRUE(status.Executar());
    // The average comes in seconds and the wait is kept in milliseconds: 3 becomes 3000, replacing
    // the 500.
    EXPECT_EQ(webServices.AguardarConsultaRet, 3000u);
    // The double is shared, and other tests of the suite expect an average of 1.
    DefinirTMed(1);
}

TEST_F(StatusNaAutoridade, RepliesEscapedOrPrefixedAreReadAndBrokenOnesReportedButKept) {
    struct Caso {
        TTipoFalha falha;
        std::string erro;  // after the service's own text; empty: the reply reads as 107
    };
    // The first two forms still hold a usable reply: its result is escaped as text, or its
    // elements carry a prefix. The others have to end in an error whose text continues with the
    // words given here.
    const Caso casos[] = {
        {TTipoFalha::ResultadoEscapado, ""},
        {TTipoFalha::ResultadoPrefixado, ""},
        {TTipoFalha::SemResultado, "Erro ao obter resposta do webservice.\r\n"},
        {TTipoFalha::XmlQuebrado, "Não foi possível ler a resposta do webservice: "},
        {TTipoFalha::ResultadoEscapadoProibido, "Referência a caractere proibido em XML: &#6;"},
        {TTipoFalha::Vazio, "Erro ao obter resposta do webservice."},
    };
    for (const Caso& caso : casos) {
        test::TComponenteDeTeste componente;  // a save folder of its own for each case
        Preparar(componente);
        autoridade_->Injetar({.servico = TServico::Status, .tipo = caso.falha});
        const std::string nome(autoridade::NomeDaFalha(caso.falha));
        TNFeStatusServico status(componente.nfe);
        if (caso.erro.empty()) {
            EXPECT_TRUE(status.Executar()) << nome << ": " << status.Msg();
            EXPECT_EQ(status.cStat(), 107) << nome;
            // A readable reply ends the case; the checks below concern errors only.
            continue;
        }
        const std::string erro = ErroDe([&] { status.Executar(); });
        // Only the beginning is compared, since more text may follow, as the reply itself does
        // when no result was found.
        EXPECT_TRUE(erro.starts_with(std::string(kErroStatus) + "\r\n" + caso.erro)) << nome << ": " << erro;
        // The reply that could not be read is logged and kept.
        EXPECT_EQ(RemoverDeclaracaoXML(componente.LerSalvo("sta-soap.xml")), RemoverDeclaracaoXML(status.RetornoWS()))
            << nome;
        // Looked for anywhere in the log, because the status entry need not be the last one once
        // an error has been raised.
        EXPECT_NE(std::find_if(componente.log.begin(), componente.log.end(),
                               [](const std::string& linha) { return linha.starts_with("Versão Layout:"); }),
                  componente.log.end())
            << nome;
        // Only this fault is checked for the raw reply at the end of the error text, where the
        // operator can see what came instead.
        if (caso.falha == TTipoFalha::SemResultado) {
            EXPECT_TRUE(erro.ends_with(status.RetornoWS())) << nome;
        }
        // An error on the way out must not leave the component marked as busy with the status
        // query.
        EXPECT_EQ(componente.nfe.Status(), TStatusZORiNFe::stIdle) << nome;
    }
}

// First takes a real reply from the double over HTTPS, then feeds that same text back through the
// integrator. Both routes can thus be compared without writing a reply by hand.
TEST_F(StatusNaAutoridade, TheAuthoritysReplyCarriedBackByAnIntegratorIsReadTheSameWay) {
    TNFeStatusServico status(c.nfe);
    ASSERT_TRUE(status.Executar());
    const std::string resposta = status.RetornoWS();

    auto integrador = std::make_shared<test::TIntegradorDeTeste>();
    c.nfe.SetIntegrador(integrador);
    // The integrator may return the reply in base64 or as plain XML; both must end up as the same
    // RetornoWS.
    for (const std::string& item : {EncodeBase64(resposta), resposta}) {
        // The reply is expected in the seventh item. The six before it only fill their positions.
        integrador->resposta = {"1", "2", "3", "4", "5", "6", item};
        // Counted before the call, so that an unchanged count afterwards proves that the double
        // was not contacted.
        const int pedidosAntes = static_cast<int>(autoridade_->Pedidos().size());
        ASSERT_TRUE(status.Executar()) << status.Msg();
        EXPECT_EQ(status.cStat(), 107);
        EXPECT_EQ(status.RetornoWS(), resposta);
        EXPECT_EQ(static_cast<int>(autoridade_->Pedidos().size()), pedidosAntes) << "nothing went over HTTPS";
    }
    // One sending per round. The first Executar ran before the integrator was set and does not
    // count.
    EXPECT_EQ(integrador->envios, 2);
}

// The name becomes part of the generated test name, so it has to keep to letters, digits and
// underscores.
struct TSender {
    TSSLHttpLib lib;
    std::string nome;
};

const TSender kSenders[] = {
    {TSSLHttpLib::httpOpenSSL, "OpenSSL"},
    {TSSLHttpLib::httpWinHttp, "WinHttp"},
    {TSSLHttpLib::httpWinINet, "WinINet"},
    {TSSLHttpLib::httpIndy, "Indy"},
};

// What the exchange reports for a transport failure: the Windows internet code of the
// cause with its words, or the HTTP status.
struct TCodigoEsperado {
    // Zero when the failure is an HTTP status and not a connection error, as with 503.
    int interno;
    std::string palavras;
};

// The name both selects the branch in Provocar and ends the test name. The HTTP value is 0 when no
// status is reported; a cut reply still reports 200. More than one accepted code means that timing
// decides which one appears.
struct TFalhaDeTransporte {
    std::string nome;
    int http;
    std::vector<TCodigoEsperado> aceitos;
};

const TFalhaDeTransporte kFalhasDeTransporte[] = {
    {"recusar", 0, {{12029, "Erro: 12029 - Conexão com o Servidor falhou"}}},
    {"mudo", 0, {{12002, "Erro: 12002 - TimeOut de Requisição"}}},
    {"cortar", 200, {{12030, "Erro: 12030 - A conexão com o servidor foi redefinida ou encerrada"}}},
    {"http503", 503, {{0, "Serviço indisponível"}}},
    // Under TLS 1.3 the server refuses a client certificate after the client has finished its
    // part of the handshake: the refusal meets the client either still in the handshake or
    // as the connection being reset.
    {"certificado_cliente_estranho",
     0,
     {{12157, "Erro: 12157 - Erro relacionado ao Canal Seguro"},
      {12031, "Erro: 12031 - A conexão com o servidor foi redefinida"}}},
    {"servidor_nao_confiavel", 0, {{12175, "Erro: 12175 - Um ou mais erros foram encontrados no certificado"}}},
};

// Adds a pair of sender and failure to the status fixture, so each combination starts from a
// cleared double and a prepared component.
class FalhasDeTransporte : public StatusNaAutoridade,
                           public ::testing::WithParamInterface<std::tuple<TSender, TFalhaDeTransporte>> {
protected:
    // The first four failures are injected into the double. The other two leave it alone and
    // change the client's side: a certificate issued by a different authority, or no CA to check
    // the server against. Any name not listed ends in the last branch, so a new row in the table
    // needs a branch of its own.
    void Provocar(std::string_view falha) {
        if (falha == "recusar")
            autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Recusar, .ms = 3000});
        else if (falha == "mudo")
            autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Mudo, .ms = 4000});
        else if (falha == "cortar")
            autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Cortar});
        else if (falha == "http503")
            autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Http503});
        else if (falha == "certificado_cliente_estranho")
            UsarCertificado(
                c, test::TAutoridadeTeste({{"C", "BR"}, {"CN", "AC ESTRANHA"}}, "0BAD").Emitir(test::OpcoesEmpresa()));
        else
            ConfiarNaAutoridade(false);
    }
};

TEST_P(FalhasDeTransporte, GiveTheSendersTextAndLeaveNothingButTheRequest) {
    const auto& [sender, falha] = GetParam();
    c.nfe.Configuracoes().Geral().SetSSLHttpLib(sender.lib);
    // The silent double holds the request for 4000 ms, so a limit of 1500 ms runs out first and
    // gives 12002. The other failures get 15000 ms, so that a timeout does not hide their real
    // cause.
    c.nfe.Configuracoes().WebServices().SetTimeOut(falha.nome == "mudo" ? 1500 : 15000);
    Provocar(falha.nome);
    std::vector<int> codigos;
    // Set before the call to catch the two codes. The flags passed by reference are left
    // untouched, so the error still reaches the caller and its text can be checked.
    c.nfe.OnTransmitError = [&](int HttpError, int InternalError, const std::string&, const std::string&,
                                const std::string&, bool&, bool&) {
        codigos = {HttpError, InternalError};
    };

    TNFeStatusServico status(c.nfe);
    const std::string erro = ErroDe([&] { status.Executar(); });
    // The list is still empty if the handler was not called; this stops the test before it is
    // indexed.
    ASSERT_EQ(codigos.size(), 2u) << erro;
    EXPECT_EQ(codigos[0], falha.http) << erro;
    const auto aceito = std::find_if(falha.aceitos.begin(), falha.aceitos.end(),
                                     [&](const TCodigoEsperado& a) { return a.interno == codigos[1]; });
    // Has to stop the test here, because the iterator is dereferenced below.
    ASSERT_NE(aceito, falha.aceitos.end()) << erro;
    // For a refused connection the text reads "Erro Interno: 12029", then "Erro HTTP: 0" and the
    // address, each on its own line after the service's opening.
    EXPECT_TRUE(erro.starts_with(std::string(kErroStatus) + "\r\nErro Interno: " + std::to_string(aceito->interno) +
                                 "\r\nErro HTTP: " + std::to_string(falha.http) + "\r\nURL: " + status.URL()))
        << erro;
    // The words must be those of the code that actually came, not of another accepted one.
    EXPECT_NE(erro.find(aceito->palavras), std::string::npos) << erro;
    // Nothing was read, so nothing of a reply is saved; the component is idle again.
    EXPECT_EQ(c.Salvos(), (std::vector<std::string>{"ped-sta-soap.xml", "ped-sta.xml"}));
    EXPECT_EQ(c.nfe.Status(), TStatusZORiNFe::stIdle);
    EXPECT_EQ(status.cStat(), 0);
    // A refusal is injected for 3000 ms and could still be active when this test ends, so it is
    // lifted here.
    autoridade_->LimparFalhas();
}

// Four senders by six failures give 24 tests, so a failure has to read alike whichever sender is
// in use.
INSTANTIATE_TEST_SUITE_P(CadaSenderECadaFalha, FalhasDeTransporte,
                         ::testing::Combine(::testing::ValuesIn(kSenders), ::testing::ValuesIn(kFalhasDeTransporte)),
                         [](const auto& info) {
                             // Gives names such as "OpenSSL_recusar". They stay unique because
                             // each pair occurs once.
                             return std::get<0>(info.param).nome + "_" + std::get<1>(info.param).nome;
                         });

}  // namespace
}  // namespace zori
