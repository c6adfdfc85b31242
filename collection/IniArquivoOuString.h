#pragma once
// The INI forms (of a document, of an event batch) are handed over either as the INI text
// itself or as the name of a file holding it; this tells the two apart and loads either.
#include <string_view>

#include "platform/IniFile.h"

namespace zori {

// The INI text itself when it holds "[", "]" and "=", else the INI file of that name.
// Raises EZORiNFeException "String INI informada não é válida." for a text that is neither
// (empty, longer than 254 characters, or holding "<" and ">"), and EZORiNFeException
// "Arquivo: <name> não encontrado." for a missing file.
TMemIniFile LerIniArquivoOuString(std::string_view AIniString);

}  // namespace zori
