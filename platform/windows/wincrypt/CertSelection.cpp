/*
 * Turns a certificate choice into a lookup by serial number: each certificate of a store is summed
 * up as an offer, the selector answers with a serial number, and the matching context is handed to
 * the caller. The selector is an installed function or, when there is none, a match against an
 * environment variable. Either way the answer counts only if it equals the serial number of an
 * offer.
 */
#include "platform/windows/wincrypt/CertSelection.h"

#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "platform/crypto/NumeroSerie.h"
#include "platform/windows/wincrypt/CertDecode.h"
#include "platform/windows/wincrypt/CertStore.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace zori::wincrypt {
namespace {

std::mutex gLock;
TSeletorCertificado gSeletor;

std::string PelaVariavelDeAmbiente(const std::vector<TCertificadoOferecido>& certificados) {
    const char* valor = std::getenv(kVariavelNumeroSerie);
    const std::string pedido = NormalizarNumeroSerie(valor ? valor : "");
    if (pedido.empty()) return {};
    for (const TCertificadoOferecido& c : certificados)
        if (c.NumeroSerie == pedido) return c.NumeroSerie;
    return {};
}

}  // namespace

void DefinirSeletorCertificado(TSeletorCertificado Seletor) {
    std::lock_guard guard(gLock);
    gSeletor = std::move(Seletor);
}

std::string EscolherCertificado(const std::vector<TCertificadoOferecido>& Certificados, std::string_view Titulo,
                                std::string_view Prompt) {
    TSeletorCertificado seletor;
    {
        std::lock_guard guard(gLock);
        // Copied under the lock and called outside it, so a selector may take its time or install
        // another one without deadlock.
        seletor = gSeletor;
    }
    const std::string escolhido =
        NormalizarNumeroSerie(seletor ? seletor(Certificados, Titulo, Prompt) : PelaVariavelDeAmbiente(Certificados));
    // Only the answer is normalized. The offers are compared as they are, so their serial numbers
    // must already be in normalized form.
    for (const TCertificadoOferecido& c : Certificados)
        if (!escolhido.empty() && c.NumeroSerie == escolhido) return escolhido;
    return {};
}

TCertificadoOferecido OfertaDoContexto(PCCERT_CONTEXT Contexto) {
    const CERT_INFO& info = *Contexto->pCertInfo;
    return {TextoDoNumeroSerie(info.SerialNumber), TextoDoNome(info.Subject), TextoDoNome(info.Issuer),
            TDateTime::FromUnix(FileTimeParaUnix(info.NotAfter))};
}

PCCERT_CONTEXT CryptUIDlgSelectCertificateFromStore(HCERTSTORE hCertStore, void*, LPCWSTR pwszTitle,
                                                    LPCWSTR pwszDisplayString, DWORD, DWORD, void*) {
    std::vector<PCCERT_CONTEXT> contextos;
    std::vector<TCertificadoOferecido> ofertas;
    for (PCCERT_CONTEXT c = CertEnumCertificatesInStore(hCertStore, nullptr); c != nullptr;
         c = CertEnumCertificatesInStore(hCertStore, c)) {
        // The next enumeration step frees c, so a duplicate is kept, at the same index as its
        // offer.
        contextos.push_back(CertDuplicateCertificateContext(c));
        ofertas.push_back(OfertaDoContexto(c));
    }
    const std::string escolhido =
        ofertas.empty() ? std::string()
                        : EscolherCertificado(ofertas, pwszTitle ? Utf16ToUtf8(pwszTitle) : std::string(),
                                              pwszDisplayString ? Utf16ToUtf8(pwszDisplayString) : std::string());
    PCCERT_CONTEXT resultado = nullptr;
    for (std::size_t i = 0; i < contextos.size(); ++i) {
        // The first match keeps its reference and passes it to the caller; later certificates with
        // the same serial number are freed with the rest.
        if (resultado == nullptr && !escolhido.empty() && ofertas[i].NumeroSerie == escolhido)
            resultado = contextos[i];
        else
            CertFreeCertificateContext(contextos[i]);
    }
    SetLastError(resultado ? 0 : ERROR_CANCELLED);
    return resultado;
}

}  // namespace zori::wincrypt
