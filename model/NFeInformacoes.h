#pragma once
// The closing groups: additional information, export, purchase, sugar-cane supply,
// technical responsible and the supplementary data of a consumer invoice (QR code).
#include "model/ConversaoReferencia.h"
#include "model/NFeGrupo.h"

namespace zori {

// A free observation for the taxpayer (obsCont) or for the tax office (obsFisco).
struct TObservacaoNFe {
    std::string xCampo;
    std::string xTexto;
};
struct TobsContCollectionItem : TObservacaoNFe, TGrupoNFe<TobsContCollectionItem> {};
struct TobsFiscoCollectionItem : TObservacaoNFe, TGrupoNFe<TobsFiscoCollectionItem> {};
using TobsContCollection = TZORiObjectList<TobsContCollectionItem>;
using TobsFiscoCollection = TZORiObjectList<TobsFiscoCollectionItem>;

// A referenced process.
struct TprocRefCollectionItem : TGrupoNFe<TprocRefCollectionItem> {
    std::string nProc;
    TpcnIndicadorProcesso indProc = TpcnIndicadorProcesso::ipSEFAZ;
    TtpAto tpAto = TtpAto::taNenhum;
};
using TprocRefCollection = TZORiObjectList<TprocRefCollectionItem>;

struct TInfAdic : TGrupoNFe<TInfAdic> {
    std::string infAdFisco;
    std::string infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

struct TExporta : TGrupoNFe<TExporta> {
    std::string UFembarq;
    std::string xLocEmbarq;
    std::string UFSaidaPais;
    std::string xLocExporta;
    std::string xLocDespacho;
};

struct TCompra : TGrupoNFe<TCompra> {
    std::string xNEmp;
    std::string xPed;
    std::string xCont;
};

// A day's supply.
struct TForDiaCollectionItem : TGrupoNFe<TForDiaCollectionItem> {
    int dia = 0;
    Currency qtde;
};
using TForDiaCollection = TZORiObjectList<TForDiaCollectionItem>;

// A deduction.
struct TDeducCollectionItem : TGrupoNFe<TDeducCollectionItem> {
    std::string xDed;
    Currency vDed;
};
using TDeducCollection = TZORiObjectList<TDeducCollectionItem>;

struct TCana : TGrupoNFe<TCana> {
    std::string safra;
    std::string ref;
    TForDiaCollection fordia;
    double qTotMes = 0.0;
    double qTotAnt = 0.0;
    double qTotGer = 0.0;
    TDeducCollection deduc;
    Currency vFor;
    Currency vTotDed;
    Currency vLiqFor;
};

struct TinfRespTec : TGrupoNFe<TinfRespTec> {
    std::string CNPJ;
    std::string xContato;
    std::string email;
    std::string fone;
    int idCSRT = 0;
    std::string hashCSRT;
};

struct TinfNFeSupl : TGrupoNFe<TinfNFeSupl> {
    std::string qrCode;
    std::string urlChave;
};

}  // namespace zori
