#pragma once
// The objects behind the handles of one kind (providers, keys, hashes): a handle names its
// object from the call that made it to the call that frees it, and a handle that names no
// live object is refused instead of followed.
#include <map>
#include <memory>
#include <mutex>

namespace zori::wincrypt {

template <class T>
class TTabelaDeHandles {
public:
    T* Registrar(std::shared_ptr<T> Objeto) {
        T* handle = Objeto.get();
        std::lock_guard guard(FLock);
        FObjetos[handle] = std::move(Objeto);
        return handle;
    }
    // The object of a live handle (kept alive while the caller holds it), else null.
    std::shared_ptr<T> Obter(const T* Handle) const {
        std::lock_guard guard(FLock);
        const auto it = FObjetos.find(Handle);
        return it == FObjetos.end() ? nullptr : it->second;
    }
    bool Remover(const T* Handle) {
        std::shared_ptr<T> objeto;  // released after the lock
        std::lock_guard guard(FLock);
        const auto it = FObjetos.find(Handle);
        if (it == FObjetos.end()) return false;
        objeto = std::move(it->second);
        FObjetos.erase(it);
        return true;
    }

private:
    mutable std::mutex FLock;
    std::map<const T*, std::shared_ptr<T>> FObjetos;
};

}  // namespace zori::wincrypt
