/*
 * Finds data compiled into the program by comparing the name with each table row, and returns a
 * view of the built-in bytes without copying them.
 */
#include "component/config/RecursosEmbutidos.h"

#include "platform/Exception.h"
#include "platform/StrUtils.h"

#include <array>
#include <string>

// Generated at build time from resources/ZORiNFeServicos.ini.
#include "component/ZORiNFeServicos.inc"

namespace zori {

namespace {

struct TRecurso {
    std::string_view Nome;
    std::string_view Dados;
};

// The size is given explicitly, so the view's length does not depend on a terminating zero.
const std::array kRecursos{
    TRecurso{"ZORiNFeServicos", std::string_view(kZORiNFeServicos, kZORiNFeServicosSize)},
};

}  // namespace

std::string_view LerRecursoEmbutido(std::string_view Nome) {
    for (const auto& recurso : kRecursos)
        if (SameText(recurso.Nome, Nome)) return recurso.Dados;
    throw EZORiException("Recurso " + std::string(Nome) + " não encontrado");
}

}  // namespace zori
