#pragma once
// TNotasFiscais: the documents the NF-e component works on. A stored text may hold several
// documents (bare NFe elements and processed nfeProc documents one after the other); the
// collection splits it, gives each one a document and reads it into that document's model.
// The batch operations (generate, sign, validate, verify, save) run over every document in
// order; an exception stops them and propagates.
#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "collection/NotaFiscal.h"

namespace zori {

class TZORiNFe;
class TConfiguracoesNFe;

class TNotasFiscais {
public:
    // `AOwner` must outlive the collection.
    explicit TNotasFiscais(TZORiNFe& AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    TZORiNFe& ZORiNFe() const { return FZORiNFe; }
    TConfiguracoesNFe& Configuracoes() const;

    NotaFiscal& Add();
    NotaFiscal& Insert(std::size_t Index);
    // Raises EZORiException for an index outside 0 .. Count()-1.
    NotaFiscal& Items(std::size_t Index) const;
    NotaFiscal& operator[](std::size_t Index) const { return Items(Index); }
    std::size_t Count() const { return FItens.size(); }
    void Clear() { FItens.clear(); }
    std::string GetNamePath() const { return "NotaFiscal"; }

    void GerarNFe();
    void Assinar();
    void Validar();
    // True when every document's signature holds; Erros gathers the failures, one per line.
    // An empty collection is a failure: "Nenhuma NFe carregada" (NFCe for that model).
    bool VerificarAssinatura(std::string& Erros);

    // Splits the text into documents and loads each into a new document, generating its
    // XML too with AGerarNFe. A document ends with its wrapper's closing tag when it
    // starts inside an nfeProc (or the older procNFe), else with its own "</NFe>", so a bare
    // document followed by a processed one gives two documents. Returns whether the
    // collection holds any document, those held before included. A document that cannot be
    // read raises what its reader raised and is not kept; the documents read before it stay.
    bool LoadFromString(std::string_view AXMLString, bool AGerarNFe = false);
    // The same from a file (UTF-8, or Windows-1252 when the bytes are not UTF-8); every
    // document it adds keeps the file's path in NomeArq.
    bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromStream(std::istream& AStream, bool AGerarNFe = false);

    // Adds a document and reads the INI form (or the file it names) into it; a form that
    // cannot be read raises and leaves no document behind. True when the collection holds
    // any document.
    bool LoadFromIni(std::string_view AIniString);
    // The INI form of the first document; empty for an empty collection.
    std::string GerarIni() const;

    // The business-rule check of every document in order. True when all pass; Erros
    // gathers each failing document's ErroRegrasdeNegocios followed by CR LF, a text
    // already gathered not again.
    bool ValidarRegrasdeNegocios(std::string& Erros);

    // Saves every document while the previous save succeeded: each to its own default name
    // and folder, or all to the one file named.
    bool GravarXML(std::string_view APathNomeArquivo = {});
    // The text layout file of every document (collection/ArquivoTXT.h), as APathNomeArquivo
    // or PathSalvar's "NFe.TXT"; false and nothing written for an empty collection.
    bool GravarTXT(std::string_view APathNomeArquivo = {});

    // Raises EZORiNFeException "Componente DANFE não associado." when the component has no
    // linked report.
    void VerificarDANFE() const;
    // The component's linked report prints every document (as cancelled, or in the summary
    // form), or makes their PDF file or writes it into the stream; each checks for the
    // report first (VerificarDANFE).
    void Imprimir() const;
    void ImprimirCancelado() const;
    void ImprimirResumido() const;
    void ImprimirPDF() const;
    void ImprimirPDF(std::ostream& AStream) const;
    void ImprimirResumidoPDF() const;
    void ImprimirResumidoPDF(std::ostream& AStream) const;

private:
    TZORiNFe& FZORiNFe;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

}  // namespace zori
