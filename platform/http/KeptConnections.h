#pragma once
// The connections kept open between requests, per server. A request takes a channel kept
// for the same server on the same terms (client certificate, trusted roots, TLS versions and
// checks, proxy), or a new one; a channel whose request ended well goes back to be kept.
// Taking a channel for a server closes the channels kept for it on other terms, so a new
// certificate, trust file or TLS setting never rides an old connection; a channel whose
// request failed is never given back. Safe to use from several threads; a process made by
// fork starts with none (it leaves its parent's alone).
//
// A channel is a libcurl multi handle, which holds the open connection, with the easy
// handle that ran on it, which holds the TLS sessions it may resume.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>

namespace zori::http {

class TCertContext;

struct TTermosConexao {
    // "scheme://host:port", as the request's address names it.
    std::string servidor;
    // Every other setting a connection is made with, as one text.
    std::string ajustes;
    // Held so that their addresses, part of the terms, stay theirs.
    std::shared_ptr<const TCertContext> certificado;
    std::shared_ptr<void> raizes;

    bool operator==(const TTermosConexao& outro) const {
        return servidor == outro.servidor && ajustes == outro.ajustes && certificado == outro.certificado &&
               raizes == outro.raizes;
    }
};

struct TCanalCurl {
    struct TMultiFree {
        void operator()(CURLM* p) const { curl_multi_cleanup(p); }
    };
    struct TEasyFree {
        void operator()(CURL* p) const { curl_easy_cleanup(p); }
    };
    std::unique_ptr<CURL, TEasyFree> easy;
    std::unique_ptr<CURLM, TMultiFree> multi;
    // Served a request before, so it may hold a TLS session to offer.
    bool usado = false;
    // The socket of its open connection while it is kept, and since when.
    curl_socket_t socket = CURL_SOCKET_BAD;
    std::chrono::steady_clock::time_point guardadoEm{};
};

// The "scheme://host:port" part of an address, in lower case.
std::string ServidorDoEndereco(const std::string& Url);

// A channel kept on these terms, or a new one (null handles when libcurl has no memory).
std::unique_ptr<TCanalCurl> TomarCanal(const TTermosConexao& Termos);
// A new channel, whatever is kept.
std::unique_ptr<TCanalCurl> NovoCanal();
// Keeps the channel of a request that ended well for the next request on the same terms
// (its `socket` taken while the request was still on it).
void DevolverCanal(const TTermosConexao& Termos, std::unique_ptr<TCanalCurl> Canal);
// Closes every kept connection.
void FecharConexoesMantidas();

}  // namespace zori::http
