#pragma once
// A plain HTTP server on 127.0.0.1 and a port the system picks, over cpp-httplib, for the
// tests of the HTTP client component and of the data-service lookups. It listens once the
// constructor returns. The test registers its routes on Servidor() before the first
// request; the server stops with its owner. (Programs that include this link cpp-httplib.)
#include <httplib.h>

#include <stdexcept>
#include <string>

#include "tests/support/OuvinteHttp.h"

namespace quiravel::test {

class ServidorHttpLocal {
public:
    ServidorHttpLocal() : porta_(Vincular(servidor_)), ouvinte_(servidor_) {}
    ServidorHttpLocal(const ServidorHttpLocal&) = delete;
    ServidorHttpLocal& operator=(const ServidorHttpLocal&) = delete;

    httplib::Server& Servidor() { return servidor_; }
    // "http://127.0.0.1:<port>", without a trailing "/".
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(porta_); }

private:
    static int Vincular(httplib::Server& servidor) {
        const int porta = servidor.bind_to_any_port("127.0.0.1");
        if (porta <= 0) throw std::runtime_error("sem porta para o servidor de teste");
        return porta;
    }

    // In this order: the loop is stopped before the server goes.
    httplib::Server servidor_;
    int porta_;
    TOuvinteHttp ouvinte_;
};

}  // namespace quiravel::test
