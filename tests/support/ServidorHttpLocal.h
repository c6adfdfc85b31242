#pragma once
// A plain HTTP server on 127.0.0.1 and a port the system picks, over cpp-httplib, for the
// tests of the HTTP client component and of the data-service lookups. The test registers
// its routes on Servidor() before the first request; the server stops with its owner.
// (Programs that include this link cpp-httplib.)
#include <httplib.h>

#include <string>
#include <thread>

namespace quiravel::test {

class ServidorHttpLocal {
public:
    ServidorHttpLocal() {
        porta_ = servidor_.bind_to_any_port("127.0.0.1");
        // The socket listens from here on; the loop only accepts.
        thread_ = std::thread([this] { servidor_.listen_after_bind(); });
    }
    ~ServidorHttpLocal() {
        servidor_.stop();
        thread_.join();
    }
    ServidorHttpLocal(const ServidorHttpLocal&) = delete;
    ServidorHttpLocal& operator=(const ServidorHttpLocal&) = delete;

    httplib::Server& Servidor() { return servidor_; }
    // "http://127.0.0.1:<port>", without a trailing "/".
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(porta_); }

private:
    httplib::Server servidor_;
    int porta_ = 0;
    std::thread thread_;
};

}  // namespace quiravel::test
