// Every HTTPS sender keeps its connection to the authority between requests, and opens a
// new one when the client certificate, the trust file or the TLS settings change, and after
// an error, so that what changed reaches the server. A kept connection the server closed
// after the request went out is tried once more on a new one only for a request that
// changes nothing; an authorisation, an event or a voiding is never sent twice by the
// transport. The double numbers the connections its requests come on.
#include "platform/http/KeptConnections.h"
#include "platform/http/ServerTrust.h"
#include "security/DFeSSL.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zori {
namespace {

using autoridade::Descricao;
using test::TAutoridadeLocal;
using test::TPedidoRecebido;
using test::TServico;
using test::TTipoFalha;

std::string Envelope(std::string_view ns, std::string_view mensagem) {
    return "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"" +
           std::string(ns) + "\">" + std::string(mensagem) + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

constexpr std::string_view kConsStatServ =
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
    "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";

void Escrever(const std::filesystem::path& arquivo, const std::string& texto) {
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
}

class ConexoesMantidas : public ::testing::TestWithParam<TSSLHttpLib> {
protected:
    static void SetUpTestSuite() {
        autoridade_ = std::make_unique<TAutoridadeLocal>();
        pasta_ = std::make_unique<quiravel::test::TempFolder>();
    }
    static void TearDownTestSuite() {
        autoridade_.reset();
        pasta_.reset();
    }
    void SetUp() override {
        autoridade_->Zerar();
        ConfiarNaAutoridade();
        ssl_ = Fachada();
    }
    void TearDown() override {
        http::FecharConexoesMantidas();
        http::DefinirConfiancaServidor({});
    }

    static std::filesystem::path ArquivoConfianca() { return pasta_->Path() / "ICPBrasil.pem"; }
    // The double's authority in the trust file; each call writes it anew with another size,
    // so that the file is a new one whatever the clock's resolution.
    static void ConfiarNaAutoridade(bool verificar = true) {
        static int versao = 0;
        Escrever(ArquivoConfianca(), autoridade_->CaPem() + std::string(static_cast<std::size_t>(++versao % 7), '\n'));
        http::TConfiancaServidor confianca;
        confianca.ArquivoCAs = ArquivoConfianca();
        confianca.VerificarServidor = verificar;
        http::DefinirConfiancaServidor(confianca);
    }

    std::unique_ptr<TDFeSSL> Fachada() const {
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl->SetDadosPFX(autoridade_->Certificado().pfx);
        ssl->SetSenha(autoridade_->Certificado().senha);
        ssl->SetSSLHttpLib(GetParam());
        ssl->SetUseCertificateHTTP(true);
        return ssl;
    }

    // A request of the service with the message given; the double's answer.
    std::string Enviar(TServico servico, std::string_view mensagem = "<x/>") {
        const auto& d = Descricao(servico);
        return ssl_->Enviar(Envelope(d.namespaceWsdl, mensagem), autoridade_->Url(servico),
                            std::string(d.namespaceWsdl) + "/" + std::string(d.operacoes[0]));
    }
    std::string Status() { return Enviar(TServico::Status, kConsStatServ); }
    static std::string CStat(const std::string& resposta) {
        const auto inicio = resposta.find("<cStat>");
        return inicio == std::string::npos ? "" : resposta.substr(inicio + 7, 3);
    }
    static std::uint64_t UltimaConexao() {
        const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
        return pedidos.empty() ? 0 : pedidos.back().conexao;
    }
    bool AplicaTipoSsl() const {
        return GetParam() == TSSLHttpLib::httpWinHttp || GetParam() == TSSLHttpLib::httpOpenSSL;
    }

    static inline std::unique_ptr<TAutoridadeLocal> autoridade_;
    static inline std::unique_ptr<quiravel::test::TempFolder> pasta_;
    std::unique_ptr<TDFeSSL> ssl_;
};

TEST_P(ConexoesMantidas, TwoSendsShareAConnectionAndEachChangeOfTermsOpensANewOne) {
    test::TOpcoesCertificado opcoes;
    opcoes.commonName = "SEM DOCUMENTO";
    opcoes.serialHex = "5E";
    const test::TCertificadoTeste semCnpj = test::Pki().Emitir(opcoes);
    struct TCaso {
        const char* mudanca;
        bool aplica;
        // Makes the change; then a status request goes, and `conferir` looks at its answer.
        std::function<void()> mudar;
        std::function<void(const std::string&)> conferir;
        std::function<void()> desfazer;
    };
    const auto responde107 = [](const std::string& r) { EXPECT_EQ(CStat(r), "107") << r; };
    const TCaso casos[] = {
        {"nothing", true, [] {}, responde107, [] {}},
        // The new certificate reaches the server: it names no CNPJ, which the double refuses.
        {"another certificate", true,
         [&] {
             ssl_->SetDadosPFX(semCnpj.pfx);
             ssl_->SetSenha(semCnpj.senha);
         },
         [](const std::string& r) { EXPECT_EQ(CStat(r), "282") << r; },
         [&] {
             ssl_->SetDadosPFX(autoridade_->Certificado().pfx);
             ssl_->SetSenha(autoridade_->Certificado().senha);
         }},
        {"server checks off", true, [] { ConfiarNaAutoridade(false); }, responde107, [] { ConfiarNaAutoridade(); }},
        {"TLS versions", AplicaTipoSsl(), [&] { ssl_->SetSSLType(TSSLType::LT_TLSv1_3); }, responde107,
         [&] { ssl_->SetSSLType(TSSLType::LT_TLSv1_2); }},
        {"the same trust file written again", true, [] { ConfiarNaAutoridade(); }, responde107, [] {}},
    };
    for (const TCaso& c : casos) {
        if (!c.aplica) continue;
        SCOPED_TRACE(c.mudanca);
        responde107(Status());
        responde107(Status());
        const std::vector<TPedidoRecebido> antes = autoridade_->Pedidos();
        ASSERT_GE(antes.size(), 2u);
        EXPECT_EQ(antes[antes.size() - 1].conexao, antes[antes.size() - 2].conexao) << "two sends, one connection";
        c.mudar();
        c.conferir(Status());
        if (std::string_view(c.mudanca) == "nothing")
            EXPECT_EQ(UltimaConexao(), antes.back().conexao);
        else
            EXPECT_NE(UltimaConexao(), antes.back().conexao);
        c.desfazer();
    }
}

// A trust file that no longer names the server's authority stops the next send, although a
// connection checked with the old file is still open; naming it again lets sends go on.
TEST_P(ConexoesMantidas, ANewTrustFileReachesTheNextSend) {
    const test::TAutoridadeTeste estranha({{"C", "BR"}, {"CN", "AC ESTRANHA"}}, "0F");
    EXPECT_EQ(CStat(Status()), "107");
    const std::size_t pedidos = autoridade_->Pedidos().size();
    Escrever(ArquivoConfianca(), estranha.CaPem());
    EXPECT_ANY_THROW(Status());
    EXPECT_EQ(autoridade_->Pedidos().size(), pedidos) << "nothing reached the double";
    ConfiarNaAutoridade();
    EXPECT_EQ(CStat(Status()), "107");
}

// After a send that failed (here the answer came too late) the next one goes on a new
// connection and gets its own answer, never the late one.
TEST_P(ConexoesMantidas, AnErrorClosesTheConnection) {
    EXPECT_EQ(CStat(Status()), "107");
    const std::uint64_t antes = UltimaConexao();
    ssl_->SetTimeOut(400);
    autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Lento, .ms = 1500});
    EXPECT_ANY_THROW(Status());
    EXPECT_EQ(UltimaConexao(), antes);
    ssl_->SetTimeOut(5000);
    const std::string resposta = Enviar(TServico::Consulta, "<y/>");
    EXPECT_EQ(resposta.find("retConsStatServ"), std::string::npos) << resposta;
    EXPECT_NE(UltimaConexao(), antes);
}

// The double closes the kept connection on the request without a byte of answer, as a
// server does with a connection it has given up on.
TEST_P(ConexoesMantidas, AKeptConnectionClosedByTheServerIsTriedOnceMoreOnlyForRequestsThatChangeNothing) {
    struct TCaso {
        TServico servico;
        bool repetivel;
    };
    const TCaso casos[] = {
        {TServico::Status, true},        {TServico::Consulta, true},     {TServico::RetAutorizacao, true},
        {TServico::Cadastro, true},      {TServico::Autorizacao, false}, {TServico::Evento, false},
        {TServico::Inutilizacao, false},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(std::string(Descricao(c.servico).nome));
        EXPECT_EQ(CStat(Status()), "107");
        const std::size_t antes = autoridade_->Pedidos().size();
        autoridade_->Injetar({.servico = c.servico, .tipo = TTipoFalha::Fechar});
        if (c.repetivel) {
            EXPECT_NO_THROW(Enviar(c.servico));
        } else {
            EXPECT_ANY_THROW(Enviar(c.servico));
            EXPECT_EQ(ssl_->InternalErrorCode(), 12030);
        }
        const std::vector<TPedidoRecebido> pedidos = autoridade_->Pedidos();
        ASSERT_EQ(pedidos.size(), antes + (c.repetivel ? 2 : 1));
        EXPECT_EQ(pedidos[antes].falha, std::string(Descricao(c.servico).nome) + " fechar vezes=1 apos=0");
        EXPECT_EQ(pedidos[antes].conexao, pedidos[antes - 1].conexao) << "the kept connection";
        if (c.repetivel) {
            EXPECT_EQ(pedidos[antes + 1].falha, "-");
            EXPECT_NE(pedidos[antes + 1].conexao, pedidos[antes].conexao);
            EXPECT_TRUE(pedidos[antes + 1].sessaoRetomada) << "the new connection resumes the TLS session";
        }
    }
}

TEST_P(ConexoesMantidas, ARequestThatChangesNothingIsTriedOnlyOnceMore) {
    EXPECT_EQ(CStat(Status()), "107");
    const std::size_t antes = autoridade_->Pedidos().size();
    autoridade_->Injetar({.servico = TServico::Status, .tipo = TTipoFalha::Fechar, .vezes = 5});
    EXPECT_ANY_THROW(Status());
    EXPECT_EQ(autoridade_->Pedidos().size(), antes + 2);
    autoridade_->LimparFalhas();
    EXPECT_EQ(CStat(Status()), "107");
}

INSTANTIATE_TEST_SUITE_P(Senders, ConexoesMantidas,
                         ::testing::Values(TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet, TSSLHttpLib::httpOpenSSL,
                                           TSSLHttpLib::httpIndy),
                         [](const ::testing::TestParamInfo<TSSLHttpLib>& info) {
                             return std::string(EnumName(info.param));
                         });

}  // namespace
}  // namespace zori
