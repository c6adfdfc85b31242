/*
 * Carries out the two exchanges that need more than a single call: sending a batch and voiding a
 * number range. Envia runs FEnviar and, unless the batch was settled at once, hands the receipt it
 * obtained to FRetorno, so the order of the two is fixed. Inutiliza checks the taxpayer number,
 * fills FInutilizacao and executes it. A service answering false is reported through the
 * component's GerarException, which may return instead of raising; that is why a return false
 * follows each report.
 */
#include "webservices/WebServices.h"

#include "component/validador/CamposLayout.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"

namespace zori {

namespace {

// The authority received the batch and will process it later.
constexpr int kLoteRecebido = 103;

}  // namespace

TWebServices::TWebServices(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais, TEventoNFe& AEventoNFe)
    : FZORiNFe(AOwner),
      FStatusServico(AOwner),
      FEnviar(AOwner, ANotasFiscais),
      FRetorno(AOwner, ANotasFiscais),
      FRecibo(AOwner, ANotasFiscais),
      FConsulta(AOwner, ANotasFiscais),
      FInutilizacao(AOwner),
      FConsultaCadastro(AOwner),
      FEnvEvento(AOwner, AEventoNFe),
      FAdministrarCSCNFCe(AOwner),
      FDistribuicaoDFe(AOwner),
      FEnvioWebService(AOwner) {}

bool TWebServices::Envia(std::string_view ALote, bool ASincrono, bool AZipado) {
    // Both services are emptied up front: a batch that ends synchronously never runs FRetorno, and
    // an earlier batch's answer would otherwise still be readable there.
    FEnviar.Clear();
    FRetorno.Clear();
    FEnviar.SetLote(ALote);
    FEnviar.SetSincrono(ASincrono);
    FEnviar.SetZipado(AZipado);
    if (!FEnviar.Executar()) {
        FZORiNFe.GerarException(FEnviar.Msg());
        return false;
    }
    // The service decides whether the batch went out synchronously (every NFC-e batch does).
    if (FEnviar.Sincrono() && (FEnviar.Recibo().empty() || FEnviar.cStat() != kLoteRecebido)) return true;

    // Reached by an asynchronous batch, or by a synchronous one that has a receipt and status 103;
    // a synchronous answer with a receipt but status 104 has already returned true.
    FRetorno.SetRecibo(Trim(FEnviar.Recibo()));
    if (!FRetorno.Executar()) {
        FZORiNFe.GerarException(FRetorno.Msg());
        return false;
    }
    return true;
}

bool TWebServices::Envia(std::int64_t ALote, bool ASincrono, bool AZipado) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
}

bool TWebServices::Inutiliza(std::string_view ACNPJ, std::string_view AJustificativa, int Ano, int Modelo, int Serie,
                             int NumeroInicial, int NumeroFinal) {
    const std::string cnpj = OnlyNumber(ACNPJ);
    if (!dfeutil::ValidarCNPJouCPF(cnpj)) throw EZORiNFeException("CNPJ: " + cnpj + ", inválido.");

    FInutilizacao.SetCNPJ(cnpj);
    FInutilizacao.SetModelo(Modelo);
    FInutilizacao.SetSerie(Serie);
    FInutilizacao.SetAno(Ano);
    FInutilizacao.SetNumeroInicial(NumeroInicial);
    FInutilizacao.SetNumeroFinal(NumeroFinal);
    FInutilizacao.SetJustificativa(AJustificativa);
    if (!FInutilizacao.Executar()) {
        FZORiNFe.GerarException(FInutilizacao.Msg());
        return false;
    }
    return true;
}

}  // namespace zori
