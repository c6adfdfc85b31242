#pragma once
// How the CryptoAPI calls of this layer answer into a caller's buffer: without a buffer they
// give the size needed; with one too small they fail with ERROR_MORE_DATA and give the size;
// otherwise they write the answer and its size.
#include "platform/windows/wincrypt/WinCryptTypes.h"

#include <cstring>
#include <string_view>

namespace zori::wincrypt {

// Whether the buffer takes Necessario bytes; sets *pcb to Necessario and, when not, the last
// error. Without a buffer the answer is the size: true, last error 0, nothing to write.
inline bool ConferirEspaco(void* pv, DWORD* pcb, DWORD Necessario) {
    const DWORD disponivel = *pcb;
    *pcb = Necessario;
    if (pv == nullptr) {
        SetLastError(0);
        return false;
    }
    if (disponivel < Necessario) {
        SetLastError(ERROR_MORE_DATA);
        return false;
    }
    return true;
}

// Writes Dados into the buffer by the rule above. TRUE also for a size request.
inline BOOL Responder(std::string_view Dados, void* pv, DWORD* pcb) {
    const bool somenteTamanho = pv == nullptr;
    if (!ConferirEspaco(pv, pcb, static_cast<DWORD>(Dados.size()))) return somenteTamanho ? TRUE : FALSE;
    std::memcpy(pv, Dados.data(), Dados.size());
    SetLastError(0);
    return TRUE;
}

}  // namespace zori::wincrypt
