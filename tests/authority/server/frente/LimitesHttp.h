#pragma once
// The limits of the HTTPS front, of the order a real authority's front keeps: tens of seconds
// for a client to say what it has to say, however it says it, and room for many clients at
// once. The defaults are the double's; its own tests shorten them.
#include <chrono>
#include <cstddef>

namespace zori::autoridade {

struct TLimitesHttp {
    // From the acceptance of a connection to the end of its TLS handshake, and from the first
    // byte of a request to its last: a client that trickles is cut when it is up.
    std::chrono::milliseconds pedido{30000};
    // Between the handshake or a reply and the first byte of the next request on the
    // connection.
    std::chrono::milliseconds ociosa{60000};
    // To write one reply to a client that reads it slowly.
    std::chrono::milliseconds resposta{30000};
    // Connections held at once (0: as many as the process may open descriptors, less a
    // reserve); past it one that is not having a request answered is closed, one receiving a
    // request last (see OuvinteHttps.h).
    std::size_t conexoes = 0;
    // Requests answered at once, each on a thread of its own; more wait in line.
    std::size_t trabalhadores = 256;
    // Requests one kept connection carries before the front ends it.
    std::size_t pedidosPorConexao = 1000;
    // The largest request body; a larger one is answered 413.
    std::size_t maiorCorpo = 8 * 1024 * 1024;
};

}  // namespace zori::autoridade
