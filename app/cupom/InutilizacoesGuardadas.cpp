/*
 * Finds the accepted voidings kept on disk. A recursive walk of the voiding folder reads the files
 * whose names end in the processed suffix, parses them and keeps those whose answer counts as
 * accepted. The two lookups run that walk anew, by the ID's digits or by the number, and hand back
 * the stored XML. Nothing is cached, so a lookup costs a full reading of the folder.
 */
#include "app/cupom/InutilizacoesGuardadas.h"

#include <exception>

#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "webservices/mensagens/InutNFe.h"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSufixoInutilizacaoProcessada = "-procInutNFe.xml";

// The voiding folder's base: the component adds the issuer's and the date's levels below it.
fs::path PastaDasInutilizacoes(zori::TZORiNFe& NFCE) {
    zori::TArquivosConfNFe& arquivos = NFCE.Configuracoes().Arquivos();
    return arquivos.PathInu.empty() ? fs::path(arquivos.PathSalvar()) : fs::path(arquivos.PathInu);
}

}  // namespace

TInutilizacaoProcessada LerInutilizacaoProcessada(std::string_view XML) {
    zori::TinutNFe lida;
    // Empty text or a failed parse gives a default record rather than an error, so the caller
    // judges by the record alone.
    if (XML.empty() || !lida.LerXMLFromString(XML)) return {};
    return {.ID = lida.IDInutilizacao,
            .cStat = lida.RetInutNFe.cStat,
            .Protocolo = lida.RetInutNFe.nProt,
            .CNPJ = zori::OnlyNumber(lida.CNPJ),
            .Modelo = lida.modelo,
            .Serie = lida.serie,
            .NumeroInicial = lida.nNFIni,
            .NumeroFinal = lida.nNFFin,
            .Ambiente = lida.tpAmb};
}

std::vector<TInutilizacaoGuardada> InutilizacoesHomologadasGuardadas(zori::TZORiNFe& NFCE) {
    std::vector<TInutilizacaoGuardada> guardadas;
    std::error_code erro;
    // A missing folder or a failed step sets erro and ends the walk without throwing; what was
    // gathered before it is still returned.
    for (fs::recursive_directory_iterator it(PastaDasInutilizacoes(NFCE), erro), fim; !erro && it != fim;
         it.increment(erro)) {
        if (!it->path().filename().string().ends_with(kSufixoInutilizacaoProcessada) || !it->is_regular_file(erro))
            continue;
        try {
            std::string xml = zori::ReadFileBytes(it->path());
            TInutilizacaoProcessada lida = LerInutilizacaoProcessada(xml);
            if (lida.Homologada()) guardadas.push_back({it->path(), std::move(xml), std::move(lida)});
        } catch (const std::exception&) {
            // A file that cannot be read keeps no acceptance this monitor can show.
        }
    }
    return guardadas;
}

std::string InutilizacaoHomologadaGuardada(zori::TZORiNFe& NFCE, std::string_view ID) {
    const std::string digitos = zori::OnlyNumber(ID);
    // Without this an ID with no digits would match a stored voiding whose ID has none either.
    if (digitos.empty()) return {};
    for (TInutilizacaoGuardada& guardada : InutilizacoesHomologadasGuardadas(NFCE))
        if (zori::OnlyNumber(guardada.Lida.ID) == digitos) return std::move(guardada.XML);
    return {};
}

std::string InutilizacaoGuardadaDoNumero(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero) {
    // The ID plays no part here. If several files match, the first in directory order is taken,
    // and that order is unspecified.
    for (TInutilizacaoGuardada& guardada : InutilizacoesHomologadasGuardadas(NFCE))
        if (NumeroInutilizado(guardada.Lida) == Numero) return std::move(guardada.XML);
    return {};
}

}  // namespace quiravel
