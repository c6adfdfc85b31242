#include "tests/support/ExecutarPrograma.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace quiravel::test {
namespace {

// The pipe's two ends, closed when the run is over whichever way it ends.
struct TPipe {
    int fd[2] = {-1, -1};
    ~TPipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void Fechar(int lado) {
        ::close(fd[lado]);
        fd[lado] = -1;
    }
};

// Reads both pipes as the program writes them (neither can fill up and stop it) until both
// are closed.
void LerAteOFim(TPipe& saida, TPipe& erros, TResultadoPrograma& resultado) {
    pollfd abertos[2] = {{saida.fd[0], POLLIN, 0}, {erros.fd[0], POLLIN, 0}};
    std::string* destinos[2] = {&resultado.saida, &resultado.erros};
    char bloco[4096];
    while (abertos[0].fd >= 0 || abertos[1].fd >= 0) {
        if (::poll(abertos, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (abertos[i].fd < 0 || abertos[i].revents == 0) continue;
            const ssize_t lidos = ::read(abertos[i].fd, bloco, sizeof bloco);
            if (lidos > 0)
                destinos[i]->append(bloco, static_cast<std::size_t>(lidos));
            else if (lidos == 0 || errno != EINTR)
                abertos[i].fd = -1;
        }
    }
}

// This process's environment with `ambiente` put in, as "NOME=valor" texts.
std::vector<std::string> ComAmbiente(const std::map<std::string, std::string>& ambiente) {
    std::vector<std::string> variaveis;
    for (char** variavel = environ; *variavel != nullptr; ++variavel) {
        const std::string texto(*variavel);
        if (!ambiente.contains(texto.substr(0, texto.find('=')))) variaveis.push_back(texto);
    }
    for (const auto& [nome, valor] : ambiente) variaveis.push_back(nome + "=" + valor);
    return variaveis;
}

}  // namespace

TResultadoPrograma ExecutarPrograma(const std::vector<std::string>& argumentos) {
    return ExecutarPrograma(argumentos, {});
}

TResultadoPrograma ExecutarPrograma(const std::vector<std::string>& argumentos,
                                    const std::map<std::string, std::string>& ambiente) {
    TResultadoPrograma resultado;
    TPipe saida, erros;
    if (argumentos.empty() || ::pipe(saida.fd) != 0 || ::pipe(erros.fd) != 0) return resultado;
    std::vector<char*> argv;
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variaveis = ComAmbiente(ambiente);
    std::vector<char*> envp;
    for (std::string& variavel : variaveis) envp.push_back(variavel.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, saida.fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&acoes, erros.fd[1], STDERR_FILENO);
    // Only the copies on 1 and 2 stay open in the program, so that a daemon it starts (tmux's
    // server) holds no end of the pipes and their end comes when the program's does.
    for (int ponta : {saida.fd[0], saida.fd[1], erros.fd[0], erros.fd[1]})
        posix_spawn_file_actions_addclose(&acoes, ponta);
    pid_t pid = -1;
    const int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    saida.Fechar(1);
    erros.Fechar(1);
    if (erro != 0) return resultado;

    LerAteOFim(saida, erros, resultado);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) resultado.codigo = WEXITSTATUS(status);
    return resultado;
}

}  // namespace quiravel::test
