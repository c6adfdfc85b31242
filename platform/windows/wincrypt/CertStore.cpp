/*
 * Keeps certificates as reference-counted contexts in CryptoAPI form and groups them in stores. A
 * context is filled once from an OpenSSL certificate, its encoded parts copied into strings that
 * the public structures point into. A store holds one reference to each of its entries; callers
 * get references of their own and give them back with CertFreeCertificateContext. Open stores are
 * recorded in a shared set, so that a handle can be checked before use, and closing takes it out.
 * System stores are read from a folder and take no additions, while memory stores start empty.
 */
#include "platform/windows/wincrypt/CertStore.h"

#include "platform/Charset.h"
#include "platform/windows/wincrypt/CertStoreFolder.h"
#include "platform/windows/wincrypt/TamanhoDaResposta.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zori::wincrypt {

// The context and everything its public fields point into.
struct TContextoCert : CERT_CONTEXT {
    // Starts at 1 for whoever creates the context, which is deleted when the count drops to 0.
    std::atomic<int> referencias{1};
    std::shared_ptr<const http::TCertContext> certificado;
    // Null for a certificate without a key container; its key provider information is then not
    // found.
    std::shared_ptr<TRecipienteChave> recipiente;
    // The public blobs point straight into these strings, so none may change once
    // PreencherInformacoes has set the pointers.
    std::string der, serial, emissor, titular, algoritmo, parametros, chavePublica;
    std::vector<std::string> oids, valores;
    std::vector<CERT_EXTENSION> extensoes;
    CERT_INFO info;
};

struct TCertStore {
    std::mutex lock;
    std::vector<PCCERT_CONTEXT> contextos;
    bool somenteLeitura = false;
};

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kSegundosAte1970 = 11644473600;

std::mutex gLockStores;
std::set<const TCertStore*> gStores;

// The cast is unchecked: it holds only for contexts made by CriarContexto, which allocates the
// larger type.
TContextoCert* Interno(PCCERT_CONTEXT c) { return static_cast<TContextoCert*>(const_cast<CERT_CONTEXT*>(c)); }

// Looks the pointer up without following it, so a handle that was already closed can be tested.
bool StoreValido(HCERTSTORE h) {
    std::lock_guard guard(gLockStores);
    return h != nullptr && gStores.count(h) != 0;
}

template <class F>
std::string I2d(F&& codificar) {
    // A null start makes the OpenSSL encoder allocate the buffer, which is copied and freed here.
    // A failure gives an empty text.
    unsigned char* der = nullptr;
    const int n = codificar(&der);
    if (n <= 0) return {};
    std::string s(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return s;
}

FILETIME FileTimeDe(const ASN1_TIME* t) {
    std::tm tm{};
    // A missing or unreadable time becomes the zero file time.
    if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) {
        ERR_clear_error();
        return {};
    }
    // timegm reads the fields as UTC whatever the local time zone. The start of 1970 gives
    // 11644473600 * 10000000 = 0x019DB1DED53E8000, split into high 0x019DB1DE and low 0xD53E8000.
    const std::uint64_t intervalos =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(timegm(&tm)) + kSegundosAte1970) * 10000000ULL;
    return {static_cast<DWORD>(intervalos & 0xFFFFFFFFu), static_cast<DWORD>(intervalos >> 32)};
}

BYTE* Bytes(std::string& s) { return reinterpret_cast<BYTE*>(s.data()); }
DWORD Tamanho(const std::string& s) { return static_cast<DWORD>(s.size()); }

void PreencherInformacoes(TContextoCert& c) {
    X509* x = c.certificado->Certificado();
    c.der = I2d([&](unsigned char** p) { return i2d_X509(x, p); });

    const ASN1_INTEGER* serial = X509_get0_serialNumber(x);
    c.serial.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)),
                    static_cast<std::size_t>(ASN1_STRING_length(serial)));
    // OpenSSL keeps the most significant byte first and CryptoAPI the least: 12 34 is stored as 34
    // 12, and TextoDoNumeroSerie turns it back.
    std::reverse(c.serial.begin(), c.serial.end());
    c.emissor = I2d([&](unsigned char** p) { return i2d_X509_NAME(X509_get_issuer_name(x), p); });
    c.titular = I2d([&](unsigned char** p) { return i2d_X509_NAME(X509_get_subject_name(x), p); });

    X509_PUBKEY* pub = X509_get_X509_PUBKEY(x);
    ASN1_OBJECT* objeto = nullptr;
    const unsigned char* bits = nullptr;
    int tamanhoBits = 0;
    X509_ALGOR* algoritmo = nullptr;
    // The object, bits and algorithm received here still belong to the certificate, so they are
    // copied and not freed.
    if (X509_PUBKEY_get0_param(&objeto, &bits, &tamanhoBits, &algoritmo, pub) == 1) {
        char oid[128] = "";
        OBJ_obj2txt(oid, sizeof oid, objeto, 1);
        c.algoritmo = oid;
        c.chavePublica.assign(reinterpret_cast<const char*>(bits), static_cast<std::size_t>(tamanhoBits));
        int tipo = V_ASN1_UNDEF;
        const void* valor = nullptr;
        X509_ALGOR_get0(nullptr, &tipo, &valor, algoritmo);
        // Absent parameters leave an empty blob, while an explicit NULL, as RSA keys carry, is
        // encoded as 05 00.
        if (tipo != V_ASN1_UNDEF) {
            ASN1_TYPE* parametro = ASN1_TYPE_new();
            if (parametro != nullptr && ASN1_TYPE_set1(parametro, tipo, valor) == 1)
                c.parametros = I2d([&](unsigned char** p) { return i2d_ASN1_TYPE(parametro, p); });
            ASN1_TYPE_free(parametro);
        }
    }

    const int extensoes = X509_get_ext_count(x);
    c.oids.resize(static_cast<std::size_t>(std::max(extensoes, 0)));
    c.valores.resize(c.oids.size());
    for (int i = 0; i < extensoes; ++i) {
        X509_EXTENSION* e = X509_get_ext(x, i);
        char oid[128] = "";
        OBJ_obj2txt(oid, sizeof oid, X509_EXTENSION_get_object(e), 1);
        c.oids[static_cast<std::size_t>(i)] = oid;
        // These are the bytes inside the extension's octet string, without its tag and length,
        // which is what CryptDecodeObject expects.
        const ASN1_OCTET_STRING* dados = X509_EXTENSION_get_data(e);
        c.valores[static_cast<std::size_t>(i)].assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dados)),
                                                      static_cast<std::size_t>(ASN1_STRING_length(dados)));
    }
    ERR_clear_error();

    // Every text is complete: the public fields may point into them now.
    c.extensoes.resize(c.oids.size());
    for (std::size_t i = 0; i < c.oids.size(); ++i) {
        // A short string may keep its characters inside the string object itself, so resizing oids
        // or valores after this would break the pointers.
        c.extensoes[i].pszObjId = c.oids[i].c_str();
        c.extensoes[i].fCritical = X509_EXTENSION_get_critical(X509_get_ext(x, static_cast<int>(i))) ? TRUE : FALSE;
        c.extensoes[i].Value = {Tamanho(c.valores[i]), Bytes(c.valores[i])};
    }
    // Counted from 0 in both libraries: a version 3 certificate gives 2.
    c.info.dwVersion = static_cast<DWORD>(X509_get_version(x));
    c.info.SerialNumber = {Tamanho(c.serial), Bytes(c.serial)};
    c.info.Issuer = {Tamanho(c.emissor), Bytes(c.emissor)};
    c.info.Subject = {Tamanho(c.titular), Bytes(c.titular)};
    c.info.NotBefore = FileTimeDe(X509_get0_notBefore(x));
    c.info.NotAfter = FileTimeDe(X509_get0_notAfter(x));
    c.info.SubjectPublicKeyInfo.Algorithm.pszObjId = c.algoritmo.c_str();
    c.info.SubjectPublicKeyInfo.Algorithm.Parameters = {Tamanho(c.parametros), Bytes(c.parametros)};
    c.info.SubjectPublicKeyInfo.PublicKey = {Tamanho(c.chavePublica), Bytes(c.chavePublica), 0};
    c.info.cExtension = static_cast<DWORD>(c.extensoes.size());
    c.info.rgExtension = c.extensoes.empty() ? nullptr : c.extensoes.data();

    c.dwCertEncodingType = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
    c.pbCertEncoded = Bytes(c.der);
    c.cbCertEncoded = Tamanho(c.der);
    // The context points into itself, so it is shared by reference and must not be copied.
    c.pCertInfo = &c.info;
}

BOOL Falha(DWORD codigo) {
    SetLastError(codigo);
    return FALSE;
}

}  // namespace

// The caller owns the one reference of the new context. Without a certificate the result is null
// and the last error is left as it was.
PCCERT_CONTEXT CriarContexto(std::shared_ptr<const http::TCertContext> Certificado,
                             std::shared_ptr<TRecipienteChave> Recipiente) {
    if (!Certificado || Certificado->Certificado() == nullptr) return nullptr;
    auto* c = new TContextoCert;
    c->certificado = std::move(Certificado);
    c->recipiente = std::move(Recipiente);
    PreencherInformacoes(*c);
    return c;
}

PCCERT_CONTEXT ContextoPublico(X509* Certificado) {
    return CriarContexto(http::TCertContext::DoX509(Certificado), nullptr);
}

// A caller that keeps the shared pointer keeps the certificate even after the context is freed.
std::shared_ptr<const http::TCertContext> CertificadoDoContexto(PCCERT_CONTEXT pCertContext) {
    return pCertContext ? Interno(pCertContext)->certificado : nullptr;
}

std::shared_ptr<TRecipienteChave> RecipienteDoContexto(PCCERT_CONTEXT pCertContext) {
    return pCertContext ? Interno(pCertContext)->recipiente : nullptr;
}

HCERTSTORE CertOpenStore(DWORD lpszStoreProvider, DWORD, void*, DWORD dwFlags, const void* pvPara) {
    auto store = std::make_unique<TCertStore>();
    if (lpszStoreProvider == CERT_STORE_PROV_SYSTEM_W) {
        const auto* nome = static_cast<const char16_t*>(pvPara);
        const std::string texto = nome ? Utf16ToUtf8(nome) : std::string();
        // A null name is checked as an empty one, and the check comes before a folder is looked up
        // for it.
        if (!NomeDeStoreValido(texto)) {
            SetLastError(E_INVALIDARG);
            return nullptr;
        }
        const auto pasta = PastaDoStore(dwFlags & CERT_SYSTEM_STORE_LOCATION_MASK, texto);
        if (!pasta) {
            SetLastError(E_INVALIDARG);
            return nullptr;
        }
        store->contextos = ContextosDaPasta(*pasta);
        store->somenteLeitura = true;
    } else if (lpszStoreProvider != CERT_STORE_PROV_MEMORY) {
        SetLastError(E_INVALIDARG);
        return nullptr;
    }
    // Contexts that name no store yet are given this one; one that already names a store keeps it.
    for (PCCERT_CONTEXT c : store->contextos)
        if (c->hCertStore == nullptr) Interno(c)->hCertStore = store.get();
    std::lock_guard guard(gLockStores);
    gStores.insert(store.get());
    SetLastError(0);
    return store.release();
}

BOOL CertCloseStore(HCERTSTORE hCertStore, DWORD) {
    {
        std::lock_guard guard(gLockStores);
        // Removal from the set decides who closes: a second close finds nothing to erase and fails
        // instead of deleting twice.
        if (hCertStore == nullptr || gStores.erase(hCertStore) == 0) return Falha(winnet::ERROR_INVALID_HANDLE);
    }
    // Only the store's own references go; contexts that callers duplicated live on.
    for (PCCERT_CONTEXT c : hCertStore->contextos) CertFreeCertificateContext(c);
    delete hCertStore;
    return TRUE;
}

// Takes over the reference to the previous context and frees it on either path, so a loop need not
// free anything itself. With a store of A and B the calls give A, then B, then null with
// CRYPT_E_NOT_FOUND. A caller that stops early still owns the last context it received.
PCCERT_CONTEXT CertEnumCertificatesInStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pPrevCertContext) {
    if (!StoreValido(hCertStore)) {
        if (pPrevCertContext) CertFreeCertificateContext(pPrevCertContext);
        SetLastError(winnet::ERROR_INVALID_HANDLE);
        return nullptr;
    }
    PCCERT_CONTEXT proximo = nullptr;
    {
        std::lock_guard guard(hCertStore->lock);
        auto& lista = hCertStore->contextos;
        auto it = lista.begin();
        if (pPrevCertContext != nullptr) {
            // The position is found by pointer, so the previous context is freed only after the
            // search. One that is no longer in the store ends the enumeration.
            it = std::find(lista.begin(), lista.end(), pPrevCertContext);
            if (it != lista.end()) ++it;
        }
        if (it != lista.end()) proximo = CertDuplicateCertificateContext(*it);
    }
    if (pPrevCertContext) CertFreeCertificateContext(pPrevCertContext);
    SetLastError(proximo ? 0 : CRYPT_E_NOT_FOUND);
    return proximo;
}

BOOL CertAddCertificateContextToStore(HCERTSTORE hCertStore, PCCERT_CONTEXT pCertContext, DWORD dwAddDisposition,
                                      PCCERT_CONTEXT* ppStoreContext) {
    if (ppStoreContext) *ppStoreContext = nullptr;
    if (!StoreValido(hCertStore) || pCertContext == nullptr) return Falha(E_INVALIDARG);
    if (hCertStore->somenteLeitura) return Falha(ERROR_ACCESS_DENIED);
    std::lock_guard guard(hCertStore->lock);
    auto& lista = hCertStore->contextos;
    const std::string& der = Interno(pCertContext)->der;
    // Two certificates are equal when their whole encodings are, even if they are separate
    // contexts.
    auto igual = std::find_if(lista.begin(), lista.end(), [&](PCCERT_CONTEXT c) { return Interno(c)->der == der; });
    // Duplicated before the old entry is freed, so that replacing a context with itself cannot
    // bring its count to 0 in between. The caller keeps its own reference.
    PCCERT_CONTEXT novo = CertDuplicateCertificateContext(pCertContext);
    if (novo->hCertStore == nullptr) Interno(novo)->hCertStore = hCertStore;
    if (igual != lista.end() && dwAddDisposition == CERT_STORE_ADD_REPLACE_EXISTING) {
        CertFreeCertificateContext(*igual);
        *igual = novo;
    } else {
        // Reached with any other disposition, even when an equal certificate is present, and by a
        // replacement that finds none.
        lista.push_back(novo);
    }
    if (ppStoreContext) *ppStoreContext = CertDuplicateCertificateContext(novo);
    SetLastError(0);
    return TRUE;
}

PCCERT_CONTEXT CertDuplicateCertificateContext(PCCERT_CONTEXT pCertContext) {
    if (pCertContext) ++Interno(pCertContext)->referencias;
    return pCertContext;
}

BOOL CertFreeCertificateContext(PCCERT_CONTEXT pCertContext) {
    // The decrement is atomic, so exactly one thread sees 0 and deletes. Deleting through the full
    // type also releases the strings, the certificate and the key container.
    if (pCertContext && --Interno(pCertContext)->referencias == 0) delete Interno(pCertContext);
    return TRUE;
}

PCCERT_CONTEXT CertCreateCertificateContext(DWORD, const BYTE* pbCertEncoded, DWORD cbCertEncoded) {
    // A null pointer is passed on as an empty view, whatever length came with it.
    const auto certificado = http::TCertContext::DoDER(
        std::string_view(reinterpret_cast<const char*>(pbCertEncoded), pbCertEncoded ? cbCertEncoded : 0));
    if (!certificado) {
        SetLastError(CRYPT_E_ASN1_BADTAG);
        return nullptr;
    }
    SetLastError(0);
    return CriarContexto(certificado, nullptr);
}

BOOL CertGetCertificateContextProperty(PCCERT_CONTEXT pCertContext, DWORD dwPropId, void* pvData, DWORD* pcbData) {
    if (pCertContext == nullptr || pcbData == nullptr) return Falha(E_INVALIDARG);
    const TContextoCert& c = *Interno(pCertContext);
    if (dwPropId == CERT_HASH_PROP_ID) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int tamanho = 0;
        if (X509_digest(c.certificado->Certificado(), EVP_sha1(), digest, &tamanho) != 1) {
            ERR_clear_error();
            return Falha(NTE_BAD_DATA);
        }
        return Responder(std::string_view(reinterpret_cast<const char*>(digest), tamanho), pvData, pcbData);
    }
    if (dwPropId == CERT_KEY_PROV_INFO_PROP_ID) {
        if (!c.recipiente) return Falha(CRYPT_E_NOT_FOUND);
        const std::u16string recipiente = Utf8ToUtf16(c.recipiente->Nome());
        const std::u16string provedor = Utf8ToUtf16(c.recipiente->NomeProvedor());
        // Both texts follow the structure in the same block, each with its zero: "abc" and "xy"
        // take (3 + 1 + 2 + 1) * 2 = 14 bytes.
        const std::size_t textos = (recipiente.size() + 1 + provedor.size() + 1) * sizeof(char16_t);
        const DWORD necessario = static_cast<DWORD>(sizeof(CRYPT_KEY_PROV_INFO) + textos);
        // A null buffer only asks for the size and succeeds; a buffer without enough room fails
        // before anything is written to it.
        if (!ConferirEspaco(pvData, pcbData, necessario)) return pvData == nullptr ? TRUE : FALSE;
        auto* info = static_cast<CRYPT_KEY_PROV_INFO*>(pvData);
        // The name pointers lead into the caller's own block, so they last as long as it does and
        // need no separate free.
        auto* texto = reinterpret_cast<char16_t*>(info + 1);
        *info = {};
        info->pwszContainerName = texto;
        std::memcpy(texto, recipiente.c_str(), (recipiente.size() + 1) * sizeof(char16_t));
        texto += recipiente.size() + 1;
        info->pwszProvName = texto;
        std::memcpy(texto, provedor.c_str(), (provedor.size() + 1) * sizeof(char16_t));
        info->dwProvType = c.recipiente->Propriedades().TipoProvedor;
        // A CNG container reports 0 here, whatever key specification its properties hold.
        info->dwKeySpec = c.recipiente->Cng() ? 0 : c.recipiente->Propriedades().EspecificacaoChave;
        SetLastError(0);
        return TRUE;
    }
    return Falha(CRYPT_E_NOT_FOUND);
}

}  // namespace zori::wincrypt
