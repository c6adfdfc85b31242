#include "app/cupom/CopiasDoCupom.h"

#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "platform/PrivateFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPastaEnviados = "ENVIADOS";
// "<key>-<digest's hash>-nfe.xml": the key is the name's first field.
constexpr std::size_t kDigitosChave = 44;

fs::path PastaDoCupom(zori::TZORiNFe& NFCE, int Sequencial) {
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaEnviados / std::to_string(Sequencial);
}

std::string Ler(const fs::path& Arquivo) { return zori::ReadFileBytes(Arquivo); }

// The key of a kept copy's file name, or empty for a name that is not one.
std::string ChaveDoArquivo(const fs::path& Arquivo) {
    const std::string nome = Arquivo.filename().string();
    if (nome.size() <= kDigitosChave || nome[kDigitosChave] != '-' || !nome.ends_with("-nfe.xml")) return {};
    const std::string chave = nome.substr(0, kDigitosChave);
    return std::all_of(chave.begin(), chave.end(), [](char c) { return c >= '0' && c <= '9'; }) ? chave
                                                                                                 : std::string();
}

// Calls Visitar with each kept copy of the row and its key, until it returns true.
template <typename F>
void ParaCadaCopia(zori::TZORiNFe& NFCE, int Sequencial, F Visitar) {
    std::error_code erro;
    for (fs::directory_iterator it(PastaDoCupom(NFCE, Sequencial), erro), fim; !erro && it != fim; it.increment(erro)) {
        if (!it->is_regular_file(erro)) continue;
        const std::string chave = ChaveDoArquivo(it->path());
        if (!chave.empty() && Visitar(it->path(), chave)) return;
    }
}

}  // namespace

void GuardarEnviado(zori::TZORiNFe& NFCE, int Sequencial, zori::NotaFiscal& Nota) {
    const std::string& xml = Nota.XMLAssinado();
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string>{}(Nota.NFe().signature.DigestValue));
    const fs::path pasta = PastaDoCupom(NFCE, Sequencial);
    std::error_code erro;
    zori::CreatePrivateFolders(pasta, erro);
    if (erro) throw zori::EAtomicFileError("Não foi possível criar a pasta " + pasta.string() + ": " + erro.message());
    // Written whole and flushed to the disk before the send may go.
    zori::WriteFileAtomically(pasta / (Nota.NumID() + "-" + digest + "-nfe.xml"), xml);
}

void DescartarEnviados(zori::TZORiNFe& NFCE, int Sequencial, const std::string& Chave) {
    ParaCadaCopia(NFCE, Sequencial, [&](const fs::path& arquivo, const std::string& chave) {
        std::error_code erro;
        if (chave == Chave) fs::remove(arquivo, erro);
        return false;
    });
}

std::string EnviadoComDigest(zori::TZORiNFe& NFCE, int Sequencial, const std::string& Chave,
                             const std::string& Digest) {
    if (Digest.empty()) return {};
    const std::string marca = "<DigestValue>" + Digest + "</DigestValue>";
    std::string encontrado;
    ParaCadaCopia(NFCE, Sequencial, [&](const fs::path& arquivo, const std::string& chave) {
        if (chave != Chave) return false;
        std::string xml = Ler(arquivo);
        if (xml.find(marca) == std::string::npos) return false;
        encontrado = std::move(xml);
        return true;
    });
    return encontrado;
}

std::vector<std::string> ChavesEnviadas(zori::TZORiNFe& NFCE, int Sequencial) {
    std::vector<std::string> chaves;
    ParaCadaCopia(NFCE, Sequencial, [&](const fs::path&, const std::string& chave) {
        chaves.push_back(chave);
        return false;
    });
    std::sort(chaves.begin(), chaves.end());
    chaves.erase(std::unique(chaves.begin(), chaves.end()), chaves.end());
    return chaves;
}

}  // namespace quiravel
