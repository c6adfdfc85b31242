#pragma once
// What this platform's COM objects (the CAPICOM and MSXML stand-ins) share: the
// initialisation of COM per thread, the result codes, and the COM error their calls raise
// with the code and the text the object reports.
#include "platform/Exception.h"

#include <cstdint>
#include <string>

namespace zori::com {

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// Initialises COM for the calling thread: S_OK the first time, S_FALSE when the thread is
// already initialised in that mode (each success is matched by one CoUninitialize),
// RPC_E_CHANGED_MODE when it is initialised in the other mode.
HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit);
// Apartment-threaded.
HRESULT CoInitialize(void* pvReserved);
void CoUninitialize();

// COM initialised for the length of one operation: uninitialised when the object goes if the
// initialisation succeeded (S_OK or S_FALSE); any other answer leaves nothing to undo.
class TComInicializado {
public:
    TComInicializado() : FResultado(CoInitialize(nullptr)) {}
    ~TComInicializado() {
        if (FResultado == S_OK || FResultado == S_FALSE) CoUninitialize();
    }
    TComInicializado(const TComInicializado&) = delete;
    TComInicializado& operator=(const TComInicializado&) = delete;
    HRESULT Resultado() const { return FResultado; }

private:
    HRESULT FResultado;
};

// The platform's COM error: a failing call of a COM object.
class EOleException : public EZORiException {
public:
    EOleException(const std::string& Mensagem, HRESULT Codigo) : EZORiException(Mensagem), FCodigo(Codigo) {}
    HRESULT ErrorCode() const { return FCodigo; }

private:
    HRESULT FCodigo;
};

// Raises EOleException with the text and the code of a failing call of the platform's
// CryptoAPI layer (its last error, or Codigo when given).
[[noreturn]] void ErroDaPlataforma(const std::string& Contexto, DWORD Codigo);

}  // namespace zori::com
