/*
 * Counts the COM initialisations of each thread and turns failing platform codes into
 * EOleException.
 */
#include "platform/windows/com/Com.h"

#include "platform/windows/wincrypt/CryptErrorText.h"

namespace zori::com {
namespace {

struct TEstadoCom {
    int inicializacoes = 0;
    DWORD modo = COINIT_APARTMENTTHREADED;
};

thread_local TEstadoCom tEstado;

}  // namespace

HRESULT CoInitializeEx(void*, DWORD dwCoInit) {
    const DWORD modo = dwCoInit & COINIT_APARTMENTTHREADED;
    if (tEstado.inicializacoes == 0) {
        // The mode is taken only at a count of 0, so after the last CoUninitialize the thread may
        // choose the other one.
        tEstado = {1, modo};
        return S_OK;
    }
    if (tEstado.modo != modo) return RPC_E_CHANGED_MODE;
    ++tEstado.inicializacoes;
    return S_FALSE;
}

HRESULT CoInitialize(void* pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
    // A surplus call is ignored, which keeps the count from going below 0.
    if (tEstado.inicializacoes > 0) --tEstado.inicializacoes;
}

void ErroDaPlataforma(const std::string& Contexto, DWORD Codigo) {
    const std::string texto = wincrypt::MensagemDoErroCrypt(Codigo);
    throw EOleException(texto.empty() ? Contexto : Contexto + ": " + texto, static_cast<HRESULT>(Codigo));
}

}  // namespace zori::com
