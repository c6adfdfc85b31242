#include "tests/support/ExecutarPrograma.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

TResultadoPrograma ExecutarPrograma(const std::vector<std::string>& argumentos) {
    TResultadoPrograma resultado;
    TPipe pipe;
    if (argumentos.empty() || ::pipe(pipe.fd) != 0) return resultado;
    std::vector<char*> argv;
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, pipe.fd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&acoes, pipe.fd[0]);
    pid_t pid = -1;
    const int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    pipe.Fechar(1);
    if (erro != 0) return resultado;

    char bloco[4096];
    for (;;) {
        const ssize_t lidos = ::read(pipe.fd[0], bloco, sizeof bloco);
        if (lidos > 0) {
            resultado.saida.append(bloco, static_cast<std::size_t>(lidos));
        } else if (lidos == 0 || errno != EINTR) {
            break;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) resultado.codigo = WEXITSTATUS(status);
    return resultado;
}

}  // namespace quiravel::test
