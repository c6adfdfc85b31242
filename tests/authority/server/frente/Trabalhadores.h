#pragma once
// The threads that answer the front's whole requests: one is started when a task finds none
// idle, up to a cap, and waits for the next task once its own is done; past the cap, tasks
// wait in line in the order given. A task may take long (a reply held back on purpose, a
// client that reads slowly), so the cap is the number of replies in the making at once, not
// of connections.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zori::autoridade {

class TTrabalhadores {
public:
    explicit TTrabalhadores(std::size_t maximo) : maximo_(maximo == 0 ? 1 : maximo) {}
    // Waits for every task given, those in line included, to end.
    ~TTrabalhadores() { Encerrar(); }
    TTrabalhadores(const TTrabalhadores&) = delete;
    TTrabalhadores& operator=(const TTrabalhadores&) = delete;

    // The task must not throw. When no thread can be started, it waits for one that ends its
    // task.
    void Executar(std::function<void()> tarefa);
    // Waits for every task given to end; later ones are not taken. Not from a task.
    void Encerrar();

private:
    void Trabalhar();

    const std::size_t maximo_;
    std::mutex lock_;
    std::condition_variable tarefaNova_;
    std::deque<std::function<void()>> fila_;
    std::vector<std::thread> threads_;
    std::size_t ociosos_ = 0;
    bool encerrando_ = false;
};

}  // namespace zori::autoridade
