#include "tests/authority/server/ServicoAutoridade.h"

#include "tests/authority/server/Chave.h"
#include "tests/authority/server/Codigos.h"
#include "tests/authority/server/Estados.h"

namespace zori::autoridade {
namespace {

// The layouts' reason texts hold at most 255 characters (not bytes).
constexpr std::size_t kCaracteresDoMotivo = 255;

}  // namespace

std::string Motivo(int cStat, const std::string& xMotivo) {
    std::string texto = xMotivo.empty() ? MotivoPadrao(cStat) : xMotivo;
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        // A byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80 && ++caracteres > kCaracteresDoMotivo) {
            texto.resize(i);
            break;
        }
    }
    return texto;
}

int EstadoDoPedido(const TRecursos& recursos, const std::string& codigo) {
    if (!SoDigitos(codigo, 2) || EstadoDoCodigo(std::stoi(codigo)) == nullptr) return recursos.configuracao.cUF;
    return std::stoi(codigo);
}

}  // namespace zori::autoridade
