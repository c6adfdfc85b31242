/*
 * Reads the parts of an access key by their places in a text, and checks its digit and validity.
 * The model is read first, because it decides where the series, number and code lie and whether an
 * emission type is read at all. The series and emission type come from the bare digits, while the
 * model and the issuer are looked up in the text as given. PartesDoTexto falls back on this mixed
 * reading when the text is no key.
 */
#include "model/VerificacaoChave.h"

#include "platform/StrUtils.h"

namespace zori::auxiliar {
namespace {

using C = TChaveAcesso;

constexpr int kModeloSAT = 59;

// An empty or non-numeric text reads as 0, so a missing part cannot be told from one that is zero.
int Inteiro(std::string_view texto) { return StrToIntDef(texto, 0); }

int Campo(std::string_view digitos, TCampoChave campo) { return Inteiro(TrechoDaChave(digitos, campo)); }

int ModeloDe(std::string_view digitos) { return Campo(digitos, C::kModelo); }

int SerieDe(std::string_view digitos) {
    return Campo(digitos, ModeloDe(digitos) == kModeloSAT ? C::kSerieSAT : C::kSerie);
}

int TipoEmissaoDe(std::string_view digitos) {
    return ModeloDe(digitos) == kModeloSAT ? 0 : Campo(digitos, C::kTipoEmissao);
}

}  // namespace

bool GerarDigito(int& digito, std::string_view chave) {
    constexpr std::size_t antesDoDigito = C::kDigitos - 1;
    const std::string digitos = OnlyNumber(chave);
    digito = 0;
    if (digitos.size() < antesDoDigito) return false;
    digito = C::DigitoVerificador(std::string_view(digitos).substr(0, antesDoDigito));
    return digitos.size() == antesDoDigito;
}

bool ValidarChave(std::string_view chave) {
    const std::optional<C> lida = C::Ler(OnlyNumber(chave));
    return lida && lida->Valida();
}

std::string ExtrairModeloChaveAcesso(std::string_view chave) { return std::string(TrechoDaChave(chave, C::kModelo)); }

int ExtrairSerieChaveAcesso(std::string_view chave) { return PartesDaChave(OnlyNumber(chave)).Serie; }

int ExtrairTipoEmissaoChaveAcesso(std::string_view chave) { return PartesDaChave(OnlyNumber(chave)).TipoEmissao; }

std::string ExtrairCNPJCPFChaveAcesso(std::string_view chave) { return EmitenteDaChave(chave); }

std::string_view TrechoDaChave(std::string_view texto, TCampoChave campo) {
    // Posicao counts from 1. Without this test substr would throw for a start past the end; a text
    // of 20 characters gives an empty model (places 21-22), one of 21 characters gives half of it.
    if (campo.Posicao - 1 >= texto.size()) return {};
    return texto.substr(campo.Posicao - 1, campo.Tamanho);
}

TPartesChave PartesDaChave(std::string_view digitos) {
    TPartesChave partes;
    partes.cUF = Campo(digitos, C::kUF);
    // The year comes first, then the month: 2403 gives Ano 24 and Mes 3.
    partes.Ano = Campo(digitos, {C::kAnoMes.Posicao, 2});
    partes.Mes = Campo(digitos, {C::kAnoMes.Posicao + 2, 2});
    partes.CNPJCPF = EmitenteDaChave(digitos);
    partes.Modelo = ModeloDe(digitos);
    partes.Serie = SerieDe(digitos);
    partes.Numero = Campo(digitos, partes.Modelo == kModeloSAT ? C::kNumeroSAT : C::kNumero);
    partes.TipoEmissao = TipoEmissaoDe(digitos);
    switch (partes.Modelo) {
        case kModeloSAT: partes.Codigo = Campo(digitos, C::kCodigoSAT); break;
        case 62:
        case 66:
        case 99: partes.Codigo = Campo(digitos, C::kCodigoAposSite); break;
        default: partes.Codigo = Campo(digitos, C::kCodigo); break;
    }
    // On an empty text size() - 1 would wrap round and substr would throw.
    partes.Digito = digitos.empty() ? 0 : Inteiro(digitos.substr(digitos.size() - 1));
    return partes;
}

TPartesChave PartesDoTexto(std::string_view texto) {
    if (const std::optional<C> chave = C::Ler(texto)) return chave->Partes();
    // What the key's extractors read of a text that is no key: the state, the series and the
    // emission type from its digits alone, the model and the issuer from their places in the
    // text as given.
    TPartesChave partes = PartesDaChave(OnlyNumber(texto));
    // The series, number and code keep the places chosen by the model in the bare digits, which
    // can differ from the model stored here when the text has a prefix.
    partes.Modelo = Inteiro(ExtrairModeloChaveAcesso(texto));
    partes.CNPJCPF = EmitenteDaChave(texto);
    return partes;
}

std::string EmitenteDaChave(std::string_view texto) {
    const std::string digitos = OnlyNumber(texto);
    // Taken from the text as given, unlike the series and emission type above and below: a prefix
    // of three letters makes this read digits 18-19 instead of 21-22.
    const int modelo = Inteiro(TrechoDaChave(texto, C::kModelo));
    const int serie = SerieDe(digitos);
    const int tipoEmissao = TipoEmissaoDe(digitos);
    const int indicadorNFF = Inteiro(TrechoDaChave(texto, C::kIndicadorNFF));
    const std::string cpf(TrechoDaChave(texto, C::kCPF));
    const std::string cnpj(TrechoDaChave(texto, C::kCNPJ));

    switch (modelo) {
        case 55:
        case 65:
            // Emission type 3 is the tax office's own issue (NFF); otherwise the series
            // 910-969 are reserved for issuers that are persons.
            if (tipoEmissao == 3) return indicadorNFF == 2 ? cpf : cnpj;
            return C::SerieDePessoaFisica(serie) ? cpf : cnpj;
        case 57: return tipoEmissao == 3 ? cpf : cnpj;
        // The range starts later than for models 55 and 65: series 915 gives the CNPJ here.
        case 58: return serie >= 920 && serie <= 969 ? cpf : cnpj;
        default: return std::string(TrechoDaChave(digitos, C::kCNPJ));
    }
}

}  // namespace zori::auxiliar
