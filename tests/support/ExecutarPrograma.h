#pragma once
// Runs a program to its end, without a shell, and keeps what it wrote on its standard
// output and on its standard error.
#include <map>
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
// The same with `ambiente` added to this process's environment (a name given there replaces
// this process's value), so that a value such as a password reaches the program without
// standing on its command line.
TResultadoPrograma ExecutarPrograma(const std::vector<std::string>& argumentos,
                                    const std::map<std::string, std::string>& ambiente);

}  // namespace quiravel::test
