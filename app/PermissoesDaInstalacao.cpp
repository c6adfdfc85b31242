/*
 * Judges, from owners and mode bits alone, who can change the program folder and the files the
 * monitor relies on. AvisosDePermissao gathers warnings from one check of the folder and one of
 * each file, and refuses nothing. RecusaDoArquivoConfiado gives a verdict on a single file, and
 * only in a folder that PastaCompartilhada finds shared. Nothing is cached: each call reads the
 * file system again, so a changed mode or owner counts from the next call.
 */
#include "app/PermissoesDaInstalacao.h"

#include <pwd.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "platform/FileNames.h"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type: st_mode
// 041775 gives "1775".
std::string Modo(mode_t modo) {
    char texto[8];
    std::snprintf(texto, sizeof texto, "%04o", static_cast<unsigned>(modo & 07777));
    return texto;
}

std::string NomeDoUsuario(uid_t uid) {
    // getpwuid's result may be overwritten by its next call, so the name is copied before
    // returning. A uid without an account is shown by number alone.
    const passwd* conta = ::getpwuid(uid);
    const std::string numero = "uid " + std::to_string(uid);
    return conta != nullptr ? std::string(conta->pw_name) + " (" + numero + ")" : numero;
}

// Any failure gives nothing, a path that cannot be reached as well as one that does not exist.
std::optional<struct stat> Estado(const fs::path& Caminho, bool SeguirLink) {
    struct stat info {};
    const int resultado = SeguirLink ? ::stat(Caminho.c_str(), &info) : ::lstat(Caminho.c_str(), &info);
    if (resultado != 0) return std::nullopt;
    return info;
}

bool DonoAceito(uid_t Dono, uid_t Usuario) { return Dono == 0 || Dono == Usuario; }

void VerificarDono(const fs::path& Caminho, const struct stat& Info, uid_t Usuario, std::vector<std::string>& Avisos) {
    if (DonoAceito(Info.st_uid, Usuario)) return;
    Avisos.push_back("Permissões: " + Caminho.string() + " pertence a " + NomeDoUsuario(Info.st_uid) +
                     ", que não é root nem o usuário do monitor, e pode ser alterado por ele");
}

void VerificarArquivo(const fs::path& Caminho, uid_t Usuario, std::vector<std::string>& Avisos) {
    const std::optional<struct stat> alvo = Estado(Caminho, true);
    if (!alvo) return;
    if ((alvo->st_mode & (S_IWGRP | S_IWOTH)) != 0)
        Avisos.push_back("Permissões: " + Caminho.string() +
                         " pode ser alterado pelo grupo ou por outros usuários (modo " + Modo(alvo->st_mode) +
                         "); só o dono deveria poder gravá-lo");
    VerificarDono(Caminho, *alvo, Usuario, Avisos);
    // A link is replaced by whoever owns the link, whatever its target.
    const std::optional<struct stat> link = Estado(Caminho, false);
    // Only a link gets this second owner check; for a plain file, lstat gives the same owner again
    // and the warning would be doubled.
    if (link && S_ISLNK(link->st_mode)) VerificarDono(Caminho, *link, Usuario, Avisos);
}

void VerificarPasta(const fs::path& Pasta, uid_t Usuario, std::vector<std::string>& Avisos) {
    const std::optional<struct stat> info = Estado(Pasta, true);
    if (!info) return;
    const std::string modo = " (modo " + Modo(info->st_mode) + ")";
    // Write access for others is warned of even with the sticky bit, and hides the group's
    // warning. Mode 1777 gives this warning, 0775 the group's, 1775 neither.
    if ((info->st_mode & S_IWOTH) != 0)
        Avisos.push_back("Permissões: a pasta do programa " + Pasta.string() +
                         " pode ser alterada por outros usuários" + modo + "; os arquivos dela podem ser substituídos");
    else if ((info->st_mode & S_IWGRP) != 0 && (info->st_mode & S_ISVTX) == 0)
        Avisos.push_back("Permissões: a pasta do programa " + Pasta.string() +
                         " pode ser alterada pelo grupo sem o bit sticky" + modo +
                         "; os arquivos dela podem ser substituídos por outros usuários do grupo");
    VerificarDono(Pasta, *info, Usuario, Avisos);
}

std::string Recusa(const fs::path& Arquivo, const std::string& Falta) {
    return "Arquivo recusado: " + Arquivo.string() + " " + Falta +
           "; na pasta compartilhada do programa só um arquivo de root que só root pode alterar é usado";
}

}  // namespace

// The sticky bit plays no part here: 1775 is shared although VerificarPasta does not warn of it. A
// folder that cannot be read counts as not shared.
bool PastaCompartilhada(const fs::path& Programa) {
    const std::optional<struct stat> info = Estado(Programa, true);
    return info && (info->st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Mode 1775 gives the folder's group; 1777 gives nothing, though PastaCompartilhada is true for
// both.
std::optional<gid_t> GrupoDaPastaDoPrograma(const fs::path& Programa) {
    const std::optional<struct stat> info = Estado(Programa, true);
    // A folder others may write too is no group's: anyone may make anything there.
    if (!info || !S_ISDIR(info->st_mode) || (info->st_mode & S_IWGRP) == 0 || (info->st_mode & S_IWOTH) != 0)
        return std::nullopt;
    return info->st_gid;
}

std::optional<std::string> RecusaDoArquivoConfiado(const fs::path& Programa, const fs::path& Arquivo) {
    if (!PastaCompartilhada(Programa)) return std::nullopt;
    // The link itself is read first, so that an absent file (no refusal) is told apart from a link
    // whose target is missing (refused below).
    const std::optional<struct stat> link = Estado(Arquivo, false);
    if (!link) return std::nullopt;
    if (S_ISLNK(link->st_mode) && link->st_uid != 0)
        return Recusa(Arquivo, "é um link de " + NomeDoUsuario(link->st_uid));
    const std::optional<struct stat> alvo = Estado(Arquivo, true);
    if (!alvo) return Recusa(Arquivo, "é um link para um arquivo que não existe");
    if (alvo->st_uid != 0) return Recusa(Arquivo, "pertence a " + NomeDoUsuario(alvo->st_uid));
    if ((alvo->st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Recusa(Arquivo,
                      "pode ser alterado pelo grupo ou por outros usuários (modo " + Modo(alvo->st_mode) + ")");
    return std::nullopt;
}

std::vector<std::string> AvisosDePermissao(const fs::path& Programa, const TArquivosConfiados& Arquivos,
                                           uid_t Usuario) {
    std::vector<std::string> avisos;
    VerificarPasta(Programa, Usuario, avisos);
    VerificarArquivo(Programa / Arquivos.Confianca, Usuario, avisos);
    // Joining an empty name would give the program folder itself, which would then be checked as
    // if it were a file.
    if (!Arquivos.Servicos.empty()) VerificarArquivo(Programa / Arquivos.Servicos, Usuario, avisos);
    VerificarArquivo(zori::FindFileIgnoringCase(Programa, Arquivos.Configuracao), Usuario, avisos);
    return avisos;
}

}  // namespace quiravel
