#include "app/PastasDeGravacao.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/ConfiguraNFCE.h"
#include "app/Impedimento.h"
#include "platform/PrivateFiles.h"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Impedir(const fs::path& Pasta, const std::string& Motivo) {
    const std::string pasta = "O monitor não pode gravar na pasta " + Pasta.string();
    throw EImpedimento(pasta + " (" + Motivo + ")", pasta);
}

}  // namespace

void VerificarPastasDeGravacao(const fs::path& Programa) {
    for (const fs::path& pasta : PastasDeGravacao(Programa)) {
        std::error_code erro;
        // Only the folder itself is made: a program folder that is gone is not made again.
        if (!fs::is_directory(Programa, erro)) Impedir(pasta, std::strerror(ENOENT));
        if (!fs::exists(pasta, erro) && !zori::CreatePrivateFolders(pasta, erro)) Impedir(pasta, erro.message());
        if (!fs::is_directory(pasta, erro)) Impedir(pasta, std::strerror(ENOTDIR));
        // As this process's own user and groups, whatever the real ones.
        if (::faccessat(AT_FDCWD, pasta.c_str(), W_OK | X_OK, AT_EACCESS) != 0) Impedir(pasta, std::strerror(errno));
    }
}

}  // namespace quiravel
