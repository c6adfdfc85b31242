/*
 * Fills the lists of states and municipalities from the JSON replies of IBGE and searches them by
 * code or name. AddFromJSonStr reads a whole reply into a temporary list before touching the real
 * one, so a bad reply leaves the entries as they were. ParseJSonStat then adds area and population
 * to entries already present, so the localities must be loaded first. Searches by code, and
 * municipality searches by name, sort the list beforehand, so an index should not be kept across
 * another search or sort.
 */
#include "component/ZORiIBGEListas.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <functional>

#include "component/ZORiIBGE.h"
#include "component/ZORiIBGEException.h"
#include "model/ConversaoGeral.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using json = nlohmann::ordered_json;

// Indicator ids that ParseJSonStat accepts; states and municipalities have separate ones, and
// entries of other indicators are skipped.
constexpr int kAreaUF = 48980;
constexpr int kPopulacaoUF = 48985;
constexpr int kAreaMunicipio = 29167;
constexpr int kPopulacaoMunicipio = 29171;

// Runs a reader over the parsed reply, turning the JSON library's complaints into the
// lookup's own error.
void LerResposta(std::string_view texto, const std::function<void(const json&)>& leitor) {
    // The reader runs inside the try as well, so a missing key or a wrong type met by at() or
    // get() becomes the same kind of error as malformed text.
    try {
        const json resposta = json::parse(texto);
        if (!resposta.is_array()) throw EZORiIBGEException("Resposta do IBGE inválida: a resposta não é uma lista");
        leitor(resposta);
    } catch (const json::exception& e) {
        throw EZORiIBGEException("Resposta do IBGE inválida: " + std::string(e.what()));
    }
}

// A statistic or a locality as the indicators service writes it: a number, or a number in
// a text ("1521.11"). A period without data ("-", "...", null) counts as 0.
double Numero(const json& valor) {
    if (valor.is_number()) return valor.get<double>();
    if (!valor.is_string()) return 0.0;
    const std::string texto = Trim(valor.get<std::string>());
    double numero = 0.0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), numero);
    // The whole text must be a number: "1521.11" gives 1521.11, while "12 km" stops at the space
    // and counts as 0. from_chars expects a decimal point whatever the locale.
    return erro == std::errc() && fim == texto.data() + texto.size() ? numero : 0.0;
}

// The value of the last period of an entry's "res" object; 0 when it has none.
double UltimoPeriodo(const json& periodos) {
    if (!periodos.is_object() || periodos.empty()) return 0.0;
    // The ordered JSON type keeps the keys as the reply wrote them, so back() is the last period
    // written. For {"2010": "100", "2022": "120"} it gives 120; if that last value is "-", the
    // result is 0, not the earlier figure.
    return Numero(periodos.back());
}

// Walks the entries of every indicator of a reply: (indicator, locality, value).
void ParaCadaIndicador(const json& resposta, const std::function<void(int, long long, double)>& acao) {
    for (const auto& indicador : resposta) {
        // Ids and localities may come as numbers or as text, so both pass through Numero before
        // being cut to integers.
        const int id = static_cast<int>(Numero(indicador.at("id")));
        for (const auto& entrada : indicador.at("res"))
            acao(id, static_cast<long long>(Numero(entrada.at("localidade"))), UltimoPeriodo(entrada.at("res")));
    }
}

// Area takes the value as it is; population its integer part.
template <class Registro>
void GuardarEstatistica(Registro& registro, bool area, double valor) {
    if (area) registro.Area = valor;
    else registro.Populacao = static_cast<long long>(valor);
}

// Follows nested keys and returns null as soon as a step is missing, null or not an object. The
// result points into `objeto` and lives only as long as it does. contains() must come before [],
// which on a const object requires the key to exist.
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
    // The search compares by code, so the list has to be in code order first; this is why this
    // overload is not const.
    SortCodUF();
    return Localizar([ACodUF](const TZORiIBGEUF& uf) { return uf.CodUF < ACodUF ? -1 : uf.CodUF > ACodUF; }, true);
}

// Scans in the current order without sorting, so indexes held by the caller stay valid. Only the
// argument is upper-cased; the stored abbreviation is compared as it is. Returns -1 when not
// found.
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
    Ordenar(olNome, [](const TZORiIBGEUF& a, const TZORiIBGEUF& b) { return a.Nome < b.Nome; });
}

void TZORiIBGEUFs::AddFromJSonStr(std::string_view AJSonStr) {
    TZORiIBGEUFs lidos(IBGE());
    LerResposta(AJSonStr, [&](const json& resposta) {
        for (const auto& item : resposta) {
            TZORiIBGEUF& uf = lidos.New();
            uf.CodUF = item.at("id").get<int>();
            uf.UF = item.at("sigla").get<std::string>();
            uf.Nome = item.at("nome").get<std::string>();
            const json& regiao = item.at("regiao");
            uf.CodRegiao = regiao.at("sigla").get<std::string>();
            uf.Regiao = regiao.at("nome").get<std::string>();
        }
    });
    // Reached only when the whole reply was read; the new states then replace the old ones.
    Clear();
    Absorver(lidos);
}

void TZORiIBGEUFs::ParseJSonStat(std::string_view AJSonStr) {
    LerResposta(AJSonStr, [&](const json& resposta) {
        ParaCadaIndicador(resposta, [&](int indicador, long long localidade, double valor) {
            // Filtering comes before Find, so an unrelated indicator costs no search.
            if (indicador != kAreaUF && indicador != kPopulacaoUF) return;
            const int indice = Find(static_cast<int>(localidade));
            // A locality that is not in the list is skipped; statistics never create a state.
            if (indice >= 0) GuardarEstatistica((*this)[static_cast<std::size_t>(indice)], indicador == kAreaUF, valor);
        });
    });
}

// ---- Municipalities -----------------------------------------------------------------------

int TZORiIBGECidades::Find(int ACodMunicipio, bool Exact) {
    // With Exact off the result may be a position whose entry has another code, or one past the
    // end, so the caller must check both, as ParseJSonStat does.
    if (Empty()) return -1;
    SortByCodMunicipio();
    return Localizar(
        [ACodMunicipio](const TZORiIBGECidade& c) {
            return c.CodMunicipio < ACodMunicipio ? -1 : c.CodMunicipio > ACodMunicipio;
        },
        Exact);
}

// The text is compared with MunicipioIdx as given, so the caller must pass it in the same search
// form that AddFromJSonStr stores there. An empty list or text gives -1.
int TZORiIBGECidades::Find(std::string_view AMunicipio, bool Exact) {
    if (Empty() || AMunicipio.empty()) return -1;
    SortByMunicipio();
    return Localizar([AMunicipio](const TZORiIBGECidade& c) { return std::string_view(c.MunicipioIdx).compare(AMunicipio); },
                     Exact);
}

void TZORiIBGECidades::SortByCodMunicipio() {
    Ordenar(olCodigo, [](const TZORiIBGECidade& a, const TZORiIBGECidade& b) { return a.CodMunicipio < b.CodMunicipio; });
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
    LerResposta(AJSonStr, [&](const json& resposta) {
        for (const auto& item : resposta) {
            TZORiIBGECidade& cidade = lidas.New();
            cidade.CodMunicipio = item.at("id").get<int>();
            cidade.Municipio = item.at("nome").get<std::string>();
            // The search key comes from the owning IBGE object; a list without one uses the plain
            // name, and searches must then use that spelling.
            cidade.MunicipioIdx = IBGE() ? IBGE()->ChaveDeBusca(cidade.Municipio) : cidade.Municipio;
            if (const json* uf = Caminho(item, {"microrregiao", "mesorregiao", "UF"})) {
                cidade.CodUF = uf->at("id").get<int>();
                cidade.UF = uf->at("sigla").get<std::string>();
            } else {
                // Without the state in the reply, it comes from the first two digits of the
                // municipality code: 3550308 gives "35", so CodUF is 35 and CUFtoUF supplies the
                // abbreviation.
                cidade.CodUF = StrToIntDef(std::to_string(cidade.CodMunicipio).substr(0, 2), 0);
                cidade.UF = CUFtoUF(cidade.CodUF);
            }
        }
    });
    // Unlike the states, there is no Clear here, so the municipalities of one reply join those
    // already loaded.
    Absorver(lidas);
}

void TZORiIBGECidades::ParseJSonStat(std::string_view AJSonStr) {
    LerResposta(AJSonStr, [&](const json& resposta) {
        ParaCadaIndicador(resposta, [&](int indicador, long long localidade, double valor) {
            if (indicador != kAreaMunicipio && indicador != kPopulacaoMunicipio) return;
            // Statistics name a municipality without the last digit of its code. 355030 becomes
            // 3550300, and the inexact search in code order should land on the first code not
            // below it, such as 3550308.
            const int pos = Find(static_cast<int>(localidade * 10), false);
            if (pos < 0 || static_cast<std::size_t>(pos) >= Count()) return;
            TZORiIBGECidade& cidade = (*this)[static_cast<std::size_t>(pos)];
            // Confirms the inexact hit: 3550308 / 10 is 355030, the locality asked for. Without
            // this test, the figures of a municipality absent from the list would go to its
            // neighbour.
            if (cidade.CodMunicipio / 10 == localidade) GuardarEstatistica(cidade, indicador == kAreaMunicipio, valor);
        });
    });
}

}  // namespace zori
