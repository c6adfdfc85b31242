/*
 * Reads an access key from free text and splits it into its parts. The throwing constructor and
 * Ler both go through DigitosDaChave, so they accept the same texts and differ in how they report
 * a refusal. Reading proves the digit count and check digit; Valida is a separate step that judges
 * the contents, so a key that was read can still fail it.
 */
#include "model/ChaveAcesso.h"

#include "model/ConferenciaCampos.h"
#include "model/Modulo11.h"
#include "model/VerificacaoChave.h"

namespace zori {
namespace {

bool EhDigito(char c) { return c >= '0' && c <= '9'; }

// The signs a key may be written with between its digits.
bool EhSeparador(char c) { return c == ' ' || c == '\t' || c == '.' || c == '-' || c == '/'; }

// The 44 digits of a key written as Texto, or nothing.
std::optional<std::string> DigitosDaChave(std::string_view Texto) {
    std::size_t inicio = Texto.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) return std::nullopt;
    // The prefix is accepted once, after leading blanks and in its exact letter case; elsewhere
    // its letters cause a refusal.
    if (Texto.substr(inicio).starts_with(TChaveAcesso::kPrefixo)) inicio += TChaveAcesso::kPrefixo.size();
    std::string digitos;
    digitos.reserve(TChaveAcesso::kDigitos);
    for (const char c : Texto.substr(inicio)) {
        if (EhDigito(c)) {
            // One digit too many refuses the text instead of cutting it short.
            if (digitos.size() == TChaveAcesso::kDigitos) return std::nullopt;
            digitos += c;
        } else if (!EhSeparador(c)) {
            return std::nullopt;
        }
    }
    if (digitos.size() != TChaveAcesso::kDigitos) return std::nullopt;
    const std::string_view corpo = std::string_view(digitos).substr(0, TChaveAcesso::kDigitos - 1);
    if (TChaveAcesso::DigitoVerificador(corpo) != digitos.back() - '0') return std::nullopt;
    return digitos;
}

}  // namespace

// FPartes is built from FDigitos, so FDigitos must be declared first in the class.
TChaveAcesso::TChaveAcesso(TDigitosLidos Lidos)
    : FDigitos(std::move(Lidos.Digitos)), FPartes(auxiliar::PartesDaChave(FDigitos)) {}

TChaveAcesso::TChaveAcesso(std::string_view Texto)
    : TChaveAcesso([&] {
          std::optional<std::string> digitos = DigitosDaChave(Texto);
          if (!digitos) throw EChaveAcessoInvalida("Chave \"" + std::string(Texto) + "\" inválida.");
          return TDigitosLidos{std::move(*digitos)};
      }()) {}

std::optional<TChaveAcesso> TChaveAcesso::Ler(std::string_view Texto) {
    std::optional<std::string> digitos = DigitosDaChave(Texto);
    if (!digitos) return std::nullopt;
    return TChaveAcesso(TDigitosLidos{std::move(*digitos)});
}

bool TChaveAcesso::Valida() const {
    if (!auxiliar::ValidarCodigoUF(FPartes.cUF)) return false;
    if (!auxiliar::ValidarAAMM(auxiliar::TrechoDaChave(FDigitos, kAnoMes))) return false;
    // The length of the holder's number decides which rule applies; any length other than that of
    // a CPF is judged as a CNPJ.
    return FPartes.CNPJCPF.size() == kCPF.Tamanho ? auxiliar::ValidarCPF(FPartes.CNPJCPF)
                                                  : auxiliar::ValidarCNPJ(FPartes.CNPJCPF);
}

int TChaveAcesso::DigitoVerificador(std::string_view Corpo) { return DigitoModulo11(Corpo); }

}  // namespace zori
