/*
 * Turns the service's JSON replies into state and municipality records, and finds records in the
 * tables. Replies that bring records are read into a temporary list, which joins the table only
 * when the whole reply was good; statistics are walked entry by entry and stored into records
 * found by code. A search by code or municipality name first puts its table in the matching order
 * and then gives Localizar a comparison that follows it, so an index holds only until the table is
 * sorted or changed again. Malformed JSON, missing fields and numbers out of range reach the
 * caller as EZORiIBGEException.
 */
#include "component/ibge/ZORiIBGEListas.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "component/ibge/ZORiIBGE.h"
#include "component/ibge/ZORiIBGEException.h"
#include "model/ConversaoGeral.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using json = nlohmann::ordered_json;

// These must agree with the indicator lists that ZORiIBGE.cpp puts in its request paths; entries
// of other indicators are skipped.
constexpr int kAreaUF = 48980;
constexpr int kPopulacaoUF = 48985;
constexpr int kAreaMunicipio = 29167;
constexpr int kPopulacaoMunicipio = 29171;

// Runs a reader over the parsed reply, turning the JSON library's complaints into the
// lookup's own error.
void LerListaJson(std::string_view texto, const std::function<void(const json&)>& leitor) {
    // The reader runs inside the try because at() and get() also throw json::exception, for a
    // missing field or a wrong type. The parsed reply lives only until the reader returns, so no
    // pointer into it may be kept.
    try {
        const json resposta = json::parse(texto);
        if (!resposta.is_array()) throw EZORiIBGEException("Resposta do IBGE inválida: a resposta não é uma lista");
        leitor(resposta);
    } catch (const json::exception& e) {
        throw EZORiIBGEException("Resposta do IBGE inválida: " + std::string(e.what()));
    }
}

EZORiIBGEException ForaDaFaixa(std::string_view campo) {
    return EZORiIBGEException("Resposta do IBGE inválida: número fora da faixa em \"" + std::string(campo) + "\"");
}

// A whole number of the reply as the integer type T: a JSON integer, or a number written
// with a fraction or an exponent whose value is whole; anything out of T's range, or not
// whole, is the lookup's error (converting it would be undefined).
template <class T>
T Inteiro(double valor, std::string_view campo) {
    const bool inteiro = std::isfinite(valor) && std::trunc(valor) == valor;
    // Both ends are powers of two, exact as doubles: [-2^digits, 2^digits).
    const double acima = std::ldexp(1.0, std::numeric_limits<T>::digits);
    // For int the limit is 2^31: 2147483647 passes, 2147483648 does not, and -2147483648 still
    // does. The upper test uses >= because the greatest long long has no exact double and would
    // round up to 2^63.
    if (!inteiro || valor < -acima || valor >= acima) throw ForaDaFaixa(campo);
    return static_cast<T>(valor);
}

int InteiroJson(const json& valor, std::string_view campo) {
    constexpr long long kMaior = std::numeric_limits<int>::max(), kMenor = std::numeric_limits<int>::min();
    // Unsigned comes first because the library's is_number_integer is true for unsigned values
    // too. Comparing as unsigned keeps a number above the long long range from wrapping to a
    // negative one that would pass.
    if (valor.is_number_unsigned()) {
        if (valor.get<unsigned long long>() > static_cast<unsigned long long>(kMaior)) throw ForaDaFaixa(campo);
        return static_cast<int>(valor.get<unsigned long long>());
    }
    if (valor.is_number_integer()) {
        const long long n = valor.get<long long>();
        if (n < kMenor || n > kMaior) throw ForaDaFaixa(campo);
        return static_cast<int>(n);
    }
    if (!valor.is_number())
        throw EZORiIBGEException("Resposta do IBGE inválida: \"" + std::string(campo) + "\" não é um número");
    // Reached by numbers written with a fraction or an exponent: 3.5e1 gives 35, while 35.5
    // raises.
    return Inteiro<int>(valor.get<double>(), campo);
}

// A statistic or a locality as the indicators service writes it: a number, or a number in
// a text ("1521.11"). A period without data ("-", "...", null) counts as 0.
double Numero(const json& valor) {
    if (valor.is_number()) return valor.get<double>();
    if (!valor.is_string()) return 0.0;
    const std::string texto = Trim(valor.get<std::string>());
    double numero = 0.0;
    // from_chars ignores the locale, so the point is the decimal mark on every machine. The whole
    // text has to be used up: "1521.11" is read, but "12 km" stops early and counts as 0.
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), numero);
    return erro == std::errc() && fim == texto.data() + texto.size() ? numero : 0.0;
}

// The value of the last period of an entry's "res" object; 0 when it has none.
double UltimoPeriodo(const json& periodos) {
    if (!periodos.is_object() || periodos.empty()) return 0.0;
    // ordered_json keeps the members in the order of the reply, so back() is the period written
    // last. With the library's default object type it would be the last in key order.
    return Numero(periodos.back());
}

// Walks the entries of every indicator of a reply: (indicator, locality, value).
void ParaCadaIndicador(const json& resposta, const std::function<void(int, long long, double)>& acao) {
    // An indicator's "res" is a list of localities, and each locality has a "res" of its own
    // holding the periods. at() raises when one of these fields is missing; an id that is not
    // numeric becomes 0 and matches no indicator.
    for (const auto& indicador : resposta) {
        const int id = Inteiro<int>(Numero(indicador.at("id")), "id");
        for (const auto& entrada : indicador.at("res"))
            acao(id, Inteiro<long long>(Numero(entrada.at("localidade")), "localidade"),
                 UltimoPeriodo(entrada.at("res")));
    }
}

// Area takes the value as it is; population its integer part.
template <class Registro>
void GuardarEstatistica(Registro& registro, bool area, double valor) {
    // Truncating first lets a population such as 1234.7 be stored as 1234; Inteiro would refuse
    // the fraction. It still raises for a value beyond long long.
    if (area)
        registro.Area = valor;
    else
        registro.Populacao = Inteiro<long long>(std::trunc(valor), "populacao");
}

// Follows the names inwards and returns a pointer into the parsed reply, or nullptr as soon as a
// step is missing, null or inside something that is not an object. The pointer is valid only while
// that reply exists.
const json* Caminho(const json& objeto, std::initializer_list<const char*> nomes) {
    const json* atual = &objeto;
    for (const char* nome : nomes) {
        if (!atual->is_object() || !atual->contains(nome) || (*atual)[nome].is_null()) return nullptr;
        atual = &(*atual)[nome];
    }
    return atual;
}

}  // namespace

// ---- States -------------------------------------------------------------------------------

int TZORiIBGEUFs::Find(int ACodUF) {
    SortCodUF();
    // The comparison gives -1, 0 or 1 for a record before, at or after the code, which suits the
    // ascending order set just above.
    return Localizar([ACodUF](const TZORiIBGEUF& uf) { return uf.CodUF < ACodUF ? -1 : uf.CodUF > ACodUF; }, true);
}

// Walks the table as it stands, without sorting, so it can be const. Only the argument is put in
// upper case: "sp" finds "SP", but surrounding spaces are not removed and would prevent a match.
int TZORiIBGEUFs::Find(std::string_view AUF) const {
    const std::string sigla = UpperCase(AUF);
    for (std::size_t i = 0; i < FItens.size(); ++i)
        if (FItens[i]->UF == sigla) return static_cast<int>(i);
    return -1;
}

int TZORiIBGEUFs::UFToCodUF(std::string_view AUF) const {
    const int indice = Find(AUF);
    return indice < 0 ? -1 : (*this)[static_cast<std::size_t>(indice)].CodUF;
}

void TZORiIBGEUFs::SortCodUF() {
    Ordenar(olCodigo, [](const TZORiIBGEUF& a, const TZORiIBGEUF& b) { return a.CodUF < b.CodUF; });
}

void TZORiIBGEUFs::SortNome() {
    // Names are compared byte by byte, so accented letters of UTF-8 come after the plain ones:
    // "Paraná" is placed before "Pará".
    Ordenar(olNome, [](const TZORiIBGEUF& a, const TZORiIBGEUF& b) { return a.Nome < b.Nome; });
}

void TZORiIBGEUFs::AddFromJSonStr(std::string_view AJSonStr) {
    // The old states are dropped only after the whole reply has been read. The new records replace
    // them, unlike the municipality list's AddFromJSonStr, which adds to what is there.
    TZORiIBGEUFs lidos(IBGE());
    LerListaJson(AJSonStr, [&](const json& resposta) {
        for (const auto& item : resposta) {
            TZORiIBGEUF& uf = lidos.New();
            uf.CodUF = InteiroJson(item.at("id"), "id");
            uf.UF = item.at("sigla").get<std::string>();
            uf.Nome = item.at("nome").get<std::string>();
            const json& regiao = item.at("regiao");
            uf.CodRegiao = regiao.at("sigla").get<std::string>();
            uf.Regiao = regiao.at("nome").get<std::string>();
        }
    });
    Clear();
    Absorver(lidos);
}

void TZORiIBGEUFs::ParseJSonStat(std::string_view AJSonStr) {
    LerListaJson(AJSonStr, [&](const json& resposta) {
        ParaCadaIndicador(resposta, [&](int indicador, long long localidade, double valor) {
            if (indicador != kAreaUF && indicador != kPopulacaoUF) return;
            // Checked before the cast to int, which could otherwise turn an oversized locality
            // into the code of a real state.
            if (localidade < std::numeric_limits<int>::min() || localidade > std::numeric_limits<int>::max()) return;
            const int indice = Find(static_cast<int>(localidade));
            if (indice >= 0) GuardarEstatistica((*this)[static_cast<std::size_t>(indice)], indicador == kAreaUF, valor);
        });
    });
}

// ---- Municipalities -----------------------------------------------------------------------

int TZORiIBGECidades::Find(int ACodMunicipio, bool Exact) {
    if (Empty()) return -1;
    SortByCodMunicipio();
    // With Exact false the result is a starting place, not a match, and it may lie past the last
    // record; callers check the bounds and the record found there.
    return Localizar(
        [ACodMunicipio](const TZORiIBGECidade& c) {
            return c.CodMunicipio < ACodMunicipio ? -1 : c.CodMunicipio > ACodMunicipio;
        },
        Exact);
}

// AMunicipio must already be a search key made by ChaveDeBusca, since it is compared with
// MunicipioIdx and not with the displayed name. An empty key finds nothing.
int TZORiIBGECidades::Find(std::string_view AMunicipio, bool Exact) {
    if (Empty() || AMunicipio.empty()) return -1;
    SortByMunicipio();
    return Localizar(
        [AMunicipio](const TZORiIBGECidade& c) { return std::string_view(c.MunicipioIdx).compare(AMunicipio); }, Exact);
}

void TZORiIBGECidades::SortByCodMunicipio() {
    Ordenar(olCodigo,
            [](const TZORiIBGECidade& a, const TZORiIBGECidade& b) { return a.CodMunicipio < b.CodMunicipio; });
}

void TZORiIBGECidades::SortByMunicipio() {
    Ordenar(olNome, [](const TZORiIBGECidade& a, const TZORiIBGECidade& b) { return a.MunicipioIdx < b.MunicipioIdx; });
}

TZORiIBGECidade& TZORiIBGECidades::Copy(const TZORiIBGECidade& Obj) {
    TZORiIBGECidade& copia = New();
    copia.Assign(Obj);
    return copia;
}

void TZORiIBGECidades::AddFromJSonStr(std::string_view AJSonStr) {
    TZORiIBGECidades lidas(IBGE());
    LerListaJson(AJSonStr, [&](const json& resposta) {
        for (const auto& item : resposta) {
            TZORiIBGECidade& cidade = lidas.New();
            cidade.CodMunicipio = InteiroJson(item.at("id"), "id");
            cidade.Municipio = item.at("nome").get<std::string>();
            // A list without an owning lookup has no rule for keys, so the name itself serves as
            // one.
            cidade.MunicipioIdx = IBGE() ? IBGE()->ChaveDeBusca(cidade.Municipio) : cidade.Municipio;
            if (const json* uf = Caminho(item, {"microrregiao", "mesorregiao", "UF"})) {
                cidade.CodUF = InteiroJson(uf->at("id"), "id");
                cidade.UF = uf->at("sigla").get<std::string>();
            } else {
                // Without the nested region data the state comes from the code itself: 3550308
                // gives "35", then 35, and CUFtoUF supplies the abbreviation.
                cidade.CodUF = StrToIntDef(std::to_string(cidade.CodMunicipio).substr(0, 2), 0);
                cidade.UF = CUFtoUF(cidade.CodUF);
            }
        }
    });
    // Reached only when every item was read, so a bad item adds none of them. Nothing here looks
    // for duplicates: the caller must not load the same state twice.
    Absorver(lidas);
}

void TZORiIBGECidades::ParseJSonStat(std::string_view AJSonStr) {
    LerListaJson(AJSonStr, [&](const json& resposta) {
        ParaCadaIndicador(resposta, [&](int indicador, long long localidade, double valor) {
            if (indicador != kAreaMunicipio && indicador != kPopulacaoMunicipio) return;
            // A municipality code has seven digits: a locality past them names none.
            if (localidade < 0 || localidade > std::numeric_limits<int>::max() / 10) return;
            // The service names a municipality without its last digit. For 355030 the search
            // starts at 3550300, and the inexact Find leads to 3550308, the first code from there
            // on. The limit above keeps this multiplication within int.
            const int pos = Find(static_cast<int>(localidade * 10), false);
            if (pos < 0 || static_cast<std::size_t>(pos) >= Count()) return;
            TZORiIBGECidade& cidade = (*this)[static_cast<std::size_t>(pos)];
            // The place found may belong to another municipality when the one named is not in the
            // table. Dropping the last digit settles it: 3550308 / 10 is 355030, so the value is
            // stored; with any other quotient it is ignored.
            if (cidade.CodMunicipio / 10 == localidade) GuardarEstatistica(cidade, indicador == kAreaMunicipio, valor);
        });
    });
}

}  // namespace zori
