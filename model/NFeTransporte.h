#pragma once
// Transport (transp): freight mode, carrier, ICMS retained on transport, vehicle, trailers
// and volumes with their seals.
#include "model/ConversaoTransportePagamento.h"
#include "model/NFeGrupo.h"

namespace zori {

// The carrier.
struct TTransporta : TGrupoNFe<TTransporta> {
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    std::string xEnder;
    std::string xMun;
    std::string UF;
};

// ICMS retained on transport.
struct TretTransp : TGrupoNFe<TretTransp> {
    Currency vServ;
    Currency vBCRet;
    Currency pICMSRet;
    Currency vICMSRet;
    std::string CFOP;
    int cMunFG = 0;
};

// The vehicle and each trailer.
struct TVeiculoTransporte {
    std::string placa;
    std::string UF;
    std::string RNTC;
};
struct TveicTransp : TVeiculoTransporte, TGrupoNFe<TveicTransp> {};
struct TreboqueCollectionItem : TVeiculoTransporte, TGrupoNFe<TreboqueCollectionItem> {};
using TreboqueCollection = TZORiObjectList<TreboqueCollectionItem>;

// A seal.
struct TLacresCollectionItem : TGrupoNFe<TLacresCollectionItem> {
    std::string nLacre;
};
using TLacresCollection = TZORiObjectList<TLacresCollectionItem>;

struct TVolCollectionItem : TGrupoNFe<TVolCollectionItem> {
    int qVol = 0;
    std::string esp;
    std::string marca;
    std::string nVol;
    Currency pesoL;
    Currency pesoB;
    TLacresCollection Lacres;
};
using TVolCollection = TZORiObjectList<TVolCollectionItem>;

struct TTransp : TGrupoNFe<TTransp> {
    TpcnModalidadeFrete modFrete = TpcnModalidadeFrete::mfContaEmitente;
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TreboqueCollection Reboque;
    std::string vagao;
    std::string balsa;
};

}  // namespace zori
