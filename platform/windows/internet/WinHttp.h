#pragma once
// A WinHTTP of our own over libcurl: the calls, options, flags and error codes the Windows
// request/response objects use, with WinHTTP's behaviour where they rely on it. Strings
// are UTF-16 (the wide-character forms); every call records the calling thread's last
// error (GetLastError of WinNetError.h), 0 on success.
//
// Differences that are this platform's: the server certificate is checked unless the
// request's security flags waive a check; SSL 2 and SSL 3 are never offered, whatever the
// protocol mask; the default proxy setting is a direct connection (proxy environment
// variables are not read); the user's Internet proxy setting is what
// DefinirProxyDoUsuario last set.
#include "platform/windows/internet/InternetCore.h"

namespace zori::winhttp {

using winnet::BOOL;
using winnet::DWORD;
using winnet::HINTERNET;
using winnet::INTERNET_PORT;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;

inline constexpr DWORD WINHTTP_ACCESS_TYPE_DEFAULT_PROXY = 0;
inline constexpr DWORD WINHTTP_ACCESS_TYPE_NO_PROXY = 1;
inline constexpr DWORD WINHTTP_ACCESS_TYPE_NAMED_PROXY = 3;

inline constexpr DWORD WINHTTP_FLAG_SECURE = 0x00800000;

inline constexpr DWORD WINHTTP_OPTION_SECURITY_FLAGS = 31;
inline constexpr DWORD WINHTTP_OPTION_CLIENT_CERT_CONTEXT = 47;
inline constexpr DWORD WINHTTP_OPTION_SECURE_PROTOCOLS = 84;
inline constexpr DWORD WINHTTP_OPTION_PROXY_USERNAME = 0x1002;
inline constexpr DWORD WINHTTP_OPTION_PROXY_PASSWORD = 0x1003;

inline constexpr DWORD WINHTTP_FLAG_SECURE_PROTOCOL_SSL2 = 0x8;
inline constexpr DWORD WINHTTP_FLAG_SECURE_PROTOCOL_SSL3 = 0x20;
inline constexpr DWORD WINHTTP_FLAG_SECURE_PROTOCOL_TLS1 = 0x80;
inline constexpr DWORD WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_1 = 0x200;
inline constexpr DWORD WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 = 0x800;
inline constexpr DWORD WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3 = 0x2000;

inline constexpr DWORD WINHTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD WINHTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD WINHTTP_QUERY_FLAG_NUMBER = 0x20000000;

// The length of a certificate context handed to WINHTTP_OPTION_CLIENT_CERT_CONTEXT.
inline constexpr DWORD CERT_CONTEXT_SIZE = 20;

inline constexpr DWORD ERROR_WINHTTP_TIMEOUT = winnet::ERROR_INTERNET_TIMEOUT;
inline constexpr DWORD ERROR_WINHTTP_NAME_NOT_RESOLVED = winnet::ERROR_INTERNET_NAME_NOT_RESOLVED;
inline constexpr DWORD ERROR_WINHTTP_OPERATION_CANCELLED = winnet::ERROR_INTERNET_OPERATION_CANCELLED;
inline constexpr DWORD ERROR_WINHTTP_CANNOT_CONNECT = winnet::ERROR_INTERNET_CANNOT_CONNECT;
inline constexpr DWORD ERROR_WINHTTP_CONNECTION_ERROR = winnet::ERROR_INTERNET_CONNECTION_ABORTED;
inline constexpr DWORD ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED = winnet::ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
inline constexpr DWORD ERROR_WINHTTP_HEADER_NOT_FOUND = winnet::ERROR_HTTP_HEADER_NOT_FOUND;
inline constexpr DWORD ERROR_WINHTTP_SECURE_CHANNEL_ERROR = winnet::ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
inline constexpr DWORD ERROR_WINHTTP_SECURE_FAILURE = winnet::ERROR_INTERNET_SECURE_FAILURE;

// The user's Internet proxy setting.
struct WINHTTP_CURRENT_USER_IE_PROXY_CONFIG {
    BOOL fAutoDetect = winnet::FALSE;
    std::u16string lpszAutoConfigUrl;
    std::u16string lpszProxy;
    std::u16string lpszProxyBypass;
};

HINTERNET WinHttpOpen(LPCWSTR pszAgentW, DWORD dwAccessType, LPCWSTR pszProxyW, LPCWSTR pszProxyBypassW, DWORD dwFlags);
HINTERNET WinHttpConnect(HINTERNET hSession, LPCWSTR pswzServerName, INTERNET_PORT nServerPort, DWORD dwReserved);
// pwszVersion, pwszReferrer and ppwszAcceptTypes: none is supported other than null.
HINTERNET WinHttpOpenRequest(HINTERNET hConnect, LPCWSTR pwszVerb, LPCWSTR pwszObjectName, LPCWSTR pwszVersion,
                             LPCWSTR pwszReferrer, LPCWSTR* ppwszAcceptTypes, DWORD dwFlags);
// Milliseconds; 0 means no limit.
BOOL WinHttpSetTimeouts(HINTERNET hInternet, int nResolveTimeout, int nConnectTimeout, int nSendTimeout,
                        int nReceiveTimeout);
// DWORD options take a pointer to the value and length 4; the proxy user name and password
// take a wide text and its length in characters; the client certificate takes the
// certificate context (a const http::TCertContext*) and CERT_CONTEXT_SIZE.
BOOL WinHttpSetOption(HINTERNET hInternet, DWORD dwOption, const void* lpBuffer, DWORD dwBufferLength);
BOOL WinHttpQueryOption(HINTERNET hInternet, DWORD dwOption, void* lpBuffer, DWORD* lpdwBufferLength);
// Headers: CR LF separated lines (length in characters, or (DWORD)-1 up to the zero).
// Optional data and the announced total length: the body is what the optional data and
// the following WinHttpWriteData calls give, and the request goes out once all of it is
// there.
BOOL WinHttpSendRequest(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, const void* lpOptional,
                        DWORD dwOptionalLength, DWORD dwTotalLength, std::uintptr_t dwContext);
BOOL WinHttpWriteData(HINTERNET hRequest, const void* lpBuffer, DWORD dwNumberOfBytesToWrite,
                      DWORD* lpdwNumberOfBytesWritten);
BOOL WinHttpReceiveResponse(HINTERNET hRequest, void* lpReserved);
// WINHTTP_QUERY_STATUS_CODE with WINHTTP_QUERY_FLAG_NUMBER into a DWORD, or
// WINHTTP_QUERY_RAW_HEADERS_CRLF as UTF-16 text; lengths in bytes. Without a buffer, or
// with one too small, fails with ERROR_INSUFFICIENT_BUFFER and gives the bytes needed.
BOOL WinHttpQueryHeaders(HINTERNET hRequest, DWORD dwInfoLevel, LPCWSTR pwszName, void* lpBuffer,
                         DWORD* lpdwBufferLength, DWORD* lpdwIndex);
BOOL WinHttpReadData(HINTERNET hRequest, void* lpBuffer, DWORD dwNumberOfBytesToRead, DWORD* lpdwNumberOfBytesRead);
// May be called from any thread, also while another call on the handle runs.
BOOL WinHttpCloseHandle(HINTERNET hInternet);
BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* pProxyConfig);

// The user's Internet proxy setting on this platform ("host:port" or empty for none).
void DefinirProxyDoUsuario(std::string_view Proxy);

}  // namespace zori::winhttp
