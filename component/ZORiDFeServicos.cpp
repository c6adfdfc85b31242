// The services address table: loading it and finding a service's address, SOAP names and
// version, following the redirections of states served by a shared authoriser.
#include "component/ZORiDFe.h"

#include "component/VersaoTexto.h"
#include "platform/StrUtils.h"

#include <algorithm>

namespace zori {

namespace {

std::string Aspas(std::string_view Texto) { return "\"" + std::string(Texto) + "\""; }

std::string JuntarLinhas(const std::vector<std::string>& Linhas) {
    std::string texto;
    for (const auto& linha : Linhas) texto += linha + "\n";
    return texto;
}

}  // namespace

void TZORiDFe::LerParamsIni(bool ApenasSeNaoLido) {
    if (ApenasSeNaoLido && FIniParamsCarregado) return;
    TWebServicesConf& webServices = FConfiguracoes->WebServices();
    if (webServices.Params.empty()) webServices.LerParams();
    FIniParams = TMemIniFile(JuntarLinhas(webServices.Params));
    FIniParamsCarregado = true;
}

// The value of a service's key in one section. The exact key SERVICO_<wanted version> wins;
// otherwise the key of the highest version not above the wanted one; otherwise the bare
// service name, and Versao becomes 0. A missing section gives an empty value and leaves
// Versao as it was.
std::string TZORiDFe::LerChaveServico(std::string_view Sessao, std::string_view NomeServico, double& Versao) const {
    if (!FIniParams.SectionExists(Sessao)) return {};
    const std::string base = UpperCase(NomeServico) + "_";
    std::string chave = base + VersaoComDuasCasas(Versao);
    double encontrada = FIniParams.ReadString(Sessao, chave, "").empty() ? 0.0 : Versao;
    if (encontrada <= 0) {
        for (const std::string& candidata : FIniParams.ReadSection(Sessao)) {
            const std::string maiusculas = UpperCase(candidata);
            if (!maiusculas.starts_with(base)) continue;
            const double versao = VersaoDeTexto(std::string_view(maiusculas).substr(base.size()));
            // An empty value does not exclude a key: the key of the version is what counts.
            if (versao > encontrada && versao <= Versao) {
                encontrada = versao;
                chave = candidata;
            }
        }
    }
    Versao = encontrada;
    return FIniParams.ReadString(Sessao, encontrada > 0 ? std::string_view(chave) : NomeServico, "");
}

// A SOAP name: the section named by ChaveSecao ("WSDL" or "SoapAction") of Sessao holds
// the names by service and version; no such section leaves the name empty and Versao as is.
std::string TZORiDFe::LerNomeSOAP(std::string_view Sessao, std::string_view ChaveSecao, std::string_view NomeServico,
                                  double& Versao) const {
    const std::string secaoNomes = FIniParams.ReadString(Sessao, ChaveSecao, "");
    if (secaoNomes.empty()) return {};
    return LerChaveServico(secaoNomes, NomeServico, Versao);
}

void TZORiDFe::LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                                  std::string_view NomeServico, double& Versao, std::string& URL, std::string& Servico,
                                  std::string& SoapAction) {
    if (ModeloDFe.empty()) throw EZORiDFeException("ModeloDFe não pode ser vazio");
    if (UF.empty()) throw EZORiDFeException("UF não pode ser vazia");
    LerParamsIni(true);

    const std::string& recurso = FConfiguracoes->WebServices().ResourceName;
    std::string sessao = std::string(ModeloDFe) + "_" + std::string(UF) + "_" +
                         (TipoAmbiente == TpcnTipoAmbiente::taProducao ? "P" : "H");
    double versao = 0;
    auto lerNaSessao = [&] {
        versao = Versao;
        URL = LerChaveServico(sessao, NomeServico, versao);
        Servico = LerNomeSOAP(sessao, "WSDL", NomeServico, versao);
        SoapAction = LerNomeSOAP(sessao, "SoapAction", NomeServico, versao);
    };
    lerNaSessao();

    // Whole section names, without regard to case: a name that merely contains another
    // (or differs from it in case only) is neither a false alarm nor an endless loop.
    std::vector<std::string> visitadas;
    while (URL.empty()) {
        const std::string sessaoMaiuscula = UpperCase(sessao);
        if (std::find(visitadas.begin(), visitadas.end(), sessaoMaiuscula) != visitadas.end())
            throw EZORiDFeException("Redirecionamento circular detectado: Sessão " + Aspas(sessao) + " no arquivo " +
                                    Aspas(recurso));
        visitadas.push_back(sessaoMaiuscula);
        if (!FIniParams.SectionExists(sessao))
            throw EZORiDFeException("Sessão " + Aspas(sessao) + ", não encontrada no arquivo " + Aspas(recurso));
        const std::string usar = FIniParams.ReadString(sessao, "Usar", "");
        if (usar.empty())
            throw EZORiDFeException("URL para o serviço " + Aspas(NomeServico) + " não encontrada na sessão " +
                                    Aspas(sessao) + " no arquivo " + Aspas(recurso));
        sessao = usar;
        lerNaSessao();
    }

    // The version offered is the schema's when the service has one installed.
    const std::string nomeSchema = NomeServicoToNomeSchema(NomeServico);
    if (!nomeSchema.empty()) {
        double versaoSchema = Versao;
        if (!AchaArquivoSchema(nomeSchema, versaoSchema).empty() && versaoSchema > 0) versao = versaoSchema;
    }
    if (versao > 0) Versao = versao;
}

void TZORiDFe::LerServicoDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                                  std::string_view NomeServico, double& Versao, std::string& URL) {
    std::string servico, soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TZORiDFe::LerVersaoDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                                   std::string_view NomeServico, double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return VersaoBase;
}

std::string TZORiDFe::LerURLDeParams(std::string_view ModeloDFe, std::string_view UF, TpcnTipoAmbiente TipoAmbiente,
                                     std::string_view NomeServico, double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return url;
}

}  // namespace zori
