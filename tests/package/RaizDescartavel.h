#pragma once
// A throwaway root where the tests may run dpkg for real: a folder with its own /etc and dpkg
// database, the machine's /usr seen through an overlay whose writes stay in memory, mounted in
// a private mount namespace and entered with chroot. Nothing of the machine changes: whatever
// the package and its maintainer scripts write lands in the folder or in memory. It needs root
// and a kernel that lets root make mount namespaces and overlays; elsewhere it says why not.
#include <filesystem>
#include <string>

#include "tests/support/ExecutarPrograma.h"

namespace quiravel::test {

class TRaizDescartavel {
public:
    // Lays the root out in `pasta` (an empty folder) with `pacote` at /tmp/pacote.deb inside.
    TRaizDescartavel(std::filesystem::path pasta, const std::filesystem::path& pacote);

    // Empty when dpkg can run here; otherwise the reason, for the test's skip message.
    std::string PorQueNaoPodeRodar();

    // Runs shell commands in the mount namespace, with the root's folder in $R ("chroot "$R"
    // dpkg ..." installs into it); set -eu.
    TResultadoPrograma Executar(const std::string& comandos);

    const std::filesystem::path& Pasta() const { return pasta_; }

private:
    std::filesystem::path pasta_;
};

}  // namespace quiravel::test
