#pragma once
// The Debian package of the monitor, made once per test program from the build tree (cpack)
// into a folder of its own, and read back the way a till's dpkg sees it.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quiravel::test {

// One entry of the package's data archive, as "dpkg-deb -c" lists it.
struct TEntradaPacote {
    std::string modo;  // "drwxrwxr-t"
    std::string dono;  // "root/root"
    std::string nome;  // "opt/quiravel/quiravel", without "./" and without a trailing "/"
};

class TPacoteDeb {
public:
    // The package of this build; the first call makes it (a failure throws with cpack's output).
    static const TPacoteDeb& DaCompilacao();

    const std::filesystem::path& Arquivo() const { return arquivo_; }
    std::vector<TEntradaPacote> Entradas() const;
    // A field of the control file ("Depends").
    std::string Campo(const std::string& nome) const;
    // The names of the packages a field lists, without versions or alternatives' bars.
    std::vector<std::string> Pacotes(const std::string& campo) const;
    // The maintainer scripts and control file, by name ("postinst").
    std::map<std::string, std::string> Controle() const;
    // Unpacks the data archive under `raiz`, as "dpkg -x" does.
    void Desempacotar(const std::filesystem::path& raiz) const;

private:
    explicit TPacoteDeb(std::filesystem::path arquivo) : arquivo_(std::move(arquivo)) {}
    std::filesystem::path arquivo_;
};

}  // namespace quiravel::test
