#pragma once
// What the WinHTTP and WinINet stand-ins share: the handle table and the three kinds of
// objects behind the handles (session, connection, request), each with the settings the
// calls give it; a request carries its exchange out through TTransferencia.
//
// Handles: a handle names an object until it is closed. Closing may come from another
// thread while a call on the same request runs: the running call keeps the object alive,
// its exchange is cancelled and it fails with ERROR_INTERNET_OPERATION_CANCELLED; a later
// call with the closed handle fails with ERROR_INVALID_HANDLE.
#include "platform/crypto/CertContext.h"
#include "platform/http/CurlTransfer.h"
#include "platform/http/WinNetError.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zori::winnet {

using HINTERNET = void*;
using BOOL = int;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;
using INTERNET_PORT = std::uint16_t;

// Server-certificate checks a request may be told to skip (the same bits in both stacks).
inline constexpr DWORD SECURITY_FLAG_IGNORE_REVOCATION = 0x80;
inline constexpr DWORD SECURITY_FLAG_IGNORE_UNKNOWN_CA = 0x100;
inline constexpr DWORD SECURITY_FLAG_IGNORE_WRONG_USAGE = 0x200;
inline constexpr DWORD SECURITY_FLAG_IGNORE_CERT_CN_INVALID = 0x1000;
inline constexpr DWORD SECURITY_FLAG_IGNORE_CERT_DATE_INVALID = 0x2000;

class TObjetoInternet {
public:
    virtual ~TObjetoInternet() = default;
    // Called when the handle is closed: stops what the object is doing.
    virtual void AoFechar() {}
};

class TSessaoInternet : public TObjetoInternet {
public:
    std::string Agente;
    // "host:port" of a named proxy, empty for a direct connection.
    std::string Proxy;
    std::string ProxyExcecoes;
    int TempoResolucaoMs = 0;
    int TempoConexaoMs = 60000;
    int TempoEnvioMs = 30000;
    int TempoRecepcaoMs = 30000;
    unsigned Protocolos = http::kProtocolosPadrao;
    // WinHTTP waits for the reply in its own call; WinINet's send call waits for it.
    bool EnvioAguardaResposta = false;
};

class TConexaoInternet : public TObjetoInternet {
public:
    std::shared_ptr<TSessaoInternet> Sessao;
    std::string Servidor;
    INTERNET_PORT Porta = 0;
    std::string Usuario, Senha;
};

class TRequisicaoInternet : public TObjetoInternet {
public:
    std::shared_ptr<TConexaoInternet> Conexao;
    std::string Metodo;
    std::string Caminho;
    bool Segura = false;
    DWORD FlagsSeguranca = 0;
    std::shared_ptr<const http::TCertContext> Certificado;
    std::string ProxyUsuario, ProxySenha;

    // Header lines ("Name: value") with the stacks' add and replace rules; false with the
    // code in Erro when a line is refused.
    static constexpr DWORD ADDREQ_FLAG_ADD_IF_NEW = 0x10000000;
    static constexpr DWORD ADDREQ_FLAG_ADD = 0x20000000;
    static constexpr DWORD ADDREQ_FLAG_REPLACE = 0x80000000;
    bool AdicionarCabecalhos(std::string_view Texto, DWORD Modo, DWORD& Erro);
    const std::vector<std::string>& Cabecalhos() const { return FCabecalhos; }

    // Starts the exchange with this body; the code of the step (0 on success).
    DWORD Enviar(std::string Corpo);
    DWORD ReceberCabecalho();
    long Ler(char* Destino, std::size_t Tamanho, DWORD& Erro);
    // The reply (0 and empty until its header block arrived).
    int Status() const;
    std::string CabecalhoResposta() const;
    bool RespostaRecebida() const;
    // See http::TTransferencia::NadaDoPedidoSaiu; true before the exchange began.
    bool NadaDoPedidoSaiu() const;

    void AoFechar() override;

    // A body announced by WinHTTP's send call and written afterwards.
    std::string CorpoPendente;
    std::size_t TamanhoAnunciado = 0;
    bool EnvioAnunciado = false;

private:
    http::TConfigTransferencia Config() const;
    std::shared_ptr<http::TTransferencia> Transferencia() const;

    std::vector<std::string> FCabecalhos;
    mutable std::mutex FLock;
    bool FFechada = false;
    bool FRespostaRecebida = false;
    std::shared_ptr<http::TTransferencia> FTransferencia;
};

// The handle table.
HINTERNET RegistrarHandle(std::shared_ptr<TObjetoInternet> Objeto);
// The object of a handle as the wanted kind; null with the thread's last error set
// (ERROR_INVALID_HANDLE, ERROR_INTERNET_INCORRECT_HANDLE_TYPE).
template <class T>
std::shared_ptr<T> BuscarHandle(HINTERNET Handle);
std::shared_ptr<TObjetoInternet> BuscarObjeto(HINTERNET Handle);
// Forgets the handle and stops its object; false for an unknown handle.
bool FecharHandle(HINTERNET Handle);

template <class T>
std::shared_ptr<T> BuscarHandle(HINTERNET Handle) {
    std::shared_ptr<TObjetoInternet> objeto = BuscarObjeto(Handle);
    if (!objeto) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::shared_ptr<T> tipado = std::dynamic_pointer_cast<T>(objeto);
    if (!tipado) SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return tipado;
}

// Records the code as the thread's last error and answers FALSE (or TRUE for code 0).
BOOL Resultado(DWORD Codigo);

// A call of these stand-ins that no Windows stack has: whether no byte of the request of the
// handle (a request of either stack, not yet closed) was written, so that a failed exchange
// is known not to have reached the server. False for any other handle.
bool NadaDoPedidoSaiu(HINTERNET Requisicao);

}  // namespace zori::winnet
