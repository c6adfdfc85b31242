#include "platform/http/OpenSSLBinding.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <dlfcn.h>

namespace zori::http {

bool TOpenSSLBinding::OfereceMetodo(std::string_view Nome) const {
    if (Nome == "SSLv2_method" || Nome == "SSLv3_method") return false;
    // The TLS library is linked into the program, so its exported symbols are visible.
    SSL_library_init();
    return dlsym(RTLD_DEFAULT, std::string(Nome).c_str()) != nullptr;
}

bool TOpenSSLBinding::NovaQue100() const { return OpenSSL_version_num() > 0x10000000UL; }

std::string TOpenSSLBinding::Versao() const { return OpenSSL_version(OPENSSL_VERSION); }

std::shared_ptr<const TOpenSSLBinding> OpenSSLCarregado() {
    static const auto binding = std::make_shared<const TOpenSSLBinding>();
    return binding;
}

}  // namespace zori::http
