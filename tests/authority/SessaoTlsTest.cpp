// TLS sessions at the double's front, seen from a bare OpenSSL client: a client resumes the
// session of its previous connection, as most clients do, under TLS 1.2 and 1.3; a resumed
// session keeps the client certificate it was made with, so the certificate checks see the
// same client, and a client with another certificate makes a session of its own.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/xml/Donos.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zori::test {
namespace {

using TContextoTls = autoridade::TDono<SSL_CTX, SSL_CTX_free>;
using TConexaoTls = autoridade::TDono<SSL, SSL_free>;
using TSessaoTls = autoridade::TDono<SSL_SESSION, SSL_SESSION_free>;

class TDescritor {
public:
    TDescritor() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {}
    ~TDescritor() {
        if (fd_ >= 0) close(fd_);
    }
    TDescritor(const TDescritor&) = delete;
    TDescritor& operator=(const TDescritor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

struct TTroca {
    bool conectou = false;
    bool retomada = false;
    std::string resposta;
    TSessaoTls sessao;
};

// A client of one TLS version that presents the certificate given and trusts the double's
// authority.
TContextoTls Contexto(const TAutoridadeLocal& autoridade, const TCertificadoTeste& certificado, int versao) {
    TContextoTls contexto(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_min_proto_version(contexto.get(), versao);
    SSL_CTX_set_max_proto_version(contexto.get(), versao);
    const std::string ca = autoridade.CaPem();
    autoridade::TBio bioCa(BIO_new_mem_buf(ca.data(), static_cast<int>(ca.size())));
    autoridade::TX509 raiz(PEM_read_bio_X509(bioCa.get(), nullptr, nullptr, nullptr));
    X509_STORE_add_cert(SSL_CTX_get_cert_store(contexto.get()), raiz.get());
    SSL_CTX_set_verify(contexto.get(), SSL_VERIFY_PEER, nullptr);
    autoridade::TBio bioCert(BIO_new_mem_buf(certificado.certPem.data(), static_cast<int>(certificado.certPem.size())));
    autoridade::TX509 cert(PEM_read_bio_X509(bioCert.get(), nullptr, nullptr, nullptr));
    autoridade::TBio bioChave(
        BIO_new_mem_buf(certificado.chavePem.data(), static_cast<int>(certificado.chavePem.size())));
    autoridade::TChavePublica chave(PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr));
    SSL_CTX_use_certificate(contexto.get(), cert.get());
    SSL_CTX_use_PrivateKey(contexto.get(), chave.get());
    return contexto;
}

// One request (a status request unless another is given) on a connection of its own,
// offering the session given (if any).
TTroca Trocar(const TAutoridadeLocal& autoridade, SSL_CTX* contexto, SSL_SESSION* sessao,
              TServico servico = TServico::Status, const std::string& mensagem = ConsStatServ()) {
    TTroca troca;
    TDescritor socket;
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<std::uint16_t>(autoridade.Porta()));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) return troca;
    TConexaoTls conexao(SSL_new(contexto));
    SSL_set_fd(conexao.get(), socket.get());
    if (sessao != nullptr) SSL_set_session(conexao.get(), sessao);
    if (SSL_connect(conexao.get()) != 1) {
        ERR_clear_error();
        return troca;
    }
    troca.conectou = true;
    troca.retomada = SSL_session_reused(conexao.get()) == 1;
    const autoridade::TDescricaoServico& d = autoridade::Descricao(servico);
    const std::string corpo = Envelope(d.namespaceWsdl, mensagem);
    const std::string pedido =
        "POST " + std::string(d.caminho) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
        "Content-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " + std::to_string(corpo.size()) +
        "\r\nConnection: close\r\n\r\n" + corpo;
    SSL_write(conexao.get(), pedido.data(), static_cast<int>(pedido.size()));
    char bloco[4096];
    for (int lidos; (lidos = SSL_read(conexao.get(), bloco, sizeof bloco)) > 0;) troca.resposta.append(bloco, lidos);
    ERR_clear_error();
    // Under TLS 1.3 the ticket comes after the handshake: the session is taken once the reply is read.
    troca.sessao.reset(SSL_get1_session(conexao.get()));
    SSL_shutdown(conexao.get());
    return troca;
}

// The code of the reply, or of the document it answers for (the item given).
std::string CStat(const TTroca& troca, const std::string& item = {}) {
    const std::optional<std::string> ret =
        ResultadoDaResposta(troca.resposta.substr(troca.resposta.find("\r\n\r\n") + 4));
    if (!ret) return "sem resposta: " + troca.resposta;
    const std::vector<std::string> itens = item.empty() ? std::vector<std::string>{} : Elementos(*ret, item);
    return Campo(itens.empty() ? *ret : itens.front(), "cStat");
}

// The NF-e signed by the xmlsec1 program over a template of the authority's form, with the
// test company's key: a signer neither of the project nor of the double's tests.
std::string AssinadaPeloXmlsec1(const std::string& nfe) {
    const quiravel::test::TempFolder pasta;
    const std::string chave = (pasta.Path() / "chave.pem").string();
    const std::string certificado = (pasta.Path() / "certificado.pem").string();
    const std::string modelo = (pasta.Path() / "modelo.xml").string();
    const std::string assinada = (pasta.Path() / "assinada.xml").string();
    std::ofstream(chave) << CertEmpresa().chavePem;
    std::ofstream(certificado) << CertEmpresa().certPem;
    const std::string id = nfe.substr(nfe.find("Id=\"") + 4, 47);
    std::string texto = nfe;
    texto.insert(
        texto.find("</infNFe>") + 9,
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#" +
            id +
            "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
            "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
            "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue></Reference>"
            "</SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate></X509Certificate>"
            "</X509Data></KeyInfo></Signature>");
    std::ofstream(modelo, std::ios::binary) << texto;
    const std::string comando = "xmlsec1 --sign --privkey-pem " + chave + "," + certificado +
                                " --id-attr:Id infNFe --output " + assinada + " " + modelo + " 2>/dev/null";
    if (std::system(comando.c_str()) != 0) return {};
    std::ifstream entrada(assinada, std::ios::binary);
    texto.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
    if (texto.starts_with("<?xml")) texto.erase(0, texto.find("?>") + 2);
    texto.erase(0, texto.find_first_not_of('\n'));
    texto.erase(texto.find_last_not_of('\n') + 1);
    return texto;
}

class SessoesTls : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { autoridade_ = std::make_unique<TAutoridadeLocal>(); }
    static void TearDownTestSuite() { autoridade_.reset(); }
    static inline std::unique_ptr<TAutoridadeLocal> autoridade_;
};

TEST_P(SessoesTls, AResumedSessionIsServedAndKeepsItsClientsCertificate) {
    TOpcoesCertificado semCnpj = OpcoesEmpresa();
    semCnpj.commonName = "FARMACIA SEM IDENTIFICACAO";
    semCnpj.otherNames.clear();
    const TContextoTls empresa = Contexto(*autoridade_, CertEmpresa(), GetParam());
    const TContextoTls outro = Contexto(*autoridade_, Pki().Emitir(semCnpj), GetParam());

    const TTroca primeira = Trocar(*autoridade_, empresa.get(), nullptr);
    ASSERT_TRUE(primeira.conectou);
    EXPECT_FALSE(primeira.retomada);
    EXPECT_EQ(CStat(primeira), "107");
    ASSERT_TRUE(primeira.sessao);

    const TTroca retomada = Trocar(*autoridade_, empresa.get(), primeira.sessao.get());
    ASSERT_TRUE(retomada.conectou);
    EXPECT_TRUE(retomada.retomada);
    EXPECT_EQ(CStat(retomada), "107");

    // Another certificate, a session of its own: its client is the one without a CNPJ.
    const TTroca deOutro = Trocar(*autoridade_, outro.get(), nullptr);
    ASSERT_TRUE(deOutro.conectou);
    EXPECT_FALSE(deOutro.retomada);
    EXPECT_EQ(CStat(deOutro), "282");
    const TTroca outroRetomado = Trocar(*autoridade_, outro.get(), deOutro.sessao.get());
    ASSERT_TRUE(outroRetomado.conectou);
    EXPECT_TRUE(outroRetomado.retomada);
    EXPECT_EQ(CStat(outroRetomado), "282");

    // The company's session, resumed after the other client's, is still the company's.
    const TTroca deNovo = Trocar(*autoridade_, empresa.get(), retomada.sessao.get());
    ASSERT_TRUE(deNovo.conectou);
    EXPECT_TRUE(deNovo.retomada);
    EXPECT_EQ(CStat(deNovo), "107");
}

// An independent client resumes its session and sends a coupon signed by its own signer: the
// double serves it and authorises the document.
TEST_P(SessoesTls, AResumedSessionCarriesADocumentOfAnotherSignerToItsAuthorisation) {
    autoridade_->Zerar();
    const TContextoTls empresa = Contexto(*autoridade_, CertEmpresa(), GetParam());
    const TTroca primeira = Trocar(*autoridade_, empresa.get(), nullptr);
    ASSERT_TRUE(primeira.sessao);
    const std::string nfe = AssinadaPeloXmlsec1(NfceDeTeste(NfceDeAgora(GetParam() == TLS1_2_VERSION ? 1 : 2)));
    ASSERT_NE(nfe.find("<SignatureValue>"), std::string::npos) << nfe;

    const TTroca autorizacao =
        Trocar(*autoridade_, empresa.get(), primeira.sessao.get(), TServico::Autorizacao, EnviNFe({nfe}));
    ASSERT_TRUE(autorizacao.conectou);
    EXPECT_TRUE(autorizacao.retomada);
    EXPECT_EQ(CStat(autorizacao), "104");
    EXPECT_EQ(CStat(autorizacao, "protNFe"), "100") << autorizacao.resposta;
}

INSTANTIATE_TEST_SUITE_P(Versoes, SessoesTls, ::testing::Values(TLS1_2_VERSION, TLS1_3_VERSION),
                         [](const auto& info) { return info.param == TLS1_2_VERSION ? "Tls12" : "Tls13"; });

}  // namespace
}  // namespace zori::test
