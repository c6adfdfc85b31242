/*
 * Keeps signed documents as plain files and finds them again by folder, name and content, with no
 * index beside them. GuardarEnviado writes a copy whose name carries the key and a hash of the
 * digest; the other public functions walk the row's folder through ParaCadaCopia. That folder is
 * the state they share, so a name NomeDaCopia builds must stay readable by ChaveDoArquivo.
 */
#include "app/cupom/CopiasDoCupom.h"

#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "platform/PrivateFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPastaEnviados = "ENVIADOS";
// "<key's digits>-<digest's hash>-nfe.xml".
constexpr std::string_view kFimDoNome = "-nfe.xml";

fs::path PastaDoCupom(zori::TZORiNFe& NFCE, int Sequencial) {
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaEnviados / std::to_string(Sequencial);
}

std::string NomeDaCopia(const zori::TChaveAcesso& Chave, std::string_view HashDoDigest) {
    return Chave.Digitos() + "-" + std::string(HashDoDigest) + std::string(kFimDoNome);
}

// The key of a kept copy's file name: its first field, the key's 44 digits as they are written
// there; nothing for a name that is not one.
std::optional<zori::TChaveAcesso> ChaveDoArquivo(const fs::path& Arquivo) {
    const std::string nome = Arquivo.filename().string();
    if (!nome.ends_with(kFimDoNome)) return std::nullopt;
    const std::string campo = nome.substr(0, nome.find('-'));
    std::optional<zori::TChaveAcesso> chave = zori::TChaveAcesso::Ler(campo);
    // The field must be exactly the key's digits, so a key written in another form is skipped.
    if (!chave || chave->Digitos() != campo) return std::nullopt;
    return chave;
}

// Calls Visitar with each kept copy of the row and its key, until it returns true.
template <typename F>
void ParaCadaCopia(zori::TZORiNFe& NFCE, int Sequencial, F Visitar) {
    std::error_code erro;
    // A row with no folder sets erro at once, and the loop visits nothing.
    for (fs::directory_iterator it(PastaDoCupom(NFCE, Sequencial), erro), fim; !erro && it != fim; it.increment(erro)) {
        // When this check fails only the entry is skipped: a successful increment clears erro
        // before the condition reads it.
        if (!it->is_regular_file(erro)) continue;
        const std::optional<zori::TChaveAcesso> chave = ChaveDoArquivo(it->path());
        if (chave && Visitar(it->path(), *chave)) return;
    }
}

}  // namespace

void GuardarEnviado(zori::TZORiNFe& NFCE, int Sequencial, zori::NotaFiscal& Nota) {
    // Read first, so an Id that is no key raises before a folder or file exists.
    const zori::TChaveAcesso chave(Nota.NFe().infNFe.ID);
    const std::string& xml = Nota.XMLAssinado();
    char digest[17];
    // Sixteen hex digits and the terminator fill the 17 bytes. The hash only keeps names apart;
    // lookups compare the digest inside the file.
    std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string>{}(Nota.NFe().signature.DigestValue));
    const fs::path pasta = PastaDoCupom(NFCE, Sequencial);
    std::error_code erro;
    zori::CreatePrivateFolders(pasta, erro);
    if (erro) throw zori::EAtomicFileError("Não foi possível criar a pasta " + pasta.string() + ": " + erro.message());
    // Written whole and flushed to the disk before the send may go.
    zori::WriteFileAtomically(pasta / NomeDaCopia(chave, digest), xml);
}

void DescartarEnviados(zori::TZORiNFe& NFCE, int Sequencial, const zori::TChaveAcesso& Chave) {
    ParaCadaCopia(NFCE, Sequencial, [&](const fs::path& arquivo, const zori::TChaveAcesso& chave) {
        std::error_code erro;
        if (chave == Chave) fs::remove(arquivo, erro);
        // Goes on after a match, since one key may have several copies with different digests.
        return false;
    });
}

std::string EnviadoComDigest(zori::TZORiNFe& NFCE, int Sequencial, const zori::TChaveAcesso& Chave,
                             const std::string& Digest) {
    // An empty digest would otherwise match a document whose DigestValue element is empty.
    if (Digest.empty()) return {};
    const std::string marca = "<DigestValue>" + Digest + "</DigestValue>";
    std::string encontrado;
    ParaCadaCopia(NFCE, Sequencial, [&](const fs::path& arquivo, const zori::TChaveAcesso& chave) {
        if (chave != Chave) return false;
        std::string xml = zori::ReadFileBytes(arquivo);
        if (xml.find(marca) == std::string::npos) return false;
        encontrado = std::move(xml);
        return true;
    });
    return encontrado;
}

std::vector<zori::TChaveAcesso> ChavesEnviadas(zori::TZORiNFe& NFCE, int Sequencial) {
    std::vector<zori::TChaveAcesso> chaves;
    ParaCadaCopia(NFCE, Sequencial, [&](const fs::path&, const zori::TChaveAcesso& chave) {
        chaves.push_back(chave);
        return false;
    });
    // Directory order is unspecified, and unique drops only adjacent repeats, so the sort comes
    // first.
    std::sort(chaves.begin(), chaves.end());
    chaves.erase(std::unique(chaves.begin(), chaves.end()), chaves.end());
    return chaves;
}

}  // namespace quiravel
