#pragma once
// The taxpayer-registry query: asks a state's authority for the registration data of one
// taxpayer, identified by its state registration (IE), CNPJ or CPF (ConsCad), and reads the
// answer (retConsCad): 111 one registration found, 112 several.
//
//   TNFeConsultaCadastro cadastro(nfe);
//   cadastro.SetUF("SP");            // empty: the configured state
//   cadastro.SetCNPJ("11444777000161");
//   if (cadastro.Executar()) ... cadastro.RetConsCad().InfCad ...
//
// Mato Grosso's service of layout 4.00 takes the message in a "consultaCadastro" body
// element, wrapped in an "nfeDadosMsg" without attributes; the service does that for the
// exchange and puts the body element back afterwards, also after a failure.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "webservices/NFeWebService.h"

namespace zori {

// The request, written as one text without escaping its values. The identifier is the
// first of IE, CNPJ and CPF that is not empty; with none, an empty CPF element.
class TConsCad {
public:
    std::string UF;
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    std::string Versao;

    std::string GerarXML() const;
};

// One registration of the answer. CNPJ and CPF are padded with zeros on the left to 14 and
// 11 digits when the answer shortened them; the address fields stay empty (0) when the
// registration has no "ender".
struct TInfCadCollectionItem {
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    std::string UF;
    int cSit = 0;
    int indCredNFe = 0;
    int indCredCTe = 0;
    std::string xNome;
    std::string xFant;
    std::string xRegApur;
    int CNAE = 0;
    TDateTime dIniAtiv;
    TDateTime dUltSit;
    TDateTime dBaixa;
    std::string IEUnica;
    std::string IEAtual;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    int CEP = 0;
};

using TInfCadCollection = std::vector<TInfCadCollectionItem>;

// The answer's reader. Elements are found by local name, whatever their prefix;
// registrations only among the children of "infCons".
class TRetConsCad {
public:
    std::string XmlRetorno;  // the input

    std::string versao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string UF;
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    TDateTime dhCons;
    int cUF = 0;
    TInfCadCollection InfCad;

    // False for an empty text or one that cannot be read, with the reason in Erro (the
    // fields then keep what they had, or what was read before the fault); true otherwise,
    // also when "infCons" is missing.
    bool LerXML();
    const std::string& Erro() const { return FErro; }

private:
    std::string FErro;
};

class TNFeConsultaCadastro : public TNFeWebService {
public:
    explicit TNFeConsultaCadastro(TZORiNFe& AOwner);

    // Inputs, kept from one exchange to the next. Setting one identifier to a non-empty
    // value empties the other two; setting one empty leaves the others alone.
    const std::string& UF() const { return FUF; }
    void SetUF(std::string_view Value) { FUF = Value; }
    const std::string& IE() const { return FIE; }
    void SetIE(std::string_view Value);
    const std::string& CNPJ() const { return FCNPJ; }
    void SetCNPJ(std::string_view Value);
    const std::string& CPF() const { return FCPF; }
    void SetCPF(std::string_view Value);

    // Outputs of the last exchange; cUF holds the configured state's code before one.
    const std::string& versao() const { return Fversao; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime DhCons() const { return FdhCons; }
    const TRetConsCad& RetConsCad() const { return *FRetConsCad; }

    void Clear() override;

protected:
    void InicializarServico() override;
    void DefinirServicoEAction() override;
    // The address of the queried state (the configured one when UF is empty, which UF then
    // becomes).
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void DefinirDadosIntegrador() override;
    // True for 111 and 112; any other code, or an answer that cannot be read (cStat 0), is
    // false with Msg holding the answer's reason.
    bool TratarResposta() override;
    void FinalizarServico() override;
    std::string GerarMsgLog() override;
    // "<cUF>" + the queried state's code + "</cUF>".
    std::string GerarUFSoap() override;

private:
    bool CorpoDeMatoGrosso() const;

    std::string FOldBodyElement;
    std::string Fversao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    std::string FUF;
    std::string FIE;
    std::string FCNPJ;
    std::string FCPF;
    int FcUF = 0;
    TDateTime FdhCons;
    std::unique_ptr<TRetConsCad> FRetConsCad;
};

}  // namespace zori
