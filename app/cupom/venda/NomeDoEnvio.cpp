/*
 * Builds and takes apart the file names of kept copies, and describes a copy from its path alone.
 * Writer and reader must agree on the form: the reader cuts at the first and last dash and checks
 * the lengths of key and hash, not their characters.
 */
#include "app/cupom/venda/NomeDoEnvio.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "model/ChaveAcesso.h"

namespace quiravel {
namespace {

constexpr std::string_view kFimDoNome = "-nfe.xml";
// The hash of the digest in a copy's name: 16 hex digits.
constexpr std::size_t kDigitosDoHash = 16;
// A sale's index is as long; a row's SEQUENCIAL never is.
constexpr std::size_t kDigitosDoIndice = 16;

bool SoDigitos(std::string_view Texto) {
    return !Texto.empty() && std::all_of(Texto.begin(), Texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TNomeDoEnvio LerNomeDoEnvio(std::string_view Nome) {
    if (!Nome.ends_with(kFimDoNome)) return {};
    const std::string_view corpo = Nome.substr(0, Nome.size() - kFimDoNome.size());
    const std::size_t primeiro = corpo.find('-');
    const std::size_t ultimo = corpo.rfind('-');
    if (primeiro != zori::TChaveAcesso::kDigitos || corpo.size() - ultimo - 1 != kDigitosDoHash) return {};
    TNomeDoEnvio nome;
    nome.Chave = corpo.substr(0, primeiro);
    nome.Hash = corpo.substr(ultimo + 1);
    // With key-hash both dashes are the same one, so the instant stays empty; key--hash, written
    // for an empty instant, reads the same. Dashes inside an instant stay in it.
    if (ultimo > primeiro + 1) nome.Emissao = corpo.substr(primeiro + 1, ultimo - primeiro - 1);
    return nome;
}

std::string NomeDoEnvio(std::string_view Chave, std::string_view Emissao, std::string_view Hash) {
    std::string nome(Chave);
    nome.append("-").append(Emissao).append("-").append(Hash).append(kFimDoNome);
    return nome;
}

std::string HashDoDigest(const std::string& Digest) {
    char texto[kDigitosDoHash + 1];
    // Padded with zeros because the reader demands 16 digits: a hash of 0x2a becomes
    // 000000000000002a.
    std::snprintf(texto, sizeof texto, "%016zx", std::hash<std::string>{}(Digest));
    return texto;
}

// The length settles an index that happens to be all decimal digits: 1234 is a row's folder,
// 1234567890123456 is not.
bool PastaDeLinha(std::string_view Pasta) { return Pasta.size() < kDigitosDoIndice && SoDigitos(Pasta); }

TEnvioGuardado EnvioDoArquivo(const std::filesystem::path& Arquivo) {
    // The parts read below are views into this string, so it must be a named local that outlives
    // them.
    const std::string nome = Arquivo.filename().string();
    const TNomeDoEnvio partes = LerNomeDoEnvio(nome);
    TEnvioGuardado envio;
    envio.Arquivo = Arquivo;
    envio.DaLinha = PastaDeLinha(Arquivo.parent_path().filename().string());
    // An earlier version's copy files no till's instant.
    if (!envio.DaLinha) envio.Emissao = partes.Emissao;
    envio.ChaveDoNome = partes.Chave;
    envio.HashDoNome = partes.Hash;
    return envio;
}

}  // namespace quiravel
