#pragma once
// CAPICOM's store and certificate collection objects of this platform, over its CryptoAPI
// layer: a store of a location and name (the current user's or the machine's system stores,
// or a memory store), its certificates, and the selection dialog of a collection (through
// the selector of wincrypt/CertSelection.h). Failing calls raise com::EOleException.
#include "platform/windows/capicom/CapicomCertificate.h"

#include <string_view>
#include <vector>

namespace zori::capicom {

enum CAPICOM_STORE_LOCATION {
    CAPICOM_MEMORY_STORE = 0,
    CAPICOM_LOCAL_MACHINE_STORE = 1,
    CAPICOM_CURRENT_USER_STORE = 2,
    CAPICOM_ACTIVE_DIRECTORY_USER_STORE = 3,
    CAPICOM_SMART_CARD_USER_STORE = 4,
};

enum CAPICOM_STORE_OPEN_MODE {
    CAPICOM_STORE_OPEN_READ_ONLY = 0,
    CAPICOM_STORE_OPEN_READ_WRITE = 1,
    CAPICOM_STORE_OPEN_MAXIMUM_ALLOWED = 2,
};

class TCertificates {
public:
    TCertificates() = default;
    explicit TCertificates(std::vector<ICertificate2> Certificados) : FCertificados(std::move(Certificados)) {}
    int Count() const { return static_cast<int>(FCertificados.size()); }
    // Counted from 1; raises outside 1..Count.
    ICertificate2 Item(int Indice) const;
    // The selection dialog: the certificate chosen, or an empty collection when the choice is
    // cancelled or there is nothing to choose. MultiSelect is not offered (one at most).
    TCertificates Select(std::string_view Title, std::string_view DisplayString, bool MultiSelect = false) const;

private:
    std::vector<ICertificate2> FCertificados;
};

class TStore {
public:
    TStore() = default;
    ~TStore();
    TStore(const TStore&) = delete;
    TStore& operator=(const TStore&) = delete;

    // Opens the store of the location and name (the name is not looked at for a memory
    // store). Active-directory and smart-card locations are not offered (E_NOTIMPL); a
    // read-write system store is opened read-only (this platform's system stores are
    // folders it does not write).
    void Open(CAPICOM_STORE_LOCATION Location, std::string_view Name, CAPICOM_STORE_OPEN_MODE Mode);
    // Its certificates now, in the store's order.
    TCertificates Certificates() const;
    // Adds a certificate (with its key) to a memory store; a system store refuses.
    void Add(const ICertificate2& Certificate);
    void Close();

    // The store's handle (owned by the object), null when it is not open.
    wincrypt::HCERTSTORE Handle() const { return FStore.get(); }

private:
    wincrypt::TStoreHandle FStore;
};
using IStore3 = std::shared_ptr<TStore>;

}  // namespace zori::capicom
