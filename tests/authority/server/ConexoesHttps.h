#pragma once
// The connections the HTTPS front serves. Each is numbered at its first request, so that the
// journal tells which requests came on one connection, and is known to the listener that
// accepted it until it closes, so that closing a listener also ends the connections it kept
// open between requests (a refusing server serves nobody).
#include <cstdint>

typedef struct ssl_st SSL;

namespace zori::autoridade {

// The number of the connection (from 1 in the process); the first call for a connection
// registers it under the listener.
std::uint64_t NumeroDaConexao(const SSL* ssl, const void* ouvinte);
// Closes every connection of the listener at once, except the one being answered (when
// given): the stopped listener serves no further request on it once its reply is written.
void EncerrarConexoes(const void* ouvinte, const SSL* emAtendimento);

}  // namespace zori::autoridade
