#pragma once
// A WinINet of our own over libcurl: the calls, options, flags and error codes the Windows
// request/response objects and the SOAP transport use. Strings are UTF-16; every call
// records the calling thread's last error (GetLastError of WinNetError.h), 0 on success.
// HttpSendRequestW sends the request and waits for the reply's header block, as WinINet
// does; redirections are not followed here (the callers follow them).
//
// Differences that are this platform's: the server certificate is checked unless the
// request's flags waive a check; the protocols are TLS 1.2 and newer (the system's
// setting); the preconfigured proxy setting is a direct connection (proxy environment
// variables are not read).
#include "platform/windows/internet/InternetCore.h"

namespace zori::wininet {

using winnet::BOOL;
using winnet::DWORD;
using winnet::HINTERNET;
using winnet::INTERNET_PORT;
using LPCWSTR = const char16_t*;

inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;

inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr DWORD INTERNET_FLAG_IGNORE_CERT_CN_INVALID = 0x00001000;
inline constexpr DWORD INTERNET_FLAG_IGNORE_CERT_DATE_INVALID = 0x00002000;

inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
inline constexpr DWORD INTERNET_OPTION_SECURITY_FLAGS = 31;
inline constexpr DWORD INTERNET_OPTION_PROXY_USERNAME = 43;
inline constexpr DWORD INTERNET_OPTION_PROXY_PASSWORD = 44;
inline constexpr DWORD INTERNET_OPTION_CLIENT_CERT_CONTEXT = 84;

inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = winnet::TRequisicaoInternet::ADDREQ_FLAG_ADD_IF_NEW;
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD = winnet::TRequisicaoInternet::ADDREQ_FLAG_ADD;
inline constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = winnet::TRequisicaoInternet::ADDREQ_FLAG_REPLACE;

// The length of a certificate context handed to INTERNET_OPTION_CLIENT_CERT_CONTEXT.
inline constexpr DWORD CERT_CONTEXT_SIZE = 20;

HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy, LPCWSTR lpszProxyBypass,
                        DWORD dwFlags);
// User name and password, when given, go to the server as Basic authorisation.
HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort, LPCWSTR lpszUserName,
                           LPCWSTR lpszPassword, DWORD dwService, DWORD dwFlags, std::uintptr_t dwContext);
// lpszVersion, lpszReferrer and lplpszAcceptTypes: none is supported other than null.
HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName, LPCWSTR lpszVersion,
                           LPCWSTR lpszReferrer, LPCWSTR* lplpszAcceptTypes, DWORD dwFlags, std::uintptr_t dwContext);
// Time-outs (milliseconds, on a session) and security flags take a DWORD; the proxy user
// name and password a wide text with its length in characters; the client certificate the
// certificate context (a const http::TCertContext*) and CERT_CONTEXT_SIZE.
BOOL InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, const void* lpBuffer, DWORD dwBufferLength);
BOOL InternetQueryOptionW(HINTERNET hInternet, DWORD dwOption, void* lpBuffer, DWORD* lpdwBufferLength);
// CR LF separated lines (length in characters, or (DWORD)-1 up to the zero) with the
// HTTP_ADDREQ_FLAG_* rules.
BOOL HttpAddRequestHeadersW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers);
BOOL HttpSendRequestW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, const void* lpOptional,
                      DWORD dwOptionalLength);
// As WinHttpQueryHeaders: the status as a number or the raw header block as UTF-16.
BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, void* lpBuffer, DWORD* lpdwBufferLength, DWORD* lpdwIndex);
BOOL InternetReadFile(HINTERNET hFile, void* lpBuffer, DWORD dwNumberOfBytesToRead, DWORD* lpdwNumberOfBytesRead);
// May be called from any thread, also while another call on the handle runs.
BOOL InternetCloseHandle(HINTERNET hInternet);

}  // namespace zori::wininet
