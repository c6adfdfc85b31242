#pragma once
// A password in clear for the length of one call: the bytes are overwritten when the
// object goes, so the clear text does not linger in freed memory. Settings keep passwords
// scrambled (StrCrypt.h) and make one of these only to open a certificate.
#include <string>
#include <string_view>

namespace zori {

class TSenhaEmClaro {
public:
    explicit TSenhaEmClaro(std::string Texto) : FTexto(std::move(Texto)) {}
    ~TSenhaEmClaro();
    TSenhaEmClaro(const TSenhaEmClaro&) = delete;
    TSenhaEmClaro& operator=(const TSenhaEmClaro&) = delete;

    std::string_view Texto() const { return FTexto; }
    // NUL-terminated, for the library calls that take a C string.
    const char* CTexto() const { return FTexto.c_str(); }

private:
    std::string FTexto;
};

}  // namespace zori
