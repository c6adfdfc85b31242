#pragma once
// Data files compiled into the program, found by name.
#include <string_view>

namespace zori {

// The bytes of the embedded resource Nome (compared without regard to case); raises
// EZORiException "Recurso <Nome> não encontrado" for an unknown name.
std::string_view LerRecursoEmbutido(std::string_view Nome);

}  // namespace zori
