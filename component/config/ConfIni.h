#pragma once
// How the configuration tree stores its settings in an INI file: integers and enumerations
// as numbers (the member's ordinal), Booleans as "1" and "0", texts as they are. Every read
// takes the current value as its default. The rows of CamposConf.h write and read through
// these forms.
#include "platform/IniFile.h"
#include "platform/StrUtils.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace zori::confini {

inline std::string IntegerText(long long Value) { return std::to_string(Value); }

inline std::string BoolText(bool Value) { return Value ? "1" : "0"; }

inline long long ReadInteger(const TMemIniFile& Ini, std::string_view Section, std::string_view Key, long long Atual) {
    return StrToInt64Def(Ini.ReadString(Section, Key, ""), Atual);
}

template <class E>
constexpr long long Ordinal(E Value) {
    return static_cast<long long>(static_cast<std::underlying_type_t<E>>(Value));
}

template <class E>
std::string EnumText(E Value) {
    return IntegerText(Ordinal(Value));
}

// An ordinal outside the enumeration (a hand-edited file) keeps the current value rather
// than making a value no code table knows.
template <class E>
E ReadEnum(const TMemIniFile& Ini, std::string_view Section, std::string_view Key, E Atual, E Ultimo) {
    const long long valor = ReadInteger(Ini, Section, Key, static_cast<long long>(Atual));
    if (valor < 0 || valor > static_cast<long long>(Ultimo)) return Atual;
    return static_cast<E>(valor);
}

}  // namespace zori::confini
