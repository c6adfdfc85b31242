#pragma once
// The start-up check of who can change what the monitor trusts. The trust file
// "ICPBrasil.pem" decides which servers the senders believe, the services table decides where
// coupons are sent, and "Veldrix.ini" which database and environment are used: anyone who can
// replace one of them can redirect the store's sales. The start-up check only warns; the
// caller logs each warning. Where the program folder is shared by a group (the till package's
// layout), RecusaDoArquivoConfiado decides at every cycle whether such a file is used at all.
//
// Sound: each of those files is writable by its owner alone, and owned by root or by the
// user running the monitor; the program folder is not writable by others, and writable by
// its group only with the sticky bit, so that a file in it can be replaced only by its owner.
// That is the till package's layout: a root-owned folder of a system group, mode 1775 or
// 1770, holding root's read-only files and the files the monitor creates.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quiravel {

// The files the check looks at, in the program's folder.
struct TArquivosConfiados {
    std::string Confianca = "ICPBrasil.pem";
    std::string Servicos;                      // the services table's file name; empty: none
    std::string Configuracao = "Veldrix.ini";  // found without regard to case
};

// One warning per fault found, each naming the file or folder, its mode or owner and why it
// matters; none when all is sound. A file that does not exist is no fault (the monitor works
// without it or says so elsewhere). `Usuario` is the user running the monitor.
std::vector<std::string> AvisosDePermissao(const std::filesystem::path& Programa, const TArquivosConfiados& Arquivos,
                                           uid_t Usuario);

// Whether the program folder is shared: its group or other users may write in it.
bool PastaCompartilhada(const std::filesystem::path& Programa);

// The group of a program folder that its group may write (the till package's layout), whose
// members all run the monitor: what the monitor makes there (the save folders,
// PastasDeGravacao.h, and the log) is made that group's, so that a run of any member, or of
// root, leaves the others nothing they cannot use. Nothing for a folder of one user, and for
// one that others may write too.
std::optional<gid_t> GrupoDaPastaDoPrograma(const std::filesystem::path& Programa);

// In a shared program folder any member of the group may be the user running the monitor, and
// may create files there: a file that decides where the monitor sends or whom it trusts is used
// only when root owns it (and the link that names it, when it is one) and neither its group nor
// others may write it. Why `Arquivo` may not be used: "Arquivo recusado: <file> ..." with the
// owner or mode at fault; nothing when it may be used, when it does not exist, or when the
// folder is one user's (a build tree, where only the start-up warnings stand).
std::optional<std::string> RecusaDoArquivoConfiado(const std::filesystem::path& Programa,
                                                   const std::filesystem::path& Arquivo);

}  // namespace quiravel
