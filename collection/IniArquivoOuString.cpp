/*
 * Tells INI text from a file name by content alone, before touching the disk. A path that itself
 * contains "[", "]" and "=" is therefore parsed as text and never opened.
 */
#include "collection/IniArquivoOuString.h"

#include <filesystem>

#include "platform/Charset.h"
#include "platform/FileReading.h"
#include "platform/ZORiDFeException.h"

namespace zori {
namespace {

constexpr std::size_t kMaiorNomeDeArquivo = 254;

bool Contem(std::string_view texto, char c) { return texto.find(c) != std::string_view::npos; }

}  // namespace

TMemIniFile LerIniArquivoOuString(std::string_view AIniString) {
    if (Contem(AIniString, '[') && Contem(AIniString, ']') && Contem(AIniString, '=')) return TMemIniFile(AIniString);
    if (AIniString.empty() || CodePointCount(AIniString) > kMaiorNomeDeArquivo ||
        (Contem(AIniString, '<') && Contem(AIniString, '>')))
        throw EZORiNFeException("String INI informada não é válida.");
    const std::filesystem::path arquivo{std::string(AIniString)};
    std::error_code erro;
    // With the error code passed, a path that cannot be examined yields false instead of a
    // filesystem exception, so it raises the same error as a directory.
    if (!std::filesystem::is_regular_file(arquivo, erro))
        throw EZORiNFeException("Arquivo: " + std::string(AIniString) + " não encontrado.");
    return TMemIniFile(ReadFileBytes(arquivo));
}

}  // namespace zori
