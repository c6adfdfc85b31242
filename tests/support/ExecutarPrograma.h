#pragma once
// Runs a program to its end, without a shell, and keeps what it wrote on its standard
// output and on its standard error.
#include <string>
#include <vector>

namespace quiravel::test {

struct TResultadoPrograma {
    // The exit code, or -1 when the program could not run or ended by a signal.
    int codigo = -1;
    std::string saida;
    std::string erros;
};

// argumentos[0] is the program, looked up in PATH when it holds no "/".
TResultadoPrograma ExecutarPrograma(const std::vector<std::string>& argumentos);

}  // namespace quiravel::test
