#pragma once
// The distribution answer (retDistDFeInt): the documents in which a taxpayer has an
// interest, each in a "docZip" element, gzip-compressed and in Base64, named by its NSU and
// its schema. The reader decompresses each one and reads the key data of the four NF-e
// forms: a document's summary (resNFe), the document with its protocol (procNFe), an
// event's summary (resEvento) and the event with its answer (procEventoNFe). A document of
// another form keeps its NSU, schema and compressed text only.
//
// Fields are read with the text reader (collection/Leitor.h): a missing one reads as empty
// or zero; date-times ignore their UTC offset.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collection/Leitor.h"
#include "model/ConversaoEventos.h"
#include "model/ConversaoNFe.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace zori {

// A document's key data, from its summary or from the document itself.
struct TresDFe {
    std::string chDFe;
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    TDateTime dhEmi;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
    Currency vNF;
    std::string digVal;
    TDateTime dhRecbto;
    std::string nProt;
    TSituacaoDFe cSitDFe = TSituacaoDFe::snAutorizado;
};

struct TresEvento {
    int cOrgao = 0;
    std::string CNPJCPF;
    std::string chDFe;
    TDateTime dhEvento;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    std::string xEvento;
    TDateTime dhRecbto;
    std::string nProt;
};

struct TDetEventoCTe {
    std::string chCTe;
    TpcteModal modal = TpcteModal::mdRodoviario;
    TDateTime dhEmi;
    std::string nProt;
    TDateTime dhRecbto;
};

struct TDetEventoEmit {
    std::string CNPJ;
    std::string IE;
    std::string xNome;
};

struct TitensAverbadosCollectionItem {
    TDateTime dhEmbarque;
    TDateTime dhAverbacao;
    std::string nDue;
    int nItem = 0;
    int nItemDue = 0;
    int qItem = 0;
    int motAlteracao = 0;
};

struct TprocEvento_DetEvento {
    std::string versao;
    std::string descEvento;
    std::string nProt;
    std::string xJust;
    std::string xCorrecao;
    int tpAutor = 0;
    std::string verAplic;
    TDetEventoCTe CTe;
    TDetEventoEmit emit;
    std::vector<TitensAverbadosCollectionItem> itensAverbados;
};

// The authority's answer to a distributed event. emailDest and cOrgaoAutor are not read.
struct TprocEvento_RetInfEvento {
    std::string Id;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chDFe;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento;
    std::string nProt;
};

struct TprocEvento {
    std::string Id;
    int cOrgao = 0;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string CNPJ;
    std::string chDFe;
    TDateTime dhEvento;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    std::string verEvento;
    TprocEvento_DetEvento detEvento;
    TprocEvento_RetInfEvento RetinfEvento;
};

struct TdocZipCollectionItem {
    std::string NSU;
    TSchemaDFe schema = TSchemaDFe::schresNFe;
    // The Base64 text as received.
    std::string InfZip;
    TresDFe resDFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    // The document decompressed, with an XML declaration in front; empty when it is none of
    // the four NF-e forms.
    std::string XML;
    // Where the service saved (or would save) it; empty when it got no file name.
    std::string NomeArq;
};

class TRetDistDFeInt {
public:
    // The most one docZip may inflate to: a document and its protocol fit many times over.
    static constexpr std::size_t kLimiteDocumento = std::size_t{4} << 20;

    // AtpDFe is the document family ("NFe"): it names the elements and event codes read.
    explicit TRetDistDFeInt(std::string_view AtpDFe = "NFe") : FtpDFe(AtpDFe) {}

    // The reader of the answer; the caller puts the answer's text into its Arquivo.
    TLeitor Leitor;

    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    TDateTime dhResp;
    std::string ultNSU;
    std::string maxNSU;
    // The whole answer as read.
    std::string XML;
    std::vector<TdocZipCollectionItem> docZip;

    // Reads Leitor.Arquivo. False, reading nothing, when it holds no "retDistDFeInt".
    // Raises for a docZip whose schema name is outside the table (EZORiException "\"<name>\"
    // não é um valor TSchemaDFe válido."), whose text is not Base64 or whose data do not
    // decompress ("Dados compactados inválidos") or would inflate past kLimiteDocumento
    // (EDescompactacaoExcedeLimite), and for a date it cannot read: one broken
    // document fails the whole answer.
    bool LerXml();
    // Loads the file (UTF-8, or Windows-1252 when its bytes are not UTF-8), then LerXml.
    bool LerXMLFromFile(const std::string& CaminhoArquivo);

private:
    void LerDocumento(TdocZipCollectionItem& Item, const std::string& Documento) const;

    std::string FtpDFe;
};

}  // namespace zori
