// A web service sent through the integrator client over its folders, the integrator played in
// the test: the command the service builds and the answer read back by position.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "collection/NotasFiscais.h"
#include "platform/Base64.h"
#include "tests/webservices/ComponenteDeTeste.h"
#include "tests/webservices/IntegradorFalso.h"
#include "webservices/eventos/EventoNFe.h"
#include "webservices/integrador/ZORiIntegrador.h"
#include "webservices/servicos/NFeConsulta.h"
#include "webservices/servicos/NFeConsultaCadastro.h"
#include "webservices/servicos/NFeEnvEvento.h"
#include "webservices/servicos/NFeInutilizacao.h"
#include "webservices/servicos/NFeRetRecepcao.h"
#include "webservices/servicos/NFeStatusServico.h"

namespace zori {
namespace {

// Runs real services against a fake integrator that shares two folders with the client. The
// service writes its command as a file, and each wait of the client moves the fake clock and lets
// the fake take the command and write the answer. The answer's retorno is a list split at "|", in
// which the seventh item is the SOAP envelope in Base64. A test sets retorno before it runs the
// service. The last test sends nothing and looks only at what each service leaves in the client.
constexpr std::string_view kRespostaSoap =
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
    "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<retConsStatServ versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb>"
    "<verAplic>SP_NFCE</verAplic><cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
    "<dhRecbto>2024-05-17T10:20:30-03:00</dhRecbto><tMed>1</tMed></retConsStatServ></nfeResultMsg>"
    "</soap:Body></soap:Envelope>";

// The text of a parameter of a command.
std::string ValorDoParametro(const std::string& comando, std::string_view nome) {
    // Matches the name together with the opening of its value, so the same text elsewhere in the
    // command is not taken for the parameter.
    const std::string inicio = "<Nome>" + std::string(nome) + "</Nome><Valor>";
    const auto p = comando.find(inicio);
    // A missing parameter gives the same result as an empty one.
    if (p == std::string::npos) return {};
    const auto comeco = p + inicio.size();
    return comando.substr(comeco, comando.find("</Valor>", comeco) - comeco);
}

class IntegradorWebServiceTest : public ::testing::Test {
protected:
    test::TComponenteDeTeste c;
    test::TIntegradorFalso falso;
    // Declared after falso because it is built with the clock of falso, and that clock is what
    // makes the waits pass at once.
    std::shared_ptr<TZORiIntegrador> integrador = std::make_shared<TZORiIntegrador>(falso.relogio);
    std::string retorno;  // what the integrator answers in <retorno>

    void SetUp() override {
        c.EscreverTabela("[NFCe_SP_H]\r\nNfeStatusServico_4.00=https://127.0.0.1:1/ws/NFeStatusServico4.asmx\r\n");
        integrador->SetPastaInput(falso.entrada.string());
        integrador->SetPastaOutput(falso.saida.string());
        c.nfe.SetIntegrador(integrador);
        // Captures the fixture and not the text, so retorno is read at each answer and a test can
        // change it between calls. The answer repeats the session number of its command.
        falso.responder = [this](int sessao, const std::string&) {
            return test::TIntegradorFalso::Resposta(sessao, "<retorno>" + retorno + "</retorno>");
        };
    }
};

TEST_F(IntegradorWebServiceTest, TheStatusServiceGoesThroughTheIntegratorsFolders) {
    // Six filler items put the envelope in the seventh position.
    retorno = "1|2|3|4|5|6|" + EncodeBase64(kRespostaSoap);
    TNFeStatusServico status(c.nfe);
    ASSERT_TRUE(status.Executar());
    EXPECT_EQ(status.cStat(), 107);
    // The service returns the whole decoded envelope, not just the part with the status.
    EXPECT_EQ(status.RetornoWS(), kRespostaSoap);

    // ASSERT, because the next lines read the first command.
    ASSERT_EQ(falso.recebidos.size(), 1u);
    const std::string& comando = falso.recebidos[0].texto;
    // The client chooses the number, so the test reads it from there after the call.
    const std::string sessao = std::to_string(integrador->NumeroSessao);
    // The method name in lower case, the time of the fake clock and the session. The clock starts
    // at 10:20:30 on 17 May 2024, hence 20240517102030, and moves only when the client waits.
    EXPECT_EQ(falso.recebidos[0].arquivo, "hnfestatusservico2soap12-20240517102030-" + sessao + ".xml");
    EXPECT_NE(comando.find("<Componente Nome=\"NFCE\"><Metodo Nome=\"HNfeStatusServico2Soap12\"><Parametros>"
                           "<Parametro><Nome>numeroSessao</Nome><Valor>" +
                           sessao + "</Valor></Parametro>"),
              std::string::npos)
        << comando;
    EXPECT_EQ(ValorDoParametro(comando, "versaoDados"), "4.00");
    EXPECT_EQ(ValorDoParametro(comando, "cUF"), "35");
    // The command carries the full envelope in Base64, the same form in which the answer comes
    // back.
    EXPECT_EQ(DecodeBase64(ValorDoParametro(comando, "dados")), status.EnvelopeSoap());
}

TEST_F(IntegradorWebServiceTest, AnAnswerTooShortForItsPositionsIsRefused) {
    struct Caso {
        std::string retorno;
        std::string erro;
    };
    // One or two items give the general message. With three, the third is the integrator's own
    // message and is passed on. Six items are still one short of the envelope, and the general
    // message returns instead of the third item.
    const Caso casos[] = {
        {"sozinho", "Resposta do Integrador inválida"},
        {"1|2", "Resposta do Integrador inválida"},
        {"1|2|Validador ocupado", "Validador ocupado"},
        {"1|2|3|4|5|6", "Resposta do Integrador inválida"},
    };
    // One service serves all the cases, so a refused answer must not keep it from running again.
    TNFeStatusServico status(c.nfe);
    for (const Caso& caso : casos) {
        retorno = caso.retorno;
        std::string erro;
        try {
            status.Executar();
        } catch (const EZORiDFeException& e) {
            erro = e.what();
        }
        // The expected text must begin a new line of the message. If nothing was thrown, erro is
        // still empty and the check fails as well.
        EXPECT_NE(erro.find("\r\n" + caso.erro), std::string::npos) << caso.retorno << ": " << erro;
    }
}

// A service with its integrator step in reach of the test.
template <class TServico>
struct TComPassoDoIntegrador : TServico {
    using TServico::DefinirDadosIntegrador;
    using TServico::TServico;
};

// The integrator's method and data version each service names, in both environments.
TEST_F(IntegradorWebServiceTest, EachServiceNamesItsMethodAndDataVersion) {
    // The services are built with references to these two inside the lambdas, so they are declared
    // before the table and outlive every call.
    TNotasFiscais notas(c.nfe);
    TEventoNFe evento;
    struct Caso {
        std::string_view metodo;
        std::string_view versaoDados;  // the layout's "4.00"; the event keeps the service's own (none here)
        std::function<void()> definir;
    };
    // Each function builds a temporary service and calls only the step that fills in the
    // integrator; the result stays in the client that the component shares.
    const Caso casos[] = {
        {"NfeStatusServico2Soap12", "4.00",
         [&] { TComPassoDoIntegrador<TNFeStatusServico>(c.nfe).DefinirDadosIntegrador(); }},
        {"NfeConsulta2Soap12", "4.00",
         [&] { TComPassoDoIntegrador<TNFeConsulta>(c.nfe, notas).DefinirDadosIntegrador(); }},
        {"NfeRetAutorizacaoLote12", "4.00",
         [&] { TComPassoDoIntegrador<TNFeConsultaRecibo>(c.nfe, notas).DefinirDadosIntegrador(); }},
        {"NfeInutilizacao2Soap12", "4.00",
         [&] { TComPassoDoIntegrador<TNFeInutilizacao>(c.nfe).DefinirDadosIntegrador(); }},
        {"CadConsultaCadastro2Soap12", "4.00",
         [&] { TComPassoDoIntegrador<TNFeConsultaCadastro>(c.nfe).DefinirDadosIntegrador(); }},
        {"RecepcaoEvento", "", [&] { TComPassoDoIntegrador<TNFeEnvEvento>(c.nfe, evento).DefinirDadosIntegrador(); }},
    };
    for (const auto ambiente : {TpcnTipoAmbiente::taHomologacao, TpcnTipoAmbiente::taProducao}) {
        c.nfe.Configuracoes().WebServices().Ambiente = ambiente;
        // The test environment puts an H before the method, so NfeStatusServico2Soap12 becomes
        // HNfeStatusServico2Soap12; in production the name stands alone.
        const std::string prefixo = ambiente == TpcnTipoAmbiente::taHomologacao ? "H" : "";
        for (const Caso& caso : casos) {
            caso.definir();
            EXPECT_EQ(integrador->NomeMetodo, prefixo + std::string(caso.metodo));
            EXPECT_EQ(integrador->NomeComponente, "NFCE") << caso.metodo;
            // The client is the same for all cases, so the empty version of the event, coming
            // right after a service with 4.00, also shows that no parameter is carried over.
            EXPECT_EQ(integrador->Parametro("versaoDados"), caso.versaoDados) << caso.metodo;
            EXPECT_EQ(integrador->Parametro("cUF"), "35") << caso.metodo;
        }
    }
}

}  // namespace
}  // namespace zori
