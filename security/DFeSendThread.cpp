/*
 * Runs one HTTP send on its own thread and lets the owner wait for it, read its outcome or give it
 * up. The constructor stores the request and starts the thread; the worker sends, then stores the
 * reply or the error text and wakes the waiters. Flags and results are shared under FEstado, while
 * the send lock is a separate one held around the transfer, so the state can be read while the
 * network call blocks.
 */
#include "security/DFeSendThread.h"

#include "platform/ZORiDFeException.h"
#include "security/DFeSSLHttpClass.h"

namespace zori {

TDFeSendThread::TDFeSendThread(TDFeSSL* ADFeSSL, const TDFeSSLHttpClass& AModelo, std::mutex& HttpSendLock,
                               std::string ConteudoXML, std::string URL, std::string SoapAction, std::string MimeType)
    : FHttpSendLock(HttpSendLock),
      FConteudoXML(std::move(ConteudoXML)),
      FURL(std::move(URL)),
      FSoapAction(std::move(SoapAction)),
      FMimeType(std::move(MimeType)) {
    if (ADFeSSL == nullptr || FConteudoXML.empty() || FURL.empty())
        throw EZORiDFeException("TDFeSendThread, parâmetros inválidos");
    // The sender must exist before the thread starts, since Execute uses it without a check.
    FSSLHttp = AModelo.NovaInstancia();
    FThread = std::thread([this] { Execute(); });
}

TDFeSendThread::~TDFeSendThread() {
    if (FThread.joinable()) FThread.join();
}

void TDFeSendThread::Execute() {
    {
        std::lock_guard estado(FEstado);
        if (FCancelado) {
            FTerminado = true;
            FMudou.notify_all();
            return;
        }
        FHttpDone = false;
        FResponse.clear();
        FExceptMessage.clear();
    }
    std::string resposta;
    std::string erro;
    try {
        // Waits here while another holder of the send lock is busy. No exception may leave a
        // thread function, or std::terminate ends the process, hence both handlers below.
        std::lock_guard envio(FHttpSendLock);
        // The result code is always checked here and no Authorization header is sent.
        resposta = FSSLHttp->Enviar(FConteudoXML, FURL, FSoapAction, FMimeType, "", true);
    } catch (const std::exception& e) {
        erro = e.what();
    } catch (...) {
        erro = "Erro desconhecido no envio";
    }
    {
        std::lock_guard estado(FEstado);
        FResponse = std::move(resposta);
        FExceptMessage = std::move(erro);
        FHttpDone = true;
        FTerminado = true;
    }
    FMudou.notify_all();
}

bool TDFeSendThread::AguardarAte(std::chrono::steady_clock::time_point Prazo) {
    std::unique_lock estado(FEstado);
    return FMudou.wait_until(estado, Prazo, [this] { return DoneLocked(); });
}

bool TDFeSendThread::Done() const {
    std::lock_guard estado(FEstado);
    return DoneLocked();
}

bool TDFeSendThread::Terminado() const {
    std::lock_guard estado(FEstado);
    return FTerminado;
}

std::string TDFeSendThread::Response() const {
    std::lock_guard estado(FEstado);
    return FResponse;
}

std::string TDFeSendThread::ExceptMessage() const {
    std::lock_guard estado(FEstado);
    return FExceptMessage;
}

void TDFeSendThread::Cancelar() {
    {
        std::lock_guard estado(FEstado);
        FCancelado = true;
    }
    Abort();
}

// FHttpDone is switched under the lock, so a second call, or one after the end, does not reach the
// sender. Abortar runs outside it, so the worker can still store its result.
void TDFeSendThread::Abort() {
    bool cancelar = false;
    {
        std::lock_guard estado(FEstado);
        if (!FHttpDone) {
            FHttpDone = true;
            cancelar = true;
        }
    }
    if (cancelar) FSSLHttp->Abortar();
}

}  // namespace zori
