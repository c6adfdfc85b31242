/*
 * Holds a fixed table of the 27 federative units and finds a row in it by abbreviation or by code,
 * returning a pointer into the table itself, which stays valid for the whole program.
 */
#pragma once
// The states the authority serves: abbreviation, IBGE code and the official time's offset
// (no summer time since 2019).
#include <array>
#include <string_view>

namespace zori::autoridade {

struct TEstadoFederado {
    std::string_view sigla;
    int codigo;
    int fusoHoras;
};

inline constexpr std::array<TEstadoFederado, 27> kEstados{{
    {"RO", 11, -4}, {"AC", 12, -5}, {"AM", 13, -4}, {"RR", 14, -4}, {"PA", 15, -3}, {"AP", 16, -3}, {"TO", 17, -3},
    {"MA", 21, -3}, {"PI", 22, -3}, {"CE", 23, -3}, {"RN", 24, -3}, {"PB", 25, -3}, {"PE", 26, -3}, {"AL", 27, -3},
    {"SE", 28, -3}, {"BA", 29, -3}, {"MG", 31, -3}, {"ES", 32, -3}, {"RJ", 33, -3}, {"SP", 35, -3}, {"PR", 41, -3},
    {"SC", 42, -3}, {"RS", 43, -3}, {"MS", 50, -4}, {"MT", 51, -4}, {"GO", 52, -3}, {"DF", 53, -3},
}};

constexpr const TEstadoFederado* EstadoDaSigla(std::string_view sigla) {
    for (const auto& e : kEstados)
        if (e.sigla == sigla) return &e;
    return nullptr;
}

// The scan returns null for a code not in the table, such as 18, so a caller must test the pointer
// before it reads the offset.
constexpr const TEstadoFederado* EstadoDoCodigo(int codigo) {
    for (const auto& e : kEstados)
        if (e.codigo == codigo) return &e;
    return nullptr;
}

}  // namespace zori::autoridade
