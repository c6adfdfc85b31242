#pragma once
// What the HTTP client's TLS layer can tell of the loaded OpenSSL library: which protocol
// methods it offers, whether it is newer than 1.0.0 and its version text.
#include <memory>
#include <string>
#include <string_view>

namespace zori::http {

class TOpenSSLBinding {
public:
    virtual ~TOpenSSLBinding() = default;
    // Whether the library offers the method of that name ("TLSv1_2_method", "TLS_method",
    // "SSLv23_method"). "SSLv2_method" and "SSLv3_method" never count as offered: those
    // protocols are not used on this platform whatever the library still carries.
    virtual bool OfereceMetodo(std::string_view Nome) const;
    virtual bool NovaQue100() const;
    // The library's version text ("OpenSSL 3.0.x ...").
    virtual std::string Versao() const;
};

// The library this process loaded.
std::shared_ptr<const TOpenSSLBinding> OpenSSLCarregado();

}  // namespace zori::http
