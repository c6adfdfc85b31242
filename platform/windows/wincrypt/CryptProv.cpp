/*
 * Carries out the CryptoAPI calls on providers, keys and hashes with OpenSSL. Handles are looked
 * up in three tables of shared objects, and a hash keeps a reference to its provider. To sign, a
 * caller acquires a provider, creates a hash on it, feeds it data and signs with a key kind, which
 * ChaveDoProvedor resolves to an imported key or the container's; verifying takes a key handle
 * instead. Reading the value, signing or verifying ends the hash, after which it takes no more
 * data. Failures go through Falha, which sets the last error.
 */
#include "platform/windows/wincrypt/CryptProv.h"

#include "platform/Charset.h"
#include "platform/crypto/OpenSSLHandles.h"
#include "platform/crypto/OpenSSLLibrary.h"
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/HandleTable.h"
#include "platform/windows/wincrypt/KeyContainers.h"
#include "platform/windows/wincrypt/NCrypt.h"
#include "platform/windows/wincrypt/TamanhoDaResposta.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace zori::wincrypt {

// A key as the handles see it: the OpenSSL key and what may be done with it.
struct TChaveCrypt {
    std::shared_ptr<EVP_PKEY> chave;
    // A key from CryptImportPublicKeyInfo keeps these defaults: not private, not exportable and of
    // no kind, so CryptExportKey refuses it.
    bool privada = false;
    bool exportavel = false;
    DWORD especificacao = 0;
    // The container a private key came from (its card must authorise a signature).
    std::shared_ptr<TRecipienteChave> recipiente;
};

struct TProvedorCrypt {
    DWORD tipo = 0;
    std::string nome;
    std::shared_ptr<TRecipienteChave> recipiente;
    // Guards importadas only. The other fields are set by NovoProvedor before the handle exists
    // and do not change afterwards.
    std::mutex lock;
    // Keys imported into the provider, by key kind (exchange or signature).
    std::map<DWORD, std::shared_ptr<TChaveCrypt>> importadas;
};

struct THashCrypt {
    // Holding the provider keeps its keys reachable for CryptSignHashW even after the caller has
    // released the provider's handle.
    std::shared_ptr<TProvedorCrypt> provedor;
    ALG_ID algoritmo = 0;
    const EVP_MD* md = nullptr;
    openssl::TContextoDigest contexto;
    // Empty until Terminar fills it; from then on this value is used and contexto is finished
    // with.
    std::string valor;
    bool terminado = false;
};

namespace {

TTabelaDeHandles<TProvedorCrypt> gProvedores;
TTabelaDeHandles<TChaveCrypt> gChaves;
TTabelaDeHandles<THashCrypt> gHashes;

struct TAlgoritmoHash {
    ALG_ID algoritmo;
    const char* nome;
    // True for the algorithms that CryptCreateHash grants only to provider types with SHA-2.
    bool sha2;
};

constexpr TAlgoritmoHash kAlgoritmos[] = {
    {CALG_MD2, "md2", false},   {CALG_MD4, "md4", false},       {CALG_MD5, "md5", false},
    {CALG_SHA1, "sha1", false}, {CALG_SHA_256, "sha256", true}, {CALG_SHA_512, "sha512", true},
};

// The header of an exported key; the key's DER follows it.
struct TCabecalhoBlob {
    // What follows this header is DER, not the RSA structure of a Windows key blob. CryptExportKey
    // and CryptImportKey must therefore change together, and a blob made by Windows does not
    // import here.
    BYTE bType;
    BYTE bVersion;
    std::uint16_t reserved;
    ALG_ID aiKeyAlg;
};

BOOL Falha(DWORD codigo) {
    SetLastError(codigo);
    return FALSE;
}

// Clears the last error, so a code left by an earlier call is not taken for this one's.
BOOL Sucesso() {
    SetLastError(0);
    return TRUE;
}

// Null and empty texts become the same, so either one as provider name selects the default in
// CryptAcquireContextW.
std::string TextoOpcional(LPCWSTR texto) { return texto ? Utf16ToUtf8(texto) : std::string(); }

// The pointer to the key shares the container's reference count: it keeps the container alive and
// does not free the EVP_PKEY itself, which belongs to the certificate's context.
std::shared_ptr<TChaveCrypt> ChaveDoRecipiente(const std::shared_ptr<TRecipienteChave>& recipiente) {
    auto k = std::make_shared<TChaveCrypt>();
    // The key lives as long as the container does.
    k->chave = std::shared_ptr<EVP_PKEY>(recipiente, recipiente->Contexto()->Chave());
    k->privada = true;
    k->exportavel = recipiente->Exportavel();
    k->especificacao = recipiente->Propriedades().EspecificacaoChave;
    k->recipiente = recipiente;
    return k;
}

std::shared_ptr<TChaveCrypt> ChaveDoProvedor(TProvedorCrypt& p, DWORD especificacao) {
    std::lock_guard guard(p.lock);
    // An imported key wins over the container's key of the same kind. It has no container, so
    // signing with it asks no card for authorisation.
    if (const auto it = p.importadas.find(especificacao); it != p.importadas.end()) return it->second;
    if (p.recipiente && p.recipiente->Propriedades().EspecificacaoChave == especificacao)
        return ChaveDoRecipiente(p.recipiente);
    return nullptr;
}

HCRYPTPROV NovoProvedor(DWORD tipo, std::string nome, std::shared_ptr<TRecipienteChave> recipiente) {
    auto p = std::make_shared<TProvedorCrypt>();
    p->tipo = tipo;
    p->nome = std::move(nome);
    p->recipiente = std::move(recipiente);
    return gProvedores.Registrar(std::move(p));
}

// The public key of a certificate's key information.
openssl::TChave ChavePublica(const CERT_PUBLIC_KEY_INFO& info) {
    if (info.Algorithm.pszObjId == nullptr || info.PublicKey.pbData == nullptr) return {};
    TLibraryHandle<X509_PUBKEY, X509_PUBKEY_free> publica(X509_PUBKEY_new());
    // The 1 accepts only the dotted form, such as 1.2.840.113549.1.1.1 for RSA, and not an
    // algorithm's name.
    ASN1_OBJECT* objeto = OBJ_txt2obj(info.Algorithm.pszObjId, 1);
    if (!publica || objeto == nullptr) {
        // Freeing null is allowed, so this serves whichever of the two failed.
        ASN1_OBJECT_free(objeto);
        return {};
    }
    // Undefined means that the parameters are absent. An RSA key usually carries an ASN.1 NULL,
    // bytes 05 00: tipo then becomes V_ASN1_NULL and valor rightly stays null.
    int tipo = V_ASN1_UNDEF;
    void* valor = nullptr;
    if (info.Algorithm.Parameters.cbData > 0) {
        const unsigned char* p = info.Algorithm.Parameters.pbData;
        TLibraryHandle<ASN1_TYPE, ASN1_TYPE_free> parametro(
            d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(info.Algorithm.Parameters.cbData)));
        if (parametro) {
            tipo = parametro->type;
            // The value is duplicated because parametro frees its own at the end of this block,
            // while publica is to own the copy. An object is how a named curve is given, a
            // sequence how DSA parameters are.
            if (tipo == V_ASN1_OBJECT)
                valor = OBJ_dup(parametro->value.object);
            else if (tipo == V_ASN1_SEQUENCE)
                valor = ASN1_STRING_dup(parametro->value.sequence);
        }
    }
    // Copied because X509_PUBKEY_set0_param takes the buffer over instead of copying it; the
    // caller's bytes must not end up owned by publica.
    auto* bits = static_cast<unsigned char*>(OPENSSL_memdup(info.PublicKey.pbData, info.PublicKey.cbData));
    if (X509_PUBKEY_set0_param(publica.get(), objeto, tipo, valor, bits, static_cast<int>(info.PublicKey.cbData)) !=
        1) {
        ASN1_OBJECT_free(objeto);
        OPENSSL_free(bits);
        ERR_clear_error();
        return {};
    }
    // Encoded and read back, so the key is decoded from its bits.
    unsigned char* der = nullptr;
    const int tamanho = i2d_X509_PUBKEY(publica.get(), &der);
    // Decoding moves p forward; der has to keep the start of the buffer for OPENSSL_free.
    const unsigned char* p = der;
    openssl::TChave chave(tamanho > 0 ? d2i_PUBKEY(nullptr, &p, tamanho) : nullptr);
    OPENSSL_free(der);
    // A failed decoding leaves entries in OpenSSL's error queue of this thread, where a later call
    // could mistake them for its own.
    ERR_clear_error();
    return chave;
}

// Signs or verifies a digest with PKCS#1 v1.5 padding.
TLibraryHandle<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ContextoRsa(EVP_PKEY* chave, const EVP_MD* md, bool assinar) {
    TLibraryHandle<EVP_PKEY_CTX, EVP_PKEY_CTX_free> ctx(EVP_PKEY_CTX_new(chave, nullptr));
    if (!ctx) return ctx;
    // The order matters: padding and digest can be set only after the operation is initialised.
    // Naming the digest makes OpenSSL put its identifier in the padded block and check the length,
    // 32 bytes for SHA-256. A failure gives a null context, which both callers test.
    const bool ok = (assinar ? EVP_PKEY_sign_init(ctx.get()) : EVP_PKEY_verify_init(ctx.get())) == 1 &&
                    EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
                    EVP_PKEY_CTX_set_signature_md(ctx.get(), md) == 1;
    if (!ok) ctx.reset();
    return ctx;
}

// Ends a hash: its value is fixed from here on.
bool Terminar(THashCrypt& h) {
    // OpenSSL does not allow a context to be finalised twice, so later calls reuse valor. This
    // lets a caller read the value, ask for it again and then sign it.
    if (h.terminado) return true;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_DigestFinal_ex(h.contexto.get(), digest, &tamanho) != 1) return false;
    h.valor.assign(reinterpret_cast<const char*>(digest), tamanho);
    h.terminado = true;
    return true;
}

}  // namespace

BOOL CryptAcquireContextW(HCRYPTPROV* phProv, LPCWSTR pszContainer, LPCWSTR pszProvider, DWORD dwProvType,
                          DWORD dwFlags) {
    if (phProv == nullptr) return Falha(E_INVALIDARG);
    *phProv = nullptr;
    if (dwProvType != PROV_RSA_FULL && dwProvType != PROV_RSA_AES) return Falha(NTE_PROV_TYPE_NOT_DEF);
    std::shared_ptr<TRecipienteChave> recipiente;
    // CRYPT_VERIFYCONTEXT has several bits and all must be set. Such a provider has no container:
    // it can hash, verify and use imported keys, but has no key of its own.
    if ((dwFlags & CRYPT_VERIFYCONTEXT) != CRYPT_VERIFYCONTEXT) {
        recipiente = AbrirRecipiente(TextoOpcional(pszContainer));
        // A CNG container is refused here; CryptAcquireCertificatePrivateKey hands its key out as
        // an NCrypt handle.
        if (!recipiente || recipiente->Cng()) return Falha(NTE_BAD_KEYSET);
    }
    std::string nome = TextoOpcional(pszProvider);
    if (nome.empty()) nome = NomeDoProvedorPadrao(dwProvType, recipiente && recipiente->Hardware());
    // A container's own provider name is accepted even when it is not among the known ones, as a
    // card's provider may not be.
    const bool provedorDoCartao = recipiente && recipiente->NomeProvedor() == nome;
    if (!ProvedorConhecido(dwProvType, nome) && !provedorDoCartao) return Falha(NTE_KEYSET_NOT_DEF);
    *phProv = NovoProvedor(dwProvType, std::move(nome), std::move(recipiente));
    return Sucesso();
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD) {
    // Success leaves the last error as it was, unlike the calls that end in Sucesso. The same
    // holds for CryptDestroyKey and CryptDestroyHash.
    return gProvedores.Remover(hProv) ? TRUE : Falha(winnet::ERROR_INVALID_HANDLE);
}

BOOL CryptGetProvParam(HCRYPTPROV hProv, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD) {
    const auto p = gProvedores.Obter(hProv);
    if (!p) return Falha(winnet::ERROR_INVALID_HANDLE);
    if (pdwDataLen == nullptr) return Falha(E_INVALIDARG);
    switch (dwParam) {
        case PP_IMPTYPE: {
            // A provider without a container also reports software.
            const DWORD tipo = p->recipiente && p->recipiente->Hardware() ? CRYPT_IMPL_HARDWARE : CRYPT_IMPL_SOFTWARE;
            return Responder(std::string_view(reinterpret_cast<const char*>(&tipo), sizeof tipo), pbData, pdwDataLen);
        }
        default: return Falha(NTE_BAD_TYPE);
    }
}

BOOL CryptSetProvParam(HCRYPTPROV hProv, DWORD dwParam, const BYTE* pbData, DWORD) {
    const auto p = gProvedores.Obter(hProv);
    if (!p) return Falha(winnet::ERROR_INVALID_HANDLE);
    // Both parameters present the PIN to the same container; no separate PIN is kept per key kind.
    if (dwParam != PP_SIGNATURE_PIN && dwParam != PP_KEYEXCHANGE_PIN) return Falha(NTE_BAD_TYPE);
    if (!p->recipiente) return Falha(NTE_BAD_KEYSET);
    // Read up to its terminating zero, as no length is passed, so the caller must terminate it.
    // Null is presented as an empty PIN.
    const char* pin = reinterpret_cast<const char*>(pbData);
    const DWORD resultado = p->recipiente->ApresentarPIN(pin ? std::string_view(pin) : std::string_view());
    return resultado == 0 ? Sucesso() : Falha(resultado);
}

BOOL CryptAcquireCertificatePrivateKey(const CERT_CONTEXT* pCert, DWORD dwFlags, void*,
                                       HCRYPTPROV_OR_NCRYPT_KEY_HANDLE* phCryptProvOrNCryptKey, DWORD* pdwKeySpec,
                                       BOOL* pfCallerFreeProvOrNCryptKey) {
    if (pCert == nullptr || phCryptProvOrNCryptKey == nullptr) return Falha(E_INVALIDARG);
    *phCryptProvOrNCryptKey = nullptr;
    std::shared_ptr<TRecipienteChave> recipiente = RecipienteDoContexto(pCert);
    if (!recipiente) return Falha(CRYPT_E_NO_KEY_PROPERTY);
    // Read now because both branches below move recipiente away.
    DWORD especificacao = recipiente->Propriedades().EspecificacaoChave;
    if (recipiente->Cng()) {
        // The caller must have said that it accepts an NCrypt handle; otherwise it would pass one
        // to calls that expect a provider.
        if ((dwFlags & CRYPT_ACQUIRE_ALLOW_NCRYPT_KEY_FLAG) == 0) return Falha(NTE_BAD_KEYSET);
        *phCryptProvOrNCryptKey = AbrirChaveNCrypt(std::move(recipiente));
        // This value tells the caller which kind of handle it received, and so which function
        // releases it.
        especificacao = CERT_NCRYPT_KEY_SPEC;
    } else {
        const DWORD tipo = recipiente->Propriedades().TipoProvedor;
        // Fetched before the call below, since that moves recipiente and the order in which
        // arguments are evaluated is not fixed.
        std::string nome = recipiente->NomeProvedor();
        *phCryptProvOrNCryptKey = NovoProvedor(tipo, std::move(nome), std::move(recipiente));
    }
    if (pdwKeySpec) *pdwKeySpec = especificacao;
    // Each call makes a new handle, with no caching, so releasing it always falls to the caller.
    if (pfCallerFreeProvOrNCryptKey) *pfCallerFreeProvOrNCryptKey = TRUE;
    return Sucesso();
}

BOOL CryptGetUserKey(HCRYPTPROV hProv, DWORD dwKeySpec, HCRYPTKEY* phUserKey) {
    const auto p = gProvedores.Obter(hProv);
    if (!p || phUserKey == nullptr) return Falha(winnet::ERROR_INVALID_HANDLE);
    auto chave = ChaveDoProvedor(*p, dwKeySpec);
    if (!chave) return Falha(NTE_NO_KEY);
    *phUserKey = gChaves.Registrar(std::move(chave));
    return Sucesso();
}

BOOL CryptExportKey(HCRYPTKEY hKey, HCRYPTKEY, DWORD dwBlobType, DWORD, BYTE* pbData, DWORD* pdwDataLen) {
    const auto k = gChaves.Obter(hKey);
    if (!k || pdwDataLen == nullptr) return Falha(winnet::ERROR_INVALID_HANDLE);
    if (dwBlobType != PRIVATEKEYBLOB || !k->privada) return Falha(NTE_BAD_TYPE);
    // Checked before the size is worked out, so even a size query fails for a key that is not
    // exportable.
    if (!k->exportavel) return Falha(NTE_BAD_KEY_STATE);
    unsigned char* der = nullptr;
    const int tamanho = i2d_PrivateKey(k->chave.get(), &der);
    if (tamanho <= 0) {
        ERR_clear_error();
        return Falha(NTE_BAD_KEY_STATE);
    }
    // The key kind travels as the algorithm: AT_SIGNATURE is written as CALG_RSA_SIGN, which
    // CryptImportKey turns back into AT_SIGNATURE; any other kind is written as CALG_RSA_KEYX.
    const TCabecalhoBlob cabecalho{PRIVATEKEYBLOB, 2, 0,
                                   k->especificacao == AT_SIGNATURE ? CALG_RSA_SIGN : CALG_RSA_KEYX};
    std::string blob(reinterpret_cast<const char*>(&cabecalho), sizeof cabecalho);
    blob.append(reinterpret_cast<const char*>(der), static_cast<std::size_t>(tamanho));
    // The DER and, after the reply, the blob hold the private key in the clear, so both are
    // overwritten before their memory is given back.
    OPENSSL_clear_free(der, static_cast<std::size_t>(tamanho));
    const BOOL r = Responder(blob, pbData, pdwDataLen);
    OPENSSL_cleanse(blob.data(), blob.size());
    return r;
}

BOOL CryptImportKey(HCRYPTPROV hProv, const BYTE* pbData, DWORD dwDataLen, HCRYPTKEY, DWORD dwFlags, HCRYPTKEY* phKey) {
    const auto p = gProvedores.Obter(hProv);
    if (!p || phKey == nullptr) return Falha(winnet::ERROR_INVALID_HANDLE);
    TCabecalhoBlob cabecalho{};
    // A header with nothing after it is refused too, hence the "or equal"; the subtraction below
    // is then at least 1.
    if (pbData == nullptr || dwDataLen <= sizeof cabecalho) return Falha(NTE_BAD_DATA);
    // Copied rather than read in place, because the caller's buffer need not be aligned for the
    // header.
    std::memcpy(&cabecalho, pbData, sizeof cabecalho);
    if (cabecalho.bType != PRIVATEKEYBLOB) return Falha(NTE_BAD_TYPE);
    const unsigned char* der = pbData + sizeof cabecalho;
    EVP_PKEY* lida = d2i_AutoPrivateKey(nullptr, &der, static_cast<long>(dwDataLen - sizeof cabecalho));
    if (lida == nullptr) {
        ERR_clear_error();
        return Falha(NTE_BAD_DATA);
    }
    auto k = std::make_shared<TChaveCrypt>();
    k->chave = std::shared_ptr<EVP_PKEY>(lida, EVP_PKEY_free);
    k->privada = true;
    // Without CRYPT_EXPORTABLE the imported key can sign but CryptExportKey refuses it.
    k->exportavel = (dwFlags & CRYPT_EXPORTABLE) != 0;
    k->especificacao = cabecalho.aiKeyAlg == CALG_RSA_SIGN ? AT_SIGNATURE : AT_KEYEXCHANGE;
    {
        std::lock_guard guard(p->lock);
        // Stored in the provider because CryptSignHashW names a key by kind, not by handle. A
        // second import of the same kind replaces the first there, while handles to the first keep
        // their key.
        p->importadas[k->especificacao] = k;
    }
    *phKey = gChaves.Registrar(std::move(k));
    return Sucesso();
}

BOOL CryptImportPublicKeyInfo(HCRYPTPROV hCryptProv, DWORD, const CERT_PUBLIC_KEY_INFO* pInfo, HCRYPTKEY* phKey) {
    if (!gProvedores.Obter(hCryptProv) || phKey == nullptr) return Falha(winnet::ERROR_INVALID_HANDLE);
    // The resulting key is reached only through its handle, as CryptVerifySignatureW does; it is
    // not added to the provider's imported keys.
    openssl::TChave publica = pInfo ? ChavePublica(*pInfo) : openssl::TChave();
    if (!publica) return Falha(NTE_BAD_DATA);
    auto k = std::make_shared<TChaveCrypt>();
    k->chave = std::shared_ptr<EVP_PKEY>(publica.release(), EVP_PKEY_free);
    *phKey = gChaves.Registrar(std::move(k));
    return Sucesso();
}

BOOL CryptDestroyKey(HCRYPTKEY hKey) { return gChaves.Remover(hKey) ? TRUE : Falha(winnet::ERROR_INVALID_HANDLE); }

BOOL CryptCreateHash(HCRYPTPROV hProv, ALG_ID Algid, HCRYPTKEY, DWORD, HCRYPTHASH* phHash) {
    auto p = gProvedores.Obter(hProv);
    if (!p || phHash == nullptr) return Falha(winnet::ERROR_INVALID_HANDLE);
    const auto* a = std::find_if(std::begin(kAlgoritmos), std::end(kAlgoritmos),
                                 [&](const TAlgoritmoHash& x) { return x.algoritmo == Algid; });
    // The provider's type decides: SHA-256 on a type without SHA-2 fails just like an unknown
    // algorithm.
    if (a == std::end(kAlgoritmos) || (a->sha2 && !ProvedorTemSHA2(p->tipo))) return Falha(NTE_BAD_ALGID);
    // OpenSSL 3 keeps MD2 and MD4 in its legacy provider, so this comes before the digest is
    // initialised.
    openssl::GarantirAlgoritmosLegados();
    const EVP_MD* md = EVP_get_digestbyname(a->nome);
    auto h = std::make_shared<THashCrypt>();
    h->contexto.reset(EVP_MD_CTX_new());
    // A digest left out of the OpenSSL build, as MD2 often is, has a null md and ends as
    // NTE_BAD_ALGID.
    if (md == nullptr || !h->contexto || EVP_DigestInit_ex(h->contexto.get(), md, nullptr) != 1) {
        ERR_clear_error();
        return Falha(NTE_BAD_ALGID);
    }
    h->provedor = std::move(p);
    h->algoritmo = Algid;
    h->md = md;
    *phHash = gHashes.Registrar(std::move(h));
    return Sucesso();
}

BOOL CryptHashData(HCRYPTHASH hHash, const BYTE* pbData, DWORD dwDataLen, DWORD) {
    const auto h = gHashes.Obter(hHash);
    if (!h) return Falha(winnet::ERROR_INVALID_HANDLE);
    if (h->terminado) return Falha(NTE_BAD_HASH_STATE);
    // An empty block succeeds without touching pbData, which may then be null.
    if (dwDataLen > 0 && EVP_DigestUpdate(h->contexto.get(), pbData, dwDataLen) != 1) {
        ERR_clear_error();
        return Falha(NTE_BAD_DATA);
    }
    return Sucesso();
}

BOOL CryptGetHashParam(HCRYPTHASH hHash, DWORD dwParam, BYTE* pbData, DWORD* pdwDataLen, DWORD) {
    const auto h = gHashes.Obter(hHash);
    if (!h || pdwDataLen == nullptr) return Falha(winnet::ERROR_INVALID_HANDLE);
    switch (dwParam) {
        case HP_HASHVAL:
            // Even a size query ends the hash. After asking for the length of a SHA-1 value,
            // CryptHashData fails with NTE_BAD_HASH_STATE.
            if (!Terminar(*h)) return Falha(NTE_BAD_HASH_STATE);
            return Responder(h->valor, pbData, pdwDataLen);
        default: return Falha(NTE_BAD_TYPE);
    }
}

BOOL CryptSignHashW(HCRYPTHASH hHash, DWORD dwKeySpec, LPCWSTR, DWORD, BYTE* pbSignature, DWORD* pdwSigLen) {
    const auto h = gHashes.Obter(hHash);
    if (!h || pdwSigLen == nullptr) return Falha(winnet::ERROR_INVALID_HANDLE);
    const auto chave = ChaveDoProvedor(*h->provedor, dwKeySpec);
    if (!chave) return Falha(NTE_NO_KEY);
    // For RSA this is the modulus length: 256 bytes for a 2048-bit key. A size query returns
    // before the card is asked and before the hash is ended, so more data can still be added.
    const DWORD tamanho = static_cast<DWORD>(EVP_PKEY_get_size(chave->chave.get()));
    if (pbSignature == nullptr) {
        *pdwSigLen = tamanho;
        return Sucesso();
    }
    if (*pdwSigLen < tamanho) {
        *pdwSigLen = tamanho;
        return Falha(ERROR_MORE_DATA);
    }
    // Asked only once the buffer is known to be large enough, so a call that fails for size does
    // not reach the card. The container's code becomes the last error as it is.
    if (chave->recipiente) {
        const DWORD autorizacao = chave->recipiente->AutorizarAssinatura();
        if (autorizacao != 0) return Falha(autorizacao);
    }
    if (!Terminar(*h)) return Falha(NTE_BAD_HASH_STATE);
    auto ctx = ContextoRsa(chave->chave.get(), h->md, true);
    // Goes in as the room available and comes out as the bytes written.
    std::size_t escrito = tamanho;
    if (!ctx || EVP_PKEY_sign(ctx.get(), pbSignature, &escrito, reinterpret_cast<const unsigned char*>(h->valor.data()),
                              h->valor.size()) != 1) {
        ERR_clear_error();
        return Falha(NTE_BAD_KEY_STATE);
    }
    // OpenSSL writes the most significant byte first and CryptoAPI expects the least significant
    // first: 01 02 03 is handed out as 03 02 01. CryptVerifySignatureW reverses it back.
    std::reverse(pbSignature, pbSignature + escrito);
    *pdwSigLen = static_cast<DWORD>(escrito);
    return Sucesso();
}

BOOL CryptVerifySignatureW(HCRYPTHASH hHash, const BYTE* pbSignature, DWORD dwSigLen, HCRYPTKEY hPubKey, LPCWSTR,
                           DWORD) {
    const auto h = gHashes.Obter(hHash);
    const auto k = gChaves.Obter(hPubKey);
    if (!h || !k) return Falha(winnet::ERROR_INVALID_HANDLE);
    if (pbSignature == nullptr || !Terminar(*h)) return Falha(NTE_BAD_SIGNATURE);
    // The caller's signature is const, so a copy is reversed.
    std::string assinatura(reinterpret_cast<const char*>(pbSignature), dwSigLen);
    std::reverse(assinatura.begin(), assinatura.end());
    auto ctx = ContextoRsa(k->chave.get(), h->md, false);
    // Only 1 means valid; 0 for a mismatch and negative values for errors both end as
    // NTE_BAD_SIGNATURE.
    const bool valida =
        ctx && EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()), assinatura.size(),
                               reinterpret_cast<const unsigned char*>(h->valor.data()), h->valor.size()) == 1;
    ERR_clear_error();
    return valida ? Sucesso() : Falha(NTE_BAD_SIGNATURE);
}

BOOL CryptDestroyHash(HCRYPTHASH hHash) { return gHashes.Remover(hHash) ? TRUE : Falha(winnet::ERROR_INVALID_HANDLE); }

std::shared_ptr<TRecipienteChave> RecipienteDoProvedor(HCRYPTPROV hProv) {
    const auto p = gProvedores.Obter(hProv);
    // Null stands both for an unknown handle and for a provider without a container; the last
    // error is not set to tell them apart.
    return p ? p->recipiente : nullptr;
}

// The bare version number of the library loaded at run time, not of the headers compiled against.
std::string VersaoDaBiblioteca() { return OpenSSL_version(OPENSSL_VERSION_STRING); }

}  // namespace zori::wincrypt
