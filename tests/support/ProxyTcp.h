#pragma once
// A TCP relay on a loopback address of its own (127.0.0.N, the same port as the server it
// stands in front of), so that a test can cut a server off and bring it back without
// touching the server other tests share: Parar drops every relayed connection and refuses
// new ones, as a stopped server does; Retomar listens again.
//
//   TProxyTcp proxy("127.0.0.1", 3050);   // a monitor pointed at proxy.Host() reaches the
//   proxy.Parar();                         // test server through it
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quiravel::test {

class TProxyTcp {
public:
    // Listens on a free 127.0.0.N (N from 10 to 250) at the server's port. Throws
    // std::runtime_error when no address is free.
    TProxyTcp(std::string hostServidor, int porta);
    ~TProxyTcp();
    TProxyTcp(const TProxyTcp&) = delete;
    TProxyTcp& operator=(const TProxyTcp&) = delete;

    const std::string& Host() const { return host_; }
    // Returns once every connection is closed and the address refuses connections.
    void Parar();
    // Returns once the address accepts connections again.
    void Retomar();

private:
    enum class TPedido { Nenhum, Parar, Retomar, Fim };
    void Executar();
    void Pedir(TPedido pedido);
    bool Escutar();
    void Aceitar();
    void FecharConexoes();
    // Relays what one side has; false when that side has closed.
    static bool Repassar(int de, int para);

    std::string hostServidor_;
    int porta_;
    std::string host_;
    int escuta_ = -1;
    int acordar_[2] = {-1, -1};
    std::vector<std::pair<int, int>> conexoes_;
    std::mutex lock_;
    std::condition_variable atendido_;
    TPedido pedido_ = TPedido::Nenhum;
    std::thread thread_;
};

}  // namespace quiravel::test
