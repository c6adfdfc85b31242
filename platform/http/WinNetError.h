#pragma once
// Error codes of this platform's internet layers (the WinHTTP, WinINet, HTTP-client and
// SOAP-transport stand-ins), the calling thread's last error, and the texts of the codes.
//
// The codes are the Windows internet error numbers: the monitor decides to go offline by
// finding "12002 - ", "12029 - " and the like in an error text, so every transport failure
// of every layer is reported under one of these numbers.
#include <cstdint>
#include <string>

namespace zori::winnet {

using DWORD = std::uint32_t;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

inline constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr DWORD ERROR_INTERNET_INVALID_OPTION = 12009;
inline constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
inline constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
inline constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr DWORD ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED = 12044;
inline constexpr DWORD ERROR_INTERNET_INVALID_CA = 12045;
inline constexpr DWORD ERROR_INTERNET_SEC_CERT_REV_FAILED = 12057;
inline constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
inline constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
inline constexpr DWORD ERROR_INTERNET_SECURE_FAILURE = 12175;
inline constexpr DWORD ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW = 12184;
inline constexpr DWORD ERROR_INTERNET_CLIENT_AUTH_CERT_NO_PRIVATE_KEY = 12185;
inline constexpr DWORD ERROR_INTERNET_SECURE_FAILURE_PRIVATE_KEY = 12186;

// The last error recorded by a call of these layers on the calling thread. Each call
// records 0 when it succeeds and its code when it fails.
DWORD GetLastError();
void SetLastError(DWORD code);

// The message of a code, trimmed, on one line; empty for a code without one (0 included).
std::string MensagemDoErro(DWORD code);

// "Erro: " + code + " - " + message, the form every transport failure is reported in; a
// code without a message ends with " - "; code 0 without a message gives the empty text.
std::string TextoDoErro(DWORD code);

}  // namespace zori::winnet
