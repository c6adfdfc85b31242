#include "app/cupom/CopiasDoCupom.h"

#include "platform/AtomicFile.h"
#include "platform/PrivateFiles.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPastaEnviados = "ENVIADOS";

fs::path PastaEnviados(zori::TZORiNFe& NFCE) {
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaEnviados;
}

std::string Ler(const fs::path& Arquivo) {
    std::ifstream arquivo(Arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
}

// The first file under the folder whose name starts with the key and whose text holds the
// mark.
std::string ArquivoComMarca(const fs::path& Pasta, const std::string& Chave, const std::string& Marca) {
    std::error_code erro;
    for (fs::recursive_directory_iterator it(Pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        if (!it->is_regular_file(erro) || !it->path().filename().string().starts_with(Chave)) continue;
        std::string xml = Ler(it->path());
        if (xml.find(Marca) != std::string::npos) return xml;
    }
    return {};
}

}  // namespace

void GuardarEnviado(zori::TZORiNFe& NFCE, zori::NotaFiscal& Nota) {
    const std::string& xml = Nota.XMLAssinado();
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016zx", std::hash<std::string>{}(Nota.NFe().signature.DigestValue));
    const fs::path pasta = PastaEnviados(NFCE);
    std::error_code erro;
    zori::CreatePrivateFolders(pasta, erro);
    if (erro) throw zori::EAtomicFileError("Não foi possível criar a pasta " + pasta.string() + ": " + erro.message());
    // Written whole and flushed to the disk before the send may go.
    zori::WriteFileAtomically(pasta / (Nota.NumID() + "-" + digest + "-nfe.xml"), xml);
}

void DescartarEnviados(zori::TZORiNFe& NFCE, const std::string& Chave) {
    std::error_code erro;
    for (fs::directory_iterator it(PastaEnviados(NFCE), erro), fim; !erro && it != fim; it.increment(erro))
        if (it->path().filename().string().starts_with(Chave + "-")) fs::remove(it->path(), erro);
}

std::string EnviadoComDigest(zori::TZORiNFe& NFCE, const std::string& Chave, const std::string& Digest) {
    if (Digest.empty()) return {};
    return ArquivoComMarca(PastaEnviados(NFCE), Chave, "<DigestValue>" + Digest + "</DigestValue>");
}

}  // namespace quiravel
