// The per-cycle configuration of the component from the INI file and the store's and the
// till's rows, against the real test database.
#include "app/ConfiguraNFCE.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/http/ServerTrust.h"
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/CertStoreFolder.h"
#include "tests/app/CycleFixture.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/support/AutoridadeLocal.h"
#include "webservices/servicos/NFeStatusServico.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;
using zori::TSSLCryptLib;
using zori::TSSLHttpLib;
using zori::TSSLType;
using zori::TSSLXmlSignLib;

// Tests change the INI file or the rows, run Configurar, then read the result in two places: the
// settings (conf()) and the security layer (nfce.SSL()). A value can be right in one and stale in
// the other, so several tests check both.
class ConfiguraNFCETest : public CycleFixture {
protected:
    // The initial configuration is applied once per test and Configurar does not repeat it, so a
    // second Configurar starts from what the first one left.
    ConfiguraNFCETest() { AplicarConfiguracaoInicialNFCE(nfce); }

    // One cycle's configuration over the rows as they are now.
    void Configurar() {
        // A failed ASSERT here returns from Configurar only. The test itself goes on, with the
        // configuration of the cycle before.
        ASSERT_TRUE(dm->ConectarBanco());
        // The view's counter keeps growing over the cycles; the difference gives the calls of this
        // one.
        const int antes = view.ProcessMessagesCalls;
        ConfiguraNFCE(*dm, *form, nfce);
        mensagensProcessadas = view.ProcessMessagesCalls - antes;
        dm->DesconectarBanco();
    }
    void Homologacao(const std::string& valor) {
        // The key is appended, so it falls in whatever section ends the file. The temporary stream
        // closes at the end of the statement, so the text is on disk before Configurar reads it.
        std::ofstream(program.Path() / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=" << valor << "\r\n";
    }
    zori::TConfiguracoesNFe& conf() { return nfce.Configuracoes(); }

    // One component serves every cycle of a test. The checks that a setting stays as it was depend
    // on this: a component built anew for each cycle would show its initial values instead.
    zori::TZORiNFe nfce;
    int mensagensProcessadas = 0;
};

TEST_F(ConfiguraNFCETest, EmptyTillColumnsGiveTheDefaultsAndTheFoldersAreCreated) {
    // The two lower-case values fare differently: 'sp' is taken as SP, while 's' does not count as
    // the 'S' that turns the rejection tag on, so the tag stays at fgtNunca.
    db.Execute("UPDATE PADRAO SET ESTADO = 'sp', REJEICAO938NFCE = 's';\n");
    Configurar();
    EXPECT_EQ(conf().Geral().ModeloDF, zori::TpcnModeloDF::moNFCe);
    EXPECT_EQ(conf().Geral().VersaoDF, zori::TpcnVersaoDF::ve400);
    EXPECT_EQ(conf().Geral().VersaoQRCode, zori::TpcnVersaoQrCode::veqr200);
    EXPECT_FALSE(conf().Geral().ValidarDigest);
    EXPECT_EQ(conf().WebServices().UF(), "SP");
    EXPECT_EQ(conf().WebServices().Ambiente, zori::TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(conf().Geral().ForcarGerarTagRejeicao938, zori::TForcarGeracaoTag::fgtNunca);

    EXPECT_EQ(conf().Geral().SSLCryptLib(), TSSLCryptLib::cryCapicom);
    EXPECT_EQ(conf().Geral().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(conf().Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsMsXmlCapicom);
    EXPECT_EQ(conf().WebServices().SSLType(), TSSLType::LT_all);
    // The choices reached the security layer.
    EXPECT_EQ(nfce.SSL().SSLCryptLib(), TSSLCryptLib::cryCapicom);
    EXPECT_EQ(nfce.SSL().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(nfce.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsMsXmlCapicom);
    EXPECT_EQ(nfce.SSL().SSLType(), TSSLType::LT_all);

    const fs::path p = program.Path();
    for (const char* pasta : {"NFCE_XML", "NFCE_INUT", "NFCE_EVENTOS", "NFCE_OUTROS"})
        EXPECT_TRUE(fs::is_directory(p / pasta)) << pasta;
    EXPECT_EQ(mensagensProcessadas, 4) << "the window stays alive after each folder";
    // PathSalvar and PathSchemas read back with a closing slash, the three paths below without
    // one. Code that appends a file name has to know which kind it holds.
    EXPECT_EQ(conf().Arquivos().PathSalvar(), (p / "NFCE_OUTROS").string() + "/");
    EXPECT_EQ(conf().Arquivos().PathNFe, (p / "NFCE_XML").string());
    EXPECT_EQ(conf().Arquivos().PathInu, (p / "NFCE_INUT").string());
    EXPECT_EQ(conf().Arquivos().PathEvento, (p / "NFCE_EVENTOS").string());
    EXPECT_EQ(conf().Arquivos().PathSchemas(), (p / "XSD404").string() + "/");
    EXPECT_TRUE(conf().Arquivos().SepararPorAno);
    EXPECT_TRUE(conf().Arquivos().SepararPorMes());
    EXPECT_TRUE(conf().Arquivos().SalvarEvento);
    EXPECT_TRUE(conf().Arquivos().SalvarApenasNFeProcessadas);
}

TEST_F(ConfiguraNFCETest, StoreAndTillRowsGiveStateCscRejectionTagAndSchemaFolder) {
    // The folder has to exist before Configurar runs, or the setting would fall back to XSD404 as
    // in the second half of the test. The row writes it with a backslash, which becomes a path
    // separator.
    fs::create_directories(program.Path() / "Schemas" / "PL010");
    db.Execute(
        "UPDATE PADRAO SET ESTADO = 'mg', REJEICAO938NFCE = 'S', PASTASCHEMAS = 'Schemas\\PL010';\n"
        "UPDATE MSAUT SET NFCEIDTOKEN = '2', NFCETOKEN = ' TOKEN-CSC ';\n");
    Homologacao("1");
    Configurar();
    EXPECT_EQ(conf().WebServices().UF(), "MG");
    EXPECT_EQ(conf().WebServices().Ambiente, zori::TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(conf().Geral().ForcarGerarTagRejeicao938, zori::TForcarGeracaoTag::fgtSempre);
    // The identifier is filled with zeros on the left to six digits, so '2' becomes 000002; the
    // token only loses its outer spaces.
    EXPECT_EQ(conf().Geral().IdCSC(), "000002");
    EXPECT_EQ(conf().Geral().CSC(), "TOKEN-CSC");
    EXPECT_EQ(conf().Arquivos().PathSchemas(), (program.Path() / "Schemas" / "PL010").string() + "/");

    // A schema folder that does not exist falls back to XSD404.
    db.Execute("UPDATE PADRAO SET PASTASCHEMAS = 'NaoExiste';\n");
    // The fallback replaces the PL010 folder set by the first cycle. A bad folder name does not
    // keep the earlier choice, unlike an unknown back-end name.
    Configurar();
    EXPECT_EQ(conf().Arquivos().PathSchemas(), (program.Path() / "XSD404").string() + "/");
}

TEST_F(ConfiguraNFCETest, PfxBytesOfTheStoreWinOverTheTillsSerialNumber) {
    // The explicit length is needed because the third byte is zero: built from the literal alone,
    // the string would end after two bytes and the comparison would miss a truncated certificate.
    const std::string pfx("\x30\x82\x00\xFF\x00\x01", 6);
    // Both sources are filled at once, each with its own password, so the checks show which one
    // wins and that the password comes from the same source as the certificate.
    db.Execute(
        "UPDATE PADRAO SET CERTIFICADOA1 = x'308200FF0001', SENHACERTIFICADO = 'sênha';\n"
        "UPDATE MSAUT SET NFCECERTIFICADO = 'ab 12', NFCESENHACERTIFICADO = 'outra';\n");
    Configurar();
    EXPECT_EQ(conf().Certificados().DadosPFX(), pfx);
    EXPECT_EQ(conf().Certificados().Senha(), "sênha");
    EXPECT_EQ(conf().Certificados().NumeroSerie(), "");
    EXPECT_EQ(nfce.SSL().DadosPFX(), pfx);
    EXPECT_EQ(nfce.SSL().Senha(), "sênha");

    // Without the store's certificate (NULL, or a column left empty), the till's serial
    // number is the source.
    for (const char* semCertificado : {"''", "NULL"}) {
        SCOPED_TRACE(semCertificado);
        // Each pass first returns to the store's certificate, because the pass before it ended on
        // the till's serial number. Without this step the second pass would find AB12 already set
        // and prove nothing about NULL.
        db.Execute("UPDATE PADRAO SET CERTIFICADOA1 = x'308200FF0001';\n");
        Configurar();
        // Back to the store's certificate, also after a cycle that used the till's.
        ASSERT_EQ(nfce.SSL().DadosPFX(), pfx);
        ASSERT_EQ(nfce.SSL().NumeroSerie(), "");
        db.Execute(std::string("UPDATE PADRAO SET CERTIFICADOA1 = ") + semCertificado + ";\n");
        Configurar();
        // The serial number is normalised: 'ab 12' loses its inner space and goes to upper case,
        // giving AB12.
        EXPECT_EQ(conf().Certificados().NumeroSerie(), "AB12");
        EXPECT_EQ(conf().Certificados().Senha(), "outra");
        EXPECT_EQ(nfce.SSL().NumeroSerie(), "AB12");
        EXPECT_EQ(nfce.SSL().DadosPFX(), "") << "the serial number set last replaces the bytes in the layer";
    }

    // Neither: the certificate settings stay as they were.
    db.Execute("UPDATE MSAUT SET NFCECERTIFICADO = NULL, NFCESENHACERTIFICADO = NULL;\n");
    Configurar();
    EXPECT_EQ(conf().Certificados().NumeroSerie(), "AB12");
    EXPECT_EQ(conf().Certificados().Senha(), "outra");
}

TEST_F(ConfiguraNFCETest, BackEndNamesMatchWithoutRegardToCaseAndUnknownNamesKeepTheChoice) {
    db.Execute(
        "UPDATE MSAUT SET CRYPTLIB_NFCE = 'cryOPENSSL', HTTPLIB_NFCE = 'HTTPOPENSSL', XMLSIGNLIB_NFCE = 'xslibxml2',"
        " SSLTYPE_NFCE = 'lt_tlsv1_2';\n");
    Configurar();
    EXPECT_EQ(nfce.SSL().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(nfce.SSL().SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(nfce.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(nfce.SSL().SSLType(), TSSLType::LT_TLSv1_2);

    // Names without their prefix match nothing: the previous cycle's choices stay.
    db.Execute(
        "UPDATE MSAUT SET CRYPTLIB_NFCE = 'WinCrypt', HTTPLIB_NFCE = 'Indy', XMLSIGNLIB_NFCE = 'XmlSec',"
        " SSLTYPE_NFCE = 'TLSv1_1';\n");
    // The choices left by the first cycle differ from the defaults, so a reset would be seen here:
    // cryCapicom, for example, in place of cryOpenSSL.
    Configurar();
    EXPECT_EQ(conf().Geral().SSLCryptLib(), TSSLCryptLib::cryOpenSSL);
    EXPECT_EQ(conf().Geral().SSLHttpLib(), TSSLHttpLib::httpOpenSSL);
    EXPECT_EQ(conf().Geral().SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(conf().WebServices().SSLType(), TSSLType::LT_TLSv1_2);

    // The same back end is accepted once its prefix is there, so 'WinCrypt' was passed over for
    // its spelling and not because the choice is unavailable.
    db.Execute("UPDATE MSAUT SET CRYPTLIB_NFCE = 'cryWINCRYPT';\n");
    Configurar();
    EXPECT_EQ(nfce.SSL().SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
}

TEST_F(ConfiguraNFCETest, AnEmptyTlsNameTakesAnotherTillsThenTLSAll) {
    // The other tills' names come from SSLTYPE, not from the SSLTYPE_NFCE column used for the
    // configured till. Till 2 holds only blanks and is passed over in favour of till 3.
    db.Execute(
        "INSERT INTO MSAUT (CAIXA, SSLTYPE) VALUES (2, '  ');\n"
        "INSERT INTO MSAUT (CAIXA, SSLTYPE) VALUES (3, 'lt_tlsv1_1');\n");
    Configurar();
    EXPECT_EQ(nfce.SSL().SSLType(), TSSLType::LT_TLSv1_1);

    // Another till's name that matches nothing keeps the setting.
    db.Execute("UPDATE MSAUT SET SSLTYPE = 'TLS' WHERE CAIXA = 3;\n");
    Configurar();
    EXPECT_EQ(nfce.SSL().SSLType(), TSSLType::LT_TLSv1_1);

    // With the named row gone, the type goes back to LT_all although the last cycle left
    // LT_TLSv1_1. Finding no name resets the setting; finding an unknown one keeps it.
    db.Execute("DELETE FROM MSAUT WHERE CAIXA = 3;\n");
    Configurar();
    EXPECT_EQ(nfce.SSL().SSLType(), TSSLType::LT_all);
}

TEST_F(ConfiguraNFCETest, AServicesFileBesideTheProgramPointsTheComponentAtALocalAuthority) {
    std::ofstream(program.Path() / "ZORiNFeServicos.ini")
        << "[NFCe_SP_H]\r\nNfeStatusServico_4.00=https://127.0.0.1:8443/status\r\n";
    const char* schemas = std::getenv("QUIRAVEL_SCHEMA_DIR");
    // QUIRAVEL_SCHEMA_DIR, when set, takes the place of the folder compiled in. Creating the link
    // throws if XSD404 already exists, so it is made once, before the first cycle.
    fs::create_directory_symlink(schemas ? fs::path(schemas) : fs::path(QUIRAVEL_TEST_SCHEMA_DIR),
                                 program.Path() / "XSD404");
    Homologacao("1");
    Configurar();
    EXPECT_EQ(nfce.LerURLDeParams("NFCe", "SP", zori::TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00),
              "https://127.0.0.1:8443/status");
}

TEST_F(ConfiguraNFCETest, TheTestEnvironmentSwitchReadsTheIniEveryCycle) {
    Homologacao("true");
    Configurar();
    EXPECT_EQ(conf().WebServices().Ambiente, zori::TpcnTipoAmbiente::taHomologacao);
    // Rewriting the whole file drops the appended key. A missing key means production, not the
    // last value read, so a cycle cannot stay in the test environment by inheritance.
    EscreverVeldrix(db.Server().host, db.Path());  // the key is gone
    Configurar();
    EXPECT_EQ(conf().WebServices().Ambiente, zori::TpcnTipoAmbiente::taProducao);
}

// The application's defaults end to end: with the till's back-end columns empty, the
// certificate named by the till's serial number is found in the store beside the program, and
// a coupon signed, validated and sent through the component is authorised by the local
// authority double (which checks the signature and the client certificate on its own).
TEST_F(ConfiguraNFCETest, EmptyBackEndColumnsSignValidateAndSendWithTheTillsStoreCertificate) {
    zori::test::TAutoridadeLocal autoridade;
    autoridade.InstalarConfianca(program.Path());
    autoridade.EscreverTabelaServicos(program.Path() / "ZORiNFeServicos.ini");
    zori::http::TConfiancaServidor confianca;
    confianca.ArquivoCAs = program.Path() / "ICPBrasil.pem";
    zori::http::DefinirConfiancaServidor(confianca);
    // The server trust and the store folder are set through free functions and would outlive this
    // test. A destructor restores them also when an ASSERT leaves the test early.
    struct TRestaurar {
        ~TRestaurar() {
            zori::http::DefinirConfiancaServidor({});
            zori::wincrypt::DefinirPastaDoRepositorio({});
        }
    } restaurar;
    const char* schemas = std::getenv("QUIRAVEL_SCHEMA_DIR");
    fs::create_directory_symlink(schemas ? fs::path(schemas) : fs::path(QUIRAVEL_TEST_SCHEMA_DIR),
                                 program.Path() / "XSD404");
    Homologacao("1");

    // The till's certificate in the store folder beside the program.
    const zori::test::TCertificadoTeste& certificado = autoridade.Certificado();
    // The store folder is named here only to install the certificate and is cleared again below,
    // before Configurar, so the later lookup cannot lean on this setting.
    zori::wincrypt::DefinirPastaDoRepositorio(program.Path() / "certstore");
    zori::wincrypt::TEntradaRepositorio entrada;
    entrada.Senha = certificado.senha;
    zori::wincrypt::InstalarCertificado(zori::wincrypt::CERT_SYSTEM_STORE_CURRENT_USER, "My", "caixa1", certificado.pfx,
                                        entrada);
    zori::wincrypt::DefinirPastaDoRepositorio({});
    // A separate reader takes the serial number from the same PFX bytes through OpenSSL, so the
    // expected value does not come from the back end under test.
    zori::TDFeSSL leitor;
    leitor.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    leitor.SetDadosPFX(certificado.pfx);
    leitor.SetSenha(certificado.senha);
    const std::string serie = leitor.CertNumeroSerie();

    db.Execute("UPDATE PADRAO SET ESTADO = 'SP';\n");
    // The serial number is stored in lower case on purpose: the certificate is found only if its
    // case is made up for on the way to the store.
    db.Execute("UPDATE MSAUT SET NFCECERTIFICADO = '" + zori::LowerCase(serie) + "', NFCESENHACERTIFICADO = '" +
               certificado.senha + "';\n");
    Configurar();
    // These stop the test when a default is not in force, since the exchange below would then say
    // nothing about the default back ends.
    ASSERT_EQ(nfce.SSL().SSLCryptLib(), TSSLCryptLib::cryCapicom);
    ASSERT_EQ(nfce.SSL().SSLXmlSignLib(), TSSLXmlSignLib::xsMsXmlCapicom);
    ASSERT_EQ(nfce.SSL().SSLHttpLib(), TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(nfce.SSL().CertNumeroSerie(), serie);
    EXPECT_EQ(nfce.SSL().CertTipo(), zori::TSSLTipoCertificado::tpcA1);

    // The status service through the component's exchange, presenting the store's certificate.
    zori::TNFeStatusServico status(nfce);
    EXPECT_TRUE(status.Executar());
    EXPECT_EQ(status.cStat(), 107) << status.xMotivo();

    // A coupon signed and validated by the default signer, sent in a synchronous batch.
    std::string nfe = nfce.SSL().Assinar(zori::test::NfceDeTeste(zori::test::NfceDeAgora(77)), "NFe", "infNFe");
    // An XML declaration may stand only at the start of a document, and this one is about to be
    // placed inside a batch. The 2 added to the position removes the closing mark as well. The
    // signature refers to infNFe, which the cut does not touch.
    if (nfe.starts_with("<?xml")) nfe.erase(0, nfe.find("?>") + 2);
    std::string msg;
    // The file name is joined directly because PathSchemas ends in a slash; it leads through the
    // linked XSD404 to the real schemas.
    EXPECT_TRUE(nfce.SSL().Validar(nfe, conf().Arquivos().PathSchemas() + "nfe_v4.00.xsd", msg)) << msg;
    const std::string ns = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
    const std::string envelope =
        "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg xmlns=\"" +
        ns + "\">" + zori::test::EnviNFe({nfe}) + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
    const std::string resposta =
        nfce.SSL().Enviar(envelope, autoridade.Url(zori::test::TServico::Autorizacao), ns + "/nfeAutorizacaoLote");
    // A batch answer can carry a cStat of its own beside the coupon's, so the text is searched for
    // 100, the code of an authorised document, instead of reading the first cStat.
    EXPECT_NE(resposta.find("<cStat>100</cStat>"), std::string::npos) << resposta;
}

}  // namespace
}  // namespace quiravel::test
