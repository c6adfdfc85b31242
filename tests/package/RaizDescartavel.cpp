#include "tests/package/RaizDescartavel.h"

#include <unistd.h>

#include <fstream>

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

// What the namespace mounts before the commands run: the overlay's changes in memory, the
// machine's /usr under it, /dev/null for the maintainer scripts.
constexpr const char* kMontagens =
    "R=\"$1\"\n"
    "mount -t tmpfs tmpfs \"$R/run\"\n"
    "mkdir -p \"$R/run/u\" \"$R/run/w\"\n"
    "mount -t overlay overlay -o lowerdir=/usr,upperdir=\"$R/run/u\",workdir=\"$R/run/w\" \"$R/usr\"\n"
    "mount --bind /dev/null \"$R/dev/null\"\n";

}  // namespace

TRaizDescartavel::TRaizDescartavel(fs::path pasta, const fs::path& pacote) : pasta_(std::move(pasta)) {
    for (const char* sub : {"dev", "proc", "usr", "etc", "run", "tmp", "var/log", "var/lib/dpkg/info",
                            "var/lib/dpkg/updates", "var/lib/dpkg/triggers"})
        fs::create_directories(pasta_ / sub);
    for (const char* arquivo : {"dev/null", "var/lib/dpkg/status", "var/lib/dpkg/available"})
        std::ofstream(pasta_ / arquivo);
    for (const char* ligacao : {"bin", "sbin", "lib", "lib64"})
        fs::create_directory_symlink(fs::path("usr") / ligacao, pasta_ / ligacao);
    // The accounts the scripts may extend, and the settings of the tools they call; no
    // password of the machine.
    std::ofstream(pasta_ / "etc/passwd") << "root:x:0:0:root:/root:/bin/sh\n";
    std::ofstream(pasta_ / "etc/group") << "root:x:0:\n";
    for (const char* configuracao : {"nsswitch.conf", "login.defs", "adduser.conf"})
        if (fs::exists(fs::path("/etc") / configuracao))
            fs::copy_file(fs::path("/etc") / configuracao, pasta_ / "etc" / configuracao);
    fs::copy(fs::path("/etc/dpkg"), pasta_ / "etc/dpkg", fs::copy_options::recursive);
    fs::copy_file(pacote, pasta_ / "tmp/pacote.deb");
}

std::string TRaizDescartavel::PorQueNaoPodeRodar() {
    if (::geteuid() != 0) return "dpkg runs only in a throwaway root, which needs root";
    const TResultadoPrograma sonda = Executar("chroot \"$R\" dpkg --version >/dev/null");
    if (sonda.codigo == 0) return {};
    return "this machine gives root no private mount namespace with an overlay to run dpkg in: " + sonda.erros;
}

TResultadoPrograma TRaizDescartavel::Executar(const std::string& comandos) {
    return ExecutarPrograma({"unshare", "--mount", "--propagation", "private", "sh", "-eu", "-c",
                             std::string(kMontagens) + comandos, "sh", pasta_.string()});
}

}  // namespace quiravel::test
