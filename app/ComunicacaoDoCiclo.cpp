/*
 * Wraps another authority, passing each exchange through while noting failures and measuring the
 * clock from the answers. Failures arrive in two ways: Enviar and Inutilizar report them inside
 * the answer, whereas Consultar and Cancelar raise them, which ObservandoFalha notes and raises
 * again.
 */
#include "app/ComunicacaoDoCiclo.h"

#include <exception>

#include "app/cupom/contexto/RelogioDaAutoridade.h"
#include "platform/http/WinNetError.h"

namespace quiravel {
namespace {

// How a transport failure names the code of the server's certificate refused: the senders
// report every failure as "Erro Interno: <code>" first.
const std::string kServidorNaoVerificado =
    "Erro Interno: " + std::to_string(zori::winnet::ERROR_INTERNET_SECURE_FAILURE) + "\r";

}  // namespace

void TComunicacaoDoCiclo::Falhou(const std::string& Mensagem) {
    // Each failure overwrites the last verdict, while a success leaves it alone. The pattern's
    // closing "\r" stops a longer code with the same first digits from matching.
    servidorNaoVerificado_ = Mensagem.find(kServidorNaoVerificado) != std::string::npos;
}

void TComunicacaoDoCiclo::MedirRelogio(zori::TDateTime HoraDaResposta) {
    if (HoraDaResposta.IsEmpty()) return;
    // An answer stamped 1000 when the monitor reads 940 gives +60, the seconds AgoraNaAutoridade
    // then adds; a negative gap means the monitor is ahead.
    const std::int64_t diferenca = HoraDaResposta.ToUnix() - agora_().ToUnix();
    diferencaDoRelogio_ = diferenca;
    // A gap exactly at the limit, in either direction, is not told.
    if (diferencaAvisada_ || (diferenca <= kDiferencaQueSeAvisa && diferenca >= -kDiferencaQueSeAvisa)) return;
    diferencaAvisada_ = true;
    if (aviso_)
        aviso_("O relógio deste computador está " + DiferencaEmPalavras(diferenca) +
               " em relação ao da SEFAZ (medido na resposta dela): as datas enviadas à SEFAZ seguem o relógio dela.");
}

zori::TDateTime TComunicacaoDoCiclo::AgoraNaAutoridade() const {
    const zori::TDateTime agora = agora_();
    return diferencaDoRelogio_ ? agora.AddSeconds(*diferencaDoRelogio_) : agora;
}

TRespostaEnvio TComunicacaoDoCiclo::Enviar(int Sequencial, const TVenda& Venda) {
    TRespostaEnvio resposta = autoridade_.Enviar(Sequencial, Venda);
    if (resposta.Falhou) Falhou(resposta.Mensagem);
    MedirRelogio(resposta.HoraDaResposta);
    return resposta;
}

TRespostaConsulta TComunicacaoDoCiclo::Consultar(const std::string& Chave) {
    TRespostaConsulta resposta = ObservandoFalha([&] { return autoridade_.Consultar(Chave); });
    // Not reached when the query raises, so the earlier gap stays.
    MedirRelogio(resposta.HoraDaResposta);
    return resposta;
}

TRespostaEvento TComunicacaoDoCiclo::Cancelar(const TPedidoCancelamento& Pedido) {
    TRespostaEvento resposta = ObservandoFalha([&] { return autoridade_.Cancelar(Pedido); });
    MedirRelogio(resposta.HoraDaResposta);
    return resposta;
}

TRespostaInutilizacao TComunicacaoDoCiclo::Inutilizar(const TPedidoInutilizacao& Pedido) {
    TRespostaInutilizacao resposta = autoridade_.Inutilizar(Pedido);
    if (!resposta.MensagemErro.empty()) Falhou(resposta.MensagemErro);
    MedirRelogio(resposta.HoraDaResposta);
    return resposta;
}

}  // namespace quiravel
