#include "tests/model/LocalePtBR.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/support/TempFolder.h"

namespace zori::teste {
namespace {

constexpr const char* kNome = "pt_BR.UTF-8";

std::optional<std::locale> Abrir() {
    try {
        return std::locale(kNome);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::optional<std::locale> Carregar() {
    if (auto instalado = Abrir()) return instalado;
    static quiravel::test::TempFolder pasta;  // lives until the test process ends
    const std::string comando = "localedef -i pt_BR -f UTF-8 '" + (pasta.Path() / kNome).string() + "' >/dev/null 2>&1";
    if (std::system(comando.c_str()) != 0) return std::nullopt;
    // glibc looks for locales along LOCPATH each time one is loaded (the C library's
    // setlocale included), so it stays set for the rest of this test process.
    const std::string caminho = pasta.Path().string() + ":/usr/lib/locale";
    setenv("LOCPATH", caminho.c_str(), 1);
    return Abrir();
}

}  // namespace

std::optional<std::locale> LocalePtBR() {
    static const std::optional<std::locale> locale = Carregar();
    return locale;
}

LocaleGlobal::LocaleGlobal(const std::optional<std::locale>& locale) {
    const char* atual = std::setlocale(LC_ALL, nullptr);
    anteriorC_ = atual ? atual : "C";
    if (!locale) return;
    anteriorCpp_ = std::locale::global(*locale);  // a named locale also sets the C library's
    const char* posto = std::setlocale(LC_ALL, nullptr);
    ativo_ = posto && std::string(posto) == kNome;
}

LocaleGlobal::~LocaleGlobal() {
    std::locale::global(anteriorCpp_);
    std::setlocale(LC_ALL, anteriorC_.c_str());
}

}  // namespace zori::teste
