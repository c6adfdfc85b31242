/*
 * Serves CNG key handles, each standing for a share in a key container. AbrirChaveNCrypt makes the
 * handle, the property calls look it up in gChaves before they touch the container, and
 * NCryptFreeObject gives the share back. PIN state lives in the container, so handles on the same
 * container share it.
 */
#include "platform/windows/wincrypt/NCrypt.h"

#include "platform/windows/wincrypt/HandleTable.h"
#include "platform/windows/wincrypt/KeyContainers.h"
#include "platform/windows/wincrypt/TamanhoDaResposta.h"

#include <string_view>

namespace zori::wincrypt {

struct TChaveNCrypt {
    std::shared_ptr<TRecipienteChave> recipiente;
};

namespace {

TTabelaDeHandles<TChaveNCrypt> gChaves;

// Success is stored too, so a call that ends here with 0 clears the last error.
SECURITY_STATUS Status(DWORD codigo) {
    SetLastError(codigo);
    return codigo;
}

// A null name becomes an empty view, since a string_view must not be built from a null pointer.
std::u16string_view Propriedade(LPCWSTR nome) { return nome ? std::u16string_view(nome) : std::u16string_view(); }

}  // namespace

NCRYPT_KEY_HANDLE AbrirChaveNCrypt(std::shared_ptr<TRecipienteChave> Recipiente) {
    auto chave = std::make_shared<TChaveNCrypt>();
    chave->recipiente = std::move(Recipiente);
    return gChaves.Registrar(std::move(chave));
}

SECURITY_STATUS NCryptGetProperty(NCRYPT_KEY_HANDLE hObject, LPCWSTR pszProperty, BYTE* pbOutput, DWORD cbOutput,
                                  DWORD* pcbResult, DWORD) {
    const auto chave = gChaves.Obter(hObject);
    if (!chave || pcbResult == nullptr) return Status(winnet::ERROR_INVALID_HANDLE);
    if (Propriedade(pszProperty) != NCRYPT_IMPL_TYPE_PROPERTY) return Status(NTE_NOT_SUPPORTED);
    const DWORD tipo = chave->recipiente->Hardware() ? NCRYPT_IMPL_HARDWARE_FLAG : NCRYPT_IMPL_SOFTWARE_FLAG;
    *pcbResult = cbOutput;
    Responder(std::string_view(reinterpret_cast<const char*>(&tipo), sizeof tipo), pbOutput, pcbResult);
    // Responder leaves its result in the last error, so nothing that could change it may come
    // between.
    return Status(GetLastError());
}

SECURITY_STATUS NCryptSetProperty(NCRYPT_KEY_HANDLE hObject, LPCWSTR pszProperty, const BYTE* pbInput, DWORD cbInput,
                                  DWORD) {
    const auto chave = gChaves.Obter(hObject);
    if (!chave) return Status(winnet::ERROR_INVALID_HANDLE);
    if (Propriedade(pszProperty) != NCRYPT_PIN_PROPERTY) return Status(NTE_NOT_SUPPORTED);
    // A null pbInput counts as an empty PIN and clears the one handed before. Five bytes, "1234"
    // and a zero, become the four characters that are checked.
    std::string_view pin(reinterpret_cast<const char*>(pbInput), pbInput ? cbInput : 0);
    // The PIN is handed with its terminating zero.
    if (!pin.empty() && pin.back() == '\0') pin.remove_suffix(1);
    return Status(chave->recipiente->ApresentarPIN(pin));
}

SECURITY_STATUS NCryptFreeObject(NCRYPT_KEY_HANDLE hObject) {
    return gChaves.Remover(hObject) ? 0 : Status(winnet::ERROR_INVALID_HANDLE);
}

}  // namespace zori::wincrypt
