/*
 * Finds, among the voidings saved as files, an accepted one by its ID or by the number it voids.
 * Both searches share one walk of the folders: a test on the file name picks the files to open,
 * each of those is parsed and dropped unless accepted, and a second test on the parsed content
 * decides. The content has the last word because a name lacks the environment.
 */
#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"

#include <exception>

#include "platform/FileReading.h"
#include "platform/FolderListing.h"
#include "platform/StrUtils.h"
#include "webservices/mensagens/InutNFe.h"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSufixoInutilizacaoProcessada = "-procInutNFe.xml";

// The parts of a voiding ID's digits: state, year, issuer, model, series, first and last number.
struct TParteDoID {
    std::size_t Inicio;
    std::size_t Tamanho;
};
// Each part starts where the one before it ends: 4 + 14 = 18, 18 + 2 = 20, 20 + 3 = 23, 23 + 9 =
// 32, and 32 + 9 gives the 41 digits. The state and the year, in the first four, are not cut out
// because no search compares them.
constexpr TParteDoID kCNPJ{4, 14};
constexpr TParteDoID kModelo{18, 2};
constexpr TParteDoID kSerie{20, 3};
constexpr TParteDoID kNumeroInicial{23, 9};
constexpr TParteDoID kNumeroFinal{32, 9};
constexpr std::size_t kDigitosDoID = 41;

// Needs an ID already checked to be 41 digits, or substr and stoi could throw. The longest part
// read has nine digits, at most 999999999, which fits an int.
int ParteNumerica(std::string_view ID, TParteDoID Parte) {
    return std::stoi(std::string(ID.substr(Parte.Inicio, Parte.Tamanho)));
}

// Calls Visitar with every regular file under Pasta, at any depth, whose name Aceita.
template <typename FAceita, typename FVisitar>
void ParaCadaArquivo(const fs::path& Pasta, const TAvisoDeLeitura& Aviso, FAceita Aceita, FVisitar Visitar) {
    const zori::TFolderListing lista = zori::ListFolder(Pasta);
    for (const zori::TFolderProblem& problema : lista.problems)
        Aviso(TextoDeInutilizacoesIlegiveis(problema.path, problema.reason));
    for (const zori::TFolderEntry& entrada : lista.entries) {
        if (entrada.folder)
            ParaCadaArquivo(entrada.path, Aviso, Aceita, Visitar);
        else if (Aceita(entrada.path.filename().string()))
            Visitar(entrada.path);
    }
}

// The first accepted voiding among the files named as Aceita wants that Serve, as XML.
template <typename FAceita, typename FServe>
std::string PrimeiraGuardada(zori::TZORiNFe& NFCE, const TAvisoDeLeitura& Aviso, FAceita Aceita, FServe Serve) {
    std::string achada;
    ParaCadaArquivo(PastaDasInutilizacoes(NFCE), Aviso, Aceita, [&](const fs::path& arquivo) {
        // The walk has no way to stop early, so once a voiding is found the remaining files are
        // passed over unopened. An empty achada does mean none found: an empty text is not an
        // accepted voiding, so the XML kept here has content.
        if (!achada.empty()) return;
        try {
            std::optional<TInutilizacaoGuardada> guardada = LerInutilizacaoGuardada(arquivo);
            // Serve looks at the parsed fields before the XML is moved out.
            if (guardada && Serve(guardada->Lida)) achada = std::move(guardada->XML);
        } catch (const std::exception& e) {
            // Caught for each file, so that one that cannot be read does not end the search of the
            // others.
            Aviso(std::string(e.what()) + "; a busca seguiu sem ele.");
        }
    });
    return achada;
}

}  // namespace

std::string TextoDeInutilizacoesIlegiveis(const fs::path& Caminho, std::string_view Motivo) {
    return "As inutilizações guardadas em " + Caminho.string() +
           " não puderam ser lidas, e a busca seguiu sem elas: " + std::string(Motivo);
}

TInutilizacaoProcessada LerInutilizacaoProcessada(std::string_view XML) {
    zori::TinutNFe lida;
    // An empty or unparsable text gives the default result, whose cStat 0 makes Homologada false;
    // callers need no separate check for it.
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

bool TNomeDaInutilizacao::Nomeia(const TNumeroDaSerie& Numero) const {
    // The name holds the issuer with its leading zeros, so the number's CNPJ is padded to 14
    // digits before the comparison. Both ends of the range must be the number: a voiding of 5 to 7
    // does not name 5.
    return CNPJ == zori::PadLeft(Numero.CNPJ, kCNPJ.Tamanho, '0') && Modelo == Numero.Modelo && Serie == Numero.Serie &&
           NumeroInicial == Numero.Numero && NumeroFinal == Numero.Numero;
}

std::optional<TNomeDaInutilizacao> LerNomeDaInutilizacao(std::string_view NomeDoArquivo) {
    if (!NomeDoArquivo.ends_with(kSufixoInutilizacaoProcessada)) return std::nullopt;
    const std::string_view id = NomeDoArquivo.substr(0, NomeDoArquivo.size() - kSufixoInutilizacaoProcessada.size());
    // The length and the digits are checked before any part is cut, which is what ParteNumerica
    // relies on.
    if (id.size() != kDigitosDoID || !zori::IsAllDigits(id)) return std::nullopt;
    return TNomeDaInutilizacao{.ID = std::string(id),
                               .CNPJ = std::string(id.substr(kCNPJ.Inicio, kCNPJ.Tamanho)),
                               .Modelo = ParteNumerica(id, kModelo),
                               .Serie = ParteNumerica(id, kSerie),
                               .NumeroInicial = ParteNumerica(id, kNumeroInicial),
                               .NumeroFinal = ParteNumerica(id, kNumeroFinal)};
}

fs::path PastaDasInutilizacoes(zori::TZORiNFe& NFCE) {
    zori::TArquivosConfNFe& arquivos = NFCE.Configuracoes().Arquivos();
    // Without a voiding folder of its own in the settings, the search starts at the general saving
    // folder.
    return arquivos.PathInu.empty() ? fs::path(arquivos.PathSalvar()) : fs::path(arquivos.PathInu);
}

std::optional<TInutilizacaoGuardada> LerInutilizacaoGuardada(const fs::path& Arquivo) {
    std::optional<std::string> xml = zori::ReadFileIfPresent(Arquivo);
    if (!xml) return std::nullopt;
    TInutilizacaoProcessada lida = LerInutilizacaoProcessada(*xml);
    // A refusal saved under the same kind of name ends here, so neither search can return it.
    if (!lida.Homologada()) return std::nullopt;
    return TInutilizacaoGuardada{Arquivo, std::move(*xml), std::move(lida)};
}

std::string InutilizacaoHomologadaGuardada(zori::TZORiNFe& NFCE, std::string_view ID, const TAvisoDeLeitura& Aviso) {
    const std::string digitos = zori::OnlyNumber(ID);
    // Without digits there is no file name to look for, and the folders are not walked.
    if (digitos.empty()) return {};
    const std::string nome = digitos + std::string(kSufixoInutilizacaoProcessada);
    // The name must be exactly the digits and the suffix, and the ID inside the file must then
    // have the same digits, so a file under a wrong name is not returned.
    return PrimeiraGuardada(
        NFCE, Aviso, [&](const std::string& arquivo) { return arquivo == nome; },
        [&](const TInutilizacaoProcessada& lida) { return zori::OnlyNumber(lida.ID) == digitos; });
}

std::string InutilizacaoGuardadaDoNumero(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero,
                                         const TAvisoDeLeitura& Aviso) {
    return PrimeiraGuardada(
        NFCE, Aviso,
        [&](const std::string& arquivo) {
            const std::optional<TNomeDaInutilizacao> nome = LerNomeDaInutilizacao(arquivo);
            // A match by name may still belong to the other environment; the comparison with
            // NumeroInutilizado below includes the environment and settles it.
            return nome && nome->Nomeia(Numero);
        },
        [&](const TInutilizacaoProcessada& lida) { return NumeroInutilizado(lida) == Numero; });
}

}  // namespace quiravel
