#include "model/ChaveAcesso.h"

#include "model/ConferenciaCampos.h"
#include "model/Modulo11.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

constexpr int kModeloSAT = 59;

bool EhDigito(char c) { return c >= '0' && c <= '9'; }

// The signs a key may be written with between its digits.
bool EhSeparador(char c) { return c == ' ' || c == '\t' || c == '.' || c == '-' || c == '/'; }

int Inteiro(std::string_view texto) { return StrToIntDef(texto, 0); }

int Campo(std::string_view digitos, TCampoChave campo) { return Inteiro(TChaveAcesso::Trecho(digitos, campo)); }

int ModeloDe(std::string_view digitos) { return Campo(digitos, TChaveAcesso::kModelo); }

int SerieDe(std::string_view digitos) {
    return Campo(digitos, ModeloDe(digitos) == kModeloSAT ? TChaveAcesso::kSerieSAT : TChaveAcesso::kSerie);
}

int TipoEmissaoDe(std::string_view digitos) {
    return ModeloDe(digitos) == kModeloSAT ? 0 : Campo(digitos, TChaveAcesso::kTipoEmissao);
}

// The 44 digits of a key written as Texto, or nothing.
std::optional<std::string> DigitosDaChave(std::string_view Texto) {
    std::size_t inicio = Texto.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) return std::nullopt;
    if (Texto.substr(inicio).starts_with(TChaveAcesso::kPrefixo)) inicio += TChaveAcesso::kPrefixo.size();
    std::string digitos;
    digitos.reserve(TChaveAcesso::kDigitos);
    for (const char c : Texto.substr(inicio)) {
        if (EhDigito(c)) {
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

TChaveAcesso::TChaveAcesso(TDigitosLidos Lidos) : FDigitos(std::move(Lidos.Digitos)), FPartes(PartesDe(FDigitos)) {}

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
    if (!auxiliar::ValidarAAMM(Trecho(FDigitos, kAnoMes))) return false;
    return FPartes.CNPJCPF.size() == kCPF.Tamanho ? auxiliar::ValidarCPF(FPartes.CNPJCPF)
                                                  : auxiliar::ValidarCNPJ(FPartes.CNPJCPF);
}

int TChaveAcesso::DigitoVerificador(std::string_view Corpo) { return DigitoModulo11(Corpo); }

std::string_view TChaveAcesso::Trecho(std::string_view Texto, TCampoChave Campo) {
    if (Campo.Posicao - 1 >= Texto.size()) return {};
    return Texto.substr(Campo.Posicao - 1, Campo.Tamanho);
}

TPartesChave TChaveAcesso::PartesDe(std::string_view Digitos) {
    TPartesChave partes;
    partes.cUF = Campo(Digitos, kUF);
    partes.Ano = Campo(Digitos, {kAnoMes.Posicao, 2});
    partes.Mes = Campo(Digitos, {kAnoMes.Posicao + 2, 2});
    partes.CNPJCPF = Emitente(Digitos);
    partes.Modelo = ModeloDe(Digitos);
    partes.Serie = SerieDe(Digitos);
    partes.Numero = Campo(Digitos, partes.Modelo == kModeloSAT ? kNumeroSAT : kNumero);
    partes.TipoEmissao = TipoEmissaoDe(Digitos);
    switch (partes.Modelo) {
        case kModeloSAT: partes.Codigo = Campo(Digitos, kCodigoSAT); break;
        case 62:
        case 66:
        case 99: partes.Codigo = Campo(Digitos, kCodigoAposSite); break;
        default: partes.Codigo = Campo(Digitos, kCodigo); break;
    }
    partes.Digito = Digitos.empty() ? 0 : Inteiro(Digitos.substr(Digitos.size() - 1));
    return partes;
}

std::string TChaveAcesso::Emitente(std::string_view Texto) {
    const std::string digitos = OnlyNumber(Texto);
    const int modelo = Inteiro(Trecho(Texto, kModelo));
    const int serie = SerieDe(digitos);
    const int tipoEmissao = TipoEmissaoDe(digitos);
    const int indicadorNFF = Inteiro(Trecho(Texto, kIndicadorNFF));
    const std::string cpf(Trecho(Texto, kCPF));
    const std::string cnpj(Trecho(Texto, kCNPJ));

    switch (modelo) {
        case 55:
        case 65:
            // Emission type 3 is the tax office's own issue (NFF); otherwise the series
            // 910-969 are reserved for issuers that are persons.
            if (tipoEmissao == 3) return indicadorNFF == 2 ? cpf : cnpj;
            return SerieDePessoaFisica(serie) ? cpf : cnpj;
        case 57: return tipoEmissao == 3 ? cpf : cnpj;
        case 58: return serie >= 920 && serie <= 969 ? cpf : cnpj;
        default: return std::string(Trecho(digitos, kCNPJ));
    }
}

}  // namespace zori
