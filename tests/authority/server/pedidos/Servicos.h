#pragma once
// The tax authority's web services the local double plays, one row each: how a request finds
// the service (the last segment of the address, the body element's namespace, the SOAP
// action), which schema checks its message, and which element carries the reply. The same
// table feeds the services-table override the tests and the demonstration hand the client.
#include <array>
#include <optional>
#include <string_view>

namespace zori::autoridade {

enum class TServico {
    Status,
    Autorizacao,
    RetAutorizacao,
    Consulta,
    Inutilizacao,
    Evento,
    Cadastro,
    Csc,
    Distribuicao,
};

inline constexpr std::string_view kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr std::string_view kNamespaceSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr std::string_view kNamespaceXmlDSig = "http://www.w3.org/2000/09/xmldsig#";

struct TDescricaoServico {
    TServico servico;
    // The name the control endpoint and the log use.
    std::string_view nome;
    // The services table's key of the service (name and version).
    std::string_view chaveTabela;
    // The address the double publishes the service at.
    std::string_view caminho;
    // Last address segments that reach the service, in lower case and without ".asmx": the
    // authorities publish the same service under slightly different names.
    std::array<std::string_view, 2> trechos;
    // Namespace of the SOAP body element; a SOAP action is it, "/" and one of the operations.
    std::string_view namespaceWsdl;
    std::array<std::string_view, 2> operacoes;
    // Element of the reply body that carries the result message.
    std::string_view resultado;
    // Schema of the request message in the official folder; empty when none is published.
    std::string_view schema;
};

inline constexpr std::array<TDescricaoServico, 9> kServicos{{
    {.servico = TServico::Status,
     .nome = "status",
     .chaveTabela = "NfeStatusServico_4.00",
     .caminho = "/ws/NFeStatusServico4.asmx",
     .trechos = {"nfestatusservico4", ""},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4",
     .operacoes = {"nfeStatusServicoNF", ""},
     .resultado = "nfeResultMsg",
     .schema = "consStatServ_v4.00.xsd"},
    {.servico = TServico::Autorizacao,
     .nome = "autorizacao",
     .chaveTabela = "NFeAutorizacao_4.00",
     .caminho = "/ws/NFeAutorizacao4.asmx",
     .trechos = {"nfeautorizacao4", ""},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4",
     .operacoes = {"nfeAutorizacaoLote", "nfeAutorizacaoLoteZip"},
     .resultado = "nfeResultMsg",
     .schema = "enviNFe_v4.00.xsd"},
    {.servico = TServico::RetAutorizacao,
     .nome = "retautorizacao",
     .chaveTabela = "NFeRetAutorizacao_4.00",
     .caminho = "/ws/NFeRetAutorizacao4.asmx",
     .trechos = {"nferetautorizacao4", ""},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRetAutorizacao4",
     .operacoes = {"nfeRetAutorizacaoLote", ""},
     .resultado = "nfeResultMsg",
     .schema = "consReciNFe_v4.00.xsd"},
    {.servico = TServico::Consulta,
     .nome = "consulta",
     .chaveTabela = "NfeConsultaProtocolo_4.00",
     .caminho = "/ws/NFeConsultaProtocolo4.asmx",
     .trechos = {"nfeconsultaprotocolo4", "nfeconsulta4"},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4",
     .operacoes = {"nfeConsultaNF", ""},
     .resultado = "nfeResultMsg",
     .schema = "consSitNFe_v4.00.xsd"},
    {.servico = TServico::Inutilizacao,
     .nome = "inutilizacao",
     .chaveTabela = "NfeInutilizacao_4.00",
     .caminho = "/ws/NFeInutilizacao4.asmx",
     .trechos = {"nfeinutilizacao4", ""},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4",
     .operacoes = {"nfeInutilizacaoNF", ""},
     .resultado = "nfeResultMsg",
     .schema = "inutNFe_v4.00.xsd"},
    {.servico = TServico::Evento,
     .nome = "evento",
     .chaveTabela = "RecepcaoEvento_1.00",
     .caminho = "/ws/NFeRecepcaoEvento4.asmx",
     .trechos = {"nferecepcaoevento4", "recepcaoevento4"},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4",
     .operacoes = {"nfeRecepcaoEvento", ""},
     .resultado = "nfeResultMsg",
     .schema = "envEvento_v1.00.xsd"},
    {.servico = TServico::Cadastro,
     .nome = "cadastro",
     .chaveTabela = "NfeConsultaCadastro_2.00",
     .caminho = "/ws/CadConsultaCadastro4.asmx",
     .trechos = {"cadconsultacadastro4", "cadconsultacadastro2"},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4",
     .operacoes = {"consultaCadastro", ""},
     .resultado = "nfeResultMsg",
     .schema = "consCad_v2.00.xsd"},
    {.servico = TServico::Csc,
     .nome = "csc",
     .chaveTabela = "AdministrarCSCNFCe_1.00",
     .caminho = "/ws/CscNFCe",
     .trechos = {"cscnfce", ""},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe",
     .operacoes = {"admCscNFCe", ""},
     .resultado = "admCscNFCeResult",
     .schema = ""},
    {.servico = TServico::Distribuicao,
     .nome = "distribuicao",
     .chaveTabela = "NFeDistribuicaoDFe_1.01",
     .caminho = "/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx",
     .trechos = {"nfedistribuicaodfe", ""},
     .namespaceWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeDistribuicaoDFe",
     .operacoes = {"nfeDistDFeInteresse", ""},
     .resultado = "nfeDistDFeInteresseResult",
     .schema = "distDFeInt_v1.01.xsd"},
}};

// The national environment's event service (where recipients send their events); the state's
// event service is at the service's own address.
inline constexpr std::string_view kCaminhoEventoNacional = "/NFeRecepcaoEvento4/NFeRecepcaoEvento4.asmx";

// The version of the service's messages: the end of its table key ("4.00", "1.00", ...).
constexpr std::string_view VersaoDoServico(const TDescricaoServico& d) {
    return d.chaveTabela.substr(d.chaveTabela.rfind('_') + 1);
}

constexpr const TDescricaoServico& Descricao(TServico servico) {
    for (const auto& d : kServicos)
        if (d.servico == servico) return d;
    return kServicos[0];
}

constexpr std::optional<TServico> ServicoDoNome(std::string_view nome) {
    for (const auto& d : kServicos)
        if (d.nome == nome) return d.servico;
    return std::nullopt;
}

}  // namespace zori::autoridade
