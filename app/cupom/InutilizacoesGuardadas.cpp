#include "app/cupom/InutilizacoesGuardadas.h"

#include <filesystem>

#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "webservices/mensagens/InutNFe.h"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr int kInutilizacaoHomologada = 102;

// The voiding folder's base: the component adds the issuer's and the date's levels below it.
fs::path PastaDasInutilizacoes(zori::TZORiNFe& NFCE) {
    zori::TArquivosConfNFe& arquivos = NFCE.Configuracoes().Arquivos();
    return arquivos.PathInu.empty() ? fs::path(arquivos.PathSalvar()) : fs::path(arquivos.PathInu);
}

}  // namespace

bool TInutilizacaoProcessada::Homologada() const { return cStat == kInutilizacaoHomologada && !Protocolo.empty(); }

TInutilizacaoProcessada LerInutilizacaoProcessada(std::string_view XML) {
    zori::TinutNFe lida;
    if (XML.empty() || !lida.LerXMLFromString(XML)) return {};
    return {.ID = lida.IDInutilizacao, .cStat = lida.RetInutNFe.cStat, .Protocolo = lida.RetInutNFe.nProt};
}

std::string InutilizacaoHomologadaGuardada(zori::TZORiNFe& NFCE, std::string_view ID) {
    const std::string digitos = zori::OnlyNumber(ID);
    if (digitos.empty()) return {};
    const std::string nome = digitos + "-procInutNFe.xml";
    std::error_code erro;
    for (fs::recursive_directory_iterator it(PastaDasInutilizacoes(NFCE), erro), fim; !erro && it != fim;
         it.increment(erro)) {
        if (it->path().filename() != nome || !it->is_regular_file(erro)) continue;
        std::string xml = zori::ReadFileBytes(it->path());
        const TInutilizacaoProcessada guardada = LerInutilizacaoProcessada(xml);
        if (guardada.Homologada() && zori::OnlyNumber(guardada.ID) == digitos) return xml;
    }
    return {};
}

}  // namespace quiravel
