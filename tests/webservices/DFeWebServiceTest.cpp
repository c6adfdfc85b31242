// The exchange life cycle without an authority: the envelope as built, what is saved and
// when, the transmit handlers, the integrator, the restored state and the refused
// certificate. The exchanges with the authority double are in the status service's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "platform/Base64.h"
#include "tests/support/TestPki.h"
#include "tests/webservices/ComponenteDeTeste.h"
#include "tests/webservices/IntegradorDeTeste.h"
#include "webservices/mensagens/RespostaSoap.h"
#include "webservices/servicos/NFeStatusServico.h"

namespace zori {
namespace {

using test::ErroDe;
using test::TComponenteDeTeste;

// A section is chosen by model, state and environment, as NFCe_SP_H for the fixture's component,
// and a key by service name and layout version. The addresses are local, so a test that bypasses
// the transmit handler still reaches no outside server.
constexpr std::string_view kTabela =
    "[NFCe_SP_H]\r\n"
    "NfeStatusServico_4.00=https://127.0.0.1:1/ws/NFeStatusServico4.asmx\r\n"
    "NfeStatusServico_3.10=https://127.0.0.1:1/ws/NfeStatusServico2.asmx\r\n"
    "[NFe_SP_H]\r\n"
    "NfeStatusServico_4.00=https://127.0.0.1:1/ws/NFeStatusServico4.asmx\r\n";

// How every SOAP envelope here begins. A test that expects the sent text to start with this also
// shows that no XML declaration stands before it.
constexpr std::string_view kAbertura =
    "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">";
constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The status service's own text, which the component puts before the cause of a failure. Tests
// append a line break and the cause to it.
constexpr std::string_view kErroStatus =
    "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";

// What the component's transmit handler received; it answers as the test tells it.
struct TTransmissao {
    // Grows with each call, retries included. Tests that run a service more than once set it back
    // to zero before the part they count.
    int vezes = 0;
    std::string dados, url, acao, mime;
    std::string resposta;
    int http = 0;
    int interno = 1;  // a transport failure unless the test says otherwise

    // The handler keeps a pointer to this object, so the object must stay alive and in place while
    // the component can still send. It may serve several components, whose sends then overwrite
    // the same fields.
    void Instalar(TZORiNFe& nfe) {
        nfe.OnTransmit = [this](const std::string& Dados, const std::string& URL, const std::string& SoapAction,
                                const std::string& MimeType, std::string& Resposta, int& HTTPResultCode,
                                int& InternalErrorCode) {
            ++vezes;
            dados = Dados, url = URL, acao = SoapAction, mime = MimeType;
            // The reply and both codes are read at the time of the call, so a test can change them
            // between two runs without installing the handler again.
            Resposta = resposta;
            HTTPResultCode = http;
            InternalErrorCode = interno;
        };
    }
};

// A service whose message and SOAP names the test chooses. Its reply is the content of a
// "resultado" element.
class TServicoDeTeste : public TNFeWebService {
public:
    // Clear is called here because a virtual call made while the base class is being constructed
    // would not reach this class's override.
    explicit TServicoDeTeste(TZORiNFe& nfe) : TNFeWebService(nfe) { Clear(); }
    // This text and the two names below are read on each run, so a test can change them and
    // execute the same object again.
    std::string mensagem = "<msg/>";
    std::string servico = "urn:servico";
    std::string acao = "urn:servico/operacao";
    // When set, the message is signed on its element "inf" before it is sent.
    bool assinar = false;
    std::string elementoAssinado = "inf";

    // The base is cleared first, so the values set after it are the ones that remain. The two file
    // names give "ped-teste.xml" and "teste.xml", and the same names with "-soap" for the
    // envelopes.
    void Clear() override {
        TNFeWebService::Clear();
        FPStatus = TStatusZORiNFe::stEnvioWebService;
        FPLayout = TLayOut::LayNfeStatusServico;
        FPArqEnv = "ped-teste";
        FPArqResp = "teste";
    }

protected:
    // Fills a name only while it is still empty, so one the services table has already supplied
    // wins over the test's. With both sources empty the name stays empty and the exchange stops
    // with an error.
    void DefinirServicoEAction() override {
        if (FPServico.empty()) FPServico = servico;
        if (FPSoapAction.empty()) FPSoapAction = acao;
    }
    // The plain message is stored first and is what gets sent when assinar is false. Otherwise
    // AssinarXML receives the unsigned text and the data message ends up signed; a failure is
    // raised under the text given last.
    void DefinirDadosMsg() override {
        FPDadosMsg = mensagem;
        if (assinar) AssinarXML(mensagem, "msg", elementoAssinado, "Falha ao assinar a mensagem");
    }
    // The result is cut out of the raw reply before the check for a missing answer, so a reply
    // that arrived without a "resultado" element fails just as an empty one does.
    bool TratarResposta() override {
        FPRetWS = SepararResultado(FPRetornoWS, {"resultado"});
        VerificarSemResposta();
        FPMsg = ResultadoParaLeitura(FPRetWS);
        return true;
    }
};

// A service that provides none of its steps.
class TServicoIncompleto : public TDFeWebService {
public:
    using TDFeWebService::TDFeWebService;
};

// Each test gets a component with its own folder and table, and a handler that stands in for the
// network. The handler's default is failure, so a test that wants a reply read must set interno to
// 0.
class DFeWebServiceTest : public ::testing::Test {
protected:
    DFeWebServiceTest() {
        c.EscreverTabela(kTabela);
        transmissao.Instalar(c.nfe);
    }
    TComponenteDeTeste c;
    TTransmissao transmissao;
};

TEST_F(DFeWebServiceTest, LayoutFourEnvelopeHasNoHeaderAndBeginsWithTheDeclaration) {
    TNFeStatusServico status(c.nfe);
    // The handler reports a failure, so the run ends in an exception, but the envelope it was
    // given stays in transmissao to be compared.
    EXPECT_EQ(ErroDe([&] { status.Executar(); }), std::string(kErroStatus) + "\r\nErro ao Transmitir");
    EXPECT_EQ(transmissao.dados,
              std::string(kDeclaracao) + std::string(kAbertura) +
                  "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                  "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                  "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>");
    EXPECT_EQ(transmissao.url, "https://127.0.0.1:1/ws/NFeStatusServico4.asmx");
    EXPECT_EQ(transmissao.acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    EXPECT_EQ(transmissao.mime, "");
    // The service keeps the envelope after a failure, and it is exactly the text the handler
    // received.
    EXPECT_EQ(status.EnvelopeSoap(), transmissao.dados);
    EXPECT_EQ(status.VersaoServico(), "4.00");
}

TEST_F(DFeWebServiceTest, EarlierLayoutsSendTheStateBeforeTheVersionInTheHeader) {
    c.nfe.Configuracoes().Geral().VersaoDF = TpcnVersaoDF::ve310;
    TNFeStatusServico status(c.nfe);
    EXPECT_THROW(status.Executar(), EZORiDFeException);
    // In this layout the action equals the service's namespace, with no operation name after it,
    // unlike the one of layout 4.00 above.
    const std::string ns = "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2";
    EXPECT_EQ(transmissao.dados, std::string(kDeclaracao) + std::string(kAbertura) +
                                     "<soap12:Header><nfeCabecMsg xmlns=\"" + ns +
                                     "\"><cUF>35</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg></soap12:Header>"
                                     "<soap12:Body><nfeDadosMsg xmlns=\"" +
                                     ns +
                                     "\"><consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\">"
                                     "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg>"
                                     "</soap12:Body></soap12:Envelope>");
    EXPECT_EQ(transmissao.acao, ns);

    // Bahia's NF-e of layout 3.10 has names of its own.
    c.nfe.Configuracoes().WebServices().SetUF("BA");
    // The same service object runs again after the state, model and table change, so its names and
    // address must be worked out anew on each run, not kept from the first.
    c.nfe.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFe;
    c.EscreverTabela("[NFe_BA_H]\r\nNfeStatusServico_3.10=https://127.0.0.1:1/ws/NfeStatusServico.asmx\r\n");
    EXPECT_THROW(status.Executar(), EZORiDFeException);
    EXPECT_EQ(status.Servico(), "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico");
    EXPECT_EQ(transmissao.acao, "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico/NfeStatusServicoNF");
    EXPECT_NE(transmissao.dados.find("<cUF>29</cUF><versaoDados>3.10</versaoDados>"), std::string::npos);
}

TEST_F(DFeWebServiceTest, TheMessagesOwnDeclarationNeverReachesTheBodyAndASignedEnvelopeGoesWithoutOne) {
    TServicoDeTeste servico(c.nfe);
    // The message brings its own declaration and a line break. Both must be gone from the body,
    // since XML allows a declaration at the very start of a document and nowhere else.
    servico.mensagem = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<msg>Farmácia</msg>";
    EXPECT_THROW(servico.Executar(), EZORiDFeException);
    EXPECT_EQ(transmissao.dados, std::string(kDeclaracao) + std::string(kAbertura) +
                                     "<soap12:Body><nfeDadosMsg xmlns=\"urn:servico\"><msg>Farmácia</msg></nfeDadosMsg>"
                                     "</soap12:Body></soap12:Envelope>");

    // The element is empty and written in capitals, yet it is enough for the envelope to count as
    // signed: the search does not depend on letter case or on a real signature.
    servico.mensagem = "<msg><SIGNATURE xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></msg>";
    EXPECT_THROW(servico.Executar(), EZORiDFeException);
    EXPECT_TRUE(transmissao.dados.starts_with(kAbertura));

    // The message is unsigned again, so the MIME type set next is the one reason left for the
    // declaration to be absent.
    servico.mensagem = "<msg/>";
    servico.SetMimeType("application/octet-stream");
    EXPECT_THROW(servico.Executar(), EZORiDFeException);
    EXPECT_TRUE(transmissao.dados.starts_with(kAbertura));
    EXPECT_EQ(transmissao.mime, "application/octet-stream");
}

TEST_F(DFeWebServiceTest, ATableActionOfStarSendsNoneAndAMissingOneStopsBeforeAnythingIsSent) {
    // The WSDL and SoapAction keys do not hold the names themselves: each gives the section where
    // the name is looked up, under the same service and version key.
    c.EscreverTabela(
        "[NFCe_SP_H]\r\nNfeStatusServico_4.00=https://127.0.0.1:1/ws/NFeStatusServico4.asmx\r\n"
        "WSDL=NomesWSDL\r\nSoapAction=NomesAcao\r\n"
        "[NomesWSDL]\r\nNfeStatusServico_4.00=urn:da-tabela\r\n[NomesAcao]\r\nNfeStatusServico_4.00=*\r\n");
    TServicoDeTeste servico(c.nfe);
    EXPECT_THROW(servico.Executar(), EZORiDFeException);
    // The table's name replaces the test's "urn:servico", while the star leaves the action empty
    // and the exchange still goes on to the send.
    EXPECT_EQ(servico.Servico(), "urn:da-tabela");
    EXPECT_EQ(servico.SoapAction(), "");
    EXPECT_EQ(transmissao.acao, "");

    transmissao.vezes = 0;
    const auto salvosAntes = c.Salvos();
    c.EscreverTabela(kTabela);
    // The standard table gives no action, so clearing the test's own leaves the service with none.
    // This is an error, unlike the empty action that a star asks for.
    servico.acao.clear();
    EXPECT_EQ(ErroDe([&] { servico.Executar(); }), "SoapAction não definido para: TServicoDeTeste");
    EXPECT_EQ(transmissao.vezes, 0);
    EXPECT_EQ(c.Salvos(), salvosAntes);
    // The component is back to idle even when the exchange stops before the send.
    EXPECT_EQ(c.nfe.Status(), TStatusZORiNFe::stIdle);

    // The action is still empty from the step above, so the text shows that the service name is
    // checked first.
    servico.servico.clear();
    EXPECT_EQ(ErroDe([&] { servico.Executar(); }), "Servico não definido para: TServicoDeTeste");
    // With the key present but empty there is no address to send to, and the error names the
    // service that was looked for.
    c.EscreverTabela("[NFCe_SP_H]\r\nNfeStatusServico_4.00=\r\n[NFe_SP_H]\r\n");
    EXPECT_NE(ErroDe([&] { servico.Executar(); }).find("NfeStatusServico"), std::string::npos);
}

TEST_F(DFeWebServiceTest, AServiceMustProvideItsSteps) {
    TServicoIncompleto servico(c.nfe);
    EXPECT_EQ(ErroDe([&] { servico.Executar(); }), "DefinirURL não implementado para: TServicoIncompleto");
    // The start is logged before the first step runs, so it is there even when that step fails.
    EXPECT_EQ(c.log.front(), "Inicio TServicoIncompleto");

    // With every error declared handled the exchange goes on and reports each missing step.
    c.tratarErros = true;
    c.log.clear();
    EXPECT_FALSE(servico.Executar());
    std::vector<std::string> erros;
    // Keeps what lies between the six characters of "ERRO: " and the first line break. For "ERRO:
    // \r\nErro ao Transmitir" the break is at position 6, so the length is 6 - 6 = 0 and the entry
    // is empty, as the last one expected below.
    for (const std::string& linha : c.log)
        if (linha.starts_with("ERRO: ")) erros.push_back(linha.substr(6, linha.find('\r') - 6));
    const std::vector<std::string> esperados = {
        "DefinirURL não implementado para: TServicoIncompleto", "URL não definida para: TServicoIncompleto",
        "DefinirServicoEAction não implementado para: TServicoIncompleto",
        "Servico não definido para: TServicoIncompleto", "SoapAction não definido para: TServicoIncompleto",
        "DefinirDadosMsg não implementado para: TServicoIncompleto",
        // The base keeps a SOAP header, whose version element is the service's to write.
        "GerarVersaoDadosSoap não implementado para: TServicoIncompleto",
        "",  // the transmit handler's failure, reported with the base's empty text
    };
    // The whole list is compared, so a step that moves, disappears or is reported twice breaks the
    // test.
    EXPECT_EQ(erros, esperados);
}

TEST_F(DFeWebServiceTest, TheRequestIsSavedBeforeSendingAndNoReplyFileAfterAFailedSend) {
    struct Caso {
        bool geral, webServices;
        std::vector<std::string> salvos;
    };
    // The two settings are independent: the general one saves the message and the web services one
    // saves its envelope. A failed send adds no reply file in any of the four combinations.
    const Caso casos[] = {
        {true, true, {"ped-sta-soap.xml", "ped-sta.xml"}},
        {true, false, {"ped-sta.xml"}},
        {false, true, {"ped-sta-soap.xml"}},
        {false, false, {}},
    };
    for (const Caso& caso : casos) {
        // A new component for each case brings a new folder, so files of an earlier case cannot
        // appear in the list.
        TComponenteDeTeste outro;
        outro.EscreverTabela(kTabela);
        transmissao.Instalar(outro.nfe);
        outro.nfe.Configuracoes().Geral().Salvar = caso.geral;
        outro.nfe.Configuracoes().WebServices().Salvar = caso.webServices;
        TNFeStatusServico status(outro.nfe);
        EXPECT_THROW(status.Executar(), EZORiDFeException);
        EXPECT_EQ(outro.Salvos(), caso.salvos) << caso.geral << caso.webServices;
        if (caso.geral) {
            // The saved message gets a declaration in front that DadosMsg does not carry. The
            // envelope below is saved as it was sent, since it already begins with one.
            EXPECT_EQ(outro.LerSalvo("ped-sta.xml"), std::string(kDeclaracao) + status.DadosMsg());
        }
        if (caso.webServices) {
            EXPECT_EQ(outro.LerSalvo("ped-sta-soap.xml"), status.EnvelopeSoap());
        }
    }
}

TEST_F(DFeWebServiceTest, TheTransmitErrorHandlerDecidesOnRetriesAndMayDeclareTheFailureHandled) {
    transmissao.http = 503;
    transmissao.interno = 12002;
    int chamadas = 0;
    std::vector<int> codigos;
    c.nfe.OnTransmitError = [&](int HttpError, int InternalError, const std::string& URL, const std::string& Dados,
                                const std::string& SoapAction, bool& Retentar, bool& Tratado) {
        ++chamadas;
        codigos = {HttpError, InternalError};
        // Both flags arrive false on each call, even after the previous call asked for a retry, so
        // a handler has to ask again every time.
        EXPECT_FALSE(Retentar);
        EXPECT_FALSE(Tratado);
        EXPECT_EQ(URL, "https://127.0.0.1:1/ws/NFeStatusServico4.asmx");
        EXPECT_EQ(Dados, transmissao.dados);
        EXPECT_EQ(SoapAction, "urn:servico/operacao");
        // True on calls 1 and 2 and false on call 3, so the message is sent three times and the
        // third failure is the one raised.
        Retentar = chamadas < 3;
    };
    TServicoDeTeste servico(c.nfe);
    // This service has no error text of its own, so the message begins with the line break that
    // would have followed it.
    EXPECT_EQ(ErroDe([&] { servico.Executar(); }), "\r\nErro ao Transmitir");
    EXPECT_EQ(transmissao.vezes, 3);
    EXPECT_EQ(codigos, (std::vector{503, 12002}));

    // Declared handled: the send ends with no reply, which the service cannot read.
    c.nfe.OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&, bool&,
                               bool& Tratado) { Tratado = true; };
    EXPECT_EQ(ErroDe([&] { servico.Executar(); }), "\r\nErro ao obter resposta do webservice.");
    // The reply that could not be read is still saved (empty here).
    EXPECT_EQ(c.Salvos(),
              (std::vector<std::string>{"ped-teste-soap.xml", "ped-teste.xml", "teste-soap.xml", "teste.xml"}));
}

TEST_F(DFeWebServiceTest, AReplyWithoutTheResultElementIsReportedWithTheRawReply) {
    // An internal code of 0 is enough for the send to count as done, although the HTTP code stays
    // 0. The failure below therefore comes from reading the reply.
    transmissao.interno = 0;
    transmissao.resposta = "<soap:Envelope><soap:Body><outro>1</outro></soap:Body></soap:Envelope>";
    TServicoDeTeste servico(c.nfe);
    // The raw reply follows the text after one more line break. With an empty reply, as in the
    // test above, neither is added.
    EXPECT_EQ(ErroDe([&] { servico.Executar(); }),
              "\r\nErro ao obter resposta do webservice.\r\n" + transmissao.resposta);
    EXPECT_EQ(servico.RetornoWS(), transmissao.resposta);
    EXPECT_EQ(c.LerSalvo("teste-soap.xml"), std::string(kDeclaracao) + transmissao.resposta);
}

TEST_F(DFeWebServiceTest, AReplyWithADocumentTypeOrAHyphenatedCommentIsRefusedAndStillSaved) {
    transmissao.interno = 0;
    // In the first reply the result depends on an entity declared in the document type, and in the
    // second a comment holds "--", which XML forbids. Both have a "resultado" element, so the
    // refusal does not come from a missing result.
    const std::pair<std::string, std::string> casos[] = {
        {"<!DOCTYPE e [<!ENTITY a \"aaaaaaaaaa\">]><soap:Envelope><soap:Body><resultado>&a;</resultado></soap:Body>"
         "</soap:Envelope>",
         "Resposta do webservice recusada: DTD não permitido"},
        {"<soap:Envelope><soap:Body><!-- a -- b --><resultado>1</resultado></soap:Body></soap:Envelope>",
         "Resposta do webservice recusada: Comentário com \"--\" não permitido"},
    };
    for (const auto& [resposta, motivo] : casos) {
        transmissao.resposta = resposta;
        TServicoDeTeste servico(c.nfe);
        const std::string erro = ErroDe([&] { servico.Executar(); });
        EXPECT_NE(erro.find(motivo), std::string::npos) << erro;
        // The refused reply is saved unchanged behind a declaration, so it can still be examined.
        EXPECT_EQ(c.LerSalvo("teste-soap.xml"), std::string(kDeclaracao) + resposta);
    }
}

TEST_F(DFeWebServiceTest, TheServiceNamespaceIsWrittenEscapedIntoTheEnvelope) {
    TServicoDeTeste servico(c.nfe);
    // Holds the three characters that would break an attribute in double quotes: they must come
    // out as &amp;, &quot; and &lt;, while the message inside the element stays as it is.
    servico.servico = "urn:a&b\"c<d";
    // The send fails as usual and its text is dropped on purpose: the envelope the handler
    // received is all that matters here.
    ErroDe([&] { servico.Executar(); });
    EXPECT_NE(transmissao.dados.find("<nfeDadosMsg xmlns=\"urn:a&amp;b&quot;c&lt;d\"><msg/></nfeDadosMsg>"),
              std::string::npos)
        << transmissao.dados;
}

TEST_F(DFeWebServiceTest, TheComponentStatusHeaderAndTlsVersionAreRestoredAfterAFailure) {
    std::vector<TStatusZORiNFe> estados;
    c.nfe.OnStatusChange = [&] { estados.push_back(c.nfe.Status()); };
    // A version set by the caller before the run, so the check after the failure can tell a
    // restored value from one the exchange left behind.
    c.nfe.SSL().SetSSLType(TSSLType::LT_TLSv1_1);
    TNFeStatusServico status(c.nfe);
    EXPECT_THROW(status.Executar(), EZORiDFeException);
    // Exactly two changes are expected, into the service's status and back to idle, although the
    // run ended in an exception.
    EXPECT_EQ(estados, (std::vector{TStatusZORiNFe::stNFeStatusServico, TStatusZORiNFe::stIdle}));
    EXPECT_EQ(status.HeaderElement(), "nfeCabecMsg");
    EXPECT_EQ(c.nfe.SSL().SSLType(), TSSLType::LT_TLSv1_1);
    EXPECT_TRUE(c.nfe.SSL().UseCertificateHTTP());

    // Handled errors: no exception, a false result, the same restored state.
    c.tratarErros = true;
    // Emptied so that the second run is judged alone; it must give the same two changes when the
    // failure is returned as false.
    estados.clear();
    EXPECT_FALSE(status.Executar());
    EXPECT_EQ(estados, (std::vector{TStatusZORiNFe::stNFeStatusServico, TStatusZORiNFe::stIdle}));
    EXPECT_EQ(c.log.back(), "ERRO: " + std::string(kErroStatus) + "\r\nErro ao Transmitir");
}

TEST_F(DFeWebServiceTest, AnExpiredCertificateIsRefusedBeforeAnyByteIsSent) {
    test::TOpcoesCertificado opcoes = test::OpcoesEmpresa();
    // The limits are in UTC, with two digits each for year, month, day, hour, minute and second:
    // valid from 1 January 2024 to noon on 30 June 2025.
    opcoes.notBefore = "240101000000Z";
    opcoes.notAfter = "250630120000Z";
    const test::TCertificadoTeste vencido = test::Pki().Emitir(opcoes);
    c.nfe.Configuracoes().Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.nfe.Configuracoes().Certificados().SetDadosPFX(vencido.pfx);
    c.nfe.Configuracoes().Certificados().SetSenha(vencido.senha);

    TNFeStatusServico status(c.nfe);
    const std::string erro = ErroDe([&] { status.Executar(); });
    // Cuts the text at its last space to drop the date, which depends on the machine's time zone.
    // Noon UTC on 30 June is already 1 July in a zone twelve or more hours ahead, hence the two
    // months accepted below.
    EXPECT_EQ(erro.substr(0, erro.rfind(' ')),
              std::string(kErroStatus) + "\r\nData de Validade do Certificado já expirou:");
    EXPECT_TRUE(erro.ends_with("/06/2025") || erro.ends_with("/07/2025")) << erro;  // local time of the expiry
    EXPECT_EQ(transmissao.vezes, 0);
    // The certificate is checked after the request and its envelope have been saved, so both files
    // exist although the handler was not called.
    EXPECT_EQ(c.Salvos(), (std::vector<std::string>{"ped-sta-soap.xml", "ped-sta.xml"}));

    // Not checked when the configuration says so.
    c.nfe.Configuracoes().Certificados().VerificarValidade = false;
    // The run still raises, now because the handler reports a failure. The count of one shows that
    // the expired certificate no longer stopped the send.
    EXPECT_THROW(status.Executar(), EZORiDFeException);
    EXPECT_EQ(transmissao.vezes, 1);
}

TEST_F(DFeWebServiceTest, ASignedMessageGoesIntoTheBodyAsSignedAndAFailedSigningIsReportedWithItsCause) {
    c.nfe.Configuracoes().Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.nfe.Configuracoes().Certificados().SetDadosPFX(test::CertEmpresa().pfx);
    c.nfe.Configuracoes().Certificados().SetSenha(test::CertEmpresa().senha);
    TServicoDeTeste servico(c.nfe);
    // The accented letter and the escaped ampersand must reach the body exactly as signed, since a
    // change to the signed content would invalidate the signature.
    servico.mensagem = "<msg><inf Id=\"ID1\">Farmácia &amp; Cia</inf></msg>";
    servico.assinar = true;
    EXPECT_THROW(servico.Executar(), EZORiDFeException);
    EXPECT_NE(servico.DadosMsg().find("<SignatureValue>"), std::string::npos);
    EXPECT_NE(servico.DadosMsg().find("<Reference URI=\"#ID1\">"), std::string::npos);
    EXPECT_TRUE(transmissao.dados.starts_with(kAbertura)) << "a signed envelope has no declaration";
    EXPECT_NE(transmissao.dados.find(
                  "<nfeDadosMsg xmlns=\"urn:servico\"><msg><inf Id=\"ID1\">Farmácia &amp; Cia</inf>"),
              std::string::npos);
    // The envelope's body does not take the message's declaration, so a copy without it is what
    // can be found there. The cut is two characters past the start of "?>", just after the
    // declaration.
    std::string mensagemAssinada = servico.DadosMsg();
    if (mensagemAssinada.starts_with("<?xml"))
        mensagemAssinada = mensagemAssinada.substr(mensagemAssinada.find("?>") + 2);
    EXPECT_NE(transmissao.dados.find(mensagemAssinada), std::string::npos);

    // No element of this name is in the message, so the signing itself fails.
    servico.elementoAssinado = "ausente";
    transmissao.vezes = 0;
    const std::string erro = ErroDe([&] { servico.Executar(); });
    EXPECT_TRUE(erro.starts_with("Falha ao assinar a mensagem\r\n")) << erro;
    // A longer text than the prefix means that a cause follows it, without fixing the words of
    // that cause.
    EXPECT_GT(erro.size(), std::string("Falha ao assinar a mensagem\r\n").size());
    EXPECT_EQ(transmissao.vezes, 0);
}

TEST_F(DFeWebServiceTest, TheReplyLogIsShownToTheUserOnlyWhenTheSettingsAskForIt) {
    std::vector<std::string> exibidos;
    c.nfe.OnExibirMensagem = [&](const std::string& texto) { exibidos.push_back(texto); };
    // Declaring the failure handled lets the exchange go past the send to an empty reply, where
    // the reply log is written. The run then raises because there is nothing to read.
    c.nfe.OnTransmitError = [](int, int, const std::string&, const std::string&, const std::string&, bool&,
                               bool& Tratado) { Tratado = true; };
    TNFeStatusServico status(c.nfe);
    EXPECT_THROW(status.Executar(), EZORiDFeException);
    EXPECT_TRUE(exibidos.empty());

    c.nfe.Configuracoes().WebServices().Visualizar = true;
    EXPECT_THROW(status.Executar(), EZORiDFeException);
    // One text for two runs: the first, with the setting off, showed nothing.
    ASSERT_EQ(exibidos.size(), 1u);
    EXPECT_TRUE(exibidos[0].starts_with("Versão Layout:  \r\nAmbiente: 2\r\n")) << exibidos[0];
    // The same text went to the log first; "Inicio ..." is logged but never shown.
    EXPECT_NE(std::find(c.log.begin(), c.log.end(), exibidos[0]), c.log.end());
    EXPECT_NE(std::find(c.log.begin(), c.log.end(), "Inicio TNFeStatusServico"), c.log.end());
}

TEST_F(DFeWebServiceTest, AnAttachedIntegratorCarriesTheNFCeEnvelope) {
    // Without the handler, the integrator is what answers the envelope.
    c.nfe.OnTransmit = nullptr;
    auto integrador = std::make_shared<test::TIntegradorDeTeste>();
    c.nfe.SetIntegrador(integrador);
    TNFeStatusServico status(c.nfe);

    struct Caso {
        std::vector<std::string> resposta;
        std::string erro;
    };
    // The answer is a list read by position. One or two items are invalid; with four, the third is
    // the error text to report. Six are still too few for a reply, which is the seventh item, in
    // Base64. A seventh that is not Base64 is taken as it stands, so both last cases fail later,
    // for want of a result.
    const Caso casos[] = {
        {{"1"}, "Resposta do Integrador inválida"},
        {{"1", "2"}, "Resposta do Integrador inválida"},
        {{"1", "2", "Validador indisponível", "4"}, "Validador indisponível"},
        {{"1", "2", "3", "4", "5", "6"}, "Resposta do Integrador inválida"},
        {{"1", "2", "3", "4", "5", "6", EncodeBase64("<outro/>")}, "Erro ao obter resposta do webservice."},
        {{"1", "2", "3", "4", "5", "6", "<sem-base64/>"}, "Erro ao obter resposta do webservice."},
    };
    for (const Caso& caso : casos) {
        integrador->resposta = caso.resposta;
        const std::string erro = ErroDe([&] { status.Executar(); });
        // Just the beginning is compared, because the raw reply follows the text in the last two
        // cases.
        EXPECT_TRUE(erro.starts_with(std::string(kErroStatus) + "\r\n" + caso.erro)) << erro;
    }
    // Left by the last case: the text that was not Base64 became the raw reply unchanged.
    EXPECT_EQ(status.RetornoWS(), "<sem-base64/>");
    EXPECT_EQ(integrador->NomeComponente, "NFCE");
    // The method name keeps the "2" of the earlier service although the layout sent is 4.00.
    EXPECT_EQ(integrador->NomeMetodo, "HNfeStatusServico2Soap12");
    // The envelope travels in Base64, after the layout version and the state code, in this order.
    EXPECT_EQ(integrador->parametrosEnviados,
              (std::vector<std::string>{"versaoDados=4.00", "cUF=35", "dados=" + EncodeBase64(status.EnvelopeSoap())}));
}

TEST_F(DFeWebServiceTest, AModel55EnvelopeNeverGoesThroughTheIntegrator) {
    c.nfe.OnTransmit = nullptr;
    c.nfe.Configuracoes().Geral().ModeloDF = TpcnModeloDF::moNFe;
    // With no handler and no use of the integrator, the send is a real one, made through OpenSSL
    // with the test company's certificate.
    c.nfe.Configuracoes().Geral().SetSSLLib(TSSLLib::libOpenSSL);
    c.nfe.Configuracoes().Certificados().SetDadosPFX(test::CertEmpresa().pfx);
    c.nfe.Configuracoes().Certificados().SetSenha(test::CertEmpresa().senha);
    auto integrador = std::make_shared<test::TIntegradorDeTeste>();
    c.nfe.SetIntegrador(integrador);
    TNFeStatusServico status(c.nfe);
    const std::string erro = ErroDe([&] { status.Executar(); });
    EXPECT_NE(erro.find("12029"), std::string::npos) << erro;  // HTTPS to a port nobody listens on
    // The integrator was attached and was not asked to send, so for this model the envelope took
    // the direct route.
    EXPECT_EQ(integrador->envios, 0);
    // Passing it by does not detach it: the component still holds the same object after the failed
    // exchange.
    EXPECT_EQ(c.nfe.Integrador(), integrador);
}

}  // namespace
}  // namespace zori
