#pragma once
// The accept loop of a cpp-httplib server on a thread of its own.
//
// cpp-httplib's stop() does nothing to a loop that has not started yet, and such a loop,
// once it starts, waits for connections forever. So the constructor returns only once the
// loop runs, and a stop from then on always ends it: a test that makes no request and ends
// at once still stops its server. (Programs that include this link cpp-httplib.)
#include "platform/http/KeptConnections.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace quiravel::test {

class TOuvinteHttp {
public:
    // `servidor` must be bound to a port already (bind_to_any_port) and outlive this
    // object. Throws std::runtime_error when the loop ends without having been stopped.
    explicit TOuvinteHttp(httplib::Server& servidor) : servidor_(servidor) {
        thread_ = std::thread([this] {
            servidor_.listen_after_bind();
            terminou_ = true;
        });
        while (!servidor_.is_running() && !terminou_) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!servidor_.is_running()) {
            thread_.join();
            throw std::runtime_error("o servidor de teste não escutou");
        }
    }
    ~TOuvinteHttp() { Parar(); }
    TOuvinteHttp(const TOuvinteHttp&) = delete;
    TOuvinteHttp& operator=(const TOuvinteHttp&) = delete;

    // Ends the loop and waits for its thread; a second call does nothing.
    void Parar() {
        if (!thread_.joinable()) return;
        // The connections this process keeps go first: the loop waits for each connection
        // it serves to close or to stay idle past its keep-alive limit.
        zori::http::FecharConexoesMantidas();
        servidor_.stop();
        thread_.join();
    }

private:
    httplib::Server& servidor_;
    std::atomic<bool> terminou_{false};
    std::thread thread_;
};

}  // namespace quiravel::test
