#pragma once
// Document distribution: asks the national environment for the fiscal documents in which
// the taxpayer has an interest (distDFeInt), names each document of the answer and saves it
// in the download folders. Three ways to ask, in this order of precedence: one NSU, one
// access key, or the sequence after the last NSU received.
//
//   TDistribuicaoDFe distribuicao(nfe);
//   distribuicao.CNPJCPF = "11222333000181";
//   distribuicao.ultNSU = ultimoRecebido;
//   if (distribuicao.Executar()) ultimoRecebido = distribuicao.retDistDFeInt().ultNSU;
//
// A document is saved only under a name made of digits: its 44-digit key ("-resNFe.xml",
// "-nfe.xml"), or the 52 digits of event code, key and sequence ("-resEventoNFe.xml",
// "-procEventoNFe.xml"). A document whose answer gives no such name is neither listed nor
// saved, so that no text of an answer can choose where a file goes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Gerador.h"
#include "webservices/mensagens/RetDistDFeInt.h"
#include "webservices/servicos/NFeWebService.h"

namespace zori {

// The request, written with the XML generator inside its message group ("nfeDadosMsg").
class TDistDFeInt {
public:
    // ANameSpace is the whole declaration ("xmlns=\"...\""); AtagconsChDFe and AtagchDFe
    // name the key query's group and element; without AGerarcUFAutor no cUFAutor is written.
    TDistDFeInt(std::string_view AVersao, std::string_view ANameSpace, std::string_view AtagGrupoMsg,
                std::string_view AtagconsChDFe, std::string_view AtagchDFe, bool AGerarcUFAutor);

    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    // 0 leaves the element out.
    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string Chave;

    // Writes the message into Gerador.ArquivoFormatoXML: one NSU when NSU is set, else the
    // key when Chave is set, else the sequence after ultNSU; an NSU is written with 15
    // digits (0 when it is no number). True when the generator raised no alert.
    bool GerarXML();
    // The current date-time "YYYYMMDDhhnnss" followed by "-con-dist-dfe.xml".
    std::string ObterNomeArquivo() const;

private:
    std::string FVersao, FNameSpace, FtagGrupoMsg, FtagconsChDFe, FtagchDFe;
    bool FGerarcUFAutor;
};

class TDistribuicaoDFe : public TNFeWebService {
public:
    explicit TDistribuicaoDFe(TZORiNFe& AOwner);

    // Inputs, kept from one exchange to the next.
    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string chNFe;

    // The file name of the document handled last.
    const std::string& NomeArq() const { return FNomeArq; }
    // The full path of every document named in the last answer, in its order.
    const std::vector<std::string>& ListaArqs() const { return FListaArqs; }
    const TRetDistDFeInt& retDistDFeInt() const { return *FretDistDFeInt; }

    // The folder of a document of the answer: the download folder (documents) or the event
    // download folder (events), dated by the document's emission or event when
    // Arquivos.EmissaoPathNFe is on, else today.
    std::string GerarPathDistribuicao(const TdocZipCollectionItem& AItem);

    void Clear() override;

protected:
    // The national environment's address ("AN"), for the model of chNFe.
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    // True for 137 (nothing found) and 138 (documents found); any other code is false with
    // Msg holding the reason, after the documents read so far are named and saved. A
    // document that cannot be read fails the whole answer (raises).
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarMsgErro(const std::exception& E) override;

private:
    // The file name of a document of the answer; empty when it gets none.
    std::string NomeDoDocumento(const TdocZipCollectionItem& AItem) const;
    void NomearESalvar(TdocZipCollectionItem& AItem);

    std::string FNomeArq;
    std::vector<std::string> FListaArqs;
    std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

}  // namespace zori
