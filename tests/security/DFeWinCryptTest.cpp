// The CryptoAPI back end and its CAPICOM variant over the platform's certificate store kept
// as a folder: loading by serial number and from PFX bytes or a file, the certificate's data
// (agreeing with the OpenSSL back end's for the same certificate), keys on cards with their
// PIN, keys that may not be exported, providers without SHA-2, digests and signatures.
#include "platform/ZORiDFeException.h"
#include "platform/windows/wincrypt/CertSelection.h"
#include "security/DFeCapicom.h"
#include "security/DFeSSL.h"
#include "security/DFeWinCrypt.h"
#include "security/WinCryptCertificado.h"
#include "tests/support/MensagemDe.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/RepositorioDeTeste.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"
#include "tests/support/VerificadorXmlsec1.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace zori {
namespace {

using test::CertEmpresa;
using test::kCNPJTeste;
using test::kCPFTeste;
using test::MensagemDe;
using test::Pki;
using test::TCertificadoTeste;
using test::TOpcoesCertificado;
using test::TOpcoesEntrada;
using test::TRepositorioDeTeste;

// Serial number of the certificate that CertEmpresa() returns, in the form the error messages
// print: upper case, without blanks.
constexpr const char* kSerialEmpresa = "0100FF00AB";

// Issues a certificate from the test PKI. Tests that install several into one store must give each
// its own serial number, unless the clash is what they test, because lookup goes by that number.
// The entries of outrosNomes are pairs of OID and value.
TCertificadoTeste Emitir(const std::string& nome, const std::string& serial, int bits = 1024,
                         std::vector<std::pair<std::string, std::string>> outrosNomes = {}) {
    TOpcoesCertificado o;
    o.commonName = nome;
    o.serialHex = serial;
    o.bits = bits;
    o.otherNames = std::move(outrosNomes);
    return Pki().Emitir(o);
}

// Only configures the facade. Nothing is loaded until a test calls CarregarCertificado or asks for
// something that needs the certificate, such as CertRazaoSocial or a signature, so errors appear
// there and not here.
std::unique_ptr<TDFeSSL> PorNumeroSerie(TSSLCryptLib lib, const std::string& serial, const std::string& senha = {}) {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(lib);
    ssl->SetNumeroSerie(serial);
    ssl->SetSenha(senha);
    return ssl;
}

// Takes the certificate from its own PFX bytes instead of the store. With the OpenSSL back end
// this gives the tests an independent reference for data and signatures.
std::unique_ptr<TDFeSSL> PorDadosPFX(TSSLCryptLib lib, const TCertificadoTeste& c) {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(lib);
    ssl->SetDadosPFX(c.pfx);
    ssl->SetSenha(c.senha);
    return ssl;
}

// A PFX that holds the certificate only, without its key.
std::string PfxSemChave(const TCertificadoTeste& c) {
    // The BIO reads straight from the string's memory without copying it, so c must stay alive
    // until BIO_free.
    BIO* bio = BIO_new_mem_buf(c.certPem.data(), static_cast<int>(c.certPem.size()));
    X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    // The null fourth-from-front argument block leaves out the friendly name and the key, so only
    // x goes in. The PFX still opens with c.senha, which lets a test get past the password check
    // and reach the missing key.
    PKCS12* p12 = PKCS12_create(c.senha.c_str(), nullptr, nullptr, x, nullptr, 0, 0, 0, 0, 0);
    unsigned char* der = nullptr;
    // With der null on entry, OpenSSL allocates the buffer itself; it must be released with
    // OPENSSL_free, after its bytes have been copied into the string.
    const int n = i2d_PKCS12(p12, &der);
    std::string pfx(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(x);
    BIO_free(bio);
    return pfx;
}

// GoogleTest builds a new fixture object for each test, so every test installs its entries into
// its own repositorio.
class WinCryptStore : public ::testing::Test {
protected:
    TRepositorioDeTeste repositorio;
};

// --- The certificate's data ------------------------------------------------------------------

struct TCasoDados {
    const char* nome;
    TCertificadoTeste certificado;
};

// Loads each certificate through OpenSSL first and takes that as the expected data, then compares
// three other routes to it: CryptoAPI by serial number, CryptoAPI from PFX bytes, and CAPICOM by
// serial number.
TEST_F(WinCryptStore, EachBackEndReadsTheDataTheOpenSSLBackEndReads) {
    const TCasoDados casos[] = {
        {"CNPJ in the common name", CertEmpresa()},
        {"CNPJ in the other name only", Emitir("EMPRESA SEM NUMERO NO NOME", "0C01", 1024,
                                               {{"2.16.76.1.3.2", "RESPONSAVEL"}, {"2.16.76.1.3.3", kCNPJTeste}})},
        {"a person's CPF", Emitir("FULANO DE TAL", "0C02", 1024,
                                  {{"2.16.76.1.3.1", std::string("01011980") + kCPFTeste + "0000000000000SSPSP"}})},
    };
    for (const TCasoDados& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Entries of earlier cases stay installed while the loop runs, which works because the
        // three certificates have different serial numbers.
        repositorio.Instalar(caso.nome, caso.certificado);
        auto openssl = PorDadosPFX(TSSLCryptLib::cryOpenSSL, caso.certificado);
        openssl->CarregarCertificado();
        // A reference into the OpenSSL facade, which therefore has to outlive the comparisons
        // below.
        const TDadosCertificado& esperado = openssl->DadosCertificado();

        auto winCryptSerie = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, esperado.NumeroSerie());
        auto winCryptPfx = PorDadosPFX(TSSLCryptLib::cryWinCrypt, caso.certificado);
        auto capicom = PorNumeroSerie(TSSLCryptLib::cryCapicom, esperado.NumeroSerie());
        // Converted to std::string so that the text is compared; two char pointers would compare
        // addresses.
        const bool soCpf = std::string(caso.nome) == "a person's CPF";
        for (TDFeSSL* ssl : {winCryptSerie.get(), winCryptPfx.get(), capicom.get()}) {
            const bool ehCapicom = ssl == capicom.get();
            ssl->CarregarCertificado();
            const TDadosCertificado& d = ssl->DadosCertificado();
            EXPECT_EQ(d.NumeroSerie(), esperado.NumeroSerie());
            EXPECT_EQ(d.SubjectName(), esperado.SubjectName());
            EXPECT_EQ(d.IssuerName(), esperado.IssuerName());
            EXPECT_EQ(d.RazaoSocial(), esperado.RazaoSocial());
            EXPECT_EQ(d.Certificadora(), esperado.Certificadora());
            EXPECT_EQ(d.DataVenc(), esperado.DataVenc());
            EXPECT_EQ(d.DataInicioValidade(), esperado.DataInicioValidade());
            EXPECT_EQ(d.Tipo(), TSSLTipoCertificado::tpcA1);
            // CAPICOM's back end looks for the company's number only and fills neither the
            // thumbprint nor the DER.
            EXPECT_EQ(d.CNPJ(), ehCapicom && soCpf ? "" : esperado.CNPJ());
            EXPECT_EQ(d.ThumbPrint(), ehCapicom ? "" : esperado.ThumbPrint());
            EXPECT_EQ(d.DERBase64(), ehCapicom ? "" : esperado.DERBase64());
        }
    }
}

// --- Sources ----------------------------------------------------------------------------------

TEST_F(WinCryptStore, ASerialNumberNotInTheStoreIsNamedInTheError) {
    repositorio.Instalar("empresa", CertEmpresa());
    for (TSSLCryptLib lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryCapicom}) {
        auto ssl = PorNumeroSerie(lib, "0a 0b");
        // The number is normalized before it is looked up or reported: 0a 0b appears as 0A0B.
        EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }), "Certificado Série: \"0A0B\", não encontrado!")
            << EnumName(lib);
        EXPECT_FALSE(ssl->CertificadoLido());
        // Blanks and letter case of the configured number do not matter.
        ssl->SetNumeroSerie("01 00 ff 00 ab");
        // The same object recovers from the failed load: once the number is changed, asking for
        // the name loads the certificate without an explicit call.
        EXPECT_EQ(ssl->CertRazaoSocial(), "EMPRESA TESTE LTDA") << EnumName(lib);
    }
}

TEST_F(WinCryptStore, OfTwoCertificatesWithOneSerialNumberTheFirstInTheStoresOrderIsLoaded) {
    const TCertificadoTeste primeiro = Emitir("PRIMEIRO", "0B0B");
    repositorio.Instalar("b", Emitir("SEGUNDO", "0B0B"));
    // Installed second but under the name a, so finding PRIMEIRO shows that the order comes from
    // the entry names and not from the order of installation.
    repositorio.Instalar("a", primeiro);
    const std::string_view dados = "<SignedInfo/>";
    for (TSSLCryptLib lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryCapicom}) {
        auto ssl = PorNumeroSerie(lib, "0B0B", primeiro.senha);
        EXPECT_NO_THROW(ssl->DescarregarCertificado()) << "nothing loaded yet";
        EXPECT_EQ(ssl->CertRazaoSocial(), "PRIMEIRO") << EnumName(lib);
        // The key that signs is the same certificate's as the data read (CAPICOM's back end
        // reads the data through one handle and signs through the other).
        const std::string assinatura = ssl->CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
        // Checked against the key in PRIMEIRO's own PFX by the other back end. The two
        // certificates share a serial number but are issued separately, so a signature made with
        // SEGUNDO's key would not verify here.
        EXPECT_TRUE(
            PorDadosPFX(TSSLCryptLib::cryOpenSSL, primeiro)->ValidarHash(dados, TSSLDgst::dgstSHA1, assinatura, true))
            << EnumName(lib);
        ssl->DescarregarCertificado();
        EXPECT_NO_THROW(ssl->DescarregarCertificado()) << "unloaded twice";
        EXPECT_FALSE(ssl->CertificadoLido());
    }
}

TEST_F(WinCryptStore, AnEntryWhosePasswordDoesNotOpenItIsNotInTheStore) {
    // The entry is installed with a password that does not match its PFX. The caller gets the same
    // message as for an unknown serial number, not a password error.
    repositorio.Instalar("errada", CertEmpresa(), {.senha = "nao e esta"});
    auto ssl = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, kSerialEmpresa);
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              std::string("Certificado Série: \"") + kSerialEmpresa + "\", não encontrado!");
}

TEST_F(WinCryptStore, OnlyTheMachinesStoreIsReadForTheMachineLocation) {
    repositorio.Instalar("maquina", CertEmpresa(), {.localizacao = wincrypt::CERT_SYSTEM_STORE_LOCAL_MACHINE});
    auto ssl = PorNumeroSerie(TSSLCryptLib::cryCapicom, kSerialEmpresa);
    // The certificate exists only in the machine's store, so the default location must fail. Only
    // the presence of an error is checked here.
    EXPECT_NE(MensagemDe([&] { ssl->CarregarCertificado(); }), "");
    // Changing the location on the same object is enough; the next request for data searches the
    // new store.
    ssl->SetStoreLocation(TSSLStoreLocation::slLocalMachine);
    EXPECT_EQ(ssl->CertCNPJ(), kCNPJTeste);
    ssl->SetStoreName("Outro/../My");
    // The explicit load opens the store again under the new name, although a certificate was
    // already loaded. The message gives the location as a number.
    EXPECT_EQ(MensagemDe([&] { ssl->CarregarCertificado(); }),
              "TDFeWinCrypt. Erro ao abrir StoreName: Outro/../My Location: 1");
}

TEST_F(WinCryptStore, PfxBytesThatDoNotImport) {
    const TCertificadoTeste c = CertEmpresa();
    struct TCaso {
        // Each case breaks one thing only. The bytes that are no PFX come with the right password,
        // the wrong password comes with good bytes, and the PFX without a key opens correctly, so
        // each message can be tied to its own cause.
        const char* nome;
        std::string pfx, senha, mensagem;
    } casos[] = {
        {"not a PFX", "isto nao e um PFX", c.senha, "PFXDataToCertContextWinApi: DadosPFX informado não são válidos"},
        {"wrong password", c.pfx, "errada", "PFXDataToCertContextWinApi: Senha informada está errada"},
        {"no private key", PfxSemChave(c), c.senha,
         "PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada."},
    };
    for (const TCaso& caso : casos) {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        ssl.SetDadosPFX(caso.pfx);
        ssl.SetSenha(caso.senha);
        EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }), caso.mensagem) << caso.nome;
        // A failed import must not leave the facade reporting a certificate as read.
        EXPECT_FALSE(ssl.CertificadoLido()) << caso.nome;
    }
}

TEST_F(WinCryptStore, CapicomReadsAPfxFileButNotPfxBytes) {
    quiravel::test::TempFolder pasta;
    const auto arquivo = pasta.Path() / "empresa.pfx";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the facade reads it. Binary mode keeps the bytes free of newline translation.
    std::ofstream(arquivo, std::ios::binary) << CertEmpresa().pfx;

    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom);
    ssl.SetArquivoPFX(arquivo.string());
    ssl.SetSenha(CertEmpresa().senha);
    // The first request reads the file and fills in the certificate's data; the checks after it
    // depend on this load having happened.
    EXPECT_EQ(ssl.CertCNPJ(), kCNPJTeste);
    EXPECT_EQ(ssl.CertTipo(), TSSLTipoCertificado::tpcA1);
    // The source is the file's bytes now, which this back end does not read the data from.
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    // A second load starts from the stored bytes, so it fails although the first one, from the
    // file, succeeded.
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }), "Certificado Digital não Carregado!");

    // The password is still checked first.
    ssl.SetSenha("errada");
    // With the right password the same load ended in the message about no certificate being
    // loaded. Getting the password error instead shows that the PFX is opened before that point is
    // reached.
    EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
              "PFXDataToCertContextWinApi: Senha informada está errada");
}

TEST_F(WinCryptStore, PublicCertificateFromBase64) {
    auto ssl = PorDadosPFX(TSSLCryptLib::cryWinCrypt, CertEmpresa());
    ssl->CarregarCertificado();
    const std::string der = ssl->DadosCertificado().DERBase64();
    // The DER text read from the PFX is fed back in, so the same certificate is loaded again, this
    // time without its private key.
    EXPECT_TRUE(ssl->CarregarCertificadoPublico(der));
    EXPECT_EQ(ssl->DadosCertificado().CNPJ(), kCNPJTeste);
    // The company's number is still available from the certificate alone, but the A1 or A3 type is
    // not, since there is no key to tell it from.
    EXPECT_EQ(ssl->DadosCertificado().Tipo(), TSSLTipoCertificado::tpcDesconhecido);
    EXPECT_FALSE(ssl->CarregarCertificadoPublico("bm8gY2VydGlmaWNhdGU="));
    // Neither bad input raises an exception: text outside the Base64 alphabet gives false, just
    // like the input above that decodes to no certificate.
    EXPECT_FALSE(ssl->CarregarCertificadoPublico("%%%"));
}

TEST_F(WinCryptStore, TheStoreIsListedInItsOrderWithoutAskingTheKeys) {
    repositorio.Instalar("b", Emitir("SEGUNDO", "0D02"));
    repositorio.Instalar("a", Emitir("PRIMEIRO", "0D01"));
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.LerCertificadosStore();
    ASSERT_EQ(ssl.ListaCertificados().Count(), 2u);
    // The entry called a was installed after b and still comes first in the list.
    EXPECT_EQ(ssl.ListaCertificados().Items(0).RazaoSocial(), "PRIMEIRO");
    EXPECT_EQ(ssl.ListaCertificados().Items(1).NumeroSerie(), "0D02");
    // A certificate loaded by serial number reports A1 or A3. Listing leaves the type unknown,
    // because finding it out would mean opening the key.
    EXPECT_EQ(ssl.ListaCertificados().Items(1).Tipo(), TSSLTipoCertificado::tpcDesconhecido);
}

// --- The selection dialogs -------------------------------------------------------------------

class SelecaoDeCertificado : public WinCryptStore {
protected:
    // Two certificates are offered in every test of this fixture, so a test can tell the
    // configured one, 0E01, from the chosen one, 0E02.
    SelecaoDeCertificado() {
        repositorio.Instalar("a", Emitir("PRIMEIRO", "0E01"));
        repositorio.Instalar("b", Emitir("SEGUNDO", "0E02"));
    }
    // The selector outlives the test unless it is removed, and the one set by Escolher holds a
    // pointer to this fixture. Setting an empty one also brings back the default choice through
    // the environment, which another test here relies on.
    ~SelecaoDeCertificado() override { wincrypt::DefinirSeletorCertificado({}); }

    // Installs a selector that answers with serie and records what it was shown. The string is
    // captured by value because the selector runs after this method has returned. An empty string
    // stands for a cancelled dialog.
    void Escolher(std::string serie) {
        wincrypt::DefinirSeletorCertificado(
            [this, serie](const std::vector<wincrypt::TCertificadoOferecido>& oferecidos, std::string_view titulo,
                          std::string_view) {
                oferecidosVistos = oferecidos.size();
                // Copied into a string, since the view is only good for reading during the call.
                tituloVisto = titulo;
                return serie;
            });
    }

    std::size_t oferecidosVistos = 0;
    std::string tituloVisto;
};

TEST_F(SelecaoDeCertificado, TheChosenCertificateIsLoadedAndACancelledChoiceChangesNothing) {
    const std::pair<TSSLCryptLib, const char*> dialogos[] = {
        {TSSLCryptLib::cryWinCrypt, "Selecione um Certificado"},
        {TSSLCryptLib::cryCapicom, "Certificado(s) Digital(is) disponível(is)"},
    };
    for (const auto& [lib, titulo] : dialogos) {
        auto ssl = PorNumeroSerie(lib, "0E01");
        Escolher("0e 02");
        // The answer 0e 02 comes back normalized as 0E02, and it also replaces the configured
        // number 0E01.
        EXPECT_EQ(ssl->SelecionarCertificado(), "0E02") << EnumName(lib);
        // Both certificates are offered even though a serial number is already configured; the
        // dialog is not narrowed to it.
        EXPECT_EQ(oferecidosVistos, 2u);
        EXPECT_EQ(tituloVisto, titulo);
        EXPECT_EQ(ssl->NumeroSerie(), "0E02");
        EXPECT_EQ(ssl->CertRazaoSocial(), "SEGUNDO");

        Escolher("");
        EXPECT_EQ(ssl->SelecionarCertificado(), "") << EnumName(lib);
        // The earlier choice survives a cancelled dialog.
        EXPECT_EQ(ssl->NumeroSerie(), "0E02");
        Escolher("0F0F");  // not offered
        // An answer that matches none of the offered certificates has the same result as
        // cancelling.
        EXPECT_EQ(ssl->SelecionarCertificado(), "") << EnumName(lib);
    }
}

TEST_F(SelecaoDeCertificado, ByDefaultTheEnvironmentSettingNamesTheSerialNumber) {
    auto ssl = PorNumeroSerie(TSSLCryptLib::cryCapicom, "0E01");
    // The variable may already be set in the environment the tests run in, so it is removed before
    // checking that no setting means no choice.
    unsetenv(wincrypt::kVariavelNumeroSerie);
    EXPECT_EQ(ssl->SelecionarCertificado(), "");
    // The final 1 makes setenv overwrite an existing value. The blanks and the lower case check
    // that this route normalizes the number too.
    setenv(wincrypt::kVariavelNumeroSerie, " 0e02 ", 1);
    EXPECT_EQ(ssl->SelecionarCertificado(), "0E02");
    unsetenv(wincrypt::kVariavelNumeroSerie);
    // The variable is already gone, so the name comes from the serial number that the selection
    // stored in the facade.
    EXPECT_EQ(ssl->CertRazaoSocial(), "SEGUNDO");
}

// --- Keys on cards ----------------------------------------------------------------------------

class CartaoComPin : public WinCryptStore, public ::testing::WithParamInterface<wincrypt::DWORD> {
protected:
    // A hardware certificate of its own serial number per test, so that the process-wide list
    // of PINs handed starts without it.
    std::string InstalarCartao(const std::string& serie, TOpcoesEntrada o = {}) {
        // These three options are overwritten whatever the caller passes: a card's key sits in
        // hardware and cannot be exported. Others, such as bloqueado, are kept.
        o.tipoProvedor = GetParam();
        o.hardware = true;
        o.exportavel = false;
        // A default PIN lets tests sign in with 4321 without setting it, and still allows a test
        // to choose another.
        if (o.pin.empty()) o.pin = "4321";
        repositorio.Instalar("token" + serie, Emitir("EMPRESA TOKEN LTDA:" + std::string(kCNPJTeste), serie), o);
        return serie;
    }
};

TEST_P(CartaoComPin, ThePinIsHandedOncePerSerialNumberAndClearedAtUnload) {
    // Each provider type gets its own number because both runs of the test share one process, and
    // with it the list of PINs handed.
    const std::string serie = InstalarCartao(GetParam() == wincrypt::PROV_CNG ? "1A01" : "1A02");
    auto primeiro = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, serie, "4321");
    EXPECT_EQ(primeiro->CertTipo(), TSSLTipoCertificado::tpcA3);
    // Asking for the type loaded the certificate, and a load that presents a PIN records the
    // serial number in the process-wide list.
    EXPECT_TRUE(winapi::TCertificadosA3ComPin::Contem(serie));

    // While the PIN is held, another back end of the process hands none: a wrong password
    // does not reach the card.
    auto segundo = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, serie, "0000");
    // This load would fail if 0000 were presented. It succeeds because the serial number is
    // already in the list.
    EXPECT_EQ(segundo->CertTipo(), TSSLTipoCertificado::tpcA3);

    // Unloading clears the card's PIN and forgets the serial number: the next load hands it.
    primeiro->DescarregarCertificado();
    EXPECT_FALSE(winapi::TCertificadosA3ComPin::Contem(serie));
    // The load is repeated explicitly because segundo has already read its data. With the list
    // emptied, its password 0000 is now really presented.
    EXPECT_EQ(MensagemDe([&] { segundo->CarregarCertificado(); }),
              "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    // Cards block after a number of wrong attempts, so the failed PIN is dropped; keeping it would
    // let each further load use up another attempt.
    EXPECT_EQ(segundo->Senha(), "") << "a wrong PIN is not tried again";
    EXPECT_FALSE(segundo->CertificadoLido());
}

TEST_P(CartaoComPin, ACardSignsAfterItsPinAndABlockedCardRefuses) {
    const std::string serie = InstalarCartao(GetParam() == wincrypt::PROV_CNG ? "1B01" : "1B02");
    // A second card, because blocking the first would leave nothing to sign with. It needs its own
    // serial number for the lookup.
    const std::string bloqueado =
        InstalarCartao(GetParam() == wincrypt::PROV_CNG ? "1B03" : "1B04", {.bloqueado = true});
    auto ssl = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, serie, "4321");
    if (GetParam() == wincrypt::PROV_CNG) {
        // Digests are signed through legacy providers only, which do not reach a CNG key.
        EXPECT_EQ(MensagemDe([&] {
                      ssl->CalcHash(std::string_view("dados"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
                  }),
                  "O recipiente da chave não pôde ser aberto , erro: $80090016");
    } else {
        // SHA-1 is used because this key cannot be exported and so has to sign in its own
        // PROV_RSA_FULL provider, which has no SHA-2.
        const std::string assinatura =
            ssl->CalcHash(std::string_view("dados"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
        EXPECT_TRUE(ssl->ValidarHash(std::string_view("dados"), TSSLDgst::dgstSHA1, assinatura, true));
    }
    // 4321 is the correct PIN for this card as well, so the refusal comes from its blocked state
    // and not from a wrong PIN.
    auto cartaoBloqueado = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, bloqueado, "4321");
    EXPECT_EQ(MensagemDe([&] { cartaoBloqueado->CarregarCertificado(); }),
              "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
}

// Runs each CartaoComPin test once per provider type. The lambda supplies the end of the test
// name, which GoogleTest requires to be made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(LegadoECng, CartaoComPin, ::testing::Values(wincrypt::PROV_RSA_FULL, wincrypt::PROV_CNG),
                         [](const auto& info) { return info.param == wincrypt::PROV_CNG ? "Cng" : "RsaFull"; });

TEST(CheckPINError, WhichCodesRaise) {
    // The second argument decides whether a general failure raises: code 5 passes silently with
    // false and raises with true. Codes 0 and 1008 stay silent even with true, while the wrong PIN
    // code below raises even with false.
    EXPECT_EQ(MensagemDe([] { winapi::CheckPINError(0, true); }), "");
    EXPECT_EQ(MensagemDe([] { winapi::CheckPINError(1008, true); }), "");
    EXPECT_EQ(MensagemDe([] { winapi::CheckPINError(5, false); }), "");
    EXPECT_EQ(MensagemDe([] { winapi::CheckPINError(5, true); }),
              "Falha ao Definir PIN do Certificado. Erro: 00000005");
    EXPECT_EQ(MensagemDe([] { winapi::CheckPINError(0x8010006B, false); }),
              "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
}

// --- Keys that may not be exported and providers without SHA-2 --------------------------------

TEST_F(WinCryptStore, AKeyThatMayNotBeExportedSignsInItsOwnProvider) {
    const TCertificadoTeste exportavel = Emitir("EXPORTAVEL", "2A01");
    const TCertificadoTeste preso = Emitir("PRESO", "2A02");
    repositorio.Instalar("exportavel", exportavel);
    // The two entries differ in this option and in their keys, so the different outcome for
    // SHA-256 below comes from the export permission.
    repositorio.Instalar("preso", preso, {.exportavel = false});
    const std::string_view dados = "conteudo assinado";

    // An exportable key of a provider without SHA-2 is moved into the AES provider.
    auto ssl = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, "2A01", exportavel.senha);
    const std::string sha256 = ssl->CalcHash(dados, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
    auto openssl = PorDadosPFX(TSSLCryptLib::cryOpenSSL, exportavel);
    // Verified with the original PFX through OpenSSL, which shows that moving the key to another
    // provider did not change it.
    EXPECT_TRUE(openssl->ValidarHash(dados, TSSLDgst::dgstSHA256, sha256, true));

    // Its PFX comes out with the key and the chain, under the facade's password.
    TDFeSSL exportado;
    exportado.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    // A round trip: the exported bytes must open with the password configured in ssl, and the key
    // inside must sign and verify on its own.
    exportado.SetDadosPFX(ssl->SSLCryptClass().GetCertPFXData());
    exportado.SetSenha(exportavel.senha);
    EXPECT_EQ(exportado.CertRazaoSocial(), "EXPORTAVEL");
    EXPECT_TRUE(exportado.ValidarHash(dados, TSSLDgst::dgstSHA256,
                                      exportado.CalcHash(dados, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true),
                                      true));

    // One that may not be exported stays in a provider that has no SHA-256.
    auto semExportar = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, "2A02", preso.senha);
    const std::string sha1 = semExportar->CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
    EXPECT_TRUE(PorDadosPFX(TSSLCryptLib::cryOpenSSL, preso)->ValidarHash(dados, TSSLDgst::dgstSHA1, sha1, true));
    // SHA-1 has just worked with the same object, so the certificate and its key are usable and
    // only the algorithm is refused.
    EXPECT_EQ(MensagemDe([&] { semExportar->CalcHash(dados, TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true); }),
              "O Provedor de Criptografia não suporta o algoritmo: dgstSHA256 , erro: $80090008");
    // Checks the exception's type, while the next call checks its text. The second call also shows
    // that the refusal repeats.
    EXPECT_THROW(semExportar->SSLCryptClass().GetCertPFXData(), EZORiDFeExceptionNoPrivateKey);
    EXPECT_EQ(MensagemDe([&] { semExportar->SSLCryptClass().GetCertPFXData(); }),
              "Certificado não permite Exportar Chave Privada.");
}

TEST_F(WinCryptStore, TheOtherSignersSignWithAStoreCertificate) {
    const TCertificadoTeste loja = Emitir("LOJA", "6A01");
    const TCertificadoTeste preso = Emitir("PRESO", "6A02");
    repositorio.Instalar("loja", loja);
    repositorio.Instalar("preso", preso, {.exportavel = false});
    // An external verifier, so that a signature is not judged only by the code that made it.
    test::TVerificadorXmlsec1 xmlsec1;
    for (TSSLXmlSignLib assinador : {TSSLXmlSignLib::xsLibXml2, TSSLXmlSignLib::xsXmlSec}) {
        auto ssl = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, "6A01", loja.senha);
        ssl->SetSSLXmlSignLib(assinador);
        const std::string assinado = ssl->Assinar(test::NfceDeTeste(), "NFe", "infNFe");
        EXPECT_TRUE(xmlsec1.Verifica(assinado)) << EnumName(assinador);
        // The libxml2 signer checks the digest and the signature through this back end.
        std::string msg;
        EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infNFe")) << EnumName(assinador) << " " << msg;
    }
    // The xmlsec signer takes the key as PFX bytes, which a key that may not be exported
    // does not give.
    auto ssl = PorNumeroSerie(TSSLCryptLib::cryWinCrypt, "6A02", preso.senha);
    ssl->SetSSLXmlSignLib(TSSLXmlSignLib::xsXmlSec);
    // The template argument names the expected exception type, so type and message are checked in
    // one call.
    EXPECT_EQ(MensagemDe<EZORiDFeExceptionNoPrivateKey>([&] { ssl->Assinar(test::NfceDeTeste(), "NFe", "infNFe"); }),
              "Certificado não permite Exportar Chave Privada.");
}

// --- Digests and signatures -------------------------------------------------------------------

TEST_F(WinCryptStore, SignaturesAreAsLongAsTheKeyAndVerifyIndependently) {
    // An RSA signature is as long as the key's modulus: 1024 bits give 128 bytes, 2048 give 256
    // and 4096 give 512, whatever the digest.
    for (const int bits : {1024, 2048, 4096}) {
        // The key size is part of the serial number, for example 3A2048, which keeps the three
        // certificates apart in the one store.
        const TCertificadoTeste c = Emitir("CHAVE " + std::to_string(bits), "3A" + std::to_string(bits), bits);
        repositorio.Instalar("chave" + std::to_string(bits), c);
        for (TSSLCryptLib lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryCapicom}) {
            auto ssl = PorNumeroSerie(lib, "3A" + std::to_string(bits), c.senha);
            for (TSSLDgst dgst : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256, TSSLDgst::dgstSHA512}) {
                const std::string_view dados = "<SignedInfo/>";
                // The last argument asks for a signature made with the certificate's key; without
                // it CalcHash returns the plain digest. The signature comes back as raw bytes, so
                // its size can be compared directly.
                const std::string assinatura = ssl->CalcHash(dados, dgst, TSSLHashOutput::outBinary, true);
                EXPECT_EQ(assinatura.size(), static_cast<std::size_t>(bits / 8)) << bits << EnumName(dgst);
                EXPECT_TRUE(PorDadosPFX(TSSLCryptLib::cryOpenSSL, c)->ValidarHash(dados, dgst, assinatura, true))
                    << bits << EnumName(dgst);
                EXPECT_TRUE(ssl->ValidarHash(dados, dgst, assinatura, true));
                // One added blank makes a different text even though the XML means the same, so
                // the signature must not verify.
                EXPECT_FALSE(ssl->ValidarHash(std::string_view("<SignedInfo />"), dgst, assinatura, true));
            }
        }
    }
}

TEST_F(WinCryptStore, ADigestMatchesOnlyAsTheWholeValue) {
    auto ssl = PorDadosPFX(TSSLCryptLib::cryWinCrypt, CertEmpresa());
    const std::string digest = ssl->CalcHash(std::string_view("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
    // The SHA-1 digest of abc, 20 raw bytes, written out so that the result is not compared with
    // another run of the same code.
    EXPECT_EQ(digest,
              std::string("\xA9\x99\x3E\x36\x47\x06\x81\x6A\xBA\x3E\x25\x71\x78\x50\xC2\x6C\x9C\xD0\xD8\x9D", 20));
    EXPECT_TRUE(ssl->ValidarHash(std::string_view("abc"), TSSLDgst::dgstSHA1, digest));
    // The right digest sits inside a longer value, 24 bytes in all, so finding it somewhere in the
    // text must not count as a match.
    EXPECT_FALSE(ssl->ValidarHash(std::string_view("abc"), TSSLDgst::dgstSHA1, "xx" + digest + "yy"));
    // The first 19 of the 20 bytes are correct, which rules out a comparison that stops at the
    // shorter length.
    EXPECT_FALSE(ssl->ValidarHash(std::string_view("abc"), TSSLDgst::dgstSHA1, digest.substr(0, 19)));
    EXPECT_FALSE(ssl->ValidarHash(std::string_view("abd"), TSSLDgst::dgstSHA1, digest));
}

TEST_F(WinCryptStore, DigestsTheProvidersDoNotHave) {
    for (TSSLCryptLib lib : {TSSLCryptLib::cryWinCrypt, TSSLCryptLib::cryCapicom}) {
        auto ssl = PorDadosPFX(lib, CertEmpresa());
        // The message names the back end's class, so the expected text depends on the library
        // under test.
        const std::string classe = lib == TSSLCryptLib::cryWinCrypt ? "TDFeWinCrypt" : "TDFeCapicom";
        EXPECT_EQ(MensagemDe([&] { ssl->CalcHash(std::string_view("abc"), TSSLDgst::dgstRMD160); }),
                  "Digest dgstRMD160 não suportado em " + classe);
        // A starts-with check: rfind from position 0 can match only at the beginning. The version
        // after the name may vary, and both back ends report the same library.
        EXPECT_EQ(ssl->SSLCryptClass().Versao().rfind("crypt32.dll ", 0), 0u);
    }
}

// --- The other names of a certificate ----------------------------------------------------------

TEST(AdjustAnsiOID, TheLengthIsNeverTakenBeyondTheBytes) {
    // A value with tag 04 loses its header, and its length is cut to the bytes present. Length 0E
    // is 14, which fits the first case. In the third, 81 says one length byte follows, 03, so
    // abcdef gives abc. In the fourth, 82 announces two length bytes but only one is there, so the
    // result is empty. Another tag, or a lone tag byte, comes back unchanged. The text is appended
    // separately because a \x escape would swallow following hex digits such as 1 or a.
    const std::pair<std::string, std::string> casos[] = {
        {std::string("\x04\x0E") + "11222333000181", "11222333000181"},
        {std::string("\x04\x0E") + "1122", "1122"},  // says 14, holds 4
        {std::string("\x04\x81\x03") + "abcdef", "abc"},
        {std::string("\x04\x82\x01", 3), ""},  // the length itself is cut
        {std::string("\x0C\x03") + "abc", std::string("\x0C\x03") + "abc"},
        {std::string("\x04"), std::string("\x04")},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(winapi::AdjustAnsiOID(entrada), esperado);
}

}  // namespace
}  // namespace zori
