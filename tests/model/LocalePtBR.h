#pragma once
// The Brazilian locale, whose decimal separator is a comma, for tests that prove output does
// not depend on the process locale. Debian ships its definition but compiles only the
// locales an administrator selects, so when pt_BR.UTF-8 is not installed it is compiled
// once per test process with localedef into a temporary folder.
#include <clocale>
#include <locale>
#include <optional>
#include <string>

namespace zori::teste {

// The loaded locale, or nothing when it can be neither found nor compiled.
std::optional<std::locale> LocalePtBR();

// Puts a locale in force for the C library and for C++ streams while the object lives.
class LocaleGlobal {
public:
    explicit LocaleGlobal(const std::optional<std::locale>& locale);
    ~LocaleGlobal();
    LocaleGlobal(const LocaleGlobal&) = delete;
    LocaleGlobal& operator=(const LocaleGlobal&) = delete;
    bool Ativo() const { return ativo_; }

private:
    std::locale anteriorCpp_;
    std::string anteriorC_;
    bool ativo_ = false;
};

}  // namespace zori::teste
