#include "platform/http/TrustStore.h"

#include "platform/ProgramFolder.h"
#include "platform/http/ServerTrust.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>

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
    std::filesystem::file_time_type modificado{};
    std::string pem;

    bool operator==(const TOrigem&) const = default;
};

TOrigem OrigemAtual() {
    const TConfiancaServidor confianca = ConfiancaServidor();
    TOrigem origem;
    origem.arquivo = confianca.ArquivoCAs.empty() ? ProgramFolder() / "ICPBrasil.pem" : confianca.ArquivoCAs;
    origem.pem = confianca.CAsPem;
    std::error_code erro;
    origem.existe = std::filesystem::is_regular_file(origem.arquivo, erro);
    if (origem.existe) {
        origem.tamanho = std::filesystem::file_size(origem.arquivo, erro);
        origem.modificado = std::filesystem::last_write_time(origem.arquivo, erro);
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
