#pragma once
// The double's control endpoint: plain HTTP on 127.0.0.1, a port of its own, so that a test
// or a script (curl) can steer the double even while its HTTPS socket refuses connections.
// It serves a few connections at once; the others wait, unaccepted, in a queue as deep as
// the HTTPS socket's, holding no descriptor the HTTPS front counts on.
//
//   POST   /falhas     one fault per line (see Falhas.h); "recusar" with apos=0 closes at once
//   GET    /falhas     the faults still armed
//   DELETE /falhas     clears the faults, ends held connections, opens the socket again
//   POST   /zerar      all of the above, forgets the state and the journal, clock back to normal,
//                      every setting back to the command line's
//   POST   /relogio    "avancar=SECONDS", "fixar=YYYY-MM-DDThh:mm:ss-03:00" or "zerar"
//   POST   /ajustes    "emprocessamento=N" (receipt queries answering 105), "tmed=SECONDS",
//                      "consumoindevido=SECONDS", "csc=ID:CODE", "cadastro=CNPJ[:IE],...",
//                      "contingenciaatrasada=aceita|recusada", "regrasopcionais=RULE,..."
//   GET    /estado     authorised documents, events and voided ranges, one per line
//   GET    /pedidos    the journal of requests, one per line; /pedidos/N the body of request N
#include "tests/authority/server/frente/ServidorHttps.h"
#include "tests/authority/server/pedidos/Autoridade.h"

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

namespace zori::autoridade {

class TControle {
public:
    TControle(TAutoridade& autoridade, TServidorHttps& frente);
    ~TControle();
    TControle(const TControle&) = delete;
    TControle& operator=(const TControle&) = delete;

    // Listens on 127.0.0.1 at the port (0: one the system picks); returns the port.
    int Iniciar(int porta);

private:
    TAutoridade& autoridade_;
    TServidorHttps& frente_;
    std::unique_ptr<httplib::Server> servidor_;
    // The listening socket cpp-httplib opened (owned by it), to deepen its queue.
    int escuta_ = -1;
    std::thread thread_;
};

}  // namespace zori::autoridade
