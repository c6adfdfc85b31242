#pragma once
// One state and one municipality of the IBGE localities, as the lookup (ZORiIBGE.h) keeps
// them in its tables and in its cache file.
//
// AsString is the record's cache line: fields separated by "|", without quoting (a "|" in a
// text field is written as "¦" and a line break as a blank, so the line reads back); integers
// in decimal; Area as the shortest decimal text of the double with "." ("0" before the
// statistics were fetched), read back with "." or ",".
#include <string>
#include <string_view>

namespace zori {

class TZORiIBGEUF {
public:
    int CodUF = 0;   // two-digit IBGE state code (35 for SP)
    std::string UF;  // abbreviation
    std::string Nome;
    std::string CodRegiao;  // abbreviation of the region
    std::string Regiao;
    double Area = 0.0;  // statistics, 0 until fetched
    long long Populacao = 0;
    bool CidadesCarregadas = false;  // its municipalities are in the municipality table

    void Clear() { *this = TZORiIBGEUF(); }
    // CodUF|UF|Nome|CodRegiao|Regiao|Area|Populacao.
    std::string AsString() const;
    // Raises EZORiIBGEException "Linha de UF inválida: " + the line unless it has exactly
    // 7 fields, and EZORiException when a number field is not a number. CidadesCarregadas
    // is left as it was.
    void SetAsString(std::string_view Linha);
};

class TZORiIBGECidade {
public:
    int CodMunicipio = 0;      // seven-digit IBGE code; its first two digits are the state's
    std::string Municipio;     // the name as the service gives it
    std::string MunicipioIdx;  // search key of the name (TZORiIBGE::ChaveDeBusca)
    int CodUF = 0;
    std::string UF;
    double Area = 0.0;  // statistics, 0 until fetched
    long long Populacao = 0;

    void Clear() { *this = TZORiIBGECidade(); }
    // Copies every field but the search key, which belongs to the list the copy goes to.
    void Assign(const TZORiIBGECidade& CidadeOrigem);
    // CodMunicipio|Municipio|CodUF|UF|Area|Populacao.
    std::string AsString() const;
    // Raises "Linha de Cidade inválida: " + the line unless it has exactly 6 fields, and as
    // the state's for numbers. The search key is left as it was.
    void SetAsString(std::string_view Linha);
};

// Whether a cache line is a state line: its first "|" is its third character.
bool EhLinhaDeUF(std::string_view Linha);

}  // namespace zori
