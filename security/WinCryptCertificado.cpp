/*
 * Wraps the Windows certificate calls the back end needs: reading a context's names, dates, serial
 * number and tax ID, opening and exporting PFX data, telling hardware keys from software ones and
 * handing them a PIN. Code that needs a key handle gets it through TChavePrivadaDoCertificado,
 * which holds either a CryptoAPI provider or a CNG key, and then branches on that kind. Failed
 * system calls mostly become EZORiDFeException, often with the hexadecimal error code. The state
 * kept between calls is a mutex-guarded text of serial numbers, used by the functions at the end.
 */
#include "security/WinCryptCertificado.h"

#include "platform/Base64.h"
#include "platform/Charset.h"
#include "platform/HexText.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "platform/crypto/SenhaEmClaro.h"
#include "platform/windows/wincrypt/PFX.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace zori::winapi {
namespace {

using namespace zori::wincrypt;

constexpr DWORD kCodificacao = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr char kOidCNPJ[] = "2.16.76.1.3.3";
constexpr char kOidPessoaFisica[] = "2.16.76.1.3.1";

std::string NomeDoContexto(PCCERT_CONTEXT ctx, const CERT_NAME_BLOB& nome, std::string_view rotina) {
    char16_t texto[1024];
    const DWORD n = CertNameToStrW(ctx->dwCertEncodingType, &nome, CERT_X500_NAME_STR, texto, 1024);
    if (n == 0)
        throw EZORiDFeException("Falha ao executar \"CertNameToStr\" em \"" + std::string(rotina) +
                                "\". Erro:" + TextoDoCodigo(0));
    // The count returned includes the terminating zero, which must not end up in the text.
    return Utf16ToUtf8(std::u16string_view(texto, n - 1));
}

// The value of an other name as text: its octet string's content, 8-bit, trimmed.
std::string TextoDoOutroNome(const CERT_ALT_NAME_INFO& info, const char* oid) {
    const std::string valor = GetOtherNameBlobFromNameInfo(info, oid);
    if (valor.empty()) return {};
    // Reading the bytes as Latin-1 gives one character per byte, so 8-bit letters cannot make the
    // conversion fail and the fixed positions used by GetTaxIDFromExtensions still hold for
    // digits.
    return Trim(Latin1ToUtf8(AdjustAnsiOID(valor)));
}

// A password as the wide-character calls take it, overwritten when it goes.
class TSenhaLarga {
public:
    explicit TSenhaLarga(std::string_view Senha) : FTexto(Utf8ToUtf16(Senha)) {}
    // A plain memset on storage about to be freed may be optimized away; OPENSSL_cleanse is not.
    // The size is in bytes, two per character. Copying is deleted so that no second buffer holds
    // the password.
    ~TSenhaLarga() { OPENSSL_cleanse(FTexto.data(), FTexto.size() * sizeof(char16_t)); }
    TSenhaLarga(const TSenhaLarga&) = delete;
    TSenhaLarga& operator=(const TSenhaLarga&) = delete;
    LPCWSTR CTexto() const { return FTexto.c_str(); }

private:
    std::u16string FTexto;
};

std::mutex gLockA3;
// Each serial number is followed by a comma, as in "0A1B,77C2,". Read and change it only while
// holding gLockA3.
std::string gCertificadosA3ComPin;

}  // namespace

std::string TextoDoCodigo(DWORD WinErro) {
    char texto[16];
    // Zero stands for the thread's last error, so a caller passing 0 must do so before another
    // system call replaces it. The result has eight digits: code 87 gives "00000057".
    std::snprintf(texto, sizeof texto, "%08X", WinErro == 0 ? GetLastError() : WinErro);
    return texto;
}

std::string MsgErroGetCryptProvider(DWORD WinErro) {
    // The code is fetched once, up front, so that building the message cannot change which error
    // is reported.
    const DWORD codigo = WinErro == 0 ? GetLastError() : WinErro;
    switch (codigo) {
        case NTE_KEYSET_NOT_DEF:
            return "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado";
        case NTE_BAD_KEYSET: return "O recipiente da chave não pôde ser aberto";
        case NTE_KEYSET_ENTRY_BAD: return "Estrutura de Chave obtida no Provedor de Criptografia está corrompida";
        default: return "Falha em obter Provedor de Criptografia do Certificado. Erro: " + TextoDoCodigo(codigo);
    }
}

std::string GetSerialNumber(PCCERT_CONTEXT ACertContext) {
    if (ACertContext == nullptr) return {};
    return Trim(TextoDoNumeroSerie(ACertContext->pCertInfo->SerialNumber));
}

std::string GetThumbPrint(PCCERT_CONTEXT ACertContext) {
    if (ACertContext == nullptr) return {};
    DWORD tamanho = 0;
    // With a null buffer the call only reports the size needed; the second call fills it. The
    // property is the SHA-1 hash, so 20 bytes become 40 hexadecimal characters.
    if (!CertGetCertificateContextProperty(ACertContext, CERT_HASH_PROP_ID, nullptr, &tamanho))
        throw EZORiDFeException("GetHashSHA1: Erro obtendo BufferSize de \"CERT_HASH_PROP_ID\"");
    std::string hash(tamanho, '\0');
    if (!CertGetCertificateContextProperty(ACertContext, CERT_HASH_PROP_ID, hash.data(), &tamanho))
        throw EZORiDFeException("GetHashSHA1: Erro obtendo \"CERT_HASH_PROP_ID\"");
    hash.resize(tamanho);
    return BytesToHex(hash);
}

std::string GetSubjectName(PCCERT_CONTEXT ACertContext) {
    return ACertContext ? NomeDoContexto(ACertContext, ACertContext->pCertInfo->Subject, "GetSubjectName") : "";
}

std::string GetIssuerName(PCCERT_CONTEXT ACertContext) {
    return ACertContext ? NomeDoContexto(ACertContext, ACertContext->pCertInfo->Issuer, "GetIssuerName") : "";
}

TDateTime GetNotBefore(PCCERT_CONTEXT ACertContext) {
    return ACertContext ? TDateTime::FromUnix(FileTimeParaUnix(ACertContext->pCertInfo->NotBefore)) : TDateTime();
}

TDateTime GetNotAfter(PCCERT_CONTEXT ACertContext) {
    return ACertContext ? TDateTime::FromUnix(FileTimeParaUnix(ACertContext->pCertInfo->NotAfter)) : TDateTime();
}

TChavePrivadaDoCertificado::TChavePrivadaDoCertificado(PCCERT_CONTEXT ACertContext, DWORD Flags) {
    // The call also reports which kind of handle it gave and whether the caller has to release it.
    // If it fails, the constructor throws and the destructor does not run, so nothing is left to
    // free.
    if (!CryptAcquireCertificatePrivateKey(ACertContext, Flags, nullptr, &FHandle, &FEspecificacao, &FLiberar))
        throw EZORiDFeException(MsgErroGetCryptProvider(GetLastError()));
}

TChavePrivadaDoCertificado::~TChavePrivadaDoCertificado() {
    // When FLiberar is false the handle is not ours, and releasing it would break its other users.
    if (!FLiberar || FHandle == nullptr) return;
    // The two kinds of handle need different release calls, and the handle value alone does not
    // tell them apart.
    if (Cng())
        NCryptFreeObject(ChaveNCrypt());
    else
        CryptReleaseContext(Provedor(), 0);
}

bool GetCertIsHardware(PCCERT_CONTEXT ACertContext) {
    // The flag lets a key held only by a CNG provider be reached as well. When the key cannot be
    // acquired this throws instead of answering false, so callers have to tell "not hardware" from
    // "unknown".
    const TChavePrivadaDoCertificado chave(ACertContext, CRYPT_ACQUIRE_ALLOW_NCRYPT_KEY_FLAG);
    return GetProviderOrKeyIsHardware(chave.Handle(), chave.Especificacao());
}

bool GetProviderOrKeyIsHardware(HCRYPTPROV_OR_NCRYPT_KEY_HANDLE ProviderOrKeyHandle, DWORD dwKeySpec) {
    if (dwKeySpec == CERT_NCRYPT_KEY_SPEC)
        return GetCNGProviderIsHardware(static_cast<NCRYPT_KEY_HANDLE>(ProviderOrKeyHandle));
    return GetCSPProviderIsHardware(static_cast<HCRYPTPROV>(ProviderOrKeyHandle));
}

DWORD GetCSPProviderParamDWord(HCRYPTPROV ACryptProvider, DWORD dwParam) {
    DWORD valor = 0;
    DWORD tamanho = sizeof valor;
    if (!CryptGetProvParam(ACryptProvider, dwParam, reinterpret_cast<BYTE*>(&valor), &tamanho, 0))
        throw EZORiDFeException("GetCSPProviderParamDWord. Erro:" + TextoDoCodigo(0));
    return valor;
}

bool GetCSPProviderIsHardware(HCRYPTPROV ACryptProvider) {
    // The implementation type is a set of bits, so the hardware bit is masked out. A mixed
    // provider reports 3 (hardware 1 plus software 2), and 3 & 1 = 1 counts it as hardware.
    return (GetCSPProviderParamDWord(ACryptProvider, PP_IMPTYPE) & CRYPT_IMPL_HARDWARE) == CRYPT_IMPL_HARDWARE;
}

DWORD GetCNGProviderParamDWord(NCRYPT_KEY_HANDLE ACryptHandle, std::u16string_view dwParam) {
    DWORD valor = 0;
    DWORD tamanho = 0;
    // A string_view need not end in a zero, which the system call relies on; the copy does.
    const std::u16string propriedade(dwParam);
    const SECURITY_STATUS status = NCryptGetProperty(ACryptHandle, propriedade.c_str(), reinterpret_cast<BYTE*>(&valor),
                                                     sizeof valor, &tamanho, 0);
    if (status != 0) throw EZORiDFeException("GetCNGProviderParamDWord. Erro: " + TextoDoCodigo(status));
    return valor;
}

bool GetCNGProviderIsHardware(NCRYPT_KEY_HANDLE ACryptHandle) {
    try {
        return (GetCNGProviderParamDWord(ACryptHandle, NCRYPT_IMPL_TYPE_PROPERTY) & NCRYPT_IMPL_HARDWARE_FLAG) ==
               NCRYPT_IMPL_HARDWARE_FLAG;
    } catch (const EZORiDFeException&) {
        // A provider that does not answer the question is treated as hardware, so
        // SetCertContextPassword goes on to offer it the PIN.
        return true;
    }
}

void GetProviderInfo(PCCERT_CONTEXT ACertContext, DWORD& ProviderType, std::string& ProviderName,
                     std::string& ContainerName) {
    DWORD tamanho = 0;
    if (!CertGetCertificateContextProperty(ACertContext, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &tamanho))
        throw EZORiDFeException("GetProviderInfo: Erro obtendo BufferSize de \"CERT_KEY_PROV_INFO_PROP_ID\"");
    // The structure is followed in the same block by the strings it points to, so the size comes
    // from the system and not from sizeof. The element type gives the alignment the structure
    // needs, and the extra element rounds up: 100 bytes with 16-byte elements give 6 + 1 = 7, or
    // 112 bytes.
    std::vector<std::max_align_t> memoria(tamanho / sizeof(std::max_align_t) + 1);
    auto* info = reinterpret_cast<CRYPT_KEY_PROV_INFO*>(memoria.data());
    if (!CertGetCertificateContextProperty(ACertContext, CERT_KEY_PROV_INFO_PROP_ID, info, &tamanho))
        throw EZORiDFeException("GetProviderInfo: Erro obtendo CERT_KEY_PROV_INFO_PROP_ID");
    // The names point into memoria and have to be copied before it goes; a null pointer becomes an
    // empty text.
    ContainerName = info->pwszContainerName ? Utf16ToUtf8(info->pwszContainerName) : std::string();
    ProviderName = info->pwszProvName ? Utf16ToUtf8(info->pwszProvName) : std::string();
    ProviderType = info->dwProvType;
}

CERT_EXTENSION* GetCertExtension(PCCERT_CONTEXT ACertContext, const char* ExtensionName) {
    if (ACertContext == nullptr) return nullptr;
    const CERT_INFO& info = *ACertContext->pCertInfo;
    // The result points into the context itself: it must not be freed or used after the context is
    // released. Null means the extension is absent.
    return CertFindExtension(ExtensionName, info.cExtension, info.rgExtension);
}

TNomesAlternativos DecodeCertExtensionToNameInfo(const CERT_EXTENSION& AExtension, const char* ExtensionName) {
    DWORD tamanho = 0;
    if (!CryptDecodeObject(kCodificacao, ExtensionName, AExtension.Value.pbData, AExtension.Value.cbData, 0, nullptr,
                           &tamanho))
        throw EZORiDFeException("GetCertExtensionName: Falha ao obter BufferSize com \"CryptDecodeObject\". Erro:" +
                                TextoDoCodigo(0));
    TNomesAlternativos nomes;
    // The decoded structure and everything it points to live in this one block, which travels with
    // the result. Pointers taken from Info() are valid only while the returned object exists.
    nomes.memoria = std::make_unique<std::max_align_t[]>(tamanho / sizeof(std::max_align_t) + 1);
    if (!CryptDecodeObject(kCodificacao, ExtensionName, AExtension.Value.pbData, AExtension.Value.cbData, 0,
                           nomes.memoria.get(), &tamanho))
        throw EZORiDFeException("GetCertExtensionName: Falha ao executar \"CryptDecodeObject\". Erro:" +
                                TextoDoCodigo(0));
    return nomes;
}

std::string GetOtherNameBlobFromNameInfo(const CERT_ALT_NAME_INFO& ANameInfo, std::string_view AExtensionName) {
    for (DWORD i = 0; i < ANameInfo.cAltEntry; ++i) {
        const CERT_ALT_NAME_ENTRY& entrada = ANameInfo.rgAltEntry[i];
        // The entry is a union, so pOtherName has a meaning only once the choice says other name.
        // E-mail or DNS entries are skipped here before the pointer is read.
        if (entrada.dwAltNameChoice != CERT_ALT_NAME_OTHER_NAME || entrada.pOtherName == nullptr) continue;
        if (AExtensionName != entrada.pOtherName->pszObjId) continue;
        const CRYPT_OBJID_BLOB& valor = entrada.pOtherName->Value;
        // Copied by length, since the encoded value may contain zero bytes.
        return std::string(reinterpret_cast<const char*>(valor.pbData), valor.pbData ? valor.cbData : 0);
    }
    return {};
}

std::string AdjustAnsiOID(std::string_view aOID) {
    // Only an octet string (tag 4) is unwrapped; other values come back as they are. For the bytes
    // 04 0E followed by 14 digits, the length is 14 and the content starts at 2.
    if (aOID.size() <= 1 || static_cast<unsigned char>(aOID[0]) != 4) return std::string(aOID);
    std::size_t tamanho = static_cast<unsigned char>(aOID[1]);
    std::size_t inicio = 2;
    if (tamanho > 0x80) {
        // A length of 128 bytes or more: the next bytes hold it.
        const std::size_t bytesDoTamanho = tamanho & 0x7F;
        // A length field wider than size_t would overflow, and one running past the data would be
        // read out of bounds; both give an empty result.
        if (bytesDoTamanho > sizeof(std::size_t) || inicio + bytesDoTamanho > aOID.size()) return {};
        tamanho = 0;
        for (std::size_t i = 0; i < bytesDoTamanho; ++i)
            tamanho = (tamanho << 8) | static_cast<unsigned char>(aOID[inicio + i]);
        inicio += bytesDoTamanho;
    }
    // Never more than the bytes there are.
    return std::string(aOID.substr(inicio, std::min(tamanho, aOID.size() - inicio)));
}

std::string GetTaxIDFromExtensions(PCCERT_CONTEXT ACertContext) {
    CERT_EXTENSION* extensao = GetCertExtension(ACertContext, szOID_SUBJECT_ALT_NAME2);
    if (extensao == nullptr) return {};
    const TNomesAlternativos nomes = DecodeCertExtensionToNameInfo(*extensao, szOID_SUBJECT_ALT_NAME2);
    // The company's number is tried first; the personal entry is read only when there is none.
    // Unlike the number taken from the subject, the result is not validated here.
    std::string resultado = TextoDoOutroNome(*nomes.Info(), kOidCNPJ).substr(0, 14);
    if (resultado.empty()) {
        const std::string pessoa = TextoDoOutroNome(*nomes.Info(), kOidPessoaFisica);
        // The personal entry starts with the birth date in 8 digits, followed by the CPF in 11:
        // "0102198012345678909" gives "12345678909". The size test matters because substr throws
        // when the start lies past the end.
        if (pessoa.size() > 8) resultado = pessoa.substr(8, 11);
    }
    return resultado;
}

std::string CertToDERBase64(PCCERT_CONTEXT ACertContext) {
    if (ACertContext == nullptr) return {};
    return EncodeBase64(
        std::string_view(reinterpret_cast<const char*>(ACertContext->pbCertEncoded), ACertContext->cbCertEncoded));
}

void PFXDataToCertContextWinApi(std::string_view AData, std::string_view APass,
                                std::shared_ptr<const http::TCertContext> Aberto, TStoreHandle& AStore,
                                TContextoHandle& ACertContext) {
    // Both outputs are emptied first, so a failed import cannot leave the former certificate in
    // place.
    ACertContext.reset();
    AStore.reset();
    // The blob type has no const form; the calls only read the bytes, hence the cast. AData must
    // outlive them.
    CRYPT_DATA_BLOB pfx{static_cast<DWORD>(AData.size()), reinterpret_cast<BYTE*>(const_cast<char*>(AData.data()))};
    if (!PFXIsPFXBlob(&pfx)) throw EZORiDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    if (Aberto) {
        // A PFX already opened elsewhere is imported as it is, so APass is neither needed nor
        // checked on this path.
        AStore.reset(ImportarPFXAberto(std::move(Aberto), CRYPT_EXPORTABLE));
    } else {
        const TSenhaLarga senha(APass);
        // Checked before the import so that a wrong password gets its own message and not a bare
        // error code.
        if (!PFXVerifyPassword(&pfx, senha.CTexto(), 0))
            throw EZORiDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
        // Without CRYPT_EXPORTABLE the imported key could be used but ExportCertContextToPFXData
        // could not write it out again.
        AStore.reset(PFXImportCertStore(&pfx, senha.CTexto(), CRYPT_EXPORTABLE));
    }
    if (!AStore)
        throw EZORiDFeException("PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: " +
                                TextoDoCodigo(0));
    // Each enumeration call frees the context passed to it, so skipped certificates need no
    // release, and one that is kept must not be passed on again.
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(AStore.get(), nullptr); c != nullptr;
         c = CertEnumCertificatesInStore(AStore.get(), c)) {
        try {
            // Acquiring the key serves purely as a test. A PFX often carries the issuing
            // authorities too, and those have no key, so the first certificate that has one is
            // taken as the holder's.
            const TChavePrivadaDoCertificado chave(c, CRYPT_ACQUIRE_ALLOW_NCRYPT_KEY_FLAG);
        } catch (const EZORiDFeException&) {
            continue;  // no private key here
        }
        // Ownership of c moves to the caller's handle, and returning at once keeps the loop from
        // freeing it.
        ACertContext.reset(c);
        return;
    }
    throw EZORiDFeException("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
}

std::string ExportCertContextToPFXData(PCCERT_CONTEXT ACertContext, std::string_view APass) {
    // A temporary store in memory collects what goes into the PFX, so no system store is touched.
    TStoreHandle store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, nullptr, 0, nullptr));
    if (!store) throw EZORiDFeException("ExportCertStoreToPFXData: Falha Criando Store. Erro: " + TextoDoCodigo(0));
    const auto adicionar = [&](PCCERT_CONTEXT c) {
        if (!CertAddCertificateContextToStore(store.get(), c, CERT_STORE_ADD_REPLACE_EXISTING, nullptr))
            throw EZORiDFeException("ExportCertStoreToPFXData: Falha Importanto Certificado na Store. Erro: " +
                                    TextoDoCodigo(0));
    };
    adicionar(ACertContext);

    const TSenhaLarga senha(APass);
    CRYPT_DATA_BLOB pfx{};
    // A trial run with just this certificate and no buffer: the report flag makes it fail when the
    // key may not be exported. Doing this before the chain is built lets the caller get the
    // distinct exception type.
    if (!PFXExportCertStoreEx(store.get(), &pfx, senha.CTexto(), nullptr,
                              EXPORT_PRIVATE_KEYS | REPORT_NOT_ABLE_TO_EXPORT_PRIVATE_KEY |
                                  PKCS12_INCLUDE_EXTENDED_PROPERTIES))
        throw EZORiDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");

    TCadeiaHandle cadeia;
    {
        PCCERT_CHAIN_CONTEXT c = nullptr;
        if (!CertGetCertificateChain(nullptr, ACertContext, nullptr, nullptr, nullptr, 0, nullptr, &c))
            throw EZORiDFeException("ExportCertStoreToPFXData: Falha obtendo a cadeia de Certificados. Erro: " +
                                    TextoDoCodigo(0));
        cadeia.reset(c);
    }
    // The first simple chain begins with the certificate itself and goes up through its issuers as
    // far as they were found.
    const CERT_SIMPLE_CHAIN& simples = *cadeia->rgpChain[0];
    for (DWORD i = 0; i < simples.cElement; ++i) adicionar(simples.rgpElement[i]->pCertContext);
    // The chain brought its own copy of this certificate, and adding with replacement discards the
    // stored one with its properties. Adding the caller's context last makes sure its link to the
    // private key is the one exported.
    adicionar(ACertContext);
    cadeia.reset();

    const DWORD flags = EXPORT_PRIVATE_KEYS | PKCS12_INCLUDE_EXTENDED_PROPERTIES;
    // Clears the size left by the trial run. The first call below, with no buffer, computes the
    // size for the whole chain, and the second writes the bytes.
    pfx = {};
    if (!PFXExportCertStoreEx(store.get(), &pfx, senha.CTexto(), nullptr, flags))
        throw EZORiDFeException("ExportCertStoreToPFXData: Falha em calcular tamanho do buffer. Erro: " +
                                TextoDoCodigo(0));
    std::string bytes(pfx.cbData, '\0');
    pfx.pbData = reinterpret_cast<BYTE*>(bytes.data());
    if (!PFXExportCertStoreEx(store.get(), &pfx, senha.CTexto(), nullptr, flags))
        throw EZORiDFeException("ExportCertStoreToPFXData: Falha em \"PFXExportCertStoreEx\" Erro: " +
                                TextoDoCodigo(0));
    // The second call stores the length actually written, which may be less than the estimate.
    bytes.resize(pfx.cbData);
    return bytes;
}

void CheckPINError(DWORD WinErro, bool RaiseUnknown) {
    // Success and ERROR_NO_TOKEN pass silently, a wrong or blocked PIN raises whatever
    // RaiseUnknown says, and other codes raise only when it is true.
    switch (WinErro) {
        case 0:
        case ERROR_NO_TOKEN: return;
        case SCARD_W_WRONG_CHV:
            throw EZORiDFeException("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
        case SCARD_W_CHV_BLOCKED:
            throw EZORiDFeException(
                "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
        default:
            if (RaiseUnknown)
                throw EZORiDFeException("Falha ao Definir PIN do Certificado. Erro: " + TextoDoCodigo(WinErro));
    }
}

void SetCertContextPassword(PCCERT_CONTEXT ACertContext, std::string_view APass, bool RaiseUnknownErrors) {
    const TChavePrivadaDoCertificado chave(ACertContext, CRYPT_ACQUIRE_ALLOW_NCRYPT_KEY_FLAG);
    // The PIN goes as its bytes with a terminating zero.
    const TSenhaEmClaro senha{std::string(APass)};
    const std::string_view pin = senha.Texto();
    if (chave.Cng()) {
        // A software key takes no PIN, so the password is simply not passed on; the same holds for
        // the CryptoAPI branch below.
        if (!GetCNGProviderIsHardware(chave.ChaveNCrypt())) return;
        // The length counts the terminating zero: a PIN of 4 characters goes as 5 bytes. An empty
        // PIN goes as null with length 0.
        const SECURITY_STATUS status =
            NCryptSetProperty(chave.ChaveNCrypt(), NCRYPT_PIN_PROPERTY,
                              pin.empty() ? nullptr : reinterpret_cast<const BYTE*>(senha.CTexto()),
                              pin.empty() ? 0 : static_cast<DWORD>(pin.size() + 1), 0);
        CheckPINError(status, RaiseUnknownErrors);
        return;
    }
    if (!GetCSPProviderIsHardware(chave.Provedor())) return;
    CryptSetProvParam(chave.Provedor(), PP_SIGNATURE_PIN, reinterpret_cast<const BYTE*>(senha.CTexto()), 0);
    CheckPINError(GetLastError(), false);
    // A wrong or blocked PIN reported by the check above has already raised, so it is not
    // presented to the card a second time. Other errors of the signature PIN are passed over, and
    // RaiseUnknownErrors applies to this second step.
    CryptSetProvParam(chave.Provedor(), PP_KEYEXCHANGE_PIN, reinterpret_cast<const BYTE*>(senha.CTexto()), 0);
    CheckPINError(GetLastError(), RaiseUnknownErrors);
}

bool TCertificadosA3ComPin::Contem(std::string_view NumeroSerie) {
    std::lock_guard guard(gLockA3);
    return gCertificadosA3ComPin.find(std::string(NumeroSerie) + ",") != std::string::npos;
}

void TCertificadosA3ComPin::Adicionar(std::string_view NumeroSerie) {
    std::lock_guard guard(gLockA3);
    // Duplicates are not looked for; Remover replaces all occurrences, so one call also clears a
    // serial number added twice.
    gCertificadosA3ComPin += std::string(NumeroSerie) + ",";
}

void TCertificadosA3ComPin::Remover(std::string_view NumeroSerie) {
    std::lock_guard guard(gLockA3);
    gCertificadosA3ComPin = ReplaceAll(gCertificadosA3ComPin, std::string(NumeroSerie) + ",", "");
}

std::string TCertificadosA3ComPin::Texto() {
    std::lock_guard guard(gLockA3);
    // Returns a copy made while the lock is still held, so the caller can read it without locking.
    return gCertificadosA3ComPin;
}

}  // namespace zori::winapi
