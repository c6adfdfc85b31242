#pragma once
// The certificate selection dialogs of this platform (CryptoAPI's and CAPICOM's) go through
// one selector: it is shown the certificates offered with the dialog's title and prompt and
// answers the serial number of the one chosen, or an empty text when the choice is
// cancelled. Tests install their own; by default the choice is the certificate whose serial
// number the environment setting QUIRAVEL_CERTIFICADO_SERIE names (blanks and letter case
// aside), and nothing when it names none of them.
#include "platform/DateTime.h"
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zori::wincrypt {

inline constexpr const char* kVariavelNumeroSerie = "QUIRAVEL_CERTIFICADO_SERIE";

struct TCertificadoOferecido {
    // Upper-case hexadecimal, most significant byte first.
    std::string NumeroSerie;
    std::string Titular;
    std::string Emissor;
    TDateTime Validade;
};

using TSeletorCertificado = std::function<std::string(const std::vector<TCertificadoOferecido>& Certificados,
                                                      std::string_view Titulo, std::string_view Prompt)>;
// Installs a selector (process-wide); an empty one restores the default.
void DefinirSeletorCertificado(TSeletorCertificado Seletor);
// Asks the selector; the answer is one of the serial numbers offered, or empty.
std::string EscolherCertificado(const std::vector<TCertificadoOferecido>& Certificados, std::string_view Titulo,
                                std::string_view Prompt);
// What the selector is offered of a certificate context.
TCertificadoOferecido OfertaDoContexto(PCCERT_CONTEXT Contexto);

// The dialog over a store: a new reference to the chosen certificate, or null when the
// choice is cancelled or the store is empty (ERROR_CANCELLED). hwndParent,
// dwDontUseColumn, dwFlags and pvReserved are not looked at.
PCCERT_CONTEXT CryptUIDlgSelectCertificateFromStore(HCERTSTORE hCertStore, void* hwndParent, LPCWSTR pwszTitle,
                                                    LPCWSTR pwszDisplayString, DWORD dwDontUseColumn, DWORD dwFlags,
                                                    void* pvReserved);

}  // namespace zori::wincrypt
