#pragma once
// An interactive bash in a terminal, as a technician types and pastes into one: a tmux server
// of the test's own (its socket in a folder the test gives) holding one pane, whose screen the
// test reads. The shell reads no start-up file, and keeps its history in a file the test
// names, which it writes when it exits.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quiravel::test {

class TTerminalDoTecnico {
public:
    // Starts the shell in `pasta`, its socket there too, with `historico` as its history file
    // and `ambiente` added to its environment; the terminal gets no ISC_USER or ISC_PASSWORD
    // from this process. Throws std::runtime_error when tmux cannot start it.
    TTerminalDoTecnico(const std::filesystem::path& pasta, const std::filesystem::path& historico,
                       const std::map<std::string, std::string>& ambiente = {});
    // Ends the tmux server, and the shell with it when it still runs. Never throws.
    ~TTerminalDoTecnico();
    TTerminalDoTecnico(const TTerminalDoTecnico&) = delete;
    TTerminalDoTecnico& operator=(const TTerminalDoTecnico&) = delete;

    // Types a line, then Enter.
    void Digitar(std::string_view linha);
    // Pastes a text as a terminal does (bracketed, when the shell asks for it), then Enter.
    void Colar(std::string_view texto);

    // What a pasted block did: its exit status as the shell saw it (-1 when the status line
    // did not come within the limit) and the screen's text from the paste to that line.
    struct TBlocoColado {
        int codigo = -1;
        std::string tela;
    };
    // Pastes a block, types a line that shows the shell's `$?`, and waits up to `limite` for it.
    TBlocoColado ColarBloco(std::string_view bloco, std::chrono::seconds limite);

    // Waits until the screen holds `texto`; false when `limite` passed first.
    bool EsperarPor(std::string_view texto, std::chrono::seconds limite);
    // The pane's whole text, its scrollback included, wrapped lines joined, without the blank
    // rows below its last line.
    std::string Tela();
    // Types "exit" and waits up to `limite` for the shell to end, its history written.
    bool Sair(std::chrono::seconds limite);

private:
    // Runs tmux on this terminal's socket; throws std::runtime_error naming what it said when
    // it fails.
    std::string Tmux(std::vector<std::string> argumentos);
    bool SessaoViva();

    std::filesystem::path socket_;
    int colados_ = 0;
};

}  // namespace quiravel::test
