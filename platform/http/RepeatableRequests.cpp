#include "platform/http/RepeatableRequests.h"

#include "platform/StrUtils.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zori::http {
namespace {

// The services whose requests change nothing, by the name their SOAP actions carry after
// ".../wsdl/" without the layout's version digits.
constexpr std::array<std::string_view, 6> kServicosQueSoConsultam{
    "NFeStatusServico",      // status of the service
    "NFeConsultaProtocolo",  // consultation of a document (layout 4.00)
    "NFeConsulta",           // consultation of a document (older layouts)
    "NFeRetAutorizacao",     // query of a batch's receipt (layout 4.00)
    "NFeRetRecepcao",        // query of a batch's receipt (older layouts)
    "CadConsultaCadastro",   // registry of taxpayers
};

std::string ValorDoCabecalho(const std::vector<std::string>& linhas, std::string_view nome) {
    for (const std::string& linha : linhas) {
        const std::size_t doisPontos = linha.find(':');
        if (doisPontos != std::string::npos && SameText(Trim(std::string_view(linha).substr(0, doisPontos)), nome))
            return Trim(std::string_view(linha).substr(doisPontos + 1));
    }
    return {};
}

std::string SemAspas(std::string texto) {
    if (texto.size() >= 2 && texto.front() == '"' && texto.back() == '"') return texto.substr(1, texto.size() - 2);
    return texto;
}

// The action of a SOAP 1.1 SOAPAction line, or else of a SOAP 1.2 Content-Type parameter.
std::string AcaoSoap(const std::vector<std::string>& cabecalhos) {
    const std::string acao = SemAspas(ValorDoCabecalho(cabecalhos, "SOAPAction"));
    if (!acao.empty()) return acao;
    for (const std::string& parametro : Split(ValorDoCabecalho(cabecalhos, "Content-Type"), ';')) {
        const std::string p = Trim(parametro);
        if (StartsText("action=", p)) return SemAspas(Trim(std::string_view(p).substr(7)));
    }
    return {};
}

// "NFeStatusServico" of ".../wsdl/NFeStatusServico4/nfeStatusServicoNF"; empty without "/wsdl/".
std::string ServicoDaAcao(const std::string& acao) {
    const std::string minusculas = LowerCase(acao);
    const std::size_t wsdl = minusculas.find("/wsdl/");
    if (wsdl == std::string::npos) return {};
    std::string servico = acao.substr(wsdl + 6, acao.find('/', wsdl + 6) - (wsdl + 6));
    while (!servico.empty() && std::isdigit(static_cast<unsigned char>(servico.back()))) servico.pop_back();
    return servico;
}

}  // namespace

bool PedidoRepetivel(std::string_view Metodo, const std::vector<std::string>& Cabecalhos) {
    if (SameText(Metodo, "GET") || SameText(Metodo, "HEAD")) return true;
    const std::string servico = ServicoDaAcao(AcaoSoap(Cabecalhos));
    return !servico.empty() && std::any_of(kServicosQueSoConsultam.begin(), kServicosQueSoConsultam.end(),
                                           [&](std::string_view s) { return SameText(servico, s); });
}

}  // namespace zori::http
