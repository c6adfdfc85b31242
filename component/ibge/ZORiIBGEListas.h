#pragma once
// The state and municipality tables of the lookup (ZORiIBGE.h): lists that own their
// records, remember how they are sorted, and read the institute's JSON replies.
//
// Sort state: 0 unsorted, 1 by code, 2 by name (states by Nome, municipalities by
// MunicipioIdx). Adding, replacing and Clear set it to 0; a sort runs only when the order
// asked for differs from it. Searches sort the list they search, so the order a caller sees
// is the order of the last search.
//
// The JSON readers raise EZORiIBGEException "Resposta do IBGE inválida: " + the reader's
// reason for a reply of another shape (not an array, a member missing or of another type);
// they change the list only once the whole reply has been read.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "component/ibge/ZORiIBGERegistros.h"

namespace zori {

class TZORiIBGE;

enum TOrdemListaIBGE : int { olNenhuma = 0, olCodigo = 1, olNome = 2 };

template <class T>
class TListaIBGE {
public:
    // `AIBGE` (the owning lookup, may be null) must outlive the list.
    explicit TListaIBGE(const TZORiIBGE* AIBGE) : FIBGE(AIBGE) {}
    TListaIBGE(const TListaIBGE&) = delete;
    TListaIBGE& operator=(const TListaIBGE&) = delete;

    const TZORiIBGE* IBGE() const { return FIBGE; }
    int SortState() const { return FOrdem; }
    std::size_t Count() const { return FItens.size(); }
    bool Empty() const { return FItens.empty(); }
    // `Index` must be below Count().
    T& operator[](std::size_t Index) const { return *FItens.at(Index); }

    T& New() {
        FOrdem = olNenhuma;
        FItens.push_back(std::make_unique<T>());
        return *FItens.back();
    }
    void SetItem(std::size_t Index, std::unique_ptr<T> Item) {
        FOrdem = olNenhuma;
        FItens.at(Index) = std::move(Item);
    }
    void Clear() {
        FOrdem = olNenhuma;
        FItens.clear();
    }
    // Appends every record of `Outra`, which is left empty.
    void Absorver(TListaIBGE& Outra) {
        FOrdem = olNenhuma;
        for (auto& item : Outra.FItens) FItens.push_back(std::move(item));
        Outra.Clear();
    }

    auto begin() const { return FItens.begin(); }
    auto end() const { return FItens.end(); }

protected:
    template <class Menor>
    void Ordenar(TOrdemListaIBGE Ordem, Menor menor) {
        if (FOrdem == Ordem) return;
        std::stable_sort(FItens.begin(), FItens.end(), [&](const auto& a, const auto& b) { return menor(*a, *b); });
        FOrdem = Ordem;
    }
    // Binary search of a sorted list: the first item not below the key (an exact match
    // gives the first of the equal items). `Comparar(item)` is negative, 0 or positive as
    // the item is below, equal to or above the key. Exact: -1 without a match; otherwise
    // the position where the key would go, which may equal Count().
    template <class Comparar>
    int Localizar(Comparar comparar, bool Exato) const {
        const auto pos =
            std::partition_point(FItens.begin(), FItens.end(), [&](const auto& item) { return comparar(*item) < 0; });
        const bool achou = pos != FItens.end() && comparar(**pos) == 0;
        if (Exato && !achou) return -1;
        return static_cast<int>(pos - FItens.begin());
    }

    std::vector<std::unique_ptr<T>> FItens;

private:
    const TZORiIBGE* FIBGE;
    TOrdemListaIBGE FOrdem = olNenhuma;
};

class TZORiIBGEUFs : public TListaIBGE<TZORiIBGEUF> {
public:
    using TListaIBGE::TListaIBGE;

    // Sorts by code when needed; the index of the state with that code, or -1.
    int Find(int ACodUF);
    // Scans in the present order for the upper-cased abbreviation; index or -1.
    int Find(std::string_view AUF) const;
    // CodUF of the state with that abbreviation, or -1.
    int UFToCodUF(std::string_view AUF) const;
    void SortCodUF();
    // Ordinal, case-sensitive comparison of the names.
    void SortNome();

    // Replaces the list with the states of a localities reply: an array of objects with
    // "id", "sigla", "nome" and an object "regiao" with "sigla" and "nome".
    void AddFromJSonStr(std::string_view AJSonStr);
    // Area (indicator 48980) and population (48985) of the states in the list; entries of
    // states not in the list, and other indicators, are skipped.
    void ParseJSonStat(std::string_view AJSonStr);
};

class TZORiIBGECidades : public TListaIBGE<TZORiIBGECidade> {
public:
    using TListaIBGE::TListaIBGE;

    // -1 on an empty list; otherwise sorts by code when needed and searches (see
    // Localizar: exact match or insertion position).
    int Find(int ACodMunicipio, bool Exact = true);
    // The same by search key, also -1 for an empty name. The name is compared as given:
    // the caller has already turned it into a search key.
    int Find(std::string_view AMunicipio, bool Exact = true);
    void SortByCodMunicipio();
    void SortByMunicipio();
    // Appends a copy of `Obj` (its search key not copied).
    TZORiIBGECidade& Copy(const TZORiIBGECidade& Obj);

    // Appends the municipalities of a localities reply: an array of objects with "id",
    // "nome" and the state at "microrregiao" > "mesorregiao" > "UF" ("id", "sigla"). A
    // municipality without that path (null or missing) takes its state from the first two
    // digits of its code. Search keys follow the owning lookup's rule.
    void AddFromJSonStr(std::string_view AJSonStr);
    // Area (indicator 29167) and population (29171) of the municipalities in the list,
    // whose entries name them by the six digits before the check digit; entries of
    // municipalities not in the list, and other indicators, are skipped.
    void ParseJSonStat(std::string_view AJSonStr);
};

}  // namespace zori
