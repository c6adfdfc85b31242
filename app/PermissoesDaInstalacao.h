#pragma once
// The start-up check of who can change what the monitor trusts. The trust file
// "ICPBrasil.pem" decides which servers the senders believe, the services table decides where
// coupons are sent, and "Veldrix.ini" which database and environment are used: anyone who can
// replace one of them can redirect the store's sales. The check only warns (refusing to run
// would stop a store); the caller logs each warning.
//
// Sound: each of those files is writable by its owner alone, and owned by root or by the
// user running the monitor; the program folder is not writable by others, and writable by
// its group only with the sticky bit, so that a file in it can be replaced only by its owner.
// That is the till package's layout: a root-owned folder of a system group, mode 1775 or
// 1770, holding root's read-only files and the files the monitor creates.
#include <sys/types.h>

#include <filesystem>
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

}  // namespace quiravel
