#pragma once
// The three lists a node keeps of its wrappers (child nodes, attributes, namespace
// declarations). A list owns its wrappers; taking one out with Remove releases the libxml2
// part behind it as well (see each wrapper's header). The lists are built once, in
// document order, when their node is wrapped, and grow only through the object model's
// own operations: a libxml2 child made without a wrapper never appears in them.
#include <cstddef>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "webservices/xml/ZORiXmlException.h"

namespace zori {

class TZORiXmlNode;

// Walks a list by its own cursor: MoveNext is true while there is a next item; at the end
// it is false once and the cursor starts again from the first item.
template <class T, class Lista>
class TZORiXMLListEnumerator {
public:
    explicit TZORiXMLListEnumerator(const Lista& AList) : FList(&AList) {}
    bool MoveNext() {
        if (FIndex + 1 < FList->Count()) {
            ++FIndex;
            return true;
        }
        FIndex = -1;
        return false;
    }
    // The item at the cursor; null before the first MoveNext and after the last.
    T* Current() const { return FIndex < 0 ? nullptr : FList->GetItem(FIndex); }

private:
    int FIndex = -1;
    const Lista* FList;
};

template <class T>
class TZORiXmlLista {
    using Posse = std::vector<std::unique_ptr<T>>;

public:
    // Iterates over the items themselves (T&), in order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;
        const_iterator() = default;
        explicit const_iterator(typename Posse::const_iterator it) : it_(it) {}
        reference operator*() const { return **it_; }
        pointer operator->() const { return it_->get(); }
        const_iterator& operator++() {
            ++it_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator antes = *this;
            ++it_;
            return antes;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.it_ == b.it_; }

    private:
        typename Posse::const_iterator it_{};
    };
    using Enumerator = TZORiXMLListEnumerator<T, TZORiXmlLista>;

    explicit TZORiXmlLista(TZORiXmlNode& AParent) : FParent(&AParent) {}
    TZORiXmlLista(const TZORiXmlLista&) = delete;
    TZORiXmlLista& operator=(const TZORiXmlLista&) = delete;

    TZORiXmlNode& Parent() const { return *FParent; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // The wrapper at Index (from 0), or null outside the list.
    T* GetItem(int Index) const {
        return Index >= 0 && Index < Count() ? FItems[static_cast<std::size_t>(Index)].get() : nullptr;
    }
    // Appends the wrapper, which the list owns from now on.
    T& Insert(std::unique_ptr<T> Item) {
        FItems.push_back(std::move(Item));
        return *FItems.back();
    }
    // Destroys the wrapper together with its libxml2 part; the other items keep their
    // order. Raises "Item não se encontra na lista." for an item of no list of this one.
    void Remove(const T* Item) {
        for (auto it = FItems.begin(); it != FItems.end(); ++it) {
            if (it->get() != Item) continue;
            std::unique_ptr<T> retirado = std::move(*it);
            FItems.erase(it);
            retirado->Liberar();
            return;
        }
        throw EZORiXmlException("Item não se encontra na lista.");
    }
    // Forgets every wrapper without touching libxml2: for the owner that frees the records
    // itself.
    void Descartar() { FItems.clear(); }

    Enumerator GetEnumerator() const { return Enumerator(*this); }
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

protected:
    TZORiXmlNode* FParent;
    Posse FItems;
};

}  // namespace zori
