#pragma once
// The parties of the document: issuer, tax-office issue, recipient, pickup and delivery
// places, and the persons authorised to obtain the XML.
#include "model/ConversaoGeral.h"
#include "model/NFeGrupo.h"

namespace zori {

// The address of the issuer and of the recipient (the document sets cPais 1058 and xPais
// "BRASIL" in both when it is created).
struct TEnderecoNFe {
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;  // IBGE municipality code
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais;
    std::string fone;
};
struct TenderEmit : TEnderecoNFe, TGrupoNFe<TenderEmit> {};
struct TenderDest : TEnderecoNFe, TGrupoNFe<TenderDest> {};

struct TEmit : TGrupoNFe<TEmit> {
    std::string CNPJCPF;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IEST;
    std::string IM;
    std::string CNAE;
    TpcnCRT CRT = TpcnCRT::crtRegimeNormal;
};

struct TAvulsa : TGrupoNFe<TAvulsa> {
    std::string CNPJ;
    std::string xOrgao;
    std::string matr;
    std::string xAgente;
    std::string fone;
    std::string UF;
    std::string nDAR;
    TDateTime dEmi;
    Currency vDAR;
    std::string repEmi;
    TDateTime dPag;
};

struct TDest : TGrupoNFe<TDest> {
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string xNome;
    TenderDest EnderDest;
    TpcnindIEDest indIEDest = TpcnindIEDest::inContribuinte;
    std::string IE;
    std::string ISUF;
    std::string IM;
    std::string Email;
};

// A pickup or delivery place.
struct TLocalNFe {
    std::string CNPJCPF;
    std::string xNome;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    std::string UF;
    int CEP = 0;
    int cPais = 0;
    std::string xPais;
    std::string fone;
    std::string Email;
    std::string IE;
};
struct TRetirada : TLocalNFe, TGrupoNFe<TRetirada> {};
struct TEntrega : TLocalNFe, TGrupoNFe<TEntrega> {};

struct TautXMLCollectionItem : TGrupoNFe<TautXMLCollectionItem> {
    std::string CNPJCPF;
};
using TautXMLCollection = TZORiObjectList<TautXMLCollectionItem>;

}  // namespace zori
