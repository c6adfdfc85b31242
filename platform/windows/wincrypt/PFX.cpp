/*
 * Parses, checks, opens and builds PKCS#12 data with OpenSSL, and moves certificates and keys
 * between it and memory stores. Import first tries to open the PFX as a certificate with its key
 * and hands that to ImportarPFXAberto; failing that, the password check separates a bad file or
 * password from a PFX that holds certificates alone. Export runs the other way: it gathers the
 * store's contexts, picks at most one certificate to go with its key, encodes, and only then
 * releases the contexts.
 */
#include "platform/windows/wincrypt/PFX.h"

#include "platform/Charset.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "platform/crypto/OpenSSLLibrary.h"
#include "platform/crypto/SenhaEmClaro.h"
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/KeyContainers.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cstring>
#include <string>
#include <vector>

namespace zori::wincrypt {
namespace {

// A view into the caller's memory, not a copy. A null blob or null pbData gives an empty view,
// which LerPkcs12 answers with null.
std::string_view Bytes(const CRYPT_DATA_BLOB* b) {
    return b && b->pbData ? std::string_view(reinterpret_cast<const char*>(b->pbData), b->cbData) : std::string_view();
}

openssl::TPkcs12 LerPkcs12(std::string_view bytes) {
    // d2i_PKCS12 advances the pointer it is given, so it gets this local one.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    openssl::TPkcs12 p12(bytes.empty() ? nullptr : d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    // A failed parse leaves entries in OpenSSL's error queue for the thread; they are dropped here
    // so that a later call does not find them.
    ERR_clear_error();
    return p12;
}

}  // namespace

BOOL PFXIsPFXBlob(const CRYPT_DATA_BLOB* pPFX) {
    const bool pfx = static_cast<bool>(LerPkcs12(Bytes(pPFX)));
    SetLastError(pfx ? 0 : CRYPT_E_BAD_ENCODE);
    return pfx ? TRUE : FALSE;
}

BOOL PFXVerifyPassword(const CRYPT_DATA_BLOB* pPFX, LPCWSTR szPassword, DWORD) {
    openssl::TPkcs12 p12 = LerPkcs12(Bytes(pPFX));
    if (!p12) {
        SetLastError(CRYPT_E_BAD_ENCODE);
        return FALSE;
    }
    // Without a MAC there is nothing to test the password against, so every password is accepted
    // here.
    if (PKCS12_mac_present(p12.get()) != 1) {
        SetLastError(0);
        return TRUE;
    }
    const TSenhaEmClaro utf8(szPassword ? Utf16ToUtf8(szPassword) : std::string());
    // The password is tried as UTF-8 and then as Latin-1, since the bytes differ outside ASCII:
    // "é" is C3 A9 in the first and E9 in the second.
    const TSenhaEmClaro latin1(Utf8ToLatin1(utf8.Texto()));
    openssl::GarantirAlgoritmosLegados();
    const bool confere = PKCS12_verify_mac(p12.get(), utf8.CTexto(), static_cast<int>(utf8.Texto().size())) == 1 ||
                         PKCS12_verify_mac(p12.get(), latin1.CTexto(), static_cast<int>(latin1.Texto().size())) == 1;
    ERR_clear_error();
    SetLastError(confere ? 0 : ERROR_INVALID_PASSWORD);
    return confere ? TRUE : FALSE;
}

HCERTSTORE PFXImportCertStore(const CRYPT_DATA_BLOB* pPFX, LPCWSTR szPassword, DWORD dwFlags) {
    const TSenhaEmClaro senha(szPassword ? Utf16ToUtf8(szPassword) : std::string());
    std::string motivo;
    auto aberto = http::TCertContext::AbrirPFX(Bytes(pPFX), senha.Texto(), motivo);
    if (aberto) return ImportarPFXAberto(std::move(aberto), dwFlags);
    // TRUE here means that the bytes parse and the password was not refused, so the import goes on
    // to look for certificates without a key.
    if (!PFXVerifyPassword(pPFX, szPassword, 0)) {
        SetLastError(LerPkcs12(Bytes(pPFX)) ? ERROR_INVALID_PASSWORD : CRYPT_E_BAD_ENCODE);
        return nullptr;
    }
    // The password is right but no certificate with its key came out: the certificates alone.
    openssl::TPkcs12 p12 = LerPkcs12(Bytes(pPFX));
    openssl::TChave chave;
    openssl::TX509 certificado;
    openssl::TCadeiaX509 outros;
    const TSenhaEmClaro latin1(Utf8ToLatin1(senha.Texto()));
    // When the PFX has no key, PKCS12_parse leaves certificado null and puts the certificates in
    // outros, which is why only outros is copied to the store.
    if (PKCS12_parse(p12.get(), senha.CTexto(), chave.out(), certificado.out(), outros.out()) != 1 &&
        PKCS12_parse(p12.get(), latin1.CTexto(), chave.out(), certificado.out(), outros.out()) != 1) {
        ERR_clear_error();
        SetLastError(ERROR_INVALID_PASSWORD);
        return nullptr;
    }
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, nullptr, 0, nullptr);
    // outros stays null when the PFX holds no certificates; the result is then an empty store, not
    // a failure.
    for (int i = 0; outros && i < sk_X509_num(outros.get()); ++i)
        if (PCCERT_CONTEXT c = ContextoPublico(sk_X509_value(outros.get(), i))) {
            CertAddCertificateContextToStore(store, c, CERT_STORE_ADD_ALWAYS, nullptr);
            CertFreeCertificateContext(c);
        }
    SetLastError(0);
    return store;
}

HCERTSTORE ImportarPFXAberto(std::shared_ptr<const http::TCertContext> Aberto, DWORD dwFlags) {
    if (!Aberto) {
        SetLastError(E_INVALIDARG);
        return nullptr;
    }
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, nullptr, 0, nullptr);
    std::shared_ptr<TRecipienteChave> recipiente;
    // Without a key recipiente stays null, and the certificate's context is created with no key
    // container.
    if (Aberto->Chave() != nullptr) {
        TPropriedadesChave propriedades;
        propriedades.Exportavel = (dwFlags & CRYPT_EXPORTABLE) != 0;
        recipiente = RegistrarRecipiente({}, Aberto, propriedades);
    }
    // The container must be registered before this, because the context takes it over. The
    // certificate itself goes in ahead of its chain.
    std::vector<PCCERT_CONTEXT> contextos{CriarContexto(Aberto, std::move(recipiente))};
    if (STACK_OF(X509)* cadeia = Aberto->Cadeia())
        for (int i = 0; i < sk_X509_num(cadeia); ++i) contextos.push_back(ContextoPublico(sk_X509_value(cadeia, i)));
    for (PCCERT_CONTEXT c : contextos) {
        if (c == nullptr) continue;
        CertAddCertificateContextToStore(store, c, CERT_STORE_ADD_ALWAYS, nullptr);
        CertFreeCertificateContext(c);
    }
    SetLastError(0);
    return store;
}

BOOL PFXExportCertStoreEx(HCERTSTORE hStore, CRYPT_DATA_BLOB* pPFX, LPCWSTR szPassword, void*, DWORD dwFlags) {
    if (pPFX == nullptr) {
        SetLastError(E_INVALIDARG);
        return FALSE;
    }
    openssl::TCadeiaX509 outros(sk_X509_new_null());
    X509* principal = nullptr;
    EVP_PKEY* chave = nullptr;
    std::vector<PCCERT_CONTEXT> contextos;
    // Each duplicate is a reference of its own, so the contexts outlast the enumeration and are
    // released together near the end.
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(hStore, nullptr); c != nullptr;
         c = CertEnumCertificatesInStore(hStore, c))
        contextos.push_back(CertDuplicateCertificateContext(c));
    // The enumeration returns null both at its end and on failure. CRYPT_E_NOT_FOUND marks the
    // normal end, so an empty store carries on, while another code is left in place for the
    // caller.
    if (GetLastError() != CRYPT_E_NOT_FOUND && contextos.empty()) return FALSE;
    DWORD erro = 0;
    for (PCCERT_CONTEXT c : contextos) {
        const auto certificado = CertificadoDoContexto(c);
        const auto recipiente = RecipienteDoContexto(c);
        // Only the first exportable key is taken: once principal is set, later certificates with
        // keys go in as plain certificates.
        const bool levaChave = recipiente && (dwFlags & EXPORT_PRIVATE_KEYS) != 0 && principal == nullptr;
        // A key that may not be exported either fails the call or, without the report flag, lets
        // its certificate go on alone to the code below.
        if (levaChave && !recipiente->Exportavel()) {
            if (dwFlags & REPORT_NOT_ABLE_TO_EXPORT_PRIVATE_KEY) erro = NTE_BAD_KEY_STATE;
        } else if (levaChave) {
            // Both pointers are borrowed, so contextos must not be released before PKCS12_create
            // has run.
            principal = certificado->Certificado();
            chave = recipiente->Contexto()->Chave();
            continue;
        }
        // The same certificate added twice (a chain that repeats it) goes once.
        bool repetido = principal != nullptr && X509_cmp(principal, certificado->Certificado()) == 0;
        for (int i = 0; !repetido && i < sk_X509_num(outros.get()); ++i)
            repetido = X509_cmp(sk_X509_value(outros.get(), i), certificado->Certificado()) == 0;
        if (!repetido) sk_X509_push(outros.get(), certificado->Certificado());
    }
    if (erro == 0 && principal != nullptr) {
        // The certificate with the key may also sit among the others (added again after its chain).
        for (int i = sk_X509_num(outros.get()) - 1; i >= 0; --i)
            if (X509_cmp(sk_X509_value(outros.get(), i), principal) == 0) sk_X509_delete(outros.get(), i);
    }
    std::string pfx;
    if (erro == 0) {
        const TSenhaEmClaro senha(szPassword ? Utf16ToUtf8(szPassword) : std::string());
        // The zeros leave the algorithms and iteration counts to OpenSSL's defaults. With no key
        // chosen, chave and principal are null and only outros is written.
        openssl::TPkcs12 p12(PKCS12_create(senha.CTexto(), nullptr, chave, principal, outros.get(), 0, 0, 0, 0, 0));
        // Starting from null makes i2d_PKCS12 allocate the buffer, hence the OPENSSL_free after
        // the copy.
        unsigned char* der = nullptr;
        const int n = p12 ? i2d_PKCS12(p12.get(), &der) : 0;
        if (n > 0) pfx.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
        OPENSSL_free(der);
        if (pfx.empty()) erro = NTE_BAD_DATA;
        ERR_clear_error();
    }
    // The certificates are borrowed from the contexts: the stack must not free them.
    while (sk_X509_num(outros.get()) > 0) sk_X509_pop(outros.get());
    for (PCCERT_CONTEXT c : contextos) CertFreeCertificateContext(c);
    if (erro != 0) {
        SetLastError(erro);
        return FALSE;
    }
    // The capacity is read before cbData is overwritten with the size needed. With a 1000-byte
    // buffer and a 2500-byte PFX, cbData becomes 2500 and the call fails with ERROR_MORE_DATA.
    const DWORD disponivel = pPFX->cbData;
    pPFX->cbData = static_cast<DWORD>(pfx.size());
    if (pPFX->pbData == nullptr) {
        SetLastError(0);
        return TRUE;
    }
    if (disponivel < pfx.size()) {
        SetLastError(ERROR_MORE_DATA);
        return FALSE;
    }
    std::memcpy(pPFX->pbData, pfx.data(), pfx.size());
    // The encoded PFX may carry the private key, so this copy is wiped once the caller has its
    // own.
    OPENSSL_cleanse(pfx.data(), pfx.size());
    SetLastError(0);
    return TRUE;
}

}  // namespace zori::wincrypt
