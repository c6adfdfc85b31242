/*
 * Turns the mark of the registered voidings into text and back. The text opens with a version
 * line, goes on with one line for each thing kept, and ends with a seal holding the digest of all
 * that comes before it. Reading goes in the same order: the version, then the seal, then each line
 * by its first word. It is all or nothing: one line that does not fit its form discards the whole
 * mark, so a partly read mark is not taken for a complete one.
 */
#include "app/cupom/inutilizacao/TextoDaMarca.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/Exception.h"
#include "platform/HexText.h"

namespace quiravel {
namespace {

constexpr std::string_view kVersao = "versao 2";
constexpr std::string_view kSelo = "fim ";

// A path with a line break would be read back as two lines and spoil the whole mark. Its entry is
// left out instead, which for a folder means that it is read again at the next search.
bool CabeNumaLinha(std::string_view Campo) { return Campo.find('\n') == std::string_view::npos; }

// The line's next field, up to a blank, taken off the line.
std::string_view Campo(std::string_view& Linha) {
    // Without a blank, find gives the largest size value and min brings it to the end of the line:
    // "12 7" gives "12" and leaves "7", and "7" then leaves an empty line. Further calls give
    // empty fields.
    const std::size_t fim = std::min(Linha.find(' '), Linha.size());
    const std::string_view campo = Linha.substr(0, fim);
    Linha.remove_prefix(std::min(fim + 1, Linha.size()));
    return campo;
}

// The whole text must be the number: an empty text, "12a" and a value too large for the type are
// all refused.
template <typename T>
bool Numero(std::string_view Texto, T& Valor) {
    const auto [fim, erro] = std::from_chars(Texto.data(), Texto.data() + Texto.size(), Valor);
    return !Texto.empty() && erro == std::errc() && fim == Texto.data() + Texto.size();
}

bool LerRegistro(std::string_view Linha, TMarcaDasInutilizacoes& Marca) {
    TRegistroDeReferencia registro;
    // The && runs from left to right, so the fields are taken in the order TextoDaMarca writes
    // them. The last number takes all that remains of the line, so an extra field makes it fail.
    const bool lido = Numero(Campo(Linha), registro.Sequencial) && Numero(Campo(Linha), registro.Modelo) &&
                      Numero(Campo(Linha), registro.Serie) && Numero(Campo(Linha), registro.NumeroInicial) &&
                      Numero(Linha, registro.NumeroFinal);
    // One record only: a mark relies on the newest.
    if (!lido || Marca.Registro) return false;
    Marca.Registro = registro;
    return true;
}

bool LerPasta(std::string_view Linha, TMarcaDasInutilizacoes& Marca) {
    TPastaAssentada pasta;
    int subpastas = 0;
    // Stops at the first bad field, leaving the rest of the line unread; lida is then false and
    // the line is refused below, whatever the later fields were given.
    const bool lida = Numero(Campo(Linha), pasta.Estado.Modificacao) && Numero(Campo(Linha), pasta.Estado.Mudanca) &&
                      Numero(Campo(Linha), pasta.Estado.Inode) && Numero(Campo(Linha), subpastas) &&
                      (subpastas == 0 || subpastas == 1) && Numero(Campo(Linha), pasta.Inutilizacoes);
    pasta.ComSubpastas = subpastas == 1;
    pasta.DigestoDosNomes = Campo(Linha);
    // The key is all that remains after the digest, so a folder name with blanks comes back whole.
    if (!lida || pasta.DigestoDosNomes.empty() || Linha.empty()) return false;
    // A folder given twice makes emplace return false, and with it the whole text is refused.
    return Marca.Pastas.emplace(std::string(Linha), std::move(pasta)).second;
}

bool LerIlegivel(std::string_view Linha, TMarcaDasInutilizacoes& Marca) {
    if (Linha.empty()) return false;
    // The path is the whole rest of the line, blanks included.
    Marca.Ilegiveis.insert(std::filesystem::path(Linha));
    return true;
}

// The lines between the version and the seal, by their first word, and the reader of the rest
// of each: whether the rest is of its form, and then what it says is in the mark. The lines of
// the earlier form began with the same words.
struct TTipoDeLinha {
    std::string_view Palavra;
    bool (*Ler)(std::string_view Resto, TMarcaDasInutilizacoes& Marca);
};
constexpr TTipoDeLinha kTiposDeLinha[] = {
    {"registro", LerRegistro},
    {"pasta", LerPasta},
    {"ilegivel", LerIlegivel},
};

// Takes the first word off the caller's line, so that the reader found gets just the rest. An
// unknown word gives null, which LerLinha treats as a bad line.
const TTipoDeLinha* TipoDaLinha(std::string_view& Linha) {
    const std::string_view palavra = Campo(Linha);
    const auto tipo = std::find_if(std::begin(kTiposDeLinha), std::end(kTiposDeLinha),
                                   [&](const TTipoDeLinha& t) { return t.Palavra == palavra; });
    return tipo == std::end(kTiposDeLinha) ? nullptr : tipo;
}

bool LerLinha(std::string_view Linha, TMarcaDasInutilizacoes& Marca) {
    const TTipoDeLinha* tipo = TipoDaLinha(Linha);
    return tipo && tipo->Ler(Linha, Marca);
}

// An earlier version wrote an empty file for a mark of nothing; this form is never empty.
bool DaFormaAnterior(std::string_view Texto) { return Texto.empty() || TipoDaLinha(Texto) != nullptr; }

// The lines before the seal, when the text ends with the seal of exactly them.
std::optional<std::string_view> Selado(std::string_view Texto) {
    if (!Texto.ends_with('\n')) return std::nullopt;
    // The search starts before the final line break, so it finds the one that ends the body. In
    // "versao 2", "fim X", each with its line break, the text has 15 characters, the search starts
    // at 13 and finds 8, and the body is the first 9.
    const std::size_t quebra = Texto.rfind('\n', Texto.size() - 2);
    if (quebra == std::string_view::npos) return std::nullopt;
    const std::string_view corpo = Texto.substr(0, quebra + 1);
    const std::string_view selo = Texto.substr(quebra + 1);
    // The comparison covers the seal's word, the digest and the line break at once; a text cut
    // short or changed in any line fails it.
    if (selo != std::string(kSelo) + DigestoDaMarca(corpo) + "\n") return std::nullopt;
    return corpo;
}

}  // namespace

std::string DigestoDaMarca(std::string_view Texto) {
    unsigned char digesto[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(Texto.data(), Texto.size(), digesto, &tamanho, EVP_sha256(), nullptr) != 1)
        throw zori::EZORiException("Não foi possível calcular o resumo da marca das inutilizações registradas.");
    // The 32 bytes of SHA-256 become 64 hexadecimal digits, with no blank or line break, so the
    // digest fits in one field of a line.
    return zori::BytesToHex(std::string_view(reinterpret_cast<const char*>(digesto), tamanho));
}

std::string TextoDaMarca(const TMarcaDasInutilizacoes& Marca) {
    std::string texto = std::string(kVersao) + "\n";
    if (const auto& r = Marca.Registro)
        texto += "registro " + std::to_string(r->Sequencial) + " " + std::to_string(r->Modelo) + " " +
                 std::to_string(r->Serie) + " " + std::to_string(r->NumeroInicial) + " " +
                 std::to_string(r->NumeroFinal) + "\n";
    // The map and the set are walked in sorted order, so equal marks give equal texts;
    // GravarMarcaDasInutilizacoes relies on this to tell that nothing changed.
    for (const auto& [pasta, assentada] : Marca.Pastas)
        if (CabeNumaLinha(pasta))
            texto += "pasta " + std::to_string(assentada.Estado.Modificacao) + " " +
                     std::to_string(assentada.Estado.Mudanca) + " " + std::to_string(assentada.Estado.Inode) +
                     (assentada.ComSubpastas ? " 1 " : " 0 ") + std::to_string(assentada.Inutilizacoes) + " " +
                     assentada.DigestoDosNomes + " " + pasta + "\n";
    for (const std::filesystem::path& ilegivel : Marca.Ilegiveis)
        if (CabeNumaLinha(ilegivel.string())) texto += "ilegivel " + ilegivel.string() + "\n";
    // The digest is taken before the seal is added and covers the version line too, just as Selado
    // computes it.
    return texto + std::string(kSelo) + DigestoDaMarca(texto) + "\n";
}

TTextoDaMarcaLido LerTextoDaMarca(std::string_view Texto) {
    const std::string versao = std::string(kVersao) + "\n";
    // A text without the version line is either of the earlier form or unreadable; both give an
    // empty mark, and the caller learns which from the first value.
    if (!Texto.starts_with(versao))
        return {DaFormaAnterior(Texto) ? TLeituraDaMarca::DeFormaAnterior : TLeituraDaMarca::Ilegivel, {}};
    const std::optional<std::string_view> corpo = Selado(Texto);
    if (!corpo) return {};
    TMarcaDasInutilizacoes marca;
    // The body ends with a line break, so find succeeds for each line and fim + 1 stays within the
    // rest. A body of just the version line skips the loop and gives an empty mark read whole.
    for (std::string_view resto = corpo->substr(versao.size()); !resto.empty();) {
        const std::size_t fim = resto.find('\n');
        if (!LerLinha(resto.substr(0, fim), marca)) return {};
        resto.remove_prefix(fim + 1);
    }
    return {TLeituraDaMarca::Inteira, std::move(marca)};
}

}  // namespace quiravel
