#pragma once
// cpp-httplib as the reader of requests and the writer of replies on connections the front
// owns: each call reads one request from the connection, routes it to the handlers set on
// this server (Get, Post, ...) and writes the reply. A request handler finds its connection
// through the request's TLS session (TConexaoHttps::DaSessao(req.ssl)).
//
// Beyond cpp-httplib's own reading, a request that should carry a body but says neither its
// length nor that it comes in chunks is answered 411 (its body could only end with the
// connection, and then no reply could go back), and a reply after which the rest of the
// request may still be unread, or that says "Connection: close", ends the connection.
#include "tests/authority/server/frente/ConexaoHttps.h"
#include "tests/authority/server/frente/LimitesHttp.h"

#include <httplib.h>

namespace zori::autoridade {

class TInterpreteHttp : public httplib::Server {
public:
    explicit TInterpreteHttp(const TLimitesHttp& limites);

    enum class TSeguimento {
        ProximoPedido,  // the connection may carry another request
        Encerrar,       // the reply went out and was the connection's last
        Abandonar,      // no request could be read or the reply could not be written
    };

    // Serves the next request of the connection. `ultimo`: the reply tells the client this
    // one is the last.
    TSeguimento Atender(TConexaoHttps& conexao, bool ultimo);
};

}  // namespace zori::autoridade
