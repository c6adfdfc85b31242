#pragma once
// The certificate routines of the CryptoAPI back end: the text for a failure to reach a key
// provider; the readers that turn a certificate context into the texts and dates of the
// certificate record and tell whether its private key lives on hardware; the import of PFX
// bytes into a context and the export of a context, with its chain, as PFX bytes; and the
// handing of the password to a hardware key as its PIN.
//
// The readers answer an empty text, a zero date or an empty block for a null context. Every
// failure raises EZORiDFeException (EZORiDFeExceptionNoPrivateKey for a key that may not be
// exported) with the texts quoted below; error codes appear in them as 8 upper-case
// hexadecimal digits, a code of 0 standing for the thread's last error of the platform.
#include "platform/DateTime.h"
#include "platform/crypto/CertContext.h"
#include "platform/windows/wincrypt/CertDecode.h"
#include "platform/windows/wincrypt/WinCryptHandles.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zori::winapi {

using wincrypt::DWORD;
using wincrypt::PCCERT_CONTEXT;

// The code as 8 upper-case hexadecimal digits (the thread's last error for 0).
std::string TextoDoCodigo(DWORD WinErro);

// "Provedor de Criptografia não encontrado. ..." (0x80090019), "O recipiente da chave não
// pôde ser aberto" (0x80090016), "Estrutura de Chave obtida no Provedor de Criptografia está
// corrompida" (0x8009001A), otherwise "Falha em obter Provedor de Criptografia do
// Certificado. Erro: " + the code.
std::string MsgErroGetCryptProvider(DWORD WinErro = 0);

// The serial number, most significant byte first, in upper-case hexadecimal.
std::string GetSerialNumber(PCCERT_CONTEXT ACertContext);
// SHA-1 of the encoded certificate, upper-case hexadecimal.
std::string GetThumbPrint(PCCERT_CONTEXT ACertContext);
// The names as X.500 text.
std::string GetSubjectName(PCCERT_CONTEXT ACertContext);
std::string GetIssuerName(PCCERT_CONTEXT ACertContext);
// Validity start and end, local time.
TDateTime GetNotBefore(PCCERT_CONTEXT ACertContext);
TDateTime GetNotAfter(PCCERT_CONTEXT ACertContext);

// The private key of a certificate, acquired (CryptAcquireCertificatePrivateKey with Flags)
// for as long as the object lives: a legacy provider, or a CNG key when Flags allow one.
// Raises the provider failure text when the key cannot be reached.
class TChavePrivadaDoCertificado {
public:
    TChavePrivadaDoCertificado(PCCERT_CONTEXT ACertContext, DWORD Flags);
    ~TChavePrivadaDoCertificado();
    TChavePrivadaDoCertificado(const TChavePrivadaDoCertificado&) = delete;
    TChavePrivadaDoCertificado& operator=(const TChavePrivadaDoCertificado&) = delete;

    bool Cng() const { return FEspecificacao == wincrypt::CERT_NCRYPT_KEY_SPEC; }
    DWORD Especificacao() const { return FEspecificacao; }
    wincrypt::HCRYPTPROV_OR_NCRYPT_KEY_HANDLE Handle() const { return FHandle; }
    wincrypt::HCRYPTPROV Provedor() const { return static_cast<wincrypt::HCRYPTPROV>(FHandle); }
    wincrypt::NCRYPT_KEY_HANDLE ChaveNCrypt() const { return static_cast<wincrypt::NCRYPT_KEY_HANDLE>(FHandle); }

private:
    wincrypt::HCRYPTPROV_OR_NCRYPT_KEY_HANDLE FHandle = nullptr;
    DWORD FEspecificacao = 0;
    wincrypt::BOOL FLiberar = wincrypt::FALSE;
};

// Whether the certificate's private key lives on hardware. Raises the provider failure text
// when the key cannot be reached.
bool GetCertIsHardware(PCCERT_CONTEXT ACertContext);
// The same for a key already acquired (CERT_NCRYPT_KEY_SPEC for a CNG key).
bool GetProviderOrKeyIsHardware(wincrypt::HCRYPTPROV_OR_NCRYPT_KEY_HANDLE ProviderOrKeyHandle, DWORD dwKeySpec);
DWORD GetCSPProviderParamDWord(wincrypt::HCRYPTPROV ACryptProvider, DWORD dwParam);
bool GetCSPProviderIsHardware(wincrypt::HCRYPTPROV ACryptProvider);
DWORD GetCNGProviderParamDWord(wincrypt::NCRYPT_KEY_HANDLE ACryptHandle, std::u16string_view dwParam);
// Any failure to read the property counts as hardware.
bool GetCNGProviderIsHardware(wincrypt::NCRYPT_KEY_HANDLE ACryptHandle);

// The provider type, provider name and container name of the certificate's private key.
void GetProviderInfo(PCCERT_CONTEXT ACertContext, DWORD& ProviderType, std::string& ProviderName,
                     std::string& ContainerName);

// The extension with that OID, or null.
wincrypt::CERT_EXTENSION* GetCertExtension(PCCERT_CONTEXT ACertContext, const char* ExtensionName);
// The alternative names of an extension, decoded into memory the caller owns.
struct TNomesAlternativos {
    std::unique_ptr<std::max_align_t[]> memoria;
    const wincrypt::CERT_ALT_NAME_INFO* Info() const {
        return reinterpret_cast<const wincrypt::CERT_ALT_NAME_INFO*>(memoria.get());
    }
};
TNomesAlternativos DecodeCertExtensionToNameInfo(const wincrypt::CERT_EXTENSION& AExtension, const char* ExtensionName);
// The value of the first other name with that OID; empty when there is none.
std::string GetOtherNameBlobFromNameInfo(const wincrypt::CERT_ALT_NAME_INFO& ANameInfo,
                                         std::string_view AExtensionName);
// The content of an encoded octet string (04, its length, its bytes): as many bytes as the
// length says, and never more than there are; any other bytes unchanged.
std::string AdjustAnsiOID(std::string_view aOID);
// The holder's CNPJ (first 14 characters of the other name 2.16.76.1.3.3) or, without it,
// CPF (characters 9 to 19 of 2.16.76.1.3.1); empty when neither is there.
std::string GetTaxIDFromExtensions(PCCERT_CONTEXT ACertContext);
// The encoded certificate in Base64 (one line).
std::string CertToDERBase64(PCCERT_CONTEXT ACertContext);

// Imports PFX bytes: AStore receives the in-memory store and ACertContext its first
// certificate whose private key can be acquired. Aberto is the certificate the owner already
// opened from these bytes and password (null when it did not open); the PFX is opened here
// only when it is null, to tell why. Raises "PFXDataToCertContextWinApi: DadosPFX informado
// não são válidos", "... Senha informada está errada", "... Falha em \"PFXImportCertStore\"
// Erro: " + code and "... Falha ao localizar o Certificado com a Chave Privada.".
void PFXDataToCertContextWinApi(std::string_view AData, std::string_view APass,
                                std::shared_ptr<const http::TCertContext> Aberto, wincrypt::TStoreHandle& AStore,
                                wincrypt::TContextoHandle& ACertContext);
// The certificate, its chain and its private key as PFX bytes protected with APass.
// Raises EZORiDFeExceptionNoPrivateKey "Certificado não permite Exportar Chave Privada."
// for a key that may not be exported.
std::string ExportCertContextToPFXData(PCCERT_CONTEXT ACertContext, std::string_view APass);

// Judges the result of handing a PIN: 0 and 1008 pass; a wrong PIN and a blocked card
// raise their texts; any other code raises "Falha ao Definir PIN do Certificado. Erro: " +
// the code when RaiseUnknown, and passes otherwise.
void CheckPINError(DWORD WinErro, bool RaiseUnknown);
// Hands APass to the certificate's key as its PIN when the key lives on hardware (an empty
// password clears the PIN the key holds); a software key is left alone.
void SetCertContextPassword(PCCERT_CONTEXT ACertContext, std::string_view APass, bool RaiseUnknownErrors);

// The serial numbers of the hardware certificates whose PIN was handed in this process,
// each followed by ",".
class TCertificadosA3ComPin {
public:
    static bool Contem(std::string_view NumeroSerie);
    static void Adicionar(std::string_view NumeroSerie);
    // Removes every occurrence of the serial number and its comma.
    static void Remover(std::string_view NumeroSerie);
    static std::string Texto();
};

}  // namespace zori::winapi
