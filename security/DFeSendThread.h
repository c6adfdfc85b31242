#pragma once
// TDFeSendThread: one HTTP send on a worker thread, for the facade's per-thread time-out
// mode. The worker sends with its own sender (a new one of the facade's sender class), so
// an abandoned transfer never shares buffers with the next one, and it holds the facade's
// send lock across its transfer.
//
// Lifetime: the facade either frees a finished worker, or abandons an unfinished one
// (Abort) and keeps it until its transfer has ended; the facade's destructor aborts and
// joins every worker it still keeps, so no worker outlives the facade it reads.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zori {

class TDFeSSL;
class TDFeSSLHttpClass;

class TDFeSendThread {
public:
    // Starts the transfer at once. Raises EZORiDFeException "TDFeSendThread, parâmetros
    // inválidos" without a facade, an XML or an address. HttpSendLock must outlive the
    // worker.
    TDFeSendThread(TDFeSSL* ADFeSSL, const TDFeSSLHttpClass& AModelo, std::mutex& HttpSendLock, std::string ConteudoXML,
                   std::string URL, std::string SoapAction, std::string MimeType);
    // Waits for the thread to end.
    ~TDFeSendThread();
    TDFeSendThread(const TDFeSendThread&) = delete;
    TDFeSendThread& operator=(const TDFeSendThread&) = delete;

    // Waits until the worker is done or the deadline passes; true when done. Done means
    // the thread ended, or a reply or an error message is there.
    bool AguardarAte(std::chrono::steady_clock::time_point Prazo);
    bool Done() const;
    // Whether the thread has ended (its transfer returned or was aborted).
    bool Terminado() const;
    std::string Response() const;
    std::string ExceptMessage() const;
    // Gives the transfer up: a transfer that has begun is cancelled through the sender's
    // Abortar; one that has not begun yet still runs later and its result is dropped.
    void Abort();
    // Abort, and a transfer that has not begun yet never begins (the owner is going away).
    // A sender's Abortar may therefore arrive just before its transfer starts; it must
    // make that transfer fail at once.
    void Cancelar();

private:
    void Execute();
    bool DoneLocked() const { return FTerminado || !FResponse.empty() || !FExceptMessage.empty(); }

    std::unique_ptr<TDFeSSLHttpClass> FSSLHttp;
    std::mutex& FHttpSendLock;
    const std::string FConteudoXML;
    const std::string FURL;
    const std::string FSoapAction;
    const std::string FMimeType;

    mutable std::mutex FEstado;
    std::condition_variable FMudou;
    std::string FResponse;
    std::string FExceptMessage;
    // Set from creation until the transfer begins and again once it has ended, so Abort
    // only interrupts a transfer in progress.
    bool FHttpDone = true;
    bool FTerminado = false;
    bool FCancelado = false;
    std::thread FThread;  // last: started once everything above exists
};

}  // namespace zori
