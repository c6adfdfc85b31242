// The one store of trusted roots of the process: built once, shared, and built again only
// when the trust file or the roots given in memory change.
#include "platform/http/TrustStore.h"

#include "platform/crypto/OpenSSLHandles.h"
#include "platform/http/ServerTrust.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>

#include <filesystem>
#include <fstream>

namespace zori::http {
namespace {

void Escrever(const std::filesystem::path& arquivo, const std::string& texto) {
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << texto;
}

// Whether the store holds a root of this subject.
bool Confia(X509_STORE* store, const std::string& certPem) {
    openssl::TBio bio(BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size())));
    openssl::TX509 cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    STACK_OF(X509)* todos = X509_STORE_get1_all_certs(store);
    bool achou = false;
    for (int i = 0; i < sk_X509_num(todos); ++i) achou = achou || X509_cmp(sk_X509_value(todos, i), cert.get()) == 0;
    sk_X509_pop_free(todos, X509_free);
    return achou;
}

class RepositorioConfiancaTest : public ::testing::Test {
protected:
    void TearDown() override { DefinirConfiancaServidor({}); }

    void UsarArquivo(const std::filesystem::path& arquivo) {
        TConfiancaServidor c;
        c.ArquivoCAs = arquivo;
        DefinirConfiancaServidor(c);
    }

    quiravel::test::TempFolder pasta_;
};

TEST_F(RepositorioConfiancaTest, OneStoreUntilTheTrustFileOrTheRootsInMemoryChange) {
    const test::TAutoridadeTeste outra({{"C", "BR"}, {"CN", "AC OUTRA"}}, "0C");
    const std::string primeira = test::Pki().CaPem(), segunda = outra.CaPem();
    const std::filesystem::path arquivo = pasta_.Path() / "ICPBrasil.pem";
    Escrever(arquivo, primeira);
    UsarArquivo(arquivo);

    const std::shared_ptr<X509_STORE> inicial = RepositorioConfianca();
    ASSERT_TRUE(inicial);
    EXPECT_EQ(RepositorioConfianca(), inicial) << "nothing changed: the same store";
    EXPECT_TRUE(Confia(inicial.get(), primeira));

    // Another file in place of the first (another size): a new store with its roots only.
    Escrever(arquivo, segunda + "\n");
    const std::shared_ptr<X509_STORE> novo = RepositorioConfianca();
    ASSERT_TRUE(novo);
    EXPECT_NE(novo, inicial);
    EXPECT_TRUE(Confia(novo.get(), segunda));
    EXPECT_FALSE(Confia(novo.get(), primeira));
    EXPECT_TRUE(Confia(inicial.get(), primeira)) << "a store handed out is never changed";

    // Roots given in memory, then another path.
    TConfiancaServidor c;
    c.ArquivoCAs = arquivo;
    c.CAsPem = primeira;
    DefinirConfiancaServidor(c);
    const std::shared_ptr<X509_STORE> comMemoria = RepositorioConfianca();
    EXPECT_NE(comMemoria, novo);
    EXPECT_TRUE(Confia(comMemoria.get(), primeira));
    UsarArquivo(pasta_.Path() / "nenhum.pem");
    EXPECT_FALSE(Confia(RepositorioConfianca().get(), segunda));
}

TEST_F(RepositorioConfiancaTest, AnUnreadableTrustFileGivesNoStoreUntilItIsMended) {
    const std::filesystem::path arquivo = pasta_.Path() / "ICPBrasil.pem";
    Escrever(arquivo, "não é PEM");
    UsarArquivo(arquivo);
    EXPECT_FALSE(RepositorioConfianca());
    EXPECT_FALSE(RepositorioConfianca()) << "tried again, still unreadable";
    Escrever(arquivo, test::Pki().CaPem());
    EXPECT_TRUE(RepositorioConfianca());
}

}  // namespace
}  // namespace zori::http
