#include "platform/http/TrustStore.h"

#include "platform/ProgramFolder.h"
#include "platform/http/ServerTrust.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

namespace zori::http {
namespace {

// What a store was built from; a store is rebuilt when any of it differs.
struct TOrigem {
    std::filesystem::path arquivo;
    bool existe = false;
    std::uintmax_t tamanho = 0;
    std::int64_t modificadoSegundos = 0;
    long modificadoNanossegundos = 0;
    std::string pem;

    bool operator==(const TOrigem&) const = default;
};

TOrigem OrigemAtual() {
    const TConfiancaServidor confianca = ConfiancaServidor();
    TOrigem origem;
    origem.arquivo = confianca.ArquivoCAs.empty() ? ProgramFolder() / "ICPBrasil.pem" : confianca.ArquivoCAs;
    origem.pem = confianca.CAsPem;
    // One look at the file per connection: type, size and modification time together.
    struct stat estado {};
    origem.existe = ::stat(origem.arquivo.c_str(), &estado) == 0 && S_ISREG(estado.st_mode);
    if (origem.existe) {
        origem.tamanho = static_cast<std::uintmax_t>(estado.st_size);
        origem.modificadoSegundos = estado.st_mtim.tv_sec;
        origem.modificadoNanossegundos = estado.st_mtim.tv_nsec;
    }
    return origem;
}

// libcurl's own bundle and folder of system roots, as it would load them for a connection.
struct TRaizesDoSistema {
    std::string arquivo, pasta;
};

TRaizesDoSistema RaizesDoSistema() {
    static const TRaizesDoSistema raizes = [] {
        TRaizesDoSistema r;
        CURL* e = curl_easy_init();
        char* texto = nullptr;
        if (e && curl_easy_getinfo(e, CURLINFO_CAINFO, &texto) == CURLE_OK && texto) r.arquivo = texto;
        texto = nullptr;
        if (e && curl_easy_getinfo(e, CURLINFO_CAPATH, &texto) == CURLE_OK && texto) r.pasta = texto;
        if (e) curl_easy_cleanup(e);
        return r;
    }();
    return raizes;
}

std::shared_ptr<X509_STORE> Construir() {
    std::shared_ptr<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
    if (!store) return nullptr;
    const TRaizesDoSistema sistema = RaizesDoSistema();
    // A missing system bundle leaves only the extra roots, as it does for libcurl.
    if (!sistema.arquivo.empty()) X509_STORE_load_file(store.get(), sistema.arquivo.c_str());
    if (!sistema.pasta.empty()) X509_STORE_load_path(store.get(), sistema.pasta.c_str());
    ERR_clear_error();
    if (!AdicionarRaizesExtras(store.get())) return nullptr;
    // The chain rules libcurl sets on the store it fills itself.
    X509_STORE_set_flags(store.get(), X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
}

std::mutex gLock;
TOrigem gOrigem;
std::shared_ptr<X509_STORE> gStore;

}  // namespace

std::shared_ptr<X509_STORE> RepositorioConfianca() {
    TOrigem origem = OrigemAtual();
    std::lock_guard guard(gLock);
    if (gStore && origem == gOrigem) return gStore;
    gStore = Construir();
    gOrigem = std::move(origem);
    return gStore;
}

}  // namespace zori::http
