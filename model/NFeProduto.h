/*
 * Holds one product line as stored values, with CombDescricao the one method that derives
 * something. Subgroups that can repeat are lists, so an empty list means the subgroup does not
 * apply. The vehicle and the fuel are single members present in every item, so their use has to be
 * judged from their fields. Import declarations nest one level deeper, each owning its additions.
 * Decimals are mostly Currency, but the unit prices and the presumed credit are double and need
 * care when compared or summed.
 */
#pragma once
// The product of an item (prod) with its optional subgroups: NVE codes, import
// declarations, export details, batches, new vehicle, medicine, weapon, fuel and presumed
// credit.
#include "model/ConversaoProduto.h"
#include "model/NFeGrupo.h"

namespace zori {

// Wrapping the single text in a group gives the list's items the same Assign as those of the other
// lists.
struct TNVECollectionItem : TGrupoNFe<TNVECollectionItem> {
    std::string NVE;
};
using TNVECollection = TZORiObjectList<TNVECollectionItem>;

// An addition of an import declaration.
struct TAdiCollectionItem : TGrupoNFe<TAdiCollectionItem> {
    int nAdicao = 0;
    int nSeqAdi = 0;
    std::string cFabricante;
    Currency vDescDI;
    // Kept as text, like the drawback number of the export details, so leading zeros survive.
    std::string nDraw;
};
using TAdiCollection = TZORiObjectList<TAdiCollectionItem>;

// An import declaration.
struct TDICollectionItem : TGrupoNFe<TDICollectionItem> {
    std::string nDi;
    TDateTime dDi;
    std::string xLocDesemb;
    std::string UFDesemb;
    TDateTime dDesemb;
    TpcnTipoViaTransp tpViaTransp = TpcnTipoViaTransp::tvMaritima;
    Currency vAFRMM;
    // Starts at import on the importer's own account; filling CNPJ and UFTerceiro for a third
    // party does not change it, so the three have to be set together.
    TpcnTipoIntermedio tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
    std::string CNPJ;
    std::string UFTerceiro;
    std::string cExportador;
    TAdiCollection adi;
};
using TDICollection = TZORiObjectList<TDICollectionItem>;

struct TdetExportCollectionItem : TGrupoNFe<TdetExportCollectionItem> {
    std::string nDraw;
    // This number, chNFe and qExport together describe an indirect export, while nDraw stands on
    // its own.
    std::string nRE;
    std::string chNFe;
    Currency qExport;
};
using TdetExportCollection = TZORiObjectList<TdetExportCollectionItem>;

// Batch traceability.
struct TRastroCollectionItem : TGrupoNFe<TRastroCollectionItem> {
    std::string nLote;
    Currency qLote;
    TDateTime dFab;
    TDateTime dVal;
    std::string cAgreg;
};
using TRastroCollection = TZORiObjectList<TRastroCollectionItem>;

// A new vehicle.
struct TveicProd : TGrupoNFe<TveicProd> {
    // Starts at a real operation, so it cannot tell whether the item is a vehicle; an empty chassi
    // can.
    TpcnTipoOperacao tpOP = TpcnTipoOperacao::toVendaConcessionaria;
    std::string chassi;
    std::string cCor;
    std::string xCor;
    std::string pot;
    std::string Cilin;
    std::string pesoL;
    std::string pesoB;
    std::string nSerie;
    // Text, not a number, because the code carries a leading zero, as in "02"; CombDescricao looks
    // it up.
    std::string tpComb;
    std::string nMotor;
    std::string CMT;
    std::string dist;
    int anoMod = 0;
    int anoFab = 0;
    std::string tpPint;
    int tpVeic = 0;
    int espVeic = 0;
    std::string VIN;
    TpcnCondicaoVeiculo condVeic = TpcnCondicaoVeiculo::cvAcabado;
    std::string cMod;
    std::string cCorDENATRAN;
    int lota = 0;
    int tpRest = 0;

    // The fuel's description from the DENATRAN code in tpComb ("02" gives
    // "02 - GASOLINA"); an unknown or non-numeric code gives tpComb itself.
    std::string CombDescricao() const;
};

struct TmedCollectionItem : TGrupoNFe<TmedCollectionItem> {
    std::string cProdANVISA;
    std::string xMotivoIsencao;
    // The batch fields repeat those of TRastroCollectionItem but are separate storage: filling the
    // traceability list leaves these untouched.
    std::string nLote;
    Currency qLote;
    TDateTime dFab;
    TDateTime dVal;
    Currency vPMC;
};
using TmedCollection = TZORiObjectList<TmedCollectionItem>;

struct TarmaCollectionItem : TGrupoNFe<TarmaCollectionItem> {
    TpcnTipoArma tpArma = TpcnTipoArma::taUsoPermitido;
    std::string nSerie;
    std::string nCano;
    std::string descr;
};
using TarmaCollection = TZORiObjectList<TarmaCollectionItem>;

struct TCIDE : TGrupoNFe<TCIDE> {
    Currency qBCProd;
    // Money per unit of qBCProd, not a percentage: 1000 units at 0.05 give vCIDE 50.00.
    Currency vAliqProd;
    Currency vCIDE;
};

// Separate from the item's TICMS; setting one does not update the other.
struct TICMSComb : TGrupoNFe<TICMSComb> {
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
};

struct TICMSInter : TGrupoNFe<TICMSInter> {
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
};

struct TICMSCons : TGrupoNFe<TICMSCons> {
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    std::string UFcons;
};

// Pump meter readings.
struct Tencerrante : TGrupoNFe<Tencerrante> {
    int nBico = 0;
    int nBomba = 0;
    int nTanque = 0;
    // Meter readings before and after the supply; their difference is the volume pumped, so
    // 1450.000 and 1500.250 mean 50.250.
    Currency vEncIni;
    Currency vEncFin;
};

// Origin of the fuel.
struct TorigCombCollectionItem : TGrupoNFe<TorigCombCollectionItem> {
    TindImport indImport = TindImport::iiNacional;
    // The state as a numeric code, unlike UFcons, which holds its letters.
    int cUFOrig = 0;
    // A percentage share of the fuel: one entry with 60 and another with 40 describe a blend of
    // two origins. Nothing here checks that the shares add up to 100.
    Currency pOrig;
};
using TorigCombCollection = TZORiObjectList<TorigCombCollectionItem>;

struct TComb : TGrupoNFe<TComb> {
    int cProdANP = 0;
    Currency pMixGN;
    std::string descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    std::string CODIF;
    Currency qTemp;
    // Independent of the UFcons inside ICMSCons; the two are filled separately.
    std::string UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Currency pBio;
    TorigCombCollection origComb;
};

struct TCredPresumidoCollectionItem : TGrupoNFe<TCredPresumidoCollectionItem> {
    std::string cCredPresumido;
    // Binary floating point, unlike the Currency amounts elsewhere in the item, so round before
    // comparing or totalling these two.
    double pCredPresumido = 0.0;
    double vCredPresumido = 0.0;
};
using TCredPresumidoCollection = TZORiObjectList<TCredPresumidoCollectionItem>;

struct TProd : TGrupoNFe<TProd> {
    std::string cProd;
    int nItem = 0;  // written as the item group's attribute
    std::string cEAN;
    // For a bar code outside the GTIN standard, which has its own field in cEAN; cBarraTrib and
    // cEANTrib pair up the same way for the taxable unit.
    std::string cBarra;
    std::string xProd;
    std::string NCM;
    TNVECollection NVE;
    std::string EXTIPI;
    std::string CFOP;
    // The same goods are measured twice, in the unit sold and in the unit taxed. Ten boxes at
    // 120.00 and 120 pieces at 10.00 both match vProd 1200.00, so a change to one set calls for a
    // change to the other.
    std::string uCom;
    Currency qCom;
    // Currency keeps four places and would turn 0.123456 into 0.1235, which over a large quantity
    // shifts the total.
    double vUnCom = 0.0;  // up to ten decimals
    Currency vProd;
    std::string cEANTrib;
    std::string cBarraTrib;
    std::string uTrib;
    Currency qTrib;
    double vUnTrib = 0.0;  // up to ten decimals
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    // By default the item's value counts toward the document total; an item that must stay out of
    // it has to be marked.
    TpcnIndicadorTotal IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
    TDICollection DI;
    std::string xPed;
    std::string nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TmedCollection med;
    TarmaCollection arma;
    TComb comb;
    std::string nRECOPI;
    std::string nFCI;
    std::string CEST;
    // Starts at "none", meaning not stated. CNPJFab names the manufacturer when the goods are not
    // made at a relevant scale.
    TpcnIndEscala indEscala = TpcnIndEscala::ieNenhum;
    std::string CNPJFab;
    std::string cBenef;
    TCredPresumidoCollection CredPresumido;
};

}  // namespace zori
