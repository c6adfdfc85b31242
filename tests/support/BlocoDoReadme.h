#pragma once
// The README's commands, as a technician copies them: an indented block found by its first
// line, with the values the technician fills in (the lines "NOME='...'") given the test's own.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/ExecutarPrograma.h"

namespace quiravel::test {

// The indented block of README.md whose first line (without its indentation) is
// `primeiraLinha`, without the indentation, one line per line. Throws std::runtime_error when
// the README has no such block.
std::string BlocoDoReadme(std::string_view primeiraLinha);

// The block with every line that gives one of `valores`' names a value ("NOME=...") giving
// it the test's value instead; each name must be given in the block (std::runtime_error).
std::string ComValores(const std::string& bloco, const std::map<std::string, std::string>& valores);

// Runs a shell block with bash (errors and unset names stop it) in `pasta`, with `ambiente`
// added to its environment (what a technician's terminal holds before the block is pasted).
// Given a limit, a block still running when it passes is stopped and ends with 124
// (timeout(1)'s code).
TResultadoPrograma ExecutarBloco(const std::string& bloco, const std::string& pasta,
                                 std::optional<std::chrono::seconds> limite = std::nullopt,
                                 const std::map<std::string, std::string>& ambiente = {});

// timeout(1)'s exit code for a command it stopped.
inline constexpr int kCodigoDoLimite = 124;

}  // namespace quiravel::test
