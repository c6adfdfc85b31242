#pragma once
// Owner of one pointer handle of a C library (an OpenSSL key, an xmlsec context, ...): it
// releases the handle when destroyed, so a failure half-way through building anything
// leaves nothing behind. Releasing never throws. The shape follows the database handles
// (database/FirebirdHandles.h): one template, and a typed release per kind of handle
// where the kind is declared (crypto/OpenSSLHandles.h).
#include <utility>

namespace zori {

template <typename T, auto Release>
class TLibraryHandle {
public:
    TLibraryHandle() = default;
    // Takes over a handle the library has just made (null is allowed: an empty owner).
    explicit TLibraryHandle(T* handle) noexcept : handle_(handle) {}
    TLibraryHandle(const TLibraryHandle&) = delete;
    TLibraryHandle& operator=(const TLibraryHandle&) = delete;
    TLibraryHandle(TLibraryHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    TLibraryHandle& operator=(TLibraryHandle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    ~TLibraryHandle() { reset(); }

    // Address the library writes a new handle to; whatever the owner held is released first.
    T** out() {
        reset();
        return &handle_;
    }
    T* get() const { return handle_; }
    T* operator->() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Hands the handle to a caller (or a library call) that releases it from now on.
    T* release() { return std::exchange(handle_, nullptr); }
    void reset(T* handle = nullptr) {
        if (handle_ != nullptr) Release(handle_);
        handle_ = handle;
    }

private:
    T* handle_ = nullptr;
};

}  // namespace zori
