#pragma once
// Conversions between the layout's coded fields and their enumerations.
//
// Every coded field of the national layout (environment, emission type, tax situation,
// means of payment, event type, ...) is an enumeration in memory and a code text in XML,
// INI files and service-table keys. Each pair of conversions runs over one constant table
// of code/member rows, and the order of the rows carries meaning:
//   - reading compares the whole text, ignoring ASCII letter case and nothing else (no
//     trimming); when several rows carry the same code the LAST one wins;
//   - a text that matches no row reads as the member of the FIRST row, with ok = false
//     (the first row is not always the member 0);
//   - writing gives the code of the LAST row that carries the member, and the empty text
//     for a member without a row (an out-of-range value included);
//   - the empty text is a code like any other.
// Reading never throws: what an unknown code means is the caller's decision.
//
// A conversion pair is one table in a .cpp plus one ZORI_CONVERSAO line naming its two
// functions; the header of the code family declares the enumeration and the prototypes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace zori {

// One row of a code table.
template <typename E>
struct TCodigoEnumerado {
    using Enumerado = E;
    std::string_view Codigo;
    E Membro;
};

// Three enumerations keep "not informed" as the value 255, which none of their declared
// members has; it is written as the empty code and read back from it.
template <typename E>
inline constexpr E EnumeradoNaoInformado = static_cast<E>(255);

// Every code is plain ASCII, so folding ASCII letters is all that case-insensitivity needs.
constexpr bool MesmoCodigo(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    constexpr auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Builds a code table with its row count taken from the initialiser:
//   constexpr auto cTpAmb = TabelaDeCodigos<TpcnTipoAmbiente>({{"1", taProducao}, {"2", taHomologacao}});
template <typename E, std::size_t N>
constexpr std::array<TCodigoEnumerado<E>, N> TabelaDeCodigos(const TCodigoEnumerado<E> (&linhas)[N]) {
    static_assert(N > 0, "a code table needs its fallback row");
    std::array<TCodigoEnumerado<E>, N> tabela{};
    for (std::size_t i = 0; i < N; ++i) tabela[i] = linhas[i];
    return tabela;
}

// Reading direction. `tabela` must not be empty: its first row is the fallback.
template <typename E>
constexpr E StrToEnumerado(bool& ok, std::string_view s, std::span<const TCodigoEnumerado<E>> tabela) noexcept {
    ok = false;
    E resultado = tabela.front().Membro;
    for (const auto& linha : tabela) {
        if (MesmoCodigo(s, linha.Codigo)) {
            resultado = linha.Membro;
            ok = true;
        }
    }
    return resultado;
}

// Writing direction; the view refers to the constant table and lives as long as the program.
template <typename E>
constexpr std::string_view EnumeradoToStr(E t, std::span<const TCodigoEnumerado<E>> tabela) noexcept {
    std::string_view resultado;
    for (const auto& linha : tabela)
        if (linha.Membro == t) resultado = linha.Codigo;
    return resultado;
}

// Writing by ordinal, for a table with exactly one code per declared member. A value
// beyond the table gives the empty text rather than reading past its end.
template <typename E>
constexpr std::string_view EnumeradoToStr2(E t, std::span<const std::string_view> codigos) noexcept {
    const auto ordinal = static_cast<std::size_t>(static_cast<std::underlying_type_t<E>>(t));
    return ordinal < codigos.size() ? codigos[ordinal] : std::string_view{};
}

template <typename Tabela>
using EnumeradoDaTabela = typename std::remove_cvref_t<Tabela>::value_type::Enumerado;

}  // namespace zori

// Defines the writing and the reading function of one table (in namespace zori, after the
// table): ZORI_CONVERSAO(TpAmbToStr, StrToTpAmb, cTpAmb)
#define ZORI_CONVERSAO(Escrita, Leitura, Tabela) \
    ZORI_CONVERSAO_ESCRITA(Escrita, Tabela)      \
    ZORI_CONVERSAO_LEITURA(Leitura, Tabela)

// Only one direction, for the codes the layout reads but never writes, or the reverse.
#define ZORI_CONVERSAO_ESCRITA(Escrita, Tabela)                                                             \
    std::string Escrita(::zori::EnumeradoDaTabela<decltype(Tabela)> t) {                                    \
        return std::string(::zori::EnumeradoToStr<::zori::EnumeradoDaTabela<decltype(Tabela)>>(t, Tabela)); \
    }
#define ZORI_CONVERSAO_LEITURA(Leitura, Tabela)                                                    \
    ::zori::EnumeradoDaTabela<decltype(Tabela)> Leitura(bool& ok, std::string_view s) {            \
        return ::zori::StrToEnumerado<::zori::EnumeradoDaTabela<decltype(Tabela)>>(ok, s, Tabela); \
    }
