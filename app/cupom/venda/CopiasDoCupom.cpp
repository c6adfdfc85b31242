/*
 * Keeps on disk, under the save folder, the signed XML of sends, the emission moments of
 * authorised sales and the numbers learnt to be used. Sends lie in one folder per sale under
 * ENVIADOS: PastasDosEnvios lists the folders, EnviosDaPasta the file names, and LerEnvioGuardado
 * loads one XML. A copy leaves its folder through DescartarEnvio, or through AfastarEnvio into
 * SEM_CUPOM, and both then drop a folder left empty. No state is held in memory between calls: the
 * files are the state, and writes go through WriteFileAtomically.
 */
#include "app/cupom/venda/CopiasDoCupom.h"

#include "app/cupom/venda/NomeDoEnvio.h"
#include "platform/AtomicFile.h"
#include "platform/FileReading.h"
#include "platform/FolderListing.h"
#include "platform/PrivateFiles.h"
#include "platform/StrUtils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPastaEnviados = "ENVIADOS";
// Copies that belong to no row: kept, and out of every search.
constexpr std::string_view kPastaSemCupom = "SEM_CUPOM";
// The till's instants of the sales whose authorisation is recorded, by the month of their key.
constexpr std::string_view kPastaAutorizadas = "VENDAS_AUTORIZADAS";
// The months of keys kept besides the newest.
constexpr int kMesesAnteriores = 2;
// The numbers this monitor learnt are used (a voiding refused 241), one file each.
constexpr std::string_view kPastaNumerosUsados = "NUMEROS_USADOS";
// After the moment of a number used: the moment is the authority's instant.
constexpr std::string_view kRelogioDaAutoridade = "SEFAZ";

fs::path PastaEnviados(zori::TZORiNFe& NFCE) {
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaEnviados;
}

void CriarPasta(const fs::path& Pasta) {
    std::error_code erro;
    zori::CreatePrivateFolders(Pasta, erro);
    if (erro) throw zori::EAtomicFileError("Não foi possível criar a pasta " + Pasta.string() + ": " + erro.message());
}

void AvisarProblemas(const zori::TFolderListing& Lista, const TAvisoDeLeitura& Aviso) {
    for (const zori::TFolderProblem& problema : Lista.problems)
        Aviso("Os envios guardados em " + problema.path.string() +
              " não puderam ser lidos, e a busca seguiu sem eles: " + problema.reason);
}

// Removes the copy's folder when it holds nothing more (never ENVIADOS itself).
void RemoverPastaSeVazia(const fs::path& Arquivo) {
    const fs::path pasta = Arquivo.parent_path();
    if (pasta.parent_path().filename() != kPastaEnviados) return;
    std::error_code erro;
    // fs::remove deletes a folder only when it is empty, so a copy written between the test and
    // the removal makes the removal fail instead of being lost.
    if (fs::is_empty(pasta, erro) && !erro) fs::remove(pasta, erro);
}

// The environment is part of the name, so a number used in one environment does not count as used
// in the other.
std::string NomeDoNumero(const TNumeroDaSerie& Numero) {
    return Numero.CNPJ + "-" + std::to_string(Numero.Modelo) + "-" + std::to_string(Numero.Serie) + "-" +
           std::to_string(Numero.Numero) + "-" + zori::TpAmbToStr(Numero.Ambiente) + ".txt";
}

fs::path ArquivoDoNumero(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero) {
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaNumerosUsados / NomeDoNumero(Numero);
}

fs::path ArquivoAutorizada(zori::TZORiNFe& NFCE, const zori::TChaveAcesso& Chave) {
    char mes[8];
    // Year 25 and month 3 give "2503", the form MesDaPasta reads back.
    std::snprintf(mes, sizeof mes, "%02d%02d", Chave.Partes().Ano, Chave.Partes().Mes);
    return fs::path(NFCE.Configuracoes().Arquivos().PathSalvar()) / kPastaAutorizadas / mes / Chave.Digitos();
}

// A month's folder "YYMM" as a count of months; -1 for a name that is none.
int MesDaPasta(const std::string& Nome) {
    if (Nome.size() != 4 || !zori::IsAllDigits(Nome)) return -1;
    // December and January come out adjacent: "2412" is 24 * 12 + 12 = 300 and "2501" is 301.
    return std::stoi(Nome.substr(0, 2)) * 12 + std::stoi(Nome.substr(2, 2));
}

// Removes the months of keys older than the two before Atual's.
void RemoverMesesAntigos(const fs::path& Pasta, const std::string& Atual) {
    // With "2503" (303) the limit is 301: "2501" and "2502" stay and "2412" (300) goes. Newer
    // months and folders with other names are kept too.
    const int atual = MesDaPasta(Atual);
    std::error_code erro;
    for (fs::directory_iterator it(Pasta, erro), fim; !erro && it != fim; it.increment(erro)) {
        const int mes = MesDaPasta(it->path().filename().string());
        // Separate from the walk's own error code, so that a month that cannot be removed does not
        // end the loop.
        std::error_code remocao;
        if (mes >= 0 && mes < atual - kMesesAnteriores) fs::remove_all(it->path(), remocao);
    }
}

}  // namespace

TEnvioMantido GuardarEnviado(zori::TZORiNFe& NFCE, const TVenda& Venda, zori::NotaFiscal& Nota) {
    const zori::TChaveAcesso chave(Nota.NFe().infNFe.ID);
    const fs::path pasta = PastaEnviados(NFCE) / IndiceDaVenda(Venda);
    CriarPasta(pasta);
    TEnvioMantido mantido;
    mantido.Envio = EnvioDoArquivo(
        pasta / NomeDoEnvio(chave.Digitos(), Venda.Emissao, HashDoDigest(Nota.NFe().signature.DigestValue)));
    std::error_code erro;
    // Asked before the write below, which would make it true each time. An error counts as
    // existing, so a copy is called new only when the disk clearly had none.
    mantido.Existia = fs::exists(mantido.Envio.Arquivo, erro) || erro;
    mantido.Envio.XML = Nota.XMLAssinado();
    // Written whole and flushed to the disk before the send may go.
    zori::WriteFileAtomically(mantido.Envio.Arquivo, mantido.Envio.XML);
    return mantido;
}

std::vector<std::string> PastasDosEnvios(zori::TZORiNFe& NFCE, const TAvisoDeLeitura& Aviso) {
    const zori::TFolderListing lista = zori::ListFolder(PastaEnviados(NFCE));
    AvisarProblemas(lista, Aviso);
    std::vector<std::string> pastas;
    for (const zori::TFolderEntry& entrada : lista.entries)
        if (entrada.folder && entrada.path.filename() != kPastaSemCupom)
            pastas.push_back(entrada.path.filename().string());
    return pastas;
}

// Collects names without opening the files, so the XML of a send is still to be loaded with
// LerEnvioGuardado.
TPastaDeEnvios EnviosDaPasta(zori::TZORiNFe& NFCE, const std::string& Pasta, const TAvisoDeLeitura& Aviso) {
    TPastaDeEnvios pasta;
    pasta.Caminho = PastaEnviados(NFCE) / Pasta;
    const zori::TFolderListing lista = zori::ListFolder(pasta.Caminho);
    AvisarProblemas(lista, Aviso);
    pasta.Nomes.reserve(lista.entries.size());
    for (const zori::TFolderEntry& entrada : lista.entries)
        if (!entrada.folder) pasta.Nomes.push_back(entrada.path.filename().string());
    return pasta;
}

bool LerEnvioGuardado(TEnvioGuardado& Envio) {
    std::optional<std::string> xml = zori::ReadFileIfPresent(Envio.Arquivo);
    if (!xml) return false;
    Envio.XML = std::move(*xml);
    return true;
}

void DescartarEnvio(const TEnvioGuardado& Envio) {
    std::error_code erro;
    // Errors are dropped: a copy that cannot be removed stays, its folder is then not empty, and
    // the caller is not told.
    fs::remove(Envio.Arquivo, erro);
    RemoverPastaSeVazia(Envio.Arquivo);
}

void AfastarEnvio(zori::TZORiNFe& NFCE, const TEnvioGuardado& Envio) {
    const fs::path pasta = PastaEnviados(NFCE) / kPastaSemCupom;
    CriarPasta(pasta);
    fs::path destino = pasta / Envio.Arquivo.filename();
    std::error_code erro;
    // A rename can replace an existing file, so a free name is sought first: "a.xml", then
    // "a.xml.1", then "a.xml.2".
    for (int n = 1; fs::exists(destino, erro); ++n)
        destino = pasta / (Envio.Arquivo.filename().string() + "." + std::to_string(n));
    fs::rename(Envio.Arquivo, destino, erro);
    if (erro)
        throw zori::EAtomicFileError("O arquivo " + Envio.Arquivo.string() + " não pôde ser movido para " +
                                     pasta.string() + ": " + erro.message());
    RemoverPastaSeVazia(Envio.Arquivo);
}

void RemoverPastasVaziasDosEnvios(const fs::path& PastaDosOutros) {
    // Works on the save folder it is given, not on the configured one. Problems of the listing are
    // ignored, and a folder that cannot be tested stays.
    for (const zori::TFolderEntry& pasta : zori::ListFolder(PastaDosOutros / kPastaEnviados).entries) {
        std::error_code erro;
        if (pasta.folder && pasta.path.filename() != kPastaSemCupom && fs::is_empty(pasta.path, erro) && !erro)
            fs::remove(pasta.path, erro);
    }
}

std::optional<std::string> EmissaoAutorizada(zori::TZORiNFe& NFCE, const zori::TChaveAcesso& Chave) {
    const fs::path arquivo = ArquivoAutorizada(NFCE, Chave);
    std::error_code erro;
    if (!fs::is_regular_file(arquivo, erro)) return std::nullopt;
    std::string emissao = zori::Trim(zori::ReadFileBytes(arquivo));
    // An empty file counts as no record, like an absent one.
    if (emissao.empty()) return std::nullopt;
    return emissao;
}

void GuardarEmissaoAutorizada(zori::TZORiNFe& NFCE, const zori::TChaveAcesso& Chave, const std::string& Emissao) {
    const fs::path arquivo = ArquivoAutorizada(NFCE, Chave);
    // Asked before CriarPasta, which would make the answer false each time. Old months are thus
    // cleared only when a month's folder is first made, after the new file is written.
    const bool mesNovo = !fs::exists(arquivo.parent_path());
    CriarPasta(arquivo.parent_path());
    zori::WriteFileAtomically(arquivo, Emissao + "\n");
    if (mesNovo) RemoverMesesAntigos(arquivo.parent_path().parent_path(), arquivo.parent_path().filename().string());
}

std::optional<TNumeroUsado> NumeroUsadoDesde(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero) {
    const fs::path arquivo = ArquivoDoNumero(NFCE, Numero);
    std::error_code erro;
    if (!fs::is_regular_file(arquivo, erro)) return std::nullopt;
    const std::string texto = zori::Trim(zori::ReadFileBytes(arquivo));
    char* fim = nullptr;
    // For "45000.5 SEFAZ" this gives 45000.5 and leaves fim at " SEFAZ"; with no number at the
    // start, fim stays at the beginning. It points into texto, which must outlive it.
    const double dias = std::strtod(texto.c_str(), &fim);
    if (texto.empty() || fim == texto.c_str() || dias <= 0) return std::nullopt;
    // What follows the moment says whose clock it is; an earlier version wrote nothing there.
    const std::string relogio = zori::Trim(std::string_view(fim));
    // Any other word makes the whole file count as no record; an empty rest is accepted, with
    // NoRelogioDaAutoridade false.
    if (!relogio.empty() && relogio != kRelogioDaAutoridade) return std::nullopt;
    return TNumeroUsado{.Desde = zori::TDateTime(dias), .NoRelogioDaAutoridade = !relogio.empty()};
}

void GuardarNumeroUsado(zori::TZORiNFe& NFCE, const TNumeroDaSerie& Numero, zori::TDateTime Desde) {
    const fs::path arquivo = ArquivoDoNumero(NFCE, Numero);
    CriarPasta(arquivo.parent_path());
    // The moment as the clock's own value, so that it reads back exactly, and whose clock it is.
    char texto[32];
    // Seventeen significant digits bring a double back unchanged, and the longest such text, 24
    // characters, fits the buffer. Desde must be the authority's instant, since the line written
    // says so.
    std::snprintf(texto, sizeof texto, "%.17g", Desde.Value());
    zori::WriteFileAtomically(arquivo, std::string(texto) + " " + std::string(kRelogioDaAutoridade) + "\n");
}

}  // namespace quiravel
