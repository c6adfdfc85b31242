// The security layer against the local tax-authority double, as every service will use it:
// each HTTPS sender reaches the double with the company's certificate, trusting the double's
// authority through the "ICPBrasil.pem" bundle; the NFC-e of each signer is authorised by it,
// also with the application's default back ends over a certificate of the store folder.
#include "platform/http/ServerTrust.h"
#include "security/DFeSSL.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/RepositorioDeTeste.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace zori {
namespace {

using test::TAutoridadeLocal;
using test::TServico;

constexpr const char* kNsStatus = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
constexpr const char* kNsAutorizacao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";

std::string Envelope(const std::string& ns, const std::string& mensagem) {
    return "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap12:Body><nfeDadosMsg xmlns=\"" +
           ns + "\">" + mensagem + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

std::string AgoraEmSaoPaulo() {
    const std::time_t agora = std::time(nullptr) - 3 * 3600;
    std::tm campos{};
    gmtime_r(&agora, &campos);
    char texto[40];
    std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S-03:00", &campos);
    return texto;
}

class SegurancaComAutoridade : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        autoridade_ = std::make_unique<TAutoridadeLocal>();
        pasta_ = std::make_unique<quiravel::test::TempFolder>();
        autoridade_->InstalarConfianca(pasta_->Path());
        http::TConfiancaServidor confianca;
        confianca.ArquivoCAs = pasta_->Path() / "ICPBrasil.pem";
        http::DefinirConfiancaServidor(confianca);
    }
    static void TearDownTestSuite() {
        http::DefinirConfiancaServidor({});
        autoridade_.reset();
        pasta_.reset();
    }

    static std::unique_ptr<TDFeSSL> Fachada(TSSLHttpLib sender, TSSLXmlSignLib assinador = TSSLXmlSignLib::xsLibXml2) {
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl->SetSSLXmlSignLib(assinador);
        ssl->SetDadosPFX(autoridade_->Certificado().pfx);
        ssl->SetSenha(autoridade_->Certificado().senha);
        ssl->SetSSLHttpLib(sender);
        ssl->SetUseCertificateHTTP(true);
        return ssl;
    }

    // Signs a new coupon through the facade, checks it against its schema and sends it in a
    // synchronous batch: the double's answer.
    static std::string AutorizarNfce(TDFeSSL& ssl, int numero) {
        test::TOpcoesNfce o;
        o.Numero = numero;
        // A numeric code the authority takes (not a run of digits such as the fixture's).
        o.CodigoNumerico = 13572468;
        o.Emissao = AgoraEmSaoPaulo();
        std::string nfe = ssl.Assinar(test::NfceDeTeste(o), "NFe", "infNFe");
        if (nfe.starts_with("<?xml")) nfe.erase(0, nfe.find("?>") + 2);
        const char* schemas = std::getenv("QUIRAVEL_SCHEMA_DIR");
        std::string msg;
        EXPECT_TRUE(ssl.Validar(nfe, std::string(schemas ? schemas : QUIRAVEL_TEST_SCHEMA_DIR) + "/nfe_v4.00.xsd", msg))
            << msg;
        const std::string lote =
            "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
            "<indSinc>1</indSinc>" +
            nfe + "</enviNFe>";
        return ssl.Enviar(Envelope(kNsAutorizacao, lote), autoridade_->Url(TServico::Autorizacao),
                          std::string(kNsAutorizacao) + "/nfeAutorizacaoLote");
    }

    static inline std::unique_ptr<TAutoridadeLocal> autoridade_;
    static inline std::unique_ptr<quiravel::test::TempFolder> pasta_;
};

TEST_F(SegurancaComAutoridade, EverySenderGetsTheStatusAnswer) {
    const std::string status =
        "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
        "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    for (TSSLHttpLib sender :
         {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet, TSSLHttpLib::httpOpenSSL, TSSLHttpLib::httpIndy}) {
        const std::string resposta =
            Fachada(sender)->Enviar(Envelope(kNsStatus, status), autoridade_->Url(TServico::Status),
                                    std::string(kNsStatus) + "/nfeStatusServicoNF");
        EXPECT_NE(resposta.find("<cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo>"), std::string::npos)
            << EnumName(sender) << "\n"
            << resposta;
    }
}

TEST_F(SegurancaComAutoridade, EverySignersNfceIsAuthorised) {
    int numero = 900;
    for (TSSLXmlSignLib assinador : {TSSLXmlSignLib::xsLibXml2, TSSLXmlSignLib::xsXmlSec, TSSLXmlSignLib::xsMsXml}) {
        auto ssl = Fachada(TSSLHttpLib::httpOpenSSL, assinador);
        ssl->SetNameSpaceURI("http://www.portalfiscal.inf.br/nfe");
        const std::string resposta = AutorizarNfce(*ssl, ++numero);
        EXPECT_NE(resposta.find("<cStat>100</cStat>"), std::string::npos) << EnumName(assinador) << "\n" << resposta;
    }
}

// The application's default back ends, and the CryptoAPI ones, with the certificate found by
// its serial number in the store folder: a key that may not be exported still signs and is
// presented to the server.
TEST_F(SegurancaComAutoridade, TheDefaultBackEndsWithAStoreCertificateAreAuthorised) {
    struct TPilha {
        TSSLCryptLib cripto;
        TSSLXmlSignLib assinador;
        TSSLHttpLib sender;
        bool exportavel;
    };
    const TPilha pilhas[] = {
        {TSSLCryptLib::cryCapicom, TSSLXmlSignLib::xsMsXmlCapicom, TSSLHttpLib::httpWinHttp, true},
        {TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsMsXml, TSSLHttpLib::httpWinINet, true},
        {TSSLCryptLib::cryWinCrypt, TSSLXmlSignLib::xsMsXml, TSSLHttpLib::httpWinHttp, false},
        {TSSLCryptLib::cryCapicom, TSSLXmlSignLib::xsMsXmlCapicom, TSSLHttpLib::httpWinINet, false},
    };
    TDFeSSL leitor;
    leitor.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    leitor.SetDadosPFX(autoridade_->Certificado().pfx);
    leitor.SetSenha(autoridade_->Certificado().senha);
    const std::string serie = leitor.CertNumeroSerie();

    int numero = 950;
    for (const TPilha& p : pilhas) {
        SCOPED_TRACE(std::string(EnumName(p.cripto)) + " " + std::string(EnumName(p.sender)) +
                     (p.exportavel ? "" : " preso"));
        test::TRepositorioDeTeste repositorio;
        repositorio.Instalar("empresa", autoridade_->Certificado(), {.exportavel = p.exportavel});
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(p.cripto);
        ssl.SetSSLXmlSignLib(p.assinador);
        ssl.SetSSLHttpLib(p.sender);
        ssl.SetNameSpaceURI("http://www.portalfiscal.inf.br/nfe");
        ssl.SetNumeroSerie(serie);
        const std::string resposta = AutorizarNfce(ssl, ++numero);
        EXPECT_NE(resposta.find("<cStat>100</cStat>"), std::string::npos) << resposta;
    }
}

}  // namespace
}  // namespace zori
