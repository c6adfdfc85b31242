/*
 * Keeps the document's totals as stored figures: nothing here adds up the items, so a change to an
 * item's amounts calls for refilling the matching totals. Goods and services have parallel sets,
 * and names such as vBC, vPIS and vCOFINS occur in both with separate values.
 */
#pragma once
// The document totals (total): ICMS and goods, ISSQN services, retained taxes.
#include "model/ConversaoImpostos.h"
#include "model/NFeGrupo.h"

namespace zori {

struct TICMSTot : TGrupoNFe<TICMSTot> {
    Currency vBC;
    Currency vICMS;
    Currency vICMSDeson;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    Currency vFCP;
    Currency vBCST;
    // Totals the items' vICMSST, despite the shorter name.
    Currency vST;
    Currency vFCPST;
    Currency vFCPSTRet;
    Currency vProd;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vII;
    Currency vIPI;
    Currency vIPIDevol;
    Currency vPIS;
    Currency vCOFINS;
    Currency vOutro;
    // Discounts lower it and charges raise it: vProd 1000.00, vDesc 50.00, vFrete 20.00 and vIPI
    // 10.00 give 980.00.
    Currency vNF;
    Currency vTotTrib;
    Currency vICMSMono;
    Currency vICMSMonoReten;
    Currency vICMSMonoRet;
    // This and the next two are quantities, not money.
    Currency qBCMono;
    Currency qBCMonoReten;
    Currency qBCMonoRet;
};

struct TISSQNtot : TGrupoNFe<TISSQNtot> {
    Currency vServ;
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    TDateTime dCompet;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    Currency vISSRet;
    // Starts at a real regime, so the value alone does not show that one was chosen.
    TpcnRegTribISSQN cRegTrib = TpcnRegTribISSQN::RTISSMicroempresaMunicipal;
};

// Retained taxes.
struct TretTrib : TGrupoNFe<TretTrib> {
    Currency vRetPIS;
    Currency vRetCOFINS;
    Currency vRetCSLL;
    Currency vBCIRRF;
    Currency vIRRF;
    Currency vBCRetPrev;
    Currency vRetPrev;
};

struct TTotal : TGrupoNFe<TTotal> {
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
};

}  // namespace zori
