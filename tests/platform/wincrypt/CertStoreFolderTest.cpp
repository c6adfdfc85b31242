// The certificate store kept as folders: each entry's PFX is opened once while its files stay
// as they are and read again when one of them changes, and the key containers of an imported
// PFX live as long as a certificate refers to them.
#include "platform/Charset.h"
#include "platform/Exception.h"
#include "platform/crypto/CertContext.h"
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/CryptProv.h"
#include "platform/windows/wincrypt/PFX.h"
#include "platform/windows/wincrypt/WinCryptHandles.h"
#include "tests/support/RepositorioDeTeste.h"
#include "tests/support/TestPki.h"
#include "tests/support/Umask.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace zori::wincrypt {
namespace {

using test::CertEmpresa;

std::vector<PCCERT_CONTEXT> Abrir(TStoreHandle& store) {
    store.reset(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, nullptr,
                              CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, u"My"));
    std::vector<PCCERT_CONTEXT> contextos;
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(store.get(), nullptr); c != nullptr;
         c = CertEnumCertificatesInStore(store.get(), c))
        contextos.push_back(c);
    return contextos;
}

bool Hardware(PCCERT_CONTEXT c) {
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE h = nullptr;
    DWORD especificacao = 0;
    BOOL liberar = FALSE;
    EXPECT_TRUE(CryptAcquireCertificatePrivateKey(c, 0, nullptr, &h, &especificacao, &liberar));
    TProvedorHandle provedor(static_cast<HCRYPTPROV>(h));
    DWORD tipo = 0;
    DWORD tamanho = sizeof tipo;
    EXPECT_TRUE(CryptGetProvParam(provedor.get(), PP_IMPTYPE, reinterpret_cast<BYTE*>(&tipo), &tamanho, 0));
    return tipo == CRYPT_IMPL_HARDWARE;
}

TEST(CertStoreFolder, AnEntryIsOpenedOnceWhileItsFilesStayAsTheyAre) {
    test::TRepositorioDeTeste repositorio;
    repositorio.Instalar("empresa", CertEmpresa());
    const unsigned long antes = http::TCertContext::AberturasPFX();
    TStoreHandle store;
    ASSERT_EQ(Abrir(store).size(), 1u);
    ASSERT_EQ(Abrir(store).size(), 1u);
    EXPECT_EQ(http::TCertContext::AberturasPFX() - antes, 1u);
    EXPECT_FALSE(Hardware(Abrir(store).front()));

    // The INI rewritten (now a card): the entry is read again, with its new settings.
    repositorio.Instalar("empresa", CertEmpresa(), {.hardware = true, .pin = "1111"});
    EXPECT_TRUE(Hardware(Abrir(store).front()));
    EXPECT_EQ(http::TCertContext::AberturasPFX() - antes, 2u);

    // A store that is no plain folder name is not opened.
    EXPECT_EQ(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, nullptr, CERT_SYSTEM_STORE_CURRENT_USER, u"../My"), nullptr);
    EXPECT_EQ(GetLastError(), E_INVALIDARG);
}

TEST(CertStoreFolder, AnEntryIsWrittenForItsOwnerAloneWhateverTheUmask) {
    test::TRepositorioDeTeste repositorio;
    const std::filesystem::path raiz = repositorio.Pasta() / "certstore";  // created too
    DefinirPastaDoRepositorio(raiz);
    {
        const quiravel::test::Umask umask(022);
        repositorio.Instalar("empresa", CertEmpresa(), {.hardware = true, .pin = "1234"});
        repositorio.Instalar("empresa", CertEmpresa());  // replaced: the new files are the owner's too
    }
    using quiravel::test::ModeOf;
    for (const std::filesystem::path& pasta : {raiz, raiz / "CurrentUser", raiz / "CurrentUser" / "My"})
        EXPECT_EQ(ModeOf(pasta.c_str()), 0700) << pasta;
    for (const char* arquivo : {"empresa.pfx", "empresa.ini"})
        EXPECT_EQ(ModeOf((raiz / "CurrentUser" / "My" / arquivo).c_str()), 0600) << arquivo;
    TStoreHandle store;
    EXPECT_EQ(Abrir(store).size(), 1u);
}

TEST(CertStoreFolder, AValueWithAControlCharacterIsRefusedBeforeAnythingIsWritten) {
    test::TRepositorioDeTeste repositorio;
    const test::TOpcoesEntrada comQuebra[] = {
        {.senha = "1234\nHardware=1"},
        {.senha = "1234\r"},
        {.nomeProvedor = "Provedor\tX"},
        {.hardware = true, .pin = "12\n34"},
    };
    for (const test::TOpcoesEntrada& opcoes : comQuebra) {
        try {
            repositorio.Instalar("empresa", CertEmpresa(), opcoes);
            ADD_FAILURE() << "accepted";
        } catch (const EZORiException& e) {
            const std::string texto = e.what();
            EXPECT_NE(texto.find("caractere de controle"), std::string::npos) << texto;
            EXPECT_EQ(texto.find("1234"), std::string::npos) << "the secret is not shown: " << texto;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(repositorio.Pasta() / "CurrentUser" / "My" / "empresa.ini"));
    // Other characters outside ASCII are kept as they are.
    EXPECT_NO_THROW(repositorio.Instalar("empresa", CertEmpresa(), {.nomeProvedor = "Provedor São"}));
}

TEST(CertStoreFolder, AStoreOthersCanReadIsStillReadAndWarnedAbout) {
    test::TRepositorioDeTeste repositorio;
    std::vector<std::string> avisos;
    DefinirAvisoDoRepositorio([&](const std::string& aviso) { avisos.push_back(aviso); });
    repositorio.Instalar("empresa", CertEmpresa());
    const std::filesystem::path ini = repositorio.Pasta() / "CurrentUser" / "My" / "empresa.ini";
    TStoreHandle store;
    EXPECT_EQ(Abrir(store).size(), 1u);
    EXPECT_TRUE(avisos.empty());

    // An older store, written under the umask: read as before, with one warning per file.
    ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
    std::ofstream(ini, std::ios::app) << "\n";  // a new version of the entry, read anew
    EXPECT_EQ(Abrir(store).size(), 1u);
    DefinirAvisoDoRepositorio(nullptr);
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_NE(avisos[0].find(ini.string()), std::string::npos) << avisos[0];
    EXPECT_NE(avisos[0].find("0644"), std::string::npos) << avisos[0];
}

TEST(CertStoreFolder, AnImportedKeysContainerGoesWithItsLastCertificate) {
    const std::u16string senha = Utf8ToUtf16(CertEmpresa().senha);
    CRYPT_DATA_BLOB pfx{static_cast<DWORD>(CertEmpresa().pfx.size()),
                        reinterpret_cast<BYTE*>(const_cast<char*>(CertEmpresa().pfx.data()))};
    TStoreHandle store(PFXImportCertStore(&pfx, senha.c_str(), CRYPT_EXPORTABLE));
    ASSERT_TRUE(store);
    // The certificate with its key first, then the chain that came with it.
    TContextoHandle contexto(CertEnumCertificatesInStore(store.get(), nullptr));
    ASSERT_TRUE(contexto);
    const std::string nome = RecipienteDoContexto(contexto.get())->Nome();
    EXPECT_TRUE(AbrirRecipiente(nome));
    TContextoHandle cadeia(CertEnumCertificatesInStore(store.get(), CertDuplicateCertificateContext(contexto.get())));
    ASSERT_TRUE(cadeia);
    EXPECT_FALSE(RecipienteDoContexto(cadeia.get()));

    store.reset();
    EXPECT_TRUE(AbrirRecipiente(nome)) << "the certificate still refers to it";
    contexto.reset();
    EXPECT_FALSE(AbrirRecipiente(nome));
}

}  // namespace
}  // namespace zori::wincrypt
