#pragma once
// A sender that transfers nothing over a network: it records each request and answers
// with a scripted reply, so the facade's and the base sender's logic is tested alone.
#include "security/DFeSSLHttpClass.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zori::test {

struct TPedidoGravado {
    std::string method, url, body, mimeType, soapAction;
    std::vector<std::string> headers;
};

struct TRoteiroEnvio {
    std::mutex lock;
    std::condition_variable mudou;
    std::vector<TPedidoGravado> pedidos;
    int resultCode = 200;
    std::string resposta = "<ok/>";
    // A transport failure: Execute raises after setting this internal code.
    int falhaInterna = 0;
    std::chrono::milliseconds atraso{0};
    // When set, a transfer waits until Abortar is called.
    bool bloquear = false;
    bool abortado = false;
    int abortos = 0;
};

class TFakeSender : public TDFeSSLHttpClass {
public:
    TFakeSender(TDFeSSL& ssl, std::shared_ptr<TRoteiroEnvio> roteiro)
        : TDFeSSLHttpClass(ssl), roteiro_(std::move(roteiro)) {}

    std::string_view NomeClasse() const override { return "TFakeSender"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override {
        return std::make_unique<TFakeSender>(DFeSSL(), roteiro_);
    }

    void Execute() override {
        TDFeSSLHttpClass::Execute();
        std::unique_lock lock(roteiro_->lock);
        roteiro_->pedidos.push_back({Method(), URL(), DataReq(), MimeType(), SoapAction(), HeaderReq()});
        if (roteiro_->atraso.count() > 0) {
            lock.unlock();
            std::this_thread::sleep_for(roteiro_->atraso);
            lock.lock();
        }
        if (roteiro_->bloquear) roteiro_->mudou.wait(lock, [&] { return roteiro_->abortado; });
        if (roteiro_->abortado) {
            SetInternalErrorCode(12017);
            throw std::runtime_error("abortado");
        }
        if (roteiro_->falhaInterna != 0) {
            SetInternalErrorCode(roteiro_->falhaInterna);
            throw std::runtime_error("falha de transporte");
        }
        SetHTTPResultCode(roteiro_->resultCode);
        DataResp() = roteiro_->resposta;
    }

    std::string GetLastErrorDesc() override {
        return InternalErrorCode() == 0 ? std::string() : "Erro " + std::to_string(InternalErrorCode());
    }

    void Abortar() override {
        {
            std::lock_guard lock(roteiro_->lock);
            roteiro_->abortado = true;
            ++roteiro_->abortos;
        }
        roteiro_->mudou.notify_all();
    }

private:
    std::shared_ptr<TRoteiroEnvio> roteiro_;
};

}  // namespace zori::test
