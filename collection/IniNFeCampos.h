#pragma once
// The keys of one section of a document's INI form, described once for both directions.
//
// A section's keys are a table of TCampo rows: the name the writer writes, the names the
// reader accepts (the current one first, then older ones), the reader's default when none
// is present, and how the value travels between the model's field and its text (the forms
// of collection/IniNFeValores.h). The writer walks a table with EscreverCampos, the reader
// with LerCampos, so a field added to a table is written and read back alike. Keys that go
// one way only (a key the reader ignores, or an older key only read) leave the other
// direction empty.
//
//   constexpr std::array cCamposFatura = std::to_array<TCampo<TFat>>({
//       Texto<&TFat::nFat>("nFat", "nFat|Numero"),
//       Decimal<&TFat::vOrig>("vOrig", "vOrig|ValorOriginal"), ...});
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "collection/IniNFeValores.h"
#include "collection/Leitor.h"
#include "platform/IniFile.h"

namespace zori::ini {

// Reading access to the INI text of a document: sections chosen among their aliases and
// values found under any of their names, escapes decoded. `ini` must outlive it.
class TFormaIni {
public:
    explicit TFormaIni(const TMemIniFile& ini) : ini_(ini) {}

    bool SecaoExiste(std::string_view secao) const { return ini_.SectionExists(secao); }
    // `nome` when a section of that name exists, else `alternativa`.
    std::string Secao(std::string_view nome, std::string_view alternativa) const;
    // The value of the first of `nomes` ("mod|Modelo") present in the section; nothing when
    // none is. A key present with an empty value counts as present.
    std::optional<std::string> Valor(std::string_view secao, std::string_view nomes) const;
    // The same, or `padrao` when no name is present.
    std::string Ler(std::string_view secao, std::string_view nomes, std::string_view padrao = {}) const;
    // Some name present, and its value not empty.
    bool Preenchido(std::string_view secao, std::string_view nomes) const;

private:
    const TMemIniFile& ini_;
};

// The name of a numbered section: `prefixo` and each counter left-filled with zeros to its
// width (NomeNumerado("LADI", {{1, 3}, {2, 3}, {3, 3}}) is "LADI001002003").
struct TContador {
    int numero;
    int largura;
};
std::string NomeNumerado(std::string_view prefixo, std::initializer_list<TContador> contadores);
// The highest number a counter of `largura` digits can show (999 for three).
int MaximoDoContador(int largura);

template <class G>
struct TCampo {
    std::string_view Chave;                       // the name written; also the name read when Nomes is empty
    std::string_view Nomes;                       // the names read, in order of precedence, separated by "|"
    std::string_view Padrao;                      // what the reader converts when none of the names is present
    std::string (*Escrever)(const G&) = nullptr;  // null: only read
    void (*Ler)(G&, std::string_view valor, std::string_view padrao) = nullptr;  // null: only written
    // The reader leaves the model's value (the document's default) unless a name is present
    // with a value that is not empty.
    bool MantemSeVazio = false;
    // The writer writes the key only when this holds (null: always).
    bool (*EscritoQuando)(const G&) = nullptr;

    constexpr std::string_view NomesLidos() const { return Nomes.empty() ? Chave : Nomes; }
};

// ---- Reaching a field through a path of members -------------------------------------------

template <class T>
struct TClasseDoMembro;
template <class C, class T>
struct TClasseDoMembro<T C::*> {
    using type = C;
};
// The group a path starts from: the class of its first member.
template <auto Primeiro, auto...>
struct TInicioDoCaminho {
    using Grupo = typename TClasseDoMembro<decltype(Primeiro)>::type;
};
template <auto... Caminho>
using GrupoDe = typename TInicioDoCaminho<Caminho...>::Grupo;

template <auto Membro, auto... Resto, class G>
constexpr auto& Acessar(G& grupo) {
    if constexpr (sizeof...(Resto) == 0)
        return grupo.*Membro;
    else
        return Acessar<Resto...>(grupo.*Membro);
}

// ---- Conversions of each kind --------------------------------------------------------------
// The text a reader is given has its escapes decoded already; a date that does not exist and
// a strict integer that is not one raise EConversaoLeitor.

int LerInteiro(std::string_view valor, std::string_view padrao);
int LerInteiroEstrito(std::string_view valor);
Currency LerDecimalOuPadrao(std::string_view valor, std::string_view padrao);
double LerFlutuanteOuPadrao(std::string_view valor, std::string_view padrao);
TDateTime LerDataHoraValida(std::string_view valor);
// The error of a code the conversion does not know: "'<valor>' não é um código válido".
EConversaoLeitor CodigoDesconhecido(std::string_view valor);

// ---- Rows of each kind ----------------------------------------------------------------------
// `chave` is written; `nomes` are read ("" reads `chave`); `padrao` is the reader's default.

template <auto... Caminho>
constexpr TCampo<GrupoDe<Caminho...>> Texto(std::string_view chave, std::string_view nomes = {},
                                            std::string_view padrao = {}) {
    using G = GrupoDe<Caminho...>;
    return {chave, nomes, padrao, [](const G& g) { return EscreverTexto(Acessar<Caminho...>(g)); },
            [](G& g, std::string_view v, std::string_view) { Acessar<Caminho...>(g) = std::string(v); }};
}

template <auto... Caminho>
constexpr TCampo<GrupoDe<Caminho...>> Inteiro(std::string_view chave, std::string_view nomes = {},
                                              std::string_view padrao = "0") {
    using G = GrupoDe<Caminho...>;
    return {chave, nomes, padrao, [](const G& g) { return std::to_string(Acessar<Caminho...>(g)); },
            [](G& g, std::string_view v, std::string_view p) { Acessar<Caminho...>(g) = LerInteiro(v, p); }};
}

// An integer whose text must be one: anything else raises.
template <auto... Caminho>
// clang-format off
constexpr TCampo<GrupoDe<Caminho...>> InteiroEstrito(std::string_view chave, std::string_view nomes = {}) {
    using G = GrupoDe<Caminho...>;
    return {chave, nomes, {}, [](const G& g) { return std::to_string(Acessar<Caminho...>(g)); },
            [](G& g, std::string_view v, std::string_view) { Acessar<Caminho...>(g) = LerInteiroEstrito(v); }};
}
// clang-format on

// A fixed-point or floating-point decimal, by the field's type.
template <auto... Caminho>
constexpr TCampo<GrupoDe<Caminho...>> Decimal(std::string_view chave, std::string_view nomes = {},
                                              std::string_view padrao = "0") {
    using G = GrupoDe<Caminho...>;
    using Valor = std::remove_cvref_t<decltype(Acessar<Caminho...>(std::declval<G&>()))>;
    return {chave, nomes, padrao, [](const G& g) { return EscreverDecimal(Acessar<Caminho...>(g)); },
            [](G& g, std::string_view v, std::string_view p) {
                if constexpr (std::is_same_v<Valor, double>)
                    Acessar<Caminho...>(g) = LerFlutuanteOuPadrao(v, p);
                else
                    Acessar<Caminho...>(g) = LerDecimalOuPadrao(v, p);
            }};
}

template <auto... Caminho>
constexpr TCampo<GrupoDe<Caminho...>> Data(std::string_view chave, std::string_view nomes = {}) {
    using G = GrupoDe<Caminho...>;
    return {chave, nomes, "0", [](const G& g) { return EscreverData(Acessar<Caminho...>(g)); },
            [](G& g, std::string_view v, std::string_view) { Acessar<Caminho...>(g) = LerDataHoraValida(v); }};
}

template <auto... Caminho>
constexpr TCampo<GrupoDe<Caminho...>> DataHora(std::string_view chave, std::string_view nomes = {}) {
    using G = GrupoDe<Caminho...>;
    return {chave, nomes, "0", [](const G& g) { return EscreverDataHora(Acessar<Caminho...>(g)); },
            [](G& g, std::string_view v, std::string_view) { Acessar<Caminho...>(g) = LerDataHoraValida(v); }};
}

// An enumeration, written with its layout code and read back through its conversion (an
// unknown code reads as the conversion's first member).
template <auto ParaTexto, auto DeTexto, auto... Caminho>
constexpr TCampo<GrupoDe<Caminho...>> Codigo(std::string_view chave, std::string_view nomes = {},
                                             std::string_view padrao = {}) {
    using G = GrupoDe<Caminho...>;
    return {chave, nomes, padrao, [](const G& g) { return EscreverTexto(ParaTexto(Acessar<Caminho...>(g))); },
            [](G& g, std::string_view v, std::string_view) {
                bool ok = false;
                Acessar<Caminho...>(g) = DeTexto(ok, v);
            }};
}

// The same, for a code whose unknown value must not pass for another: a text the conversion
// does not know raises EConversaoLeitor ("'<text>' não é um código válido"), which the
// reader completes with the section and key.
template <auto ParaTexto, auto DeTexto, auto... Caminho>
constexpr TCampo<GrupoDe<Caminho...>> CodigoEstrito(std::string_view chave, std::string_view nomes = {},
                                                    std::string_view padrao = {}) {
    using G = GrupoDe<Caminho...>;
    return {chave, nomes, padrao, [](const G& g) { return EscreverTexto(ParaTexto(Acessar<Caminho...>(g))); },
            [](G& g, std::string_view v, std::string_view) {
                bool ok = false;
                const auto valor = DeTexto(ok, v);
                if (!ok) throw CodigoDesconhecido(v);
                Acessar<Caminho...>(g) = valor;
            }};
}

// One direction only, and the document's default kept.
template <class G>
constexpr TCampo<G> SoEscrita(TCampo<G> campo) {
    campo.Ler = nullptr;
    return campo;
}
template <class G>
constexpr TCampo<G> SoLeitura(TCampo<G> campo) {
    campo.Escrever = nullptr;
    return campo;
}
template <class G>
constexpr TCampo<G> MantendoPadrao(TCampo<G> campo) {
    campo.MantemSeVazio = true;
    return campo;
}
// Written only for a group where `condicao` holds; always read.
template <class G>
constexpr TCampo<G> EscritoSe(TCampo<G> campo, std::type_identity_t<bool (*)(const G&)> condicao) {
    campo.EscritoQuando = condicao;
    return campo;
}

// ---- Walking a table ------------------------------------------------------------------------

template <class G, std::size_t N>
void EscreverCampos(TMemIniFile& ini, std::string_view secao, const std::type_identity_t<G>& grupo,
                    const std::array<TCampo<G>, N>& campos) {
    for (const TCampo<G>& campo : campos)
        if (campo.Escrever && (!campo.EscritoQuando || campo.EscritoQuando(grupo)))
            ini.WriteString(secao, campo.Chave, campo.Escrever(grupo));
}

// Raises the conversion's error again with the section and the key named.
[[noreturn]] void ConversaoFalhou(std::string_view secao, std::string_view nomes, const EConversaoLeitor& erro);

template <class G, std::size_t N>
void LerCampos(const TFormaIni& ini, std::string_view secao, std::type_identity_t<G>& grupo,
               const std::array<TCampo<G>, N>& campos) {
    for (const TCampo<G>& campo : campos) {
        if (!campo.Ler) continue;
        const std::optional<std::string> valor = ini.Valor(secao, campo.NomesLidos());
        if (campo.MantemSeVazio && (!valor || valor->empty())) continue;
        try {
            campo.Ler(grupo, valor ? *valor : campo.Padrao, campo.Padrao);
        } catch (const EConversaoLeitor& erro) {
            ConversaoFalhou(secao, campo.NomesLidos(), erro);
        }
    }
}

}  // namespace zori::ini
