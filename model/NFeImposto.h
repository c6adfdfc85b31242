/*
 * Holds an item's taxes as plain stored values: no amount is computed from its base and rate, so
 * code that changes one has to refresh the others. Each tax is a member of TImposto by value, so
 * an item carries every one of them whether it applies or not. What an untouched group says
 * depends on its enumeration defaults: some start at an empty member, others at a real code.
 */
#pragma once
// The taxes of an item (imposto): ICMS in one group for every situation, ICMS due to the
// destination state, IPI, import tax, PIS, COFINS with their substitution groups, ISSQN.
#include "model/ConversaoGeral.h"
#include "model/ConversaoImpostos.h"
#include "model/NFeGrupo.h"

namespace zori {

// Which fields the writer uses depends on CST or CSOSN.
struct TICMS : TGrupoNFe<TICMS> {
    TpcnOrigemMercadoria orig = TpcnOrigemMercadoria::oeNacional;
    TpcnCSTIcms CST = TpcnCSTIcms::cst00;
    // CSOSN starts at its empty member while CST starts at cst00, so a fresh group already reads
    // as situation 00 until one of them is set.
    TpcnCSOSNIcms CSOSN = TpcnCSOSNIcms::csosnVazio;
    TpcnDeterminacaoBaseIcms modBC = TpcnDeterminacaoBaseIcms::dbiMargemValorAgregado;
    // A percentage taken off the base, with vBC holding the result: 1000.00 reduced by 30 gives
    // vBC 700.00, and pICMS 18 then gives vICMS 126.00.
    Currency pRedBC;
    Currency vBC;
    Currency pICMS;
    Currency vICMS;
    TpcnDeterminacaoBaseIcmsST modBCST = TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado;
    Currency pMVAST;
    Currency pRedBCST;
    Currency vBCST;
    Currency pICMSST;
    Currency vICMSST;
    std::string UFST;
    Currency pBCOp;
    Currency vBCSTRet;
    Currency vICMSSTRet;
    // Starts at a real reason, so this value alone does not show that a reason was given;
    // motDesICMSST below behaves the same way.
    TpcnMotivoDesoneracaoICMS motDesICMS = TpcnMotivoDesoneracaoICMS::mdiTaxi;
    Currency pCredSN;
    Currency vCredICMSSN;
    Currency vBCSTDest;
    Currency vICMSSTDest;
    Currency vICMSDeson;
    Currency vICMSOp;
    // Deferral splits the operation's tax: vICMSOp 180.00 with pDif 50 gives vICMSDif 90.00 and
    // leaves vICMS 90.00.
    Currency pDif;
    Currency vICMSDif;
    Currency vBCFCP;
    Currency pFCP;
    Currency vFCP;
    Currency vBCFCPST;
    Currency pFCPST;
    Currency vFCPST;
    Currency vBCFCPSTRet;
    Currency pFCPSTRet;
    Currency vFCPSTRet;
    Currency pST;
    Currency pRedBCEfet;
    Currency vBCEfet;
    Currency pICMSEfet;
    Currency vICMSEfet;
    Currency vICMSSubstituto;
    Currency vICMSSTDeson;
    TpcnMotivoDesoneracaoICMS motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiTaxi;
    Currency pFCPDif;
    Currency vFCPDif;
    Currency vFCPEfet;
    // The rate of the single-phase ICMS is money per unit, not a percentage: qBCMono 100 at 1.3721
    // gives vICMSMono 137.21.
    Currency adRemICMS;
    Currency vICMSMono;
    Currency qBCMono;
    Currency adRemICMSReten;
    Currency vICMSMonoReten;
    Currency qBCMonoReten;
    Currency pRedAdRem;
    TmotRedAdRem motRedAdRem = TmotRedAdRem::motTranspColetivo;
    Currency vICMSMonoOp;
    Currency vICMSMonoDif;
    Currency adRemICMSRet;
    Currency vICMSMonoRet;
    Currency qBCMonoRet;
    // Starts at a "none" member, which keeps an indicator that was not given apart from an
    // explicit yes or no.
    TIndicadorEx indDeduzDeson = TIndicadorEx::tieNenhum;
    std::string cBenefRBC;
};

// ICMS due to the destination state in an interstate sale to a final consumer.
struct TICMSUFDest : TGrupoNFe<TICMSUFDest> {
    Currency vBCUFDest;
    Currency vBCFCPUFDest;
    Currency pFCPUFDest;
    Currency pICMSUFDest;
    Currency pICMSInter;
    // The destination's percentage share of the rate difference. On a base of 1000.00 with rates
    // 18 and 12 the difference is 60.00; a share of 100 puts it all in vICMSUFDest and leaves
    // vICMSUFRemet at zero.
    Currency pICMSInterPart;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
};

struct TIPI : TGrupoNFe<TIPI> {
    std::string clEnq;
    std::string CNPJProd;
    std::string cSelo;
    int qSelo = 0;
    std::string cEnq;
    TpcnCstIpi CST = TpcnCstIpi::ipi00;
    Currency vBC;
    // Quantity and value per unit are the alternative to vBC and pIPI; either pair leads to vIPI.
    Currency qUnid;
    Currency vUnid;
    Currency pIPI;
    Currency vIPI;
};

// Import tax.
struct TII : TGrupoNFe<TII> {
    Currency vBc;
    Currency vDespAdu;
    Currency vII;
    Currency vIOF;
};

struct TPIS : TGrupoNFe<TPIS> {
    TpcnCstPis CST = TpcnCstPis::pis01;
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
};

// The names differ in case from TPIS (vBc, pPis), so code written for one group does not compile
// unchanged for the other.
struct TPISST : TGrupoNFe<TPISST> {
    Currency vBc;
    Currency pPis;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
    TIndSomaPISST indSomaPISST = TIndSomaPISST::ispNenhum;
};

struct TCOFINS : TGrupoNFe<TCOFINS> {
    TpcnCstCofins CST = TpcnCstCofins::cof01;
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    // TPIS has no counterpart of this field; the quantity that goes with vAliqProd is qBCProd, as
    // there.
    Currency vBCProd;
    Currency vAliqProd;
    Currency qBCProd;
};

struct TCOFINSST : TGrupoNFe<TCOFINSST> {
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST = TIndSomaCOFINSST::iscNenhum;
};

struct TISSQN : TGrupoNFe<TISSQN> {
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int cMunFG = 0;
    std::string cListServ;
    TpcnISSQNcSitTrib cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribVazio;
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    // Starts at "yes", as indIncentivo does, so whoever fills a service item has to set both
    // explicitly when the answer is no.
    TpcnindISSRet indISSRet = TpcnindISSRet::iirSim;
    Currency vISSRet;
    TpcnindISS indISS = TpcnindISS::iiExigivel;
    std::string cServico;
    int cMun = 0;
    int cPais = 0;
    std::string nProcesso;
    TpcnindIncentivo indIncentivo = TpcnindIncentivo::iiSim;
};

struct TImposto : TGrupoNFe<TImposto> {
    // Stored as given, not summed from the groups below.
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
};

}  // namespace zori
