/*
 * Keeps a last-error number for each thread and turns error numbers into the Portuguese texts
 * reported to users. The number is stored and read as it is, with no check against the table. The
 * texts come from a fixed table searched by code, and the full report line is built on top of that
 * search, so a new entry in the table serves both.
 */
#include "platform/http/WinNetError.h"

#include <array>
#include <utility>

namespace zori::winnet {
namespace {

// One copy per thread: a failure recorded by one request cannot overwrite the code another thread
// is about to read. It must therefore be read on the thread that made the call.
thread_local DWORD tUltimoErro = ERROR_SUCCESS;

// The texts the monitor and the logs show for each code the layers report.
constexpr std::array<std::pair<DWORD, const char*>, 25> kMensagens{{
    {ERROR_INVALID_HANDLE, "O identificador é inválido"},
    {ERROR_INVALID_PARAMETER, "O parâmetro está incorreto"},
    {ERROR_INSUFFICIENT_BUFFER, "A área de dados passada para uma chamada do sistema é muito pequena"},
    {ERROR_INTERNET_TIMEOUT, "TimeOut de Requisição"},
    {ERROR_INTERNET_INTERNAL_ERROR, "Ocorreu um erro interno"},
    {ERROR_INTERNET_INVALID_URL, "A URL é inválida"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, "O esquema da URL não pôde ser reconhecido ou não é suportado"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "O nome do servidor não pode ser resolvido"},
    {ERROR_INTERNET_INVALID_OPTION, "Uma solicitação especificou uma opção inválida"},
    {ERROR_INTERNET_OPERATION_CANCELLED, "A operação foi cancelada"},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, "O tipo de identificador fornecido é incorreto para esta operação"},
    {ERROR_INTERNET_INCORRECT_HANDLE_STATE,
     "A operação solicitada não pode ser executada no estado atual do identificador"},
    {ERROR_INTERNET_CANNOT_CONNECT, "Conexão com o Servidor falhou"},
    {ERROR_INTERNET_CONNECTION_ABORTED,
     "A conexão com o servidor foi redefinida ou encerrada, ou um protocolo SSL incompatível foi encontrado"},
    {ERROR_INTERNET_CONNECTION_RESET, "A conexão com o servidor foi redefinida"},
    {ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED, "O servidor requer um certificado de cliente para autenticação"},
    {ERROR_INTERNET_INVALID_CA, "Certificado raiz não é confiável pelo provedor de confiança"},
    {ERROR_INTERNET_SEC_CERT_REV_FAILED,
     "Revogação do Certificado não pode ser verificada porque o servidor de revogação está offline"},
    {ERROR_HTTP_HEADER_NOT_FOUND, "O cabeçalho solicitado não foi encontrado"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, "A resposta do servidor não pôde ser interpretada"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "Erro relacionado ao Canal Seguro"},
    {ERROR_INTERNET_SECURE_FAILURE,
     "Um ou mais erros foram encontrados no certificado Secure Sockets Layer (SSL) enviado pelo servidor"},
    {ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW, "A resposta do servidor excede o tamanho máximo aceito"},
    {ERROR_INTERNET_CLIENT_AUTH_CERT_NO_PRIVATE_KEY,
     "O contexto para o certificado de cliente SSL não tem uma chave privada associada a ele. O certificado de "
     "cliente pode ter sido importado para o computador sem a chave privada"},
    {ERROR_INTERNET_SECURE_FAILURE_PRIVATE_KEY,
     "Falha ao obter a Chave Privada do Certificado para comunicação segura"},
}};

}  // namespace

DWORD GetLastError() { return tUltimoErro; }
void SetLastError(DWORD code) { tUltimoErro = code; }

std::string MensagemDoErro(DWORD code) {
    // The table's declared size must match its number of entries. A spare slot would hold code 0
    // with a null text, and a lookup of code 0 would then build a string from a null pointer.
    for (const auto& [codigo, texto] : kMensagens)
        if (codigo == code) return texto;
    return {};
}

std::string TextoDoErro(DWORD code) {
    std::string texto = MensagemDoErro(code);
    // Code 12029 becomes "12029 - Conexão com o Servidor falhou" here and gains "Erro: " below.
    // Code 0 has no message, so it stays empty and skips both prefixes.
    if (code != 0) texto = std::to_string(code) + " - " + texto;
    if (!texto.empty()) texto = "Erro: " + texto;
    return texto;
}

}  // namespace zori::winnet
