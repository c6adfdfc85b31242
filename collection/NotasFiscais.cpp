/*
 * Holds the loaded documents in FItens, fills that list from text, file or stream, and runs the
 * batch operations over it. The file and stream loaders only obtain the text; LoadFromString does
 * the work, cutting one document at a time off the front, adding an entry and having it read its
 * piece. The batch methods then walk FItens in order, so documents must be loaded or added first.
 * The print methods pass no documents: they call the report linked to the owning component.
 */
#include "collection/NotasFiscais.h"

#include <filesystem>
#include <fstream>

#include "collection/ArquivoTXT.h"
#include "collection/Leitor.h"
#include "component/ZORiNFe.h"
#include "platform/AtomicFile.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"

namespace zori {
namespace {

constexpr std::size_t npos = std::string::npos;
constexpr std::string_view kFimNFe = "</NFe>";

// Where the first document of `s` ends: after its wrapper's closing tag when the wrapper
// opens before the document's NFe element, else after its own kFimNFe (at `fimNFe`, the
// first in `s`).
std::size_t FimDoPrimeiroDocumento(std::string_view s, std::size_t fimNFe) {
    // FindText gives npos, the largest size_t, for a tag not found, so the minimum is the earlier
    // of the two spellings present.
    std::size_t inicioNFe = FindText(s, "<NFe>");
    inicioNFe = std::min(inicioNFe, FindText(s, "<NFe "));
    for (const auto& [abertura, fechamento] :
         {std::pair{"<nfeProc", "</nfeProc>"}, std::pair{"<procNFe", "</procNFe>"}}) {
        const std::size_t inicio = FindText(s, abertura);
        // A wrapper opening after the NFe element belongs to a later document: in
        // "<NFe>..</NFe><nfeProc>.." the cut therefore falls after the first "</NFe>".
        if (inicio == npos || inicio > inicioNFe) continue;
        const std::size_t fim = FindText(s, fechamento, inicio);
        // Without its closing tag the wrapper is ignored, and the cut falls back to the document's
        // own end.
        if (fim != npos) return fim + std::string_view(fechamento).size();
    }
    return fimNFe + kFimNFe.size();
}

}  // namespace

TNotasFiscais::TNotasFiscais(TZORiNFe& AOwner) : FZORiNFe(AOwner) { InstalarLeitorNFe(); }

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFe& TNotasFiscais::Configuracoes() const { return FZORiNFe.Configuracoes(); }

NotaFiscal& TNotasFiscais::Add() {
    // Each document is held by pointer, so the returned reference stays valid when the vector
    // grows; it ends when the entry is removed.
    FItens.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItens.back();
}

NotaFiscal& TNotasFiscais::Insert(std::size_t Index) {
    // Index equal to the count is allowed and appends: with 2 documents, 0 to 2 are accepted.
    if (Index > FItens.size()) throw EZORiException("Índice fora dos limites da lista (" + std::to_string(Index) + ")");
    auto nova = std::make_unique<NotaFiscal>(*this);
    NotaFiscal& referencia = *nova;
    FItens.insert(FItens.begin() + static_cast<std::ptrdiff_t>(Index), std::move(nova));
    return referencia;
}

NotaFiscal& TNotasFiscais::Items(std::size_t Index) const {
    if (Index >= FItens.size())
        throw EZORiException("Índice fora dos limites da lista (" + std::to_string(Index) + ")");
    return *FItens[Index];
}

void TNotasFiscais::GerarNFe() {
    for (auto& nota : FItens) nota->GerarXML();
}

void TNotasFiscais::Assinar() {
    for (auto& nota : FItens) nota->Assinar();
}

void TNotasFiscais::Validar() {
    for (auto& nota : FItens) nota->Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros) {
    Erros.clear();
    // An empty list would otherwise pass through the loop below and return true.
    if (FItens.empty()) {
        Erros = "Nenhuma " + ModeloDFToPrefixo(Configuracoes().Geral().ModeloDF) + " carregada";
        return false;
    }
    bool todas = true;
    for (auto& nota : FItens) {
        if (nota->VerificarAssinatura()) continue;
        todas = false;
        Erros += nota->ErroValidacao() + "\r\n";
    }
    return todas;
}

bool TNotasFiscais::LoadFromString(std::string_view AXMLString, bool AGerarNFe) {
    std::string s = ConverteXMLtoNativeString(AXMLString);
    // Each pass shortens s, so the loop ends once no "</NFe>" remains; any text left after that is
    // ignored.
    for (std::size_t fimNFe; (fimNFe = FindText(s, kFimNFe)) != npos;) {
        const std::size_t fim = FimDoPrimeiroDocumento(s, fimNFe);
        const std::string documento = s.substr(0, fim);
        s = Trim(std::string_view(s).substr(fim));
        NotaFiscal& nota = Add();
        try {
            nota.LerXML(documento);
            if (AGerarNFe) nota.GerarXML();
        } catch (...) {
            // A document half read is no document: the caller must not find it later.
            FItens.pop_back();
            throw;
        }
    }
    return !FItens.empty();
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
    std::ifstream arquivo(CaminhoArquivo, std::ios::binary);
    if (!arquivo) throw EZORiException("Não foi possível abrir o arquivo " + CaminhoArquivo);
    TLeitor leitor;
    leitor.CarregarArquivo(arquivo);
    // Marks where the new entries begin, so documents loaded earlier keep their own NomeArq: with
    // 3 held before, only entries from index 3 on get this path.
    const std::size_t antes = FItens.size();
    const bool carregou = LoadFromString(InserirDeclaracaoXMLSeNecessario(leitor.Arquivo), AGerarNFe);
    if (carregou)
        for (std::size_t i = antes; i < FItens.size(); ++i) FItens[i]->NomeArq = CaminhoArquivo;
    return carregou;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
    // A stream already read to its end may carry a fail state, in which seekg does nothing, so the
    // flags are cleared first.
    AStream.clear();
    AStream.seekg(0);
    TLeitor leitor;
    leitor.CarregarArquivo(AStream);
    return LoadFromString(leitor.Arquivo, AGerarNFe);
}

bool TNotasFiscais::GravarXML(std::string_view APathNomeArquivo) {
    const std::filesystem::path caminho(APathNomeArquivo);
    const std::string nome = caminho.filename().string();
    const std::string pasta = caminho.parent_path().string();
    bool ok = true;
    for (std::size_t i = 0; i < FItens.size() && ok; ++i) ok = FItens[i]->GravarXML(nome, pasta);
    return ok;
}

bool TNotasFiscais::GravarTXT(std::string_view APathNomeArquivo) {
    if (FItens.empty()) return false;
    std::vector<std::string> textos;
    // All texts are generated before the file is touched, so an exception here leaves an existing
    // file as it was.
    for (auto& nota : FItens) textos.push_back(nota->GerarTXT());
    const std::string destino =
        APathNomeArquivo.empty() ? (std::filesystem::path(Configuracoes().Arquivos().PathSalvar()) / "NFe.TXT").string()
                                 : std::string(APathNomeArquivo);
    try {
        WriteFileAtomically(destino, ArquivoTXT(FItens.size(), textos));
    } catch (const EAtomicFileError&) {
        throw EZORiNFeException("Não foi possível gravar o arquivo " + destino);
    }
    return true;
}

// ---- Report ---------------------------------------------------------------------------------

void TNotasFiscais::VerificarDANFE() const {
    if (!FZORiNFe.DANFE()) throw EZORiNFeException("Componente DANFE não associado.");
}

void TNotasFiscais::Imprimir() const {
    // Must come first: VerificarDANFE raises when no report is linked, and the next line
    // dereferences that pointer. The other print methods keep the same order.
    VerificarDANFE();
    FZORiNFe.DANFE()->ImprimirDANFE();
}

void TNotasFiscais::ImprimirCancelado() const {
    VerificarDANFE();
    FZORiNFe.DANFE()->ImprimirDANFECancelado();
}

void TNotasFiscais::ImprimirResumido() const {
    VerificarDANFE();
    FZORiNFe.DANFE()->ImprimirDANFEResumido();
}

void TNotasFiscais::ImprimirPDF() const {
    VerificarDANFE();
    FZORiNFe.DANFE()->ImprimirDANFEPDF();
}

void TNotasFiscais::ImprimirPDF(std::ostream& AStream) const {
    VerificarDANFE();
    FZORiNFe.DANFE()->ImprimirDANFEPDF(AStream);
}

void TNotasFiscais::ImprimirResumidoPDF() const {
    VerificarDANFE();
    FZORiNFe.DANFE()->ImprimirDANFEResumidoPDF();
}

void TNotasFiscais::ImprimirResumidoPDF(std::ostream& AStream) const {
    VerificarDANFE();
    FZORiNFe.DANFE()->ImprimirDANFEResumidoPDF(AStream);
}

}  // namespace zori
