// Local TLS servers that speak only TLS 1.0, only 1.1, only 1.2, and 1.2 with 1.3. Under
// the program's permissive OpenSSL configuration a bare client reaches every one of them,
// so what a sender refuses, it refuses by its own minimum: every sender, whatever version
// its setting names, reaches only the last two.
#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ZORiDFeException.h"
#include "security/DFeSSL.h"
#include "tests/security/LocalHttpsServer.h"

namespace zori {
namespace {

using test::THttpsLocal;
using test::TOpcoesServidor;

struct TServidorTls {
    const char* nome;
    int minimo, maximo;
    bool moderno;  // speaks TLS 1.2 or newer
};

const TServidorTls kServidores[] = {
    {"TLS 1.0", TLS1_VERSION, TLS1_VERSION, false},
    {"TLS 1.1", TLS1_1_VERSION, TLS1_1_VERSION, false},
    {"TLS 1.2", TLS1_2_VERSION, TLS1_2_VERSION, true},
    {"TLS 1.2 e 1.3", TLS1_2_VERSION, TLS1_3_VERSION, true},
};

constexpr TSSLHttpLib kSenders[] = {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet, TSSLHttpLib::httpOpenSSL,
                                    TSSLHttpLib::httpIndy};
constexpr TSSLType kAjustes[] = {TSSLType::LT_all,     TSSLType::LT_TLSv1,   TSSLType::LT_TLSv1_1,
                                 TSSLType::LT_TLSv1_2, TSSLType::LT_TLSv1_3, TSSLType::LT_SSHv2};

// The version a bare OpenSSL client without any minimum agrees with the server on; 0 when
// the handshake fails.
int VersaoDeUmClienteSemMinimo(int porta) {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    SSL_CTX_set_min_proto_version(ctx.get(), 0);
    const test::TSoqueteLocal soquete = test::AbrirSoqueteLocal(false, "cliente");
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    destino.sin_port = htons(static_cast<std::uint16_t>(porta));
    int versao = 0;
    if (::connect(soquete.fd, reinterpret_cast<sockaddr*>(&destino), sizeof destino) == 0) {
        std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), &SSL_free);
        SSL_set_fd(ssl.get(), soquete.fd);
        if (SSL_connect(ssl.get()) == 1) versao = SSL_version(ssl.get());
    }
    ::close(soquete.fd);
    return versao;
}

class MinimoTls : public ::testing::Test {
protected:
    MinimoTls() {
        for (const TServidorTls& s : kServidores) {
            auto servidor = std::make_unique<THttpsLocal>(
                TOpcoesServidor{.exigirCertificadoCliente = false, .tlsMinimo = s.minimo, .tlsMaximo = s.maximo});
            servidor->Post("/ws", [](const httplib::Request&, httplib::Response& res) {
                res.set_content("<ok/>", "text/xml");
            });
            servidor->Iniciar();
            servidores_.push_back(std::move(servidor));
        }
    }

    test::ConfiancaDeTeste confianca_;
    std::vector<std::unique_ptr<THttpsLocal>> servidores_;
};

TEST_F(MinimoTls, WithoutAMinimumOfItsOwnAClientReachesEveryServer) {
    for (std::size_t i = 0; i < std::size(kServidores); ++i)
        EXPECT_EQ(VersaoDeUmClienteSemMinimo(servidores_[i]->Porta()), kServidores[i].maximo) << kServidores[i].nome;
}

TEST_F(MinimoTls, EverySenderReachesOnlyServersOfTls12OrNewerWhateverItsSetting) {
    for (TSSLHttpLib lib : kSenders)
        for (TSSLType ajuste : kAjustes)
            for (std::size_t i = 0; i < std::size(kServidores); ++i) {
                const TServidorTls& servidor = kServidores[i];
                auto ssl = std::make_unique<TDFeSSL>();
                ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
                ssl->SetDadosPFX(test::CertEmpresa().pfx);
                ssl->SetSenha(test::CertEmpresa().senha);
                ssl->SetSSLHttpLib(lib);
                ssl->SetUseCertificateHTTP(false);
                ssl->SetSSLType(ajuste);
                const std::string url = servidores_[i]->Url("/ws");
                std::string resposta, erro;
                try {
                    resposta = ssl->Enviar("<a/>", url, "urn:teste");
                } catch (const EZORiDFeException& e) {
                    erro = e.what();
                }
                const std::string caso =
                    std::string(EnumName(lib)) + " " + std::string(EnumName(ajuste)) + " -> " + servidor.nome;
                if (!servidor.moderno) {
                    EXPECT_NE(erro.find("12157"), std::string::npos) << caso << ": " << erro;
                    continue;
                }
                // A setting of TLS 1.3 alone does not reach a server of TLS 1.2 alone, where
                // the sender follows the setting at all.
                const bool segueAjuste = lib == TSSLHttpLib::httpWinHttp || lib == TSSLHttpLib::httpOpenSSL;
                const bool soTls13 = ajuste == TSSLType::LT_TLSv1_3 && servidor.maximo == TLS1_2_VERSION;
                if (segueAjuste && soTls13) {
                    EXPECT_FALSE(erro.empty()) << caso;
                } else {
                    EXPECT_EQ(resposta, "<ok/>") << caso << ": " << erro;
                }
            }
}

}  // namespace
}  // namespace zori
