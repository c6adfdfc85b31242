/*
 * Locates or builds one .deb and answers questions about it by running dpkg-deb on its path.
 * Nothing read is cached, so each query starts a new process. Every command goes through one
 * helper that turns a non-zero exit into an exception, so the parsers see only the output of
 * successful runs.
 */
#include "tests/package/PacoteDeb.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tests/support/ExecutarPrograma.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace quiravel::test {
namespace {

// Standard error is dropped on success and joins standard output in the exception on failure. The
// list must not be empty, since its first element names the program in the message.
std::string Saida(const std::vector<std::string>& argumentos) {
    TResultadoPrograma r = ExecutarPrograma(argumentos);
    if (r.codigo != 0)
        throw std::runtime_error(argumentos[0] + " failed (" + std::to_string(r.codigo) + "):\n" + r.saida + r.erros);
    return r.saida;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string LerArquivo(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

const TPacoteDeb& TPacoteDeb::DaCompilacao() {
    // Made once and kept to the end of the program: packing takes a while, and every test and
    // every repetition reads the same package. Under ctest one test makes it for all, in the
    // folder QUIRAVEL_TEST_PACOTE_DIR names.
    static const TPacoteDeb pacote = [] {
        // If this throws, the static stays uninitialised and the next call tries again, reusing
        // the folder already created.
        fs::path pasta;
        // A variable set to an empty string counts as unset.
        if (const char* feita = std::getenv("QUIRAVEL_TEST_PACOTE_DIR"); feita != nullptr && *feita != '\0') {
            pasta = feita;
        } else {
            static TempFolder* propria = new TempFolder;
            pasta = propria->Path();
            Saida({"cpack", "-G", "DEB", "--config", QUIRAVEL_CPACK_CONFIG, "-B", pasta.string()});
        }
        // The first .deb met wins and directory order is unspecified, so the folder should hold
        // just one.
        for (const auto& entrada : fs::directory_iterator(pasta))
            if (entrada.path().extension() == ".deb") return TPacoteDeb(entrada.path());
        throw std::runtime_error("no .deb in " + pasta.string());
    }();
    return pacote;
}

std::vector<TEntradaPacote> TPacoteDeb::Entradas() const {
    std::vector<TEntradaPacote> entradas;
    std::istringstream linhas(Saida({"dpkg-deb", "-c", arquivo_.string()}));
    for (std::string linha; std::getline(linhas, linha);) {
        std::istringstream campos(linha);
        TEntradaPacote e;
        std::string tamanho, dia, hora;
        campos >> e.modo >> e.dono >> tamanho >> dia >> hora;
        // Reads the rest of the line, so a name with spaces stays whole; a symbolic link keeps its
        // " -> target" here.
        std::getline(campos >> std::ws, e.nome);
        if (e.nome.rfind("./", 0) == 0) e.nome.erase(0, 2);
        if (!e.nome.empty() && e.nome.back() == '/') e.nome.pop_back();
        // The archive's root, listed as "./", is empty by now and is left out.
        if (!e.nome.empty()) entradas.push_back(e);
    }
    return entradas;
}

std::string TPacoteDeb::Campo(const std::string& nome) const {
    std::string valor = Saida({"dpkg-deb", "-f", arquivo_.string(), nome});
    while (!valor.empty() && (valor.back() == '\n' || valor.back() == ' ')) valor.pop_back();
    return valor;
}

std::vector<std::string> TPacoteDeb::Pacotes(const std::string& campo) const {
    std::vector<std::string> nomes;
    std::string nome;
    bool dentroDeVersao = false;
    // Ending an empty name does nothing, so runs of separators such as ", " add no blank entries.
    auto fechar = [&] {
        if (!nome.empty()) nomes.push_back(nome);
        nome.clear();
    };
    // "a (>= 1.2), b | c" gives a, b, c: text in parentheses is skipped, and alternatives count as
    // separate names.
    for (char c : Campo(campo)) {
        if (c == '(') dentroDeVersao = true;
        if (dentroDeVersao) {
            if (c == ')') dentroDeVersao = false;
            continue;
        }
        if (c == ',' || c == '|' || c == ' ' || c == '\n') {
            fechar();
        } else {
            nome += c;
        }
    }
    // The last name has no separator after it.
    fechar();
    return nomes;
}

std::map<std::string, std::string> TPacoteDeb::Controle() const {
    TempFolder pasta;
    const fs::path destino = pasta.Path() / "DEBIAN";
    Saida({"dpkg-deb", "-e", arquivo_.string(), destino.string()});
    std::map<std::string, std::string> arquivos;
    for (const auto& entrada : fs::directory_iterator(destino))
        arquivos[entrada.path().filename().string()] = LerArquivo(entrada.path());
    return arquivos;
}

void TPacoteDeb::Desempacotar(const fs::path& raiz) const {
    Saida({"dpkg-deb", "-x", arquivo_.string(), raiz.string()});
}

}  // namespace quiravel::test
