#pragma once
// The messages of the receipt query: the request consReciNFe (by receipt number) and the
// answer retConsReciNFe, which holds one protocol per document of the batch once the batch
// is processed (104), or says that it is still being processed (105).
#include <string>
#include <string_view>

#include "collection/Leitor.h"
#include "model/Gerador.h"
#include "platform/ObjectList.h"
#include "webservices/mensagens/ProtocoloDocumento.h"

namespace zori {

class TConsReciDFe {
public:
    // AtagGrupoMsg "NFe" makes consReciNFe; ANameSpace is the whole declaration
    // ("xmlns=\"http://www.portalfiscal.inf.br/nfe\"").
    TConsReciDFe(std::string_view AVersao, std::string_view AtagGrupoMsg, std::string_view ANameSpace);

    TGerador Gerador;  // the message is its ArquivoFormatoXML
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    std::string nRec;

    // Writes the message. True when no alert was recorded; a receipt number that is not 15
    // digits records one and is written all the same (escaped).
    bool GerarXML();
    // The digits of nRec followed by "-ped-rec.xml".
    std::string ObterNomeArquivo() const;

private:
    std::string Versao, NameSpace, tagGrupoMsg;
};

// One protocol of the answer, with its element as the answer wrote it.
struct TProtDFeCollectionItem : TDadosProtocolo {
    std::string XMLprotDFe;
};
using TProtDFeCollection = TZORiObjectList<TProtDFeCollectionItem>;

class TRetConsReciDFe {
public:
    explicit TRetConsReciDFe(std::string_view AtagGrupoMsg = "NFe") : tagGrupoMsg(AtagGrupoMsg) {}

    TLeitor Leitor;  // its Arquivo is the input
    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string nRec;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;
    // The protocols, in the answer's order; read only for 104.
    TProtDFeCollection ProtDFe;
    std::string tagGrupoMsg;

    // Reads Leitor.Arquivo. The answer's own fields are those before its first protocol.
    // False when the text holds no retConsReci group, or a value cannot be read.
    bool LerXML();
};

}  // namespace zori
