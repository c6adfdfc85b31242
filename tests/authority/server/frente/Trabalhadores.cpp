/*
 * One lock guards the line and the idle count, and a worker lets go of it while its task runs, so
 * tasks run side by side.
 */
#include "tests/authority/server/frente/Trabalhadores.h"

#include <iostream>
#include <system_error>

namespace zori::autoridade {

void TTrabalhadores::Executar(std::function<void()> tarefa) {
    std::lock_guard guarda(lock_);
    if (encerrando_) return;
    fila_.push_back(std::move(tarefa));
    // The line already holds the new task, and a woken thread counts as idle until it runs again:
    // with one idle and two tasks waiting, 1 >= 2 fails and another thread starts.
    if (ociosos_ >= fila_.size() || threads_.size() >= maximo_) {
        tarefaNova_.notify_one();
        return;
    }
    try {
        threads_.emplace_back([this] { Trabalhar(); });
    } catch (const std::system_error& e) {
        // The task waits for a thread that ends its own; there is one unless none started.
        std::cerr << "autoridade local: sem thread para um pedido: " << e.what() << std::endl;
        tarefaNova_.notify_one();
    }
}

void TTrabalhadores::Trabalhar() {
    std::unique_lock guarda(lock_);
    for (;;) {
        ++ociosos_;
        tarefaNova_.wait(guarda, [this] { return encerrando_ || !fila_.empty(); });
        --ociosos_;
        // Empty here means the end was asked for, so tasks still in line are done first.
        if (fila_.empty()) return;
        std::function<void()> tarefa = std::move(fila_.front());
        fila_.pop_front();
        guarda.unlock();
        tarefa();
        guarda.lock();
    }
}

void TTrabalhadores::Encerrar() {
    {
        std::lock_guard guarda(lock_);
        if (encerrando_ && threads_.empty()) return;
        encerrando_ = true;
    }
    tarefaNova_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
}

}  // namespace zori::autoridade
