#pragma once
// TZORiObjectList<T>: a list that owns its items, for the repeating groups of the fiscal
// models. New (or Add) appends a default item and returns it; Items reads by index (from
// 0); SetItems replaces the item at an index and frees the one it held; Clear frees all.
// Copying a list copies every item deeply, so two lists never share an item.
//
// T must be default-constructible and copy-assignable (its copy being deep in turn).
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exception.h"

namespace zori {

template <class T>
class TZORiObjectList {
    using Posse = std::vector<std::unique_ptr<T>>;

public:
    // Iterates over the items themselves (T&), in order.
    template <class Item, class Base>
    class Iterador {
        // clang-format off
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Item*;
        using reference = Item&;
        Iterador() = default;
        explicit Iterador(Base it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        Iterador& operator++() { ++it_; return *this; }
        Iterador operator++(int) { Iterador antes = *this; ++it_; return antes; }
        friend bool operator==(const Iterador& a, const Iterador& b) { return a.it_ == b.it_; }

    private:
        // clang-format on
        Base it_{};
    };
    using iterator = Iterador<T, typename Posse::iterator>;
    using const_iterator = Iterador<const T, typename Posse::const_iterator>;

    TZORiObjectList() = default;
    TZORiObjectList(const TZORiObjectList& outra) { Assign(outra); }
    TZORiObjectList& operator=(const TZORiObjectList& outra) {
        Assign(outra);
        return *this;
    }
    TZORiObjectList(TZORiObjectList&&) noexcept = default;
    TZORiObjectList& operator=(TZORiObjectList&&) noexcept = default;
    ~TZORiObjectList() = default;

    T& New() {
        itens_.push_back(std::make_unique<T>());
        return *itens_.back();
    }
    T& Add() { return New(); }

    std::size_t Count() const { return itens_.size(); }
    bool Empty() const { return itens_.empty(); }

    // Raises EZORiException for an index outside 0 .. Count()-1.
    T& Items(std::size_t indice) { return *itens_.at(Conferir(indice)); }
    const T& Items(std::size_t indice) const { return *itens_.at(Conferir(indice)); }
    T& operator[](std::size_t indice) { return Items(indice); }
    const T& operator[](std::size_t indice) const { return Items(indice); }

    // Takes ownership of `item` and frees the item that stood at `indice`. Handing back the
    // very object already there changes nothing (it is not freed). An object that this list
    // holds at another index, or no object, is refused with EZORiException: either would
    // leave the list with an item owned twice or a missing item.
    void SetItems(std::size_t indice, std::unique_ptr<T> item) {
        auto& lugar = itens_.at(Conferir(indice));
        if (item.get() == lugar.get()) {
            item.release();  // the list already owns it
            return;
        }
        if (!item) throw EZORiException("Item vazio não pode entrar na lista");
        for (const auto& existente : itens_)
            if (existente.get() == item.get()) {
                item.release();  // owned by this list already; do not free it on the way out
                throw EZORiException("O item já pertence a esta lista");
            }
        lugar = std::move(item);
    }

    void Clear() { itens_.clear(); }

    // Empties this list, then appends one new item per item of `origem`, copied from it.
    void Assign(const TZORiObjectList& origem) {
        if (&origem == this) return;
        Posse copia;
        copia.reserve(origem.itens_.size());
        for (const auto& item : origem.itens_) copia.push_back(std::make_unique<T>(*item));
        itens_ = std::move(copia);
    }

    iterator begin() { return iterator(itens_.begin()); }
    iterator end() { return iterator(itens_.end()); }
    const_iterator begin() const { return const_iterator(itens_.begin()); }
    const_iterator end() const { return const_iterator(itens_.end()); }

private:
    std::size_t Conferir(std::size_t indice) const {
        if (indice >= itens_.size())
            throw EZORiException("Índice fora dos limites da lista (" + std::to_string(indice) + ")");
        return indice;
    }

    Posse itens_;
};

}  // namespace zori
