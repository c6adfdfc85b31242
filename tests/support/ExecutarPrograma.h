#pragma once
// Runs a program to its end, without a shell, and keeps what it wrote on its standard
// output (standard error goes to the test's own).
#include <string>
#include <vector>

namespace quiravel::test {

struct TResultadoPrograma {
    // The exit code, or -1 when the program could not run or ended by a signal.
    int codigo = -1;
    std::string saida;
};

// argumentos[0] is the program, looked up in PATH when it holds no "/".
TResultadoPrograma ExecutarPrograma(const std::vector<std::string>& argumentos);

}  // namespace quiravel::test
