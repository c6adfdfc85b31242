#pragma once
// The document's frame (infNFe), its identification (ide) and the documents it refers to.
#include "model/ConversaoGeral.h"
#include "model/ConversaoReferencia.h"
#include "model/NFeGrupo.h"

namespace zori {

struct TInfNFe : TGrupoNFe<TInfNFe> {
    std::string ID;       // "NFe" + the 44-digit access key, set by the writer
    double Versao = 0.0;  // layout version as a number (4.00 is 4)
};

// A referenced paper invoice.
struct TRefNF : TGrupoNFe<TRefNF> {
    int cUF = 0;
    std::string AAMM;
    std::string CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
};

// A referenced rural producer's invoice.
struct TRefNFP : TGrupoNFe<TRefNFP> {
    int cUF = 0;
    std::string AAMM;
    std::string CNPJCPF;
    std::string IE;
    std::string modelo;
    int serie = 0;
    int nNF = 0;
};

// A referenced fiscal-printer coupon.
struct TRefECF : TGrupoNFe<TRefECF> {
    TpcnECFModRef modelo = TpcnECFModRef::ECFModRefVazio;
    std::string nECF;
    std::string nCOO;
};

// One referenced document; the writer picks the kind from which fields are filled.
struct TNFrefCollectionItem : TGrupoNFe<TNFrefCollectionItem> {
    std::string refNFe;
    std::string refNFeSig;
    std::string refCTe;
    TRefNF RefNF;
    TRefNFP RefNFP;
    TRefECF RefECF;
};
using TNFrefCollection = TZORiObjectList<TNFrefCollectionItem>;

struct TIde : TGrupoNFe<TIde> {
    int cUF = 0;
    int cNF = 0;  // 0 makes the writer draw one; the writer stores the code it used
    std::string natOp;
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipVista;
    int modelo = 0;
    int serie = 0;
    int nNF = 0;
    TDateTime dEmi;
    TDateTime dSaiEnt;
    TDateTime hSaiEnt;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
    TpcnDestinoOperacao idDest = TpcnDestinoOperacao::doInterna;
    int cMunFG = 0;
    TNFrefCollection NFref;
    TpcnTipoImpressao tpImp = TpcnTipoImpressao::tiSemGeracao;
    TpcnTipoEmissao tpEmis = TpcnTipoEmissao::teNormal;
    int cDV = 0;  // written back by the writer
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    TpcnFinalidadeNFe finNFe = TpcnFinalidadeNFe::fnNormal;
    TpcnConsumidorFinal indFinal = TpcnConsumidorFinal::cfNao;
    TpcnPresencaComprador indPres = TpcnPresencaComprador::pcNao;
    TindIntermed indIntermed = TindIntermed::iiSemOperacao;
    TpcnProcessoEmissao procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    std::string verProc;
    TDateTime dhCont;
    std::string xJust;
};

}  // namespace zori
