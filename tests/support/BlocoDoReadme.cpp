/*
 * Takes a command block out of the README, puts the test's values into it and runs it with bash.
 * The three steps are separate and pass the block along as plain text, so a test can run it
 * unchanged or filled in. A block or a name that isn't found throws, so a README that has drifted
 * from its test fails there.
 */
#include "tests/support/BlocoDoReadme.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/ExecutarPrograma.h"

namespace quiravel::test {
namespace {

constexpr std::string_view kRecuo = "    ";

std::string Readme() {
    // A README that can't be read gives an empty text, and BlocoDoReadme then finds no block and
    // throws.
    std::ifstream arquivo(QUIRAVEL_TEST_SOURCE_DIR "/README.md", std::ios::binary);
    std::ostringstream texto;
    texto << arquivo.rdbuf();
    return texto.str();
}

// The shell's quoting of a value: between single quotes, each quote closed, escaped, reopened.
std::string Aspas(const std::string& valor) {
    // The value it's becomes 'it'\''s', which the shell reads back as it's.
    std::string texto = "'";
    for (char c : valor) texto += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return texto + "'";
}

}  // namespace

std::string BlocoDoReadme(std::string_view primeiraLinha) {
    std::istringstream linhas(Readme());
    std::string linha, bloco;
    bool dentro = false;
    while (std::getline(linhas, linha)) {
        const bool recuada = linha.starts_with(kRecuo);
        if (dentro) {
            // An empty line without the four spaces ends the block too.
            if (!recuada) return bloco;
            bloco += linha.substr(kRecuo.size()) + "\n";
        } else if (recuada && std::string_view(linha).substr(kRecuo.size()) == primeiraLinha) {
            dentro = true;
            bloco = linha.substr(kRecuo.size()) + "\n";
        }
    }
    // The README may end inside the block, with no line after it to close it.
    if (dentro) return bloco;
    throw std::runtime_error("README.md has no block beginning with \"" + std::string(primeiraLinha) + "\"");
}

std::string ComValores(const std::string& bloco, const std::map<std::string, std::string>& valores) {
    std::istringstream linhas(bloco);
    std::string linha, resultado;
    std::map<std::string, bool> dados;
    while (std::getline(linhas, linha)) {
        // The name must start the line: "export NOME=" does not count. The whole line is replaced,
        // including anything after the value.
        for (const auto& [nome, valor] : valores)
            if (linha.starts_with(nome + "=")) {
                linha = nome + "=" + Aspas(valor);
                dados[nome] = true;
            }
        resultado += linha + "\n";
    }
    // A name no line matched has no entry in dados, and the lookup creates it as false.
    for (const auto& [nome, valor] : valores)
        if (!dados[nome]) throw std::runtime_error("the README's block gives no value to " + nome);
    return resultado;
}

TResultadoPrograma ExecutarBloco(const std::string& bloco, const std::string& pasta,
                                 std::optional<std::chrono::seconds> limite,
                                 const std::map<std::string, std::string>& ambiente) {
    std::vector<std::string> comando;
    // With a limit of 30, timeout sends TERM after 30 seconds and KILL 10 seconds later if the
    // block is still running.
    if (limite) comando = {"timeout", "--kill-after=10", std::to_string(limite->count())};
    for (const char* parte : {"bash", "-c"}) comando.push_back(parte);
    // The options are set before cd, so a missing folder stops the script before the block runs
    // elsewhere.
    comando.push_back("set -eu -o pipefail\ncd " + Aspas(pasta) + "\n" + bloco);
    return ExecutarPrograma(comando, ambiente);
}

}  // namespace quiravel::test
