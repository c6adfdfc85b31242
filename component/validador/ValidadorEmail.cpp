// E-mail kind of the validator: a plain shape check (one "@", a dotted domain, no blanks,
// accents or reserved symbols), not an address lookup.
#include "component/validador/Validador.h"
#include "platform/Charset.h"

namespace zori {
namespace {

// Characters no accepted address may hold; the first is a blank.
constexpr std::string_view kProibidos = " àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³";

bool TemCaractereProibido(std::string_view email) {
    for (std::size_t pos = 0; pos < email.size();) {
        const std::size_t inicio = pos;
        NextCodePoint(email, pos);
        if (kProibidos.find(email.substr(inicio, pos - inicio)) != std::string_view::npos) return true;
    }
    return false;
}

bool FormaValida(std::string_view email) {
    const std::size_t arroba = email.find('@');
    if (arroba == std::string_view::npos || email.find('@', arroba + 1) != std::string_view::npos) return false;
    if (email.find('.') == std::string_view::npos || email.find("..") != std::string_view::npos) return false;
    const auto limite = [](char c) { return c == '.' || c == '@'; };
    if (limite(email.front()) || limite(email.back())) return false;
    if (email[arroba - 1] == '.' || email[arroba + 1] == '.') return false;
    if (email.find('.', arroba) == std::string_view::npos) return false;
    return !TemCaractereProibido(email);
}

}  // namespace

void TZORiValidador::ValidarEmail() {
    if (CodePointCount(fsDocumento) < 8) {
        fsMsgErro = "e-mail não pode conter menos do que 8 caracteres!";
        return;
    }
    if (!FormaValida(fsDocumento)) fsMsgErro = "e-mail inválido!";
}

}  // namespace zori
