/*
 * Keeps the table that maps handles to internet objects, and carries out a request's exchange. A
 * request collects its header lines, Enviar freezes them with the connection's and session's
 * settings into one TTransferencia, and the reply is then read through ReceberCabecalho and Ler.
 * Two kinds of lock are used: gTabelaLock for the table and each request's FLock for its closed
 * flag and its transfer pointer. Neither is held while data is sent or received, which is what
 * lets a close from another thread get through and abort the running call.
 */
#include "platform/windows/internet/InternetCore.h"

#include "platform/StrUtils.h"

#include <algorithm>
#include <unordered_map>

namespace zori::winnet {
namespace {

std::mutex gTabelaLock;
std::unordered_map<std::uintptr_t, std::shared_ptr<TObjetoInternet>> gTabela;
std::uintptr_t gProximo = 0x1000;

std::string NomeDoCabecalho(std::string_view linha) {
    const std::size_t doisPontos = linha.find(':');
    return Trim(linha.substr(0, doisPontos == std::string_view::npos ? linha.size() : doisPontos));
}

std::string ValorDoCabecalho(std::string_view linha) {
    const std::size_t doisPontos = linha.find(':');
    return doisPontos == std::string_view::npos ? std::string() : Trim(linha.substr(doisPontos + 1));
}

}  // namespace

HINTERNET RegistrarHandle(std::shared_ptr<TObjetoInternet> Objeto) {
    std::lock_guard guard(gTabelaLock);
    // Handles go up by 4 from 0x1004 and a closed one is not given out again, so a stale handle
    // finds nothing instead of somebody else's object.
    gProximo += 4;
    gTabela.emplace(gProximo, std::move(Objeto));
    return reinterpret_cast<HINTERNET>(gProximo);
}

std::shared_ptr<TObjetoInternet> BuscarObjeto(HINTERNET Handle) {
    std::lock_guard guard(gTabelaLock);
    const auto it = gTabela.find(reinterpret_cast<std::uintptr_t>(Handle));
    // The caller gets a shared reference, which keeps the object alive even if the handle is
    // closed meanwhile.
    return it == gTabela.end() ? nullptr : it->second;
}

bool FecharHandle(HINTERNET Handle) {
    std::shared_ptr<TObjetoInternet> objeto;
    {
        std::lock_guard guard(gTabelaLock);
        const auto it = gTabela.find(reinterpret_cast<std::uintptr_t>(Handle));
        if (it == gTabela.end()) return false;
        // Taken out of the table under the lock but stopped after it is released, so AoFechar,
        // which takes the request's own lock, does not hold up the other handles. Of two threads
        // closing the same handle, one finds it and the other gets false.
        objeto = std::move(it->second);
        gTabela.erase(it);
    }
    objeto->AoFechar();
    return true;
}

BOOL Resultado(DWORD Codigo) {
    SetLastError(Codigo);
    return Codigo == 0 ? TRUE : FALSE;
}

// Lines are applied one by one, so when one is refused those before it stay applied. Names are
// compared without regard to case, and a replace touches the first match. With "Accept: a" stored,
// "accept: b" under ADDREQ_FLAG_REPLACE leaves "accept: b", and "Accept:" removes the line.
bool TRequisicaoInternet::AdicionarCabecalhos(std::string_view Texto, DWORD Modo, DWORD& Erro) {
    Erro = 0;
    for (const std::string& bruta : Split(ReplaceAll(Texto, "\r\n", "\n"), '\n')) {
        const std::string linha = Trim(bruta);
        if (linha.empty()) continue;
        const std::string nome = NomeDoCabecalho(linha);
        // A line without a colon yields its whole text as the name, so the colon has to be looked
        // for separately; ":x" fails on the empty name.
        if (nome.empty() || linha.find(':') == std::string::npos) {
            Erro = ERROR_INVALID_PARAMETER;
            return false;
        }
        const std::string valor = ValorDoCabecalho(linha);
        const auto existente = std::find_if(FCabecalhos.begin(), FCabecalhos.end(),
                                            [&](const std::string& l) { return SameText(NomeDoCabecalho(l), nome); });
        const std::string nova = nome + ": " + valor;
        // Replace is tested first and so wins over ADD_IF_NEW when both bits are set.
        if (Modo & ADDREQ_FLAG_REPLACE) {
            if (existente != FCabecalhos.end()) {
                if (valor.empty())
                    FCabecalhos.erase(existente);
                else
                    *existente = nova;
            } else if (Modo & ADDREQ_FLAG_ADD) {
                if (!valor.empty()) FCabecalhos.push_back(nova);
            } else {
                Erro = ERROR_HTTP_HEADER_NOT_FOUND;
                return false;
            }
        } else if ((Modo & ADDREQ_FLAG_ADD_IF_NEW) && existente != FCabecalhos.end()) {
            Erro = ERROR_INVALID_PARAMETER;
            return false;
        } else {
            // Reached with neither flag in the way: the line is appended even if the name is
            // already there, giving a repeated header.
            FCabecalhos.push_back(nova);
        }
    }
    return true;
}

http::TConfigTransferencia TRequisicaoInternet::Config() const {
    const TConexaoInternet& conexao = *Conexao;
    const TSessaoInternet& sessao = *conexao.Sessao;
    http::TConfigTransferencia c;
    const bool ipv6 = conexao.Servidor.find(':') != std::string::npos;
    // Port 0 is the scheme's own.
    const unsigned porta = conexao.Porta != 0 ? conexao.Porta : (Segura ? 443u : 80u);
    c.Url = std::string(Segura ? "https://" : "http://") + (ipv6 ? "[" + conexao.Servidor + "]" : conexao.Servidor) +
            ":" + std::to_string(porta) + (StartsText("/", Caminho) ? Caminho : "/" + Caminho);
    c.Metodo = Metodo;
    c.Cabecalhos = FCabecalhos;
    c.AgenteUsuario = sessao.Agente;
    c.Proxy = sessao.Proxy;
    c.ProxyExcecoes = sessao.ProxyExcecoes;
    c.ProxyUsuario = ProxyUsuario;
    c.ProxySenha = ProxySenha;
    c.Usuario = conexao.Usuario;
    c.Senha = conexao.Senha;
    c.TempoConexaoMs = sessao.TempoConexaoMs;
    c.TempoEnvioMs = sessao.TempoEnvioMs;
    c.TempoRecepcaoMs = sessao.TempoRecepcaoMs;
    c.Protocolos = sessao.Protocolos;
    if (Segura) c.CertificadoCliente = Certificado;
    // The flags say what to skip and the settings what to check, hence the negations.
    c.VerificarCadeia = !(FlagsSeguranca & SECURITY_FLAG_IGNORE_UNKNOWN_CA);
    c.VerificarNome = !(FlagsSeguranca & SECURITY_FLAG_IGNORE_CERT_CN_INVALID);
    c.VerificarValidade = !(FlagsSeguranca & SECURITY_FLAG_IGNORE_CERT_DATE_INVALID);
    c.FalharSemCertificadoPedido = true;
    return c;
}

std::shared_ptr<http::TTransferencia> TRequisicaoInternet::Transferencia() const {
    std::lock_guard guard(FLock);
    return FTransferencia;
}

// A request carries one exchange: a second Enviar is refused even if the first failed.
DWORD TRequisicaoInternet::Enviar(std::string Corpo) {
    std::shared_ptr<http::TTransferencia> transferencia;
    {
        // The closed flag is tested and the transfer stored under one lock, so a close either
        // comes first and prevents the exchange or finds the transfer and aborts it.
        std::lock_guard guard(FLock);
        if (FFechada) return ERROR_INTERNET_OPERATION_CANCELLED;
        if (FTransferencia) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
        FTransferencia = std::make_shared<http::TTransferencia>(Config());
        transferencia = FTransferencia;
    }
    DWORD codigo = transferencia->Enviar(std::move(Corpo));
    // Must stay outside the lock above, since ReceberCabecalho takes FLock again through
    // Transferencia and the mutex is not recursive.
    if (codigo == 0 && Conexao->Sessao->EnvioAguardaResposta) codigo = ReceberCabecalho();
    return codigo;
}

DWORD TRequisicaoInternet::ReceberCabecalho() {
    const std::shared_ptr<http::TTransferencia> transferencia = Transferencia();
    if (!transferencia) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    const DWORD codigo = transferencia->ReceberCabecalho();
    if (codigo == 0) FRespostaRecebida = true;
    return codigo;
}

long TRequisicaoInternet::Ler(char* Destino, std::size_t Tamanho, DWORD& Erro) {
    const std::shared_ptr<http::TTransferencia> transferencia = Transferencia();
    // The body can be read only after ReceberCabecalho has succeeded; until then the answer is -1
    // with the code in Erro.
    if (!transferencia || !FRespostaRecebida) {
        Erro = ERROR_INTERNET_INCORRECT_HANDLE_STATE;
        return -1;
    }
    return transferencia->Ler(Destino, Tamanho, Erro);
}

int TRequisicaoInternet::Status() const {
    const std::shared_ptr<http::TTransferencia> transferencia = Transferencia();
    return transferencia && FRespostaRecebida ? transferencia->Status() : 0;
}

std::string TRequisicaoInternet::CabecalhoResposta() const {
    const std::shared_ptr<http::TTransferencia> transferencia = Transferencia();
    return transferencia && FRespostaRecebida ? transferencia->Cabecalho() : std::string();
}

bool TRequisicaoInternet::RespostaRecebida() const { return FRespostaRecebida; }

bool TRequisicaoInternet::NadaDoPedidoSaiu() const {
    const std::shared_ptr<http::TTransferencia> transferencia = Transferencia();
    return !transferencia || transferencia->NadaDoPedidoSaiu();
}

bool NadaDoPedidoSaiu(HINTERNET Requisicao) {
    // An unknown handle gives a null object and a session or connection fails the cast; both end
    // in false, the answer that promises nothing.
    const std::shared_ptr<TRequisicaoInternet> requisicao =
        std::dynamic_pointer_cast<TRequisicaoInternet>(BuscarObjeto(Requisicao));
    return requisicao && requisicao->NadaDoPedidoSaiu();
}

void TRequisicaoInternet::AoFechar() {
    std::lock_guard guard(FLock);
    // Set even when no transfer exists yet, so that a later Enviar by a thread still holding the
    // object is cancelled.
    FFechada = true;
    if (FTransferencia) FTransferencia->Abortar();
}

}  // namespace zori::winnet
