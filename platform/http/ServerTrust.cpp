#include "platform/http/ServerTrust.h"

#include "platform/FileReading.h"
#include "platform/ProgramFolder.h"
#include "platform/crypto/OpenSSLHandles.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>

namespace zori::http {
namespace {

std::mutex gLock;
TConfiancaServidor gConfianca;

// Every certificate of a PEM text goes into the store; false when none could be read.
bool AdicionarPem(X509_STORE* store, const std::string& pem) {
    openssl::TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return false;
    int lidos = 0;
    for (;;) {
        openssl::TX509 cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!cert) break;
        // A root already in the store is not an error.
        X509_STORE_add_cert(store, cert.get());
        ++lidos;
    }
    ERR_clear_error();
    return lidos > 0;
}

}  // namespace

TConfiancaServidor ConfiancaServidor() {
    std::lock_guard guard(gLock);
    return gConfianca;
}

void DefinirConfiancaServidor(const TConfiancaServidor& Valor) {
    std::lock_guard guard(gLock);
    gConfianca = Valor;
}

bool AdicionarRaizesExtras(X509_STORE* Store) {
    const TConfiancaServidor confianca = ConfiancaServidor();
    const std::filesystem::path arquivo =
        confianca.ArquivoCAs.empty() ? ProgramFolder() / "ICPBrasil.pem" : confianca.ArquivoCAs;
    bool ok = true;
    std::error_code erro;
    if (std::filesystem::is_regular_file(arquivo, erro)) {
        // A file that cannot be read is empty, which holds no certificate.
        ok = AdicionarPem(Store, ReadFileBytes(arquivo));
    }
    if (!confianca.CAsPem.empty() && !AdicionarPem(Store, confianca.CAsPem)) ok = false;
    return ok;
}

}  // namespace zori::http
