/*
 * Keeps the parameters as "name=value" strings in one vector, searched from the front by name.
 * SetParametro and Parametro share the same lookup, so both agree on which entry a name means.
 */
#include "webservices/ZORiIntegrador.h"

namespace zori {
namespace {

// The entry of Nome in a name=value list, or the list's end.
template <class Lista>
auto Entrada(Lista& lista, std::string_view Nome) {
    // The "=" belongs to the prefix, so looking for "Chave" does not stop at "ChaveAcesso=1".
    const std::string prefixo = std::string(Nome) + "=";
    for (auto it = lista.begin(); it != lista.end(); ++it)
        if (it->starts_with(prefixo)) return it;
    return lista.end();
}

}  // namespace

void TZORiIntegrador::Clear() {
    NomeMetodo.clear();
    NomeComponente.clear();
    FParametros.clear();
}

void TZORiIntegrador::SetNomeMetodo(std::string_view ANomeMetodo, bool Homologacao) {
    NomeMetodo = (Homologacao ? "H" : "") + std::string(ANomeMetodo);
}

void TZORiIntegrador::SetParametro(std::string_view Nome, std::string_view Valor) {
    const std::string entrada = std::string(Nome) + "=" + std::string(Valor);
    const auto existente = Entrada(FParametros, Nome);
    if (existente != FParametros.end())
        *existente = entrada;
    else
        FParametros.push_back(entrada);
}

std::string TZORiIntegrador::Parametro(std::string_view Nome) const {
    const auto existente = Entrada(FParametros, Nome);
    // For "UF=SP" the name has 2 characters, so the value starts at index 3.
    return existente == FParametros.end() ? std::string() : existente->substr(Nome.size() + 1);
}

}  // namespace zori
