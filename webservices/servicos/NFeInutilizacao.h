#pragma once
// The number-voiding service: asks the authority to void a range of document numbers of one
// model and series that were never used (inutNFe, signed over infInut). An accepted voiding
// (102), and one of a range already voided (563), leave the processed voiding ProcInutNFe:
// the signed request and the answer, which the caller stores.
#include <string>
#include <string_view>

#include "webservices/mensagens/InutNFe.h"
#include "webservices/servicos/NFeWebService.h"

namespace zori {

class TNFeInutilizacao : public TNFeWebService {
public:
    explicit TNFeInutilizacao(TZORiNFe& AOwner);

    // Inputs, kept from one exchange to the next.
    const std::string& CNPJ() const { return FCNPJ; }  // the issuer's CNPJ (or, in state 51, CPF)
    void SetCNPJ(std::string_view Value) { FCNPJ = Value; }
    int Modelo() const { return FModelo; }  // 55 or 65
    void SetModelo(int Value) { FModelo = Value; }
    int Serie() const { return FSerie; }
    void SetSerie(int Value) { FSerie = Value; }
    int Ano() const { return FAno; }  // four digits, or the last two
    void SetAno(int Value) { FAno = Value; }
    int NumeroInicial() const { return FNumeroInicial; }
    void SetNumeroInicial(int Value) { FNumeroInicial = Value; }
    int NumeroFinal() const { return FNumeroFinal; }
    void SetNumeroFinal(int Value) { FNumeroFinal = Value; }
    const std::string& Justificativa() const { return FJustificativa; }
    // Stores the value trimmed. An empty one is reported "Informar uma Justificativa para
    // Inutilização de numeração da Nota Fiscal Eletronica", one of fewer than 15 characters
    // "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no
    // minimo 15 caracteres", through the component's GerarException (so they raise unless
    // the log hook declares them handled).
    void SetJustificativa(std::string_view Value);

    // Outputs. ID and NomeArquivo keep the last exchange's values until the next sets them.
    const std::string& ID() const { return FID; }
    const std::string& Protocolo() const { return FProtocolo; }
    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    // Full path of the processed voiding, for 102 and 563 (for a 563, the accepted voiding
    // of the same range when one was saved there).
    const std::string& NomeArquivo() const { return FNomeArquivo; }
    // The processed voiding, for 102 and 563: one UTF-8 declaration, then ProcInutNFe.
    const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

    // The voiding folder, of the issuer when Arquivos.SepararPorCNPJ is on.
    std::string GerarPathPorCNPJ() const;

    void Clear() override;

protected:
    // Raises EZORiNFeException "Modelo Inválido: " + Modelo for a model other than 55 or 65.
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    // The signed request; a failed signing is reported "Falha ao assinar Inutilização Nota
    // Fiscal Eletrônica " with the cause.
    void DefinirDadosMsg() override;
    void DefinirDadosIntegrador() override;
    // True only for 102. For 102 and 563 the processed voiding is built and, with
    // Arquivos.Salvar, saved; a 563 never replaces the file of an accepted voiding (102)
    // saved under the same name, which NomeArquivo then names.
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    // The 41 digits of ID.
    std::string GerarPrefixoArquivo() override;

private:
    TpcnModeloDF ModeloDoPedido() const;
    void MontarProcInutNFe(const std::string& Resposta);

    std::string FID;
    std::string FProtocolo;
    int FModelo = 0;
    int FSerie = 0;
    std::string FCNPJ;
    int FAno = 0;
    int FNumeroInicial = 0;
    int FNumeroFinal = 0;
    std::string FJustificativa;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    TDateTime FdhRecbto;
    std::string FNomeArquivo;
    std::string FXML_ProcInutNFe;
};

}  // namespace zori
