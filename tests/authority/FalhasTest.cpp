// The faults a test injects into the double, as the client meets them: on the wire (refused,
// never answered, late, cut), in the HTTP answer, and in the reply's shape; each for the
// requests and the service it names; and what the double did with a request whose answer was
// lost.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/xml/Xml.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace zori::test {
namespace {

using namespace std::chrono_literals;

bool BemFormado(const std::string& xml) { return autoridade::LerXml(xml) != nullptr; }

class Falhas : public ComAutoridade {
protected:
    TEnvioSoap EnvioStatus(long timeoutMs = 20000) const {
        TEnvioSoap envio;
        envio.caminho = std::string(autoridade::Descricao(TServico::Status).caminho);
        envio.corpo = Envelope(autoridade::Descricao(TServico::Status).namespaceWsdl, ConsStatServ());
        envio.certificadoPem = autoridade_->Certificado().certPem;
        envio.chavePem = autoridade_->Certificado().chavePem;
        envio.timeoutMs = timeoutMs;
        return envio;
    }
    TRespostaSoap Status(long timeoutMs = 20000) const { return cliente_.Enviar(EnvioStatus(timeoutMs)); }
    static std::string CStat(const TRespostaSoap& r) {
        const std::optional<std::string> ret = ResultadoDaResposta(r.corpo);
        return ret ? Campo(*ret, "cStat") : "sem resultado";
    }
};

TEST_F(Falhas, EachKindAsTheClientMeetsItThenTheServiceAnswersAgain) {
    struct TCaso {
        TTipoFalha tipo;
        int ms;
        long timeoutMs;
        std::function<void(const TRespostaSoap&)> conferir;
    };
    const TCaso casos[] = {
        {TTipoFalha::Recusar, 0, 20000, [](const TRespostaSoap& r) { EXPECT_EQ(r.erro, CURLE_COULDNT_CONNECT); }},
        {TTipoFalha::Mudo, 60000, 500, [](const TRespostaSoap& r) { EXPECT_EQ(r.erro, CURLE_OPERATION_TIMEDOUT); }},
        {TTipoFalha::Lento, 1500, 300, [](const TRespostaSoap& r) { EXPECT_EQ(r.erro, CURLE_OPERATION_TIMEDOUT); }},
        {TTipoFalha::Cortar, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_EQ(r.erro, CURLE_PARTIAL_FILE);
             EXPECT_FALSE(r.corpo.empty());
             EXPECT_FALSE(BemFormado(r.corpo));
         }},
        {TTipoFalha::Fechar, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_EQ(r.erro, CURLE_GOT_NOTHING);
             EXPECT_EQ(r.status, 0);
         }},
        {TTipoFalha::Http503, 0, 20000, [](const TRespostaSoap& r) { EXPECT_EQ(r.status, 503); }},
        {TTipoFalha::Http500, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_EQ(r.status, 500);
             EXPECT_EQ(Campo(r.corpo, "Value"), "soap:Receiver");
         }},
        {TTipoFalha::Vazio, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(r.corpo, "");
         }},
        {TTipoFalha::SemResultado, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_TRUE(BemFormado(r.corpo));
             EXPECT_FALSE(ResultadoDaResposta(r.corpo));
         }},
        {TTipoFalha::XmlQuebrado, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_NE(r.corpo.find("<nfeResultMsg"), std::string::npos);
             EXPECT_FALSE(BemFormado(r.corpo));
         }},
        {TTipoFalha::ResultadoEscapado, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_NE(r.corpo.find("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
                                    "&lt;retConsStatServ"),
                       std::string::npos);
             EXPECT_EQ(Campo(Campo(r.corpo, "nfeResultMsg"), "cStat"), "107");
         }},
        {TTipoFalha::ResultadoEscapadoProibido, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_NE(r.corpo.find("&#6;&lt;/xMotivo&gt;"), std::string::npos);
             EXPECT_FALSE(BemFormado(r.corpo));
         }},
        {TTipoFalha::ResultadoPrefixado, 0, 20000,
         [](const TRespostaSoap& r) {
             EXPECT_NE(r.corpo.find("<ns2:nfeResultMsg xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                    "NFeStatusServico4\"><retConsStatServ"),
                       std::string::npos);
             EXPECT_EQ(CStat(r), "107");
         }},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(std::string(autoridade::NomeDaFalha(c.tipo)));
        autoridade_->Injetar({.servico = TServico::Status, .tipo = c.tipo, .ms = c.ms});
        c.conferir(Status(c.timeoutMs));
        if (c.tipo == TTipoFalha::Recusar) {
            // A refusal lasts until the faults are cleared.
            EXPECT_EQ(Status().erro, CURLE_COULDNT_CONNECT);
            autoridade_->LimparFalhas();
        }
        if (c.tipo == TTipoFalha::Mudo) autoridade_->LimparFalhas();
        EXPECT_EQ(CStat(Status()), "107");
    }
}

TEST_F(Falhas, AFaultHitsTheRequestsItCountsAndOnlyItsService) {
    autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Http503, .vezes = 2, .apos = 1});
    autoridade_->Injetar({.servico = TServico::Consulta, .tipo = TTipoFalha::Http500});
    std::vector<long> status;
    for (int i = 0; i < 4; ++i) status.push_back(Status().status);
    EXPECT_EQ(status, (std::vector<long>{200, 503, 503, 200}));
    EXPECT_EQ(cliente_.Enviar(TServico::Consulta, ConsSitNFe(kChaveNfceTeste)).status, 500);

    autoridade_->Injetar({.tipo = TTipoFalha::Http503});
    EXPECT_EQ(cliente_.Enviar(TServico::Consulta, ConsSitNFe(kChaveNfceTeste)).status, 503);
    EXPECT_EQ(Status().status, 200);

    const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
    ASSERT_EQ(pedidos.size(), 7u);
    EXPECT_EQ(pedidos[0].falha, "-");
    EXPECT_EQ(pedidos[1].falha, "status http503 vezes=2 apos=0");
    EXPECT_EQ(pedidos[4].servico, "consulta");
}

TEST_F(Falhas, ARefusalAfterSomeAnswersAndARefusalThatEndsByItself) {
    autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Recusar, .apos = 1});
    EXPECT_EQ(CStat(Status()), "107");
    EXPECT_EQ(Status().erro, CURLE_COULDNT_CONNECT);
    autoridade_->LimparFalhas();
    EXPECT_EQ(CStat(Status()), "107");

    autoridade_->Injetar({.tipo = TTipoFalha::Recusar, .ms = 300});
    EXPECT_EQ(Status().erro, CURLE_COULDNT_CONNECT);
    CURLcode erro = CURLE_COULDNT_CONNECT;
    for (int tentativa = 0; tentativa < 100 && erro == CURLE_COULDNT_CONNECT; ++tentativa) {
        std::this_thread::sleep_for(50ms);
        erro = Status().erro;
    }
    EXPECT_EQ(erro, CURLE_OK);
}

// A server that refuses connections serves none of those it kept open either; a connection
// the double closed without an answer is not used again.
TEST_F(Falhas, ARefusalAndAClosedConnectionEndTheConnectionsKeptOpen) {
    TClienteSoap mantido(*autoridade_);
    EXPECT_EQ(CStat(mantido.EnviarNaConexaoMantida(EnvioStatus())), "107");
    autoridade_->Injetar({.tipo = TTipoFalha::Recusar});
    EXPECT_EQ(mantido.EnviarNaConexaoMantida(EnvioStatus()).erro, CURLE_COULDNT_CONNECT);
    autoridade_->LimparFalhas();
    EXPECT_EQ(CStat(mantido.EnviarNaConexaoMantida(EnvioStatus())), "107");

    autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Fechar});
    EXPECT_EQ(CStat(mantido.EnviarNaConexaoMantida(EnvioStatus())), "107");
    EXPECT_EQ(CStat(mantido.EnviarNaConexaoMantida(EnvioStatus())), "107");
    const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
    ASSERT_EQ(pedidos.size(), 5u);
    EXPECT_EQ(pedidos[2].falha, "status fechar vezes=1 apos=0");
    // The request the double closed on went again on a new connection, which stays.
    EXPECT_EQ(pedidos[2].conexao, pedidos[1].conexao);
    EXPECT_NE(pedidos[3].conexao, pedidos[2].conexao);
    EXPECT_TRUE(pedidos[3].sessaoRetomada) << "the double lets the new connection resume the TLS session";
    EXPECT_EQ(pedidos[4].conexao, pedidos[3].conexao);
}

// A lost answer does not undo the work: the document was authorised all the same, and sending
// it again is a duplicate. A refused request changes nothing.
TEST_F(Falhas, TheDoubleKeepsWhatItDidWhenTheAnswerIsLost) {
    const TOpcoesNfce o = NfceDeAgora(801);
    const std::string enviNFe = EnviNFe({NfceAssinada(o)});
    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Http503});
    EXPECT_EQ(cliente_.Enviar(TServico::Autorizacao, enviNFe).status, 503);
    EXPECT_TRUE(autoridade_->Situacao().empty());

    autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar});
    EXPECT_EQ(cliente_.Enviar(TServico::Autorizacao, enviNFe).erro, CURLE_PARTIAL_FILE);
    ASSERT_EQ(autoridade_->Situacao().size(), 1u);
    const std::optional<std::string> deNovo =
        ResultadoDaResposta(cliente_.Enviar(TServico::Autorizacao, enviNFe).corpo);
    ASSERT_TRUE(deNovo);
    EXPECT_EQ(Campo(Elementos(*deNovo, "protNFe").at(0), "cStat"), "204");
}

// A denial the cstat fault answers to an authorisation is the document's, as the
// cstat-item fault's is: sent again, the document is refused as denied (205). Any other code
// leaves nothing behind, and the document sent again is authorised. Each carries its text.
TEST_F(Falhas, ADenialTheCstatFaultAnswersIsRegisteredAndTheDocumentSentAgainIsRefused) {
    struct TCaso {
        int cStat;
        const char* xMotivo;
        const char* deNovo;
    };
    const TCaso casos[] = {
        {110, "Uso Denegado", "205"},
        {301, "Uso Denegado: Irregularidade fiscal do emitente", "205"},
        {302, "Uso Denegado: Irregularidade fiscal do destinatário", "205"},
        {303, "Uso Denegado: Destinatário não habilitado a operar na UF", "205"},
        {108, "Serviço Paralisado Momentaneamente (curto prazo)", "100"},
    };
    int numero = 810;
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.cStat);
        autoridade_->Zerar();
        const std::string enviNFe = EnviNFe({NfceAssinada(NfceDeAgora(numero++))});
        autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStat, .cStat = c.cStat});
        const std::optional<std::string> recusa =
            ResultadoDaResposta(cliente_.Enviar(TServico::Autorizacao, enviNFe).corpo);
        ASSERT_TRUE(recusa);
        EXPECT_EQ(Campo(*recusa, "cStat"), std::to_string(c.cStat));
        EXPECT_EQ(Campo(*recusa, "xMotivo"), c.xMotivo);
        const std::optional<std::string> deNovo =
            ResultadoDaResposta(cliente_.Enviar(TServico::Autorizacao, enviNFe).corpo);
        ASSERT_TRUE(deNovo);
        ASSERT_EQ(Elementos(*deNovo, "protNFe").size(), 1u) << *deNovo;
        EXPECT_EQ(Campo(Elementos(*deNovo, "protNFe")[0], "cStat"), c.deNovo) << *deNovo;
    }
}

TEST_F(Falhas, TheControlEndpointRefusesWhatItCannotRead) {
    EXPECT_THROW(autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::CStat}), std::runtime_error);
    EXPECT_THROW(autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Http503, .vezes = 0}),
                 std::runtime_error);
    EXPECT_THROW(autoridade_->FixarRelogio("amanhã"), std::runtime_error);
    EXPECT_EQ(Status().status, 200);
}

// The double's clock counts nanoseconds in 64 bits: it holds the years 1678 to 2261. A moment
// outside them, a field out of its range that would carry it there, a day its month does not
// have or a field not written in its digits is refused with the form and the range named, and
// the clock stays where it was; so is a move that would take it past them.
TEST_F(Falhas, TheClockTakesOnlyTheMomentsItCanHold) {
    const auto anoDoRelogio = [&] {
        const std::optional<std::string> ret = ResultadoDaResposta(Status().corpo);
        return ret ? Campo(*ret, "dhRecbto").substr(0, 4) : "sem resposta";
    };
    struct TCaso {
        const char* dataHora;
        const char* ano;  // the clock's year once fixed; nullptr: refused
    };
    const TCaso casos[] = {
        {"1678-01-01T12:00:00-03:00", "1678"},  {"2261-12-31T12:00:00Z", "2261"},
        {"1677-12-31T23:59:59-03:00", nullptr}, {"2262-01-01T00:00:00Z", nullptr},
        {"9999-12-31T23:59:59Z", nullptr},      {"0001-01-01T00:00:00Z", nullptr},
        {"2261-99-01T00:00:00Z", nullptr},      {"2261-12-31T99:99:99+99:99", nullptr},
        {"-100-01-01T00:00:00Z", nullptr},      {"2026-02-30T10:00:00-03:00", nullptr},
        {"2026-04-31T10:00:00-03:00", nullptr}, {"2026-01-10T10:15: 0-03:00", nullptr},
        {"2026-01-10T10:15:00-03: 0", nullptr}, {"2026-1-10T10:15:00-03:00", nullptr},
        {"2024-02-29T10:00:00-03:00", "2024"},
    };
    for (const TCaso& c : casos) {
        autoridade_->Zerar();
        const std::string hoje = anoDoRelogio();
        if (c.ano != nullptr) {
            EXPECT_NO_THROW(autoridade_->FixarRelogio(c.dataHora)) << c.dataHora;
            EXPECT_EQ(anoDoRelogio(), c.ano) << c.dataHora;
            continue;
        }
        try {
            autoridade_->FixarRelogio(c.dataHora);
            ADD_FAILURE() << c.dataHora << " aceita";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("1678 a 2261"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("um dia que o mês tem"), std::string::npos) << e.what();
        }
        EXPECT_EQ(anoDoRelogio(), hoje) << c.dataHora;
    }

    autoridade_->FixarRelogio("2261-12-31T00:00:00Z");
    EXPECT_THROW(autoridade_->AvancarRelogio(std::chrono::hours(24 * 200)), std::runtime_error);
    EXPECT_EQ(anoDoRelogio(), "2261");
    autoridade_->FixarRelogio("1678-01-02T00:00:00Z");
    EXPECT_THROW(autoridade_->AvancarRelogio(-std::chrono::hours(48)), std::runtime_error);
    EXPECT_EQ(anoDoRelogio(), "1678");
}

}  // namespace
}  // namespace zori::test
