/*
 * Serves certificates, hashes and signatures through the Windows CryptoAPI. A certificate comes
 * from a system store, from PFX bytes or from bare X.509 data and ends in FpCertContext, with
 * FpStore as the open store and FpPFXData as a cached PFX copy. Reading the loaded certificate's
 * data also hands the PIN to a hardware key. Hashing and signing create their provider, key and
 * hash handles afresh for each call. Unloading drops the three members together and has to come
 * before another store is chosen, because an open store is reused as it is.
 */
#include "security/DFeWinCrypt.h"

#include "platform/Base64.h"
#include "platform/Charset.h"
#include "platform/ZORiDFeException.h"
#include "platform/crypto/SenhaEmClaro.h"
#include "platform/windows/wincrypt/CertSelection.h"
#include "security/DFeSSL.h"
#include "security/WinCryptCertificado.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <optional>

namespace zori {
namespace {

using namespace zori::wincrypt;
using winapi::TextoDoCodigo;

struct TAlgoritmoDoDigest {
    TSSLDgst digest;
    ALG_ID algoritmo;
};

// dgstSHA and dgstSHA1 are the same algorithm here. A digest with no row makes AlgoritmoDe return
// nothing, and CalcHash and ValidarHash then raise the unsupported-digest error.
constexpr TAlgoritmoDoDigest kAlgoritmos[] = {
    {TSSLDgst::dgstMD2, CALG_MD2},        {TSSLDgst::dgstMD4, CALG_MD4},   {TSSLDgst::dgstMD5, CALG_MD5},
    {TSSLDgst::dgstSHA, CALG_SHA1},       {TSSLDgst::dgstSHA1, CALG_SHA1}, {TSSLDgst::dgstSHA256, CALG_SHA_256},
    {TSSLDgst::dgstSHA512, CALG_SHA_512},
};

std::optional<ALG_ID> AlgoritmoDe(TSSLDgst Digest) {
    for (const TAlgoritmoDoDigest& a : kAlgoritmos)
        if (a.digest == Digest) return a.algoritmo;
    return std::nullopt;
}

// CRYPT_VERIFYCONTEXT opens the provider without a stored key container, so no user key is
// touched; the PROV_RSA_AES type is the one that offers SHA-256 and SHA-512.
void ContextoDeVerificacao(TProvedorHandle& provedor) {
    if (!CryptAcquireContextW(provedor.out(), nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        throw EZORiDFeException("CryptAcquireContext: " + winapi::MsgErroGetCryptProvider(0));
}

// Hashes the whole stream in the provider into `hash`.
void HashDoStream(HCRYPTPROV provedor, ALG_ID algoritmo, TSSLDgst Digest, std::istream& AStream,
                  void (*ler)(std::istream&, const std::function<void(const char*, std::size_t)>&), THashHandle& hash) {
    if (!CryptCreateHash(provedor, algoritmo, nullptr, 0, hash.out())) {
        if (GetLastError() == NTE_BAD_ALGID)
            throw EZORiDFeException("O Provedor de Criptografia não suporta o algoritmo: " +
                                    std::string(EnumName(Digest)));
        throw EZORiDFeException("CryptCreateHash");
    }
    // The callback returns nothing and so cannot stop the reader: after a failed block the
    // remaining ones are read but not hashed, and the failure is raised at the end.
    bool falhou = false;
    ler(AStream, [&](const char* dados, std::size_t n) {
        falhou = falhou || !CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(dados), static_cast<DWORD>(n), 0);
    });
    if (falhou) throw EZORiDFeException("CryptHashData");
}

// The value of a finished hash.
std::string ValorDoHash(HCRYPTHASH hash) {
    // The first call gives the length, 32 for SHA-256, and the second the raw bytes. Reading the
    // value finishes the hash: no more data can be added to it.
    DWORD tamanho = 0;
    if (!CryptGetHashParam(hash, HP_HASHVAL, nullptr, &tamanho, 0)) throw EZORiDFeException("CryptGetHashParam");
    std::string valor(tamanho, '\0');
    if (!CryptGetHashParam(hash, HP_HASHVAL, reinterpret_cast<BYTE*>(valor.data()), &tamanho, 0))
        throw EZORiDFeException("CryptGetHashParam");
    valor.resize(tamanho);
    return valor;
}

// Puts an exportable software key into the verification provider (which computes the SHA-2
// digests). False, without error, when the key may not be exported.
bool ImportarChave(HCRYPTPROV origem, DWORD especificacao, HCRYPTPROV destino, TChaveHandle& importada) {
    // A user key that cannot be opened raises; a refused export or import returns false, and
    // CalcHash then signs in the key's own provider.
    TChaveHandle usuario;
    if (!CryptGetUserKey(origem, especificacao, usuario.out())) throw EZORiDFeException("CryptGetUserKey");
    DWORD tamanho = 0;
    if (!CryptExportKey(usuario.get(), nullptr, PRIVATEKEYBLOB, 0, nullptr, &tamanho)) return false;
    std::string blob(tamanho, '\0');
    bool ok = CryptExportKey(usuario.get(), nullptr, PRIVATEKEYBLOB, 0, reinterpret_cast<BYTE*>(blob.data()), &tamanho);
    ok =
        ok && CryptImportKey(destino, reinterpret_cast<const BYTE*>(blob.data()), tamanho, nullptr, 0, importada.out());
    // The blob holds the private key in clear, so it is wiped whether or not the import worked.
    OPENSSL_cleanse(blob.data(), blob.size());
    return ok;
}

// A failure of the platform's steps, with the thread's last error.
EZORiDFeException ComCodigo(const EZORiDFeException& e) {
    // Must run before another API call can change the thread's last error.
    return EZORiDFeException(std::string(e.what()) + " , erro: $" + TextoDoCodigo(GetLastError()));
}

}  // namespace

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL& ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) { Clear(); }

// Runs while the context is still held, which is needed to take the PIN back from the card.
TDFeWinCrypt::~TDFeWinCrypt() { TDFeWinCrypt::DescarregarCertificado(); }

void* TDFeWinCrypt::GetCertContextWinApi() {
    CarregarCertificadoSeNecessario();
    return const_cast<http::TCertContext*>(CertificadoDoContexto(FpCertContext.get()).get());
}

// Filled once and kept until DescarregarCertificado clears it. The bytes the facade holds come
// first; without them the loaded context is exported under the facade's password. The result is
// empty when there is neither.
std::string TDFeWinCrypt::GetCertPFXData() {
    if (FpPFXData.empty()) {
        CarregarCertificadoSeNecessario();
        const std::string dados = DFeSSL().DadosPFX();
        if (!dados.empty()) {
            FpPFXData = dados;
        } else if (FpCertContext) {
            const TSenhaEmClaro senha(DFeSSL().Senha());
            FpPFXData = winapi::ExportCertContextToPFXData(FpCertContext.get(), senha.Texto());
        }
    }
    return FpPFXData;
}

void TDFeWinCrypt::OpenSystemStore() {
    // An open store is kept, whichever it is: after a PFX load that is the imported one, and a
    // changed StoreName or StoreLocation has no effect until the store is released.
    if (FpStore) return;
    const TSSLStoreLocation local = DFeSSL().StoreLocation();
    const DWORD localizacao =
        local == TSSLStoreLocation::slLocalMachine ? CERT_SYSTEM_STORE_LOCAL_MACHINE : CERT_SYSTEM_STORE_CURRENT_USER;
    const std::string nome = DFeSSL().StoreName();
    const std::u16string largo = Utf8ToUtf16(nome);
    FpStore.reset(
        CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, nullptr, localizacao | CERT_STORE_READONLY_FLAG, largo.c_str()));
    if (!FpStore)
        throw EZORiDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + nome +
                                " Location: " + std::to_string(static_cast<int>(local)));
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie() {
    OpenSystemStore();
    const std::string procurado = DFeSSL().NumeroSerie();
    // CertEnumCertificatesInStore frees the context passed in as the previous one, so the loop
    // frees nothing itself. On a match the current context is handed to FpCertContext, which then
    // owns it; at the end of the store c is null and the error is raised.
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(FpStore.get(), nullptr); c != nullptr;
         c = CertEnumCertificatesInStore(FpStore.get(), c)) {
        if (winapi::GetSerialNumber(c) == procurado) {
            FpCertContext.reset(c);
            return;
        }
    }
    throw EZORiDFeException("Certificado Série: \"" + procurado + "\", não encontrado!");
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX() {
    OpenSystemStore();
    std::string motivo;
    // The certificate the facade opened from these bytes: the PFX is not opened again.
    std::shared_ptr<const http::TCertContext> aberto = DFeSSL().CertContextPFX(motivo);
    const TSenhaEmClaro senha(DFeSSL().Senha());
    // Filled as locals and moved into the members only after the import has worked, so an
    // exception there leaves the members as they were. The move replaces the system store opened
    // above.
    TStoreHandle importado;
    TContextoHandle contexto;
    winapi::PFXDataToCertContextWinApi(DFeSSL().DadosPFX(), senha.Texto(), std::move(aberto), importado, contexto);
    FpStore = std::move(importado);
    FpCertContext = std::move(contexto);
}

void TDFeWinCrypt::GetCertContextInfo(TDadosCertificado& ADadosCertificado, PCCERT_CONTEXT ACertContext,
                                      bool CheckIsHardware) {
    ADadosCertificado.Clear();
    // Finding out the type needs access to the key, so callers that list a store or load a public
    // certificate pass false, and the type stays as Clear left it.
    if (CheckIsHardware) {
        try {
            ADadosCertificado.SetTipo(winapi::GetCertIsHardware(ACertContext) ? TSSLTipoCertificado::tpcA3
                                                                              : TSSLTipoCertificado::tpcA1);
        } catch (const EZORiDFeException&) {
            // A key that cannot be reached leaves the type unknown.
        }
    }
    ADadosCertificado.SetNumeroSerie(winapi::GetSerialNumber(ACertContext));
    ADadosCertificado.SetThumbPrint(winapi::GetThumbPrint(ACertContext));
    ADadosCertificado.SetSubjectName(winapi::GetSubjectName(ACertContext));
    // The extensions are asked only when the CNPJ is still empty after the subject name was set,
    // so that setter has to run first.
    if (ADadosCertificado.CNPJ().empty()) ADadosCertificado.SetCNPJ(winapi::GetTaxIDFromExtensions(ACertContext));
    ADadosCertificado.SetDataVenc(winapi::GetNotAfter(ACertContext));
    ADadosCertificado.SetDataInicioValidade(winapi::GetNotBefore(ACertContext));
    ADadosCertificado.SetIssuerName(winapi::GetIssuerName(ACertContext));
    ADadosCertificado.SetDERBase64(winapi::CertToDERBase64(ACertContext));
}

// A hardware key gets its PIN once per serial number: TCertificadosA3ComPin remembers those
// already done, and they return early. With an empty password nothing is sent and nothing is
// remembered.
void TDFeWinCrypt::LerInfoCertificadoCarregado() {
    if (!FpCertContext) throw EZORiDFeException("Certificado Digital não Carregado!");
    GetCertContextInfo(DadosCertificado(), FpCertContext.get(), true);
    const std::string serie = DadosCertificado().NumeroSerie();
    if (DadosCertificado().Tipo() != TSSLTipoCertificado::tpcA3 || winapi::TCertificadosA3ComPin::Contem(serie)) return;
    const TSenhaEmClaro senha(DFeSSL().Senha());
    if (senha.Texto().empty()) return;
    try {
        winapi::SetCertContextPassword(FpCertContext.get(), senha.Texto(), false);
    } catch (const EZORiDFeException&) {
        // A wrong or blocked PIN is not tried again until a password is set again.
        DFeSSL().SetSenha("");
        throw;
    }
    // Reached only when the PIN call did not raise. DescarregarCertificado goes by this entry to
    // decide whether a PIN has to be taken back.
    winapi::TCertificadosA3ComPin::Adicionar(serie);
}

std::string TDFeWinCrypt::Versao() { return "crypt32.dll " + VersaoDaBiblioteca(); }

void TDFeWinCrypt::DigestNaoSuportado(TSSLDgst Digest) const {
    throw EZORiDFeException("Digest " + std::string(EnumName(Digest)) + " não suportado em " +
                            std::string(NomeClasse()));
}

// Returns raw bytes: the digest, or with Assina the signature over it. CryptSignHash signs with
// the key of the provider that created the hash, so the provider must be settled before the stream
// is read. An exportable software key is copied into the verification provider; other keys are
// used where they are.
std::string TDFeWinCrypt::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) {
    const std::optional<ALG_ID> algoritmo = AlgoritmoDe(Digest);
    if (!algoritmo) DigestNaoSuportado(Digest);
    // Declared outside the attempt, so a failure is reported before anything is released.
    TProvedorHandle verificacao;
    // Destruction runs in reverse order, hash, imported key, certificate key, provider, because
    // handles made in a provider must go before it does.
    std::optional<winapi::TChavePrivadaDoCertificado> chave;
    TChaveHandle importada;
    THashHandle hash;
    try {
        ContextoDeVerificacao(verificacao);
        HCRYPTPROV provedor = verificacao.get();
        if (Assina) {
            CarregarCertificadoSeNecessario();
            if (!FpCertContext) throw EZORiDFeException("Certificado não pode ser carregado po MS CryptoAPI");
            chave.emplace(FpCertContext.get(), 0);
            // A key on hardware, or one that may not be exported, signs in its own provider.
            const bool provedorDaChave =
                winapi::GetCSPProviderIsHardware(chave->Provedor()) ||
                !ImportarChave(chave->Provedor(), chave->Especificacao(), verificacao.get(), importada);
            if (provedorDaChave) {
                // The imported key belongs to the verification provider, so it is released first.
                importada.reset();
                verificacao.reset();
                provedor = chave->Provedor();
            }
        }
        HashDoStream(provedor, *algoritmo, Digest, AStream, LerStream, hash);
        if (!Assina) return ValorDoHash(hash.get());
        // The signature is as long as the signing call says (the key's size).
        DWORD tamanho = 0;
        // With a null buffer the call only reports the length: 256 bytes for a 2048-bit RSA key.
        if (!CryptSignHashW(hash.get(), chave->Especificacao(), nullptr, 0, nullptr, &tamanho))
            throw EZORiDFeException("CryptSignHash");
        std::string assinatura(tamanho, '\0');
        if (!CryptSignHashW(hash.get(), chave->Especificacao(), nullptr, 0, reinterpret_cast<BYTE*>(assinatura.data()),
                            &tamanho))
            throw EZORiDFeException("CryptSignHash");
        assinatura.resize(tamanho);
        // CryptoAPI gives the least significant byte first.
        std::reverse(assinatura.begin(), assinatura.end());
        return assinatura;
    } catch (const EZORiDFeException& e) {
        throw ComCodigo(e);
    }
}

// Hash is taken as raw bytes, not as hexadecimal or Base64 text. A value that does not match
// returns false.
bool TDFeWinCrypt::ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
    const std::optional<ALG_ID> algoritmo = AlgoritmoDe(Digest);
    if (!algoritmo) DigestNaoSuportado(Digest);
    // Loaded outside the try, so a loading error keeps its message without the code that ComCodigo
    // adds.
    if (Assinado && !FpCertContext) CarregarCertificado();
    TProvedorHandle verificacao;
    THashHandle hash;
    TChaveHandle publica;
    try {
        ContextoDeVerificacao(verificacao);
        HashDoStream(verificacao.get(), *algoritmo, Digest, AStream, LerStream, hash);
        if (!Assinado) {
            // The whole value must be the digest: a digest merely contained in Hash does not match.
            return ValorDoHash(hash.get()) == Hash;
        }
        if (!CryptImportPublicKeyInfo(verificacao.get(), X509_ASN_ENCODING,
                                      &FpCertContext->pCertInfo->SubjectPublicKeyInfo, publica.out()))
            throw EZORiDFeException("CryptImportPublicKeyInfo");
        // Back to the least significant byte first, the order CryptVerifySignature works with;
        // CalcHash delivers the opposite one.
        const std::string assinatura(Hash.rbegin(), Hash.rend());
        return CryptVerifySignatureW(hash.get(), reinterpret_cast<const BYTE*>(assinatura.data()),
                                     static_cast<DWORD>(assinatura.size()), publica.get(), nullptr, 0) != FALSE;
    } catch (const EZORiDFeException& e) {
        throw ComCodigo(e);
    }
}

// The order matters: the serial number is read before the base class unloads, and the PIN is taken
// back while the context it is set on still exists.
void TDFeWinCrypt::DescarregarCertificado() {
    const std::string serie = DadosCertificado().NumeroSerie();
    if (!serie.empty() && winapi::TCertificadosA3ComPin::Contem(serie)) {
        try {
            if (FpCertContext) winapi::SetCertContextPassword(FpCertContext.get(), "", true);
        } catch (const EZORiDFeException&) {
            // The card keeps its PIN; the serial number is forgotten all the same.
        }
        winapi::TCertificadosA3ComPin::Remover(serie);
    }
    FpCertContext.reset();
    FpStore.reset();
    FpPFXData.clear();
    TDFeSSLCryptClass::DescarregarCertificado();
}

// The first unload makes OpenSystemStore open the system store instead of reusing an imported one.
// An empty result means that nothing was chosen; the earlier certificate is unloaded in that case
// too.
std::string TDFeWinCrypt::SelecionarCertificado() {
    DescarregarCertificado();
    OpenSystemStore();
    TContextoHandle escolhido(CryptUIDlgSelectCertificateFromStore(FpStore.get(), nullptr, u"Selecione um Certificado",
                                                                   u"Selecione o Certificado que deseja utilizar:",
                                                                   0x16, 0, nullptr));
    // Read before the context is released. The second unload then closes the store, so that
    // CarregarCertificado starts afresh from the serial number.
    const std::string serie = escolhido ? winapi::GetSerialNumber(escolhido.get()) : std::string();
    escolhido.reset();
    DescarregarCertificado();
    if (!serie.empty()) {
        DFeSSL().SetNumeroSerie(serie);
        CarregarCertificado();
    }
    return serie;
}

void TDFeWinCrypt::LerCertificadosStore() {
    ListaCertificados().Clear();
    // A store that was already open may belong to the loaded certificate and stays open; one
    // opened just for the list is closed again.
    const bool jaAberto = static_cast<bool>(FpStore);
    OpenSystemStore();
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(FpStore.get(), nullptr); c != nullptr;
         c = CertEnumCertificatesInStore(FpStore.get(), c))
        GetCertContextInfo(ListaCertificados().New(), c, false);
    if (!jaAberto) FpStore.reset();
}

// The context carries no private key, so it serves ValidarHash but not signing. Base64 that cannot
// be decoded becomes zero bytes, from which no context can be made, and the result is false. A
// certificate without a subject name also gives false, though it stays loaded.
bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
    DescarregarCertificado();
    const std::string der = DecodeBase64(DadosX509Base64).value_or(std::string());
    OpenSystemStore();
    TProvedorHandle verificacao;
    ContextoDeVerificacao(verificacao);
    FpCertContext.reset(CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                     static_cast<DWORD>(der.size())));
    if (!FpCertContext) return false;
    GetCertContextInfo(DadosCertificado(), FpCertContext.get(), false);
    return !DadosCertificado().SubjectName().empty();
}

}  // namespace zori
