/*
 * Makes and checks the four folders the monitor saves into, all directly under the program folder.
 * VerificarPastasDeGravacao drives the rest: for each folder it first makes a missing one, then
 * asks whether this process may write there, and throws at the first failure. Both steps return
 * the reason as text, or nothing on success.
 */
#include "app/PastasDeGravacao.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/Impedimento.h"
#include "app/PermissoesDaInstalacao.h"
#include "platform/PrivateFiles.h"

namespace quiravel {

namespace fs = std::filesystem;

TPastasDeGravacao::TPastasDeGravacao(const fs::path& Programa)
    : Documentos(Programa / "NFCE_XML"),
      Inutilizacoes(Programa / "NFCE_INUT"),
      Eventos(Programa / "NFCE_EVENTOS"),
      Outros(Programa / "NFCE_OUTROS") {}

std::vector<fs::path> TPastasDeGravacao::Todas() const { return {Documentos, Inutilizacoes, Eventos, Outros}; }

namespace {

bool CriarPasta(const fs::path& Programa, const fs::path& Pasta, std::error_code& Erro) {
    if (const std::optional<gid_t> grupo = GrupoDaPastaDoPrograma(Programa))
        return zori::CreateGroupFolder(Pasta, *grupo, Erro);
    return zori::CreatePrivateFolders(Pasta, Erro);
}

}  // namespace

std::optional<std::string> CriarPastaDeGravacao(const fs::path& Programa, const fs::path& Pasta) {
    std::error_code erro;
    if (!fs::is_directory(Programa, erro)) return std::strerror(ENOENT);
    // A file standing under the folder's name counts as existing here; FalhaDaPastaDeGravacao then
    // reports it as "Not a directory".
    if (!fs::exists(Pasta, erro) && !CriarPasta(Programa, Pasta, erro)) return erro.message();
    return std::nullopt;
}

std::optional<std::string> FalhaDaPastaDeGravacao(const fs::path& Pasta) {
    std::error_code erro;
    if (!fs::is_directory(Pasta, erro)) return std::strerror(ENOTDIR);
    // Making a file in a folder needs search permission (X_OK) besides write. AT_EACCESS tests the
    // effective ids, where the default would test the real ones.
    if (::faccessat(AT_FDCWD, Pasta.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return std::strerror(errno);
    return std::nullopt;
}

void VerificarPastasDeGravacao(const fs::path& Programa) {
    for (const fs::path& pasta : TPastasDeGravacao(Programa).Todas()) {
        std::optional<std::string> falha = CriarPastaDeGravacao(Programa, pasta);
        if (!falha) falha = FalhaDaPastaDeGravacao(pasta);
        if (!falha) continue;
        const std::string faixa = "O monitor não pode gravar na pasta " + pasta.string();
        throw EImpedimento(faixa + " (" + *falha + ")", faixa);
    }
}

}  // namespace quiravel
