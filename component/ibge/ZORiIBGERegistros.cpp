/*
 * Converts state and municipality records to cache lines and back. Writing turns the fields into
 * text, cleans the free-text ones and joins them with "|"; reading splits on the same character
 * and fills the fields by position. Nothing in a line names its fields, so the writer, the reader
 * and the field count of a record must change together.
 */
#include "component/ibge/ZORiIBGERegistros.h"

#include <charconv>
#include <vector>

#include "component/ibge/ZORiIBGEException.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

constexpr std::size_t kCamposUF = 7;
constexpr std::size_t kCamposCidade = 6;
constexpr std::string_view kSeparadorSubstituto = "\u00A6";  // "¦"

EZORiException NumeroInvalido(std::string_view texto) {
    return EZORiException("'" + std::string(texto) + "' não é um número válido");
}

// The whole trimmed text has to be consumed: from_chars stops at the first character it cannot
// use, so "12a" would otherwise pass as 12. Empty text, a leading "+" and values beyond long long
// are refused too.
long long Inteiro(std::string_view texto) {
    const std::string limpo = Trim(texto);
    long long valor = 0;
    const auto [fim, erro] = std::from_chars(limpo.data(), limpo.data() + limpo.size(), valor);
    if (limpo.empty() || erro != std::errc() || fim != limpo.data() + limpo.size()) throw NumeroInvalido(texto);
    return valor;
}

int Codigo(std::string_view texto) { return static_cast<int>(Inteiro(texto)); }

// "248219,5" is read as 248219.5. With a thousands separator, "1.234,5" becomes "1.234.5"; parsing
// stops at the second point and the text is refused.
double Decimal(std::string_view texto) {
    const std::string limpo = ReplaceAll(Trim(texto), ",", ".");
    double valor = 0.0;
    const auto [fim, erro] = std::from_chars(limpo.data(), limpo.data() + limpo.size(), valor);
    if (limpo.empty() || erro != std::errc() || fim != limpo.data() + limpo.size()) throw NumeroInvalido(texto);
    return valor;
}

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale.
std::string TextoDecimal(double valor) {
    char texto[32];
    const auto [fim, erro] = std::to_chars(texto, texto + sizeof texto, valor);
    return erro == std::errc() ? std::string(texto, fim) : "0";
}

// A text field as the cache line can carry it: the separator would split the field on
// reload and a line break would split the line, so "|" becomes the broken bar and a line
// break a blank.
std::string CampoDeTexto(std::string_view texto) {
    std::string campo;
    campo.reserve(texto.size());
    for (char c : texto) {
        // Testing single bytes is enough in UTF-8 text, where these ASCII characters never occur
        // inside a longer sequence. A CR LF pair becomes two blanks.
        if (c == '|')
            campo += kSeparadorSubstituto;
        else
            campo += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return campo;
}

std::string Juntar(const std::vector<std::string>& campos) {
    std::string linha;
    // Empty fields still get their separator, so the field count survives the round trip.
    for (std::size_t i = 0; i < campos.size(); ++i) linha += (i ? "|" : "") + campos[i];
    return linha;
}

}  // namespace

std::string TZORiIBGEUF::AsString() const {
    return Juntar({std::to_string(CodUF), CampoDeTexto(UF), CampoDeTexto(Nome), CampoDeTexto(CodRegiao),
                   CampoDeTexto(Regiao), TextoDecimal(Area), std::to_string(Populacao)});
}

void TZORiIBGEUF::SetAsString(std::string_view Linha) {
    const std::vector<std::string> campos = Split(Linha, '|');
    // Checked before the first assignment, so a line with the wrong count leaves the record
    // untouched; a bad number is found later, after the fields before it have been set.
    if (campos.size() != kCamposUF) throw EZORiIBGEException("Linha de UF inválida: " + std::string(Linha));
    CodUF = Codigo(campos[0]);
    UF = campos[1];
    Nome = campos[2];
    CodRegiao = campos[3];
    Regiao = campos[4];
    Area = Decimal(campos[5]);
    Populacao = Inteiro(campos[6]);
}

// The target keeps its own MunicipioIdx, which need not match the copied name until the caller
// sets it.
void TZORiIBGECidade::Assign(const TZORiIBGECidade& CidadeOrigem) {
    CodMunicipio = CidadeOrigem.CodMunicipio;
    Municipio = CidadeOrigem.Municipio;
    CodUF = CidadeOrigem.CodUF;
    UF = CidadeOrigem.UF;
    Area = CidadeOrigem.Area;
    Populacao = CidadeOrigem.Populacao;
}

std::string TZORiIBGECidade::AsString() const {
    return Juntar({std::to_string(CodMunicipio), CampoDeTexto(Municipio), std::to_string(CodUF), CampoDeTexto(UF),
                   TextoDecimal(Area), std::to_string(Populacao)});
}

void TZORiIBGECidade::SetAsString(std::string_view Linha) {
    const std::vector<std::string> campos = Split(Linha, '|');
    if (campos.size() != kCamposCidade) throw EZORiIBGEException("Linha de Cidade inválida: " + std::string(Linha));
    CodMunicipio = Codigo(campos[0]);
    Municipio = campos[1];
    CodUF = Codigo(campos[2]);
    UF = campos[3];
    Area = Decimal(campos[4]);
    Populacao = Inteiro(campos[5]);
}

// "35|SP|..." has its first bar at index 2, "3550308|..." at index 7. A line without a bar gives
// npos and so false.
bool EhLinhaDeUF(std::string_view Linha) { return Linha.find('|') == 2; }

}  // namespace zori
