#include "model/LayoutTXT.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/StrUtils.h"

namespace zori {
namespace {

using namespace std::string_view_literals;

// One record of a template. `campos` names the record's fields, separated by blanks, each
// the tag the writer passes to the generator, in the order they stand in the line; `fixo`
// is text that follows the name as it is ("{versao}" takes the layout's version).
struct TLinhaLayout {
    std::string_view grupo;     // layout ID of the XML group that emits the line
    std::string_view registro;  // record name
    std::string_view campos{};
    std::string_view fixo{};
};

// Layout 4.00, in template order. A field sits in the record its own layout ID names, else in
// the record of the same group named by an earlier field's ID, else in the group's first
// record; a record that stands for one of two alternatives (a CNPJ or a CPF, a rate or a
// quantity form) holds only its alternative's fields, so that it drops out of the text when
// the other one is written. Where the writer opens a group under another ID than the record's
// (the referenced documents, the fuel and CIDE groups, the destination-state ICMS, export,
// purchase, sugar cane and the technical responsible), the record still lists that group's
// fields, and never reaches the text.
// clang-format off
constexpr TLinhaLayout kLayout400[] = {
    {.grupo = "B", .registro = "NOTA FISCAL", .fixo = "|1"},
    {.grupo = "B01", .registro = "A", .fixo = "|{versao}|^id^"},
    {.grupo = "B01", .registro = "B", .campos = "cUF cNF NatOp mod serie nNF dhEmi dhSaiEnt tpNF idDest cMunFG tpImp tpEmis CDV tpAmb finNFe indFinal indPres procEmi verProc dhCont xJust"},
    {.grupo = "BA", .registro = "BA02", .campos = "refNFe refNFeSig refCTe"},
    {.grupo = "BA03", .registro = "BA03", .campos = "cUF AAMM CNPJ mod serie nNF"},
    {.grupo = "BA10", .registro = "BA10", .campos = "cUF AAMM IE mod serie nNF"},
    {.grupo = "BA13", .registro = "BA13", .campos = "CNPJ"},
    {.grupo = "BA14", .registro = "BA14", .campos = "CPF"},
    {.grupo = "BA20", .registro = "BA20", .campos = "mod nECF nCOO"},
    {.grupo = "C01", .registro = "C", .campos = "xNome xFant IE IEST IM CNAE CRT"},
    {.grupo = "C01", .registro = "C02", .campos = "CNPJ"},
    {.grupo = "C01", .registro = "C02a", .campos = "CPF"},
    {.grupo = "C05", .registro = "C05", .campos = "xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone"},
    {.grupo = "D01", .registro = "D", .campos = "CNPJ xOrgao matr xAgente fone UF nDAR dEmi vDAR repEmi dPag"},
    {.grupo = "E01", .registro = "E", .campos = "xNome indIEDest IE ISUF IM email"},
    {.grupo = "E01", .registro = "E02", .campos = "CNPJ"},
    {.grupo = "E01", .registro = "E03", .campos = "CPF"},
    {.grupo = "E01", .registro = "E03a", .campos = "idEstrangeiro"},
    {.grupo = "E05", .registro = "E05", .campos = "xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone"},
    {.grupo = "F01", .registro = "F"},
    {.grupo = "F01", .registro = "F02", .campos = "CNPJ"},
    {.grupo = "F01", .registro = "F02a", .campos = "CPF"},
    {.grupo = "F01", .registro = "F02b", .campos = "xNome xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone email IE"},
    {.grupo = "G01", .registro = "G"},
    {.grupo = "G01", .registro = "G02", .campos = "CNPJ"},
    {.grupo = "G01", .registro = "G02a", .campos = "CPF"},
    {.grupo = "G01", .registro = "G02b", .campos = "xNome xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone email IE"},
    {.grupo = "G01", .registro = "GA02"},
    {.grupo = "G01", .registro = "GA03"},
    {.grupo = "H01", .registro = "H", .campos = "nItem infAdProd"},
    {.grupo = "I01", .registro = "I", .campos = "CProd CEAN XProd NCM EXTIPI CFOP UCom QCom VUnCom VProd CEANTrib UTrib QTrib VUnTrib VFrete VSeg VDesc VOutro indTot xPed nItemPed nFCI indEscala CNPJFab cBenef"},
    {.grupo = "I05A", .registro = "I05a", .campos = "NVE"},
    {.grupo = "I05c", .registro = "I05c", .campos = "CEST"},
    {.grupo = "I18", .registro = "I18", .campos = "nDI dDI xLocDesemb UFDesemb dDesemb tpViaTransp vAFRMM tpIntermedio CNPJ CPF UFTerceiro cExportador"},
    {.grupo = "I25", .registro = "I25", .campos = "nAdicao nSeqAdic cFabricante vDescDI nDraw"},
    {.grupo = "I50", .registro = "I50", .campos = "nDraw"},
    {.grupo = "I52", .registro = "I52", .campos = "nRE chNFe qExport"},
    {.grupo = "I80", .registro = "I80", .campos = "nLote qLote dFab dVal cAgreg"},
    {.grupo = "J01", .registro = "JA", .campos = "tpOp chassi cCor xCor pot cilin pesoL pesoB nSerie tpComb nMotor CMT dist anoMod anoFab tpPint tpVeic espVeic VIN condVeic cMod cCorDENATRAN lota tpRest"},
    {.grupo = "K01", .registro = "K", .campos = "cProdANVISA xMotivoIsencao vPMC"},
    // The writer opens the fuel group under the firearm's ID, so this line carries both.
    {.grupo = "L01", .registro = "L", .campos = "tpArma nSerie nCano descr cProdANP descANP pGLP pGNn pGNi vPart CODIF qTemp UFCons pBio"},
    {.grupo = "LA", .registro = "LA", .campos = "cProdANP descANP pGLP pGNn pGNi vPart CODIF qTemp UFCons pBio"},
    {.grupo = "LA07", .registro = "LA07", .campos = "qBCProd vAliqProd vCIDE"},
    {.grupo = "LA11", .registro = "LA11", .campos = "nBico nBomba nTanque vEncIni vEncFin"},
    {.grupo = "LB", .registro = "LB", .campos = "nRECOPI"},
    {.grupo = "M01", .registro = "M", .campos = "vTotTrib"},
    {.grupo = "N01", .registro = "N", .fixo = "|"},
    {.grupo = "N02", .registro = "N02", .campos = "orig CST modBC vBC pICMS vICMS pFCP vFCP"},
    {.grupo = "N03", .registro = "N03", .campos = "orig CST modBC vBC pICMS vICMS vBCFCP pFCP vFCP modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST vICMSSTDeson motDesICMSST"},
    {.grupo = "N04", .registro = "N04", .campos = "orig CST modBC pRedBC vBC pICMS vICMS vBCFCP pFCP vFCP vICMSDeson motDesICMS indDeduzDeson"},
    {.grupo = "N05", .registro = "N05", .campos = "orig CST modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST vICMSDeson motDesICMS indDeduzDeson"},
    {.grupo = "N06", .registro = "N06", .campos = "orig CST vICMSDeson motDesICMS indDeduzDeson"},
    {.grupo = "N07", .registro = "N07", .campos = "orig CST modBC pRedBC cBenefRBC vBC pICMS vICMSOp pDif vICMSDif vICMS vBCFCP pFCP vFCP pFCPDif vFCPDif vFCPEfet"},
    {.grupo = "N08", .registro = "N08", .campos = "orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet pRedBCEfet vBCEfet pICMSEfet vICMSEfet"},
    {.grupo = "N09", .registro = "N09", .campos = "orig CST modBC pRedBC vBC pICMS vICMS vBCFCP pFCP vFCP modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST vICMSDeson motDesICMS indDeduzDeson vICMSSTDeson motDesICMSST"},
    {.grupo = "N10", .registro = "N10", .campos = "orig CST"},
    {.grupo = "N10a", .registro = "N10a", .campos = "orig CST modBC vBC pRedBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST pBCOp UFST"},
    {.grupo = "N10b", .registro = "N10b", .campos = "orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet vBCSTDest vICMSSTDest pRedBCEfet vBCEfet pICMSEfet vICMSEfet"},
    {.grupo = "N10c", .registro = "N10c", .campos = "orig CSOSN pCredSN vCredICMSSN"},
    {.grupo = "N10d", .registro = "N10d", .campos = "orig CSOSN"},
    {.grupo = "N10e", .registro = "N10e", .campos = "orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST pCredSN vCredICMSSN"},
    {.grupo = "N10f", .registro = "N10f", .campos = "orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST"},
    {.grupo = "N10g", .registro = "N10g", .campos = "orig CSOSN vBCSTRet pST vICMSSubstituto vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet pRedBCEfet vBCEfet pICMSEfet vICMSEfet"},
    {.grupo = "N10h", .registro = "N10h", .campos = "Orig CSOSN modBC vBC pRedBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vBCFCPST pFCPST vFCPST pCredSN vCredICMSSN"},
    {.grupo = "NA", .registro = "NA", .campos = "vBCUFDest vBCFCPUFDest pFCPUFDest pICMSUFDest pICMSInter pICMSInterPart vFCPUFDest vICMSUFDest vICMSUFRemet"},
    {.grupo = "O01", .registro = "O", .campos = "CNPJProd cSelo qSelo cEnq"},
    {.grupo = "O07", .registro = "O07", .campos = "CST vIPI"},
    {.grupo = "O07", .registro = "O10", .campos = "vBC pIPI"},
    {.grupo = "O07", .registro = "O11", .campos = "qUnid vUnid"},
    {.grupo = "O08", .registro = "O08", .campos = "CST"},
    {.grupo = "P01", .registro = "P", .campos = "vBC vDespAdu vII vIOF"},
    {.grupo = "Q01", .registro = "Q"},
    {.grupo = "Q02", .registro = "Q02", .campos = "CST vBC pPIS vPIS"},
    {.grupo = "Q03", .registro = "Q03", .campos = "CST qBCProd vAliqProd vPIS"},
    {.grupo = "Q04", .registro = "Q04", .campos = "CST"},
    {.grupo = "Q05", .registro = "Q05", .campos = "CST vPIS"},
    {.grupo = "Q05", .registro = "Q07", .campos = "vBC pPIS"},
    {.grupo = "Q05", .registro = "Q10", .campos = "qBCProd vAliqProd"},
    {.grupo = "R01", .registro = "R", .campos = "vPIS indSomaPISST"},
    {.grupo = "R01", .registro = "R02", .campos = "vBC pPIS"},
    {.grupo = "R01", .registro = "R04", .campos = "qBCProd vAliqProd"},
    {.grupo = "S01", .registro = "S"},
    {.grupo = "S02", .registro = "S02", .campos = "CST vBC pCOFINS vCOFINS"},
    {.grupo = "S03", .registro = "S03", .campos = "CST qBCProd vAliqProd vCOFINS"},
    {.grupo = "S04", .registro = "S04", .campos = "CST"},
    {.grupo = "S05", .registro = "S05", .campos = "CST vCOFINS"},
    {.grupo = "S05", .registro = "S07", .campos = "vBC pCOFINS"},
    {.grupo = "S05", .registro = "S09", .campos = "qBCProd vAliqProd"},
    {.grupo = "T01", .registro = "T", .campos = "vCOFINS indSomaCOFINSST"},
    {.grupo = "T01", .registro = "T02", .campos = "vBC pCOFINS"},
    {.grupo = "T01", .registro = "T04", .campos = "qBCProd vAliqProd"},
    {.grupo = "U01", .registro = "U", .campos = "vBC vAliq vISSQN cMunFG cListServ vDeducao vOutro vDescIncond vDescCond vISSRet indISS cServico cMun cPais nProcesso indIncentivo"},
    {.grupo = "U50", .registro = "UA", .campos = "pDevol"},
    {.grupo = "U60", .registro = "UA3", .campos = "vIPIDevol"},
    {.grupo = "W01", .registro = "W"},
    {.grupo = "W02", .registro = "W02", .campos = "vBC vICMS vICMSDeson vFCP vBCST vST vFCPST vFCPSTRet vProd vFrete vSeg vDesc vII vIPI vIPIDevol vPIS vCOFINS vOutro vNF vTotTrib"},
    {.grupo = "W04c", .registro = "W04c", .campos = "vFCPUFDest"},
    {.grupo = "W04e", .registro = "W04e", .campos = "vICMSUFDest"},
    {.grupo = "W04g", .registro = "W04g", .campos = "vICMSUFRemet"},
    {.grupo = "W17", .registro = "W17", .campos = "vServ vBC vISS vPIS vCOFINS dCompet vDeducao vOutro vDescIncond vDescCond vISSRet cRegTrib"},
    {.grupo = "W23", .registro = "W23", .campos = "vRetPIS vRetCOFINS vRetCSLL vBCIRRF vIRRF vBCRetPrev vRetPrev"},
    {.grupo = "X01", .registro = "X", .campos = "modFrete"},
    {.grupo = "X03", .registro = "X03", .campos = "xNome IE xEnder xMun UF"},
    {.grupo = "X03", .registro = "X04", .campos = "CNPJ"},
    {.grupo = "X03", .registro = "X05", .campos = "CPF"},
    {.grupo = "X11", .registro = "X11", .campos = "vServ vBCRet pICMSRet vICMSRet CFOP cMunFG"},
    {.grupo = "X18", .registro = "X18", .campos = "placa UF RNTC"},
    {.grupo = "X22", .registro = "X22", .campos = "placa UF RNTC"},
    {.grupo = "X25a", .registro = "X25a", .campos = "vagao"},
    {.grupo = "X25b", .registro = "X25b", .campos = "balsa"},
    {.grupo = "X26", .registro = "X26", .campos = "qVol esp marca nVol pesoL pesoB"},
    {.grupo = "X26", .registro = "X33", .campos = "nLacre"},
    {.grupo = "Y01", .registro = "Y"},
    {.grupo = "Y02", .registro = "Y02", .campos = "nFat vOrig vDesc vLiq"},
    {.grupo = "Y07", .registro = "Y07", .campos = "nDup dVenc vDup"},
    {.grupo = "YA01", .registro = "YA"},
    {.grupo = "YA01a", .registro = "YA01", .campos = "indPag tPag vPag"},
    {.grupo = "YA04", .registro = "YA04", .campos = "tpIntegra CNPJ tBand cAut CNPJReceb idTermPag"},
    {.grupo = "YA09", .registro = "YA09", .campos = "vTroco"},
    {.grupo = "Z01", .registro = "Z", .campos = "infAdFisco infCpl"},
    {.grupo = "Z04", .registro = "Z04", .campos = "xCampo xTexto"},
    {.grupo = "Z07", .registro = "Z07", .campos = "xCampo xTexto"},
    {.grupo = "Z10", .registro = "Z10", .campos = "nProc indProc tpAto"},
    {.grupo = "ZA", .registro = "ZA", .campos = "UFSaidaPais xLocExporta xLocDespacho"},
    {.grupo = "ZB", .registro = "ZB", .campos = "xNEmp xPed xCont"},
    {.grupo = "ZC", .registro = "ZB", .campos = "safra ref qTotMes qTotAnt qTotGer vFor vTotDed vLiqFor"},
    {.grupo = "ZC04", .registro = "ZC04", .campos = "dia qtde"},
    {.grupo = "ZC10", .registro = "ZC10", .campos = "xDed vDed"},
    {.grupo = "ZD01", .registro = "ZD01", .campos = "CNPJ xContato email fone"},
    {.grupo = "ZD07", .registro = "ZD07", .campos = "idCSRT hashCSRT"},
};
// clang-format on
static_assert(std::size(kLayout400) == 130);

// Layout 3.10 is 4.00 without these records...
constexpr std::array kAusentesEm310{"F02b"sv, "G02b"sv, "I80"sv,  "LA11"sv, "UA3"sv,  "X25a"sv,
                                    "X25b"sv, "YA01"sv, "YA04"sv, "YA09"sv, "ZD01"sv, "ZD07"sv};

// ...and with these records in place of 4.00's of the same name: the fields a writer of 3.10
// passes (no FCP groups, indPag in the identification, the older medicine and fuel fields),
// placed by the same rules. Its YA line takes the ID YA and every payment field, the card's
// included. A record whose fields no writer of 3.10 passes under its name has none.
// clang-format off
constexpr TLinhaLayout kDiferentesEm310[] = {
    {.grupo = "B01", .registro = "B", .campos = "cUF cNF NatOp indPag mod serie nNF dhEmi dhSaiEnt tpNF idDest cMunFG tpImp tpEmis CDV tpAmb finNFe indFinal indPres procEmi verProc dhCont xJust"},
    {.grupo = "F01", .registro = "F", .campos = "xNome xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone email IE"},
    {.grupo = "G01", .registro = "G", .campos = "xNome xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone email IE"},
    {.grupo = "I01", .registro = "I", .campos = "cProd cEAN cBarra xProd NCM CEST EXTIPI CFOP uCom qCom vUnCom vProd cEANTrib cBarraTrib uTrib qTrib vUnTrib vFrete vSeg vDesc vOutro indTot xPed nItemPed nFCI"},
    {.grupo = "I05c", .registro = "I05c"},
    {.grupo = "K01", .registro = "K", .campos = "nLote qLote dFab dVal vPMC"},
    {.grupo = "L01", .registro = "L", .campos = "tpArma nSerie nCano descr cProdANP pMixGN CODIF qTemp UFCons pBio"},
    {.grupo = "LA", .registro = "LA", .campos = "cProdANP pMixGN CODIF qTemp UFCons pBio"},
    {.grupo = "N01", .registro = "N"},
    {.grupo = "N02", .registro = "N02", .campos = "orig CST modBC vBC pICMS vICMS"},
    {.grupo = "N03", .registro = "N03", .campos = "orig CST modBC vBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST"},
    {.grupo = "N04", .registro = "N04", .campos = "orig CST modBC pRedBC vBC pICMS vICMS vICMSDeson motDesICMS"},
    {.grupo = "N05", .registro = "N05", .campos = "orig CST modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vICMSDeson motDesICMS"},
    {.grupo = "N06", .registro = "N06", .campos = "orig CST vICMSDeson motDesICMS"},
    {.grupo = "N07", .registro = "N07", .campos = "orig CST modBC pRedBC cBenefRBC vBC pICMS vICMSOp pDif vICMSDif vICMS"},
    {.grupo = "N08", .registro = "N08", .campos = "orig CST vBCSTRet vICMSSTRet"},
    {.grupo = "N09", .registro = "N09", .campos = "orig CST modBC pRedBC vBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST vICMSDeson motDesICMS"},
    {.grupo = "N10a", .registro = "N10a", .campos = "orig CST modBC vBC pRedBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST pBCOp UFST"},
    {.grupo = "N10b", .registro = "N10b", .campos = "orig CST vBCSTRet vICMSSTRet vBCFCPSTRet pFCPSTRet vFCPSTRet vBCSTDest vICMSSTDest pRedBCEfet vBCEfet pICMSEfet vICMSEfet"},
    {.grupo = "N10e", .registro = "N10e", .campos = "orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST pCredSN vCredICMSSN"},
    {.grupo = "N10f", .registro = "N10f", .campos = "orig CSOSN modBCST pMVAST pRedBCST vBCST pICMSST vICMSST"},
    {.grupo = "N10g", .registro = "N10g", .campos = "orig CSOSN vBCSTRet vICMSSTRet"},
    {.grupo = "N10h", .registro = "N10h", .campos = "orig CSOSN modBC vBC pRedBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST pCredSN vCredICMSSN"},
    {.grupo = "NA", .registro = "NA", .campos = "vBCUFDest pFCPUFDest pICMSUFDest pICMSInter pICMSInterPart vFCPUFDest vICMSUFDest vICMSUFRemet"},
    {.grupo = "O01", .registro = "O", .campos = "clEnq CNPJProd cSelo qSelo cEnq"},
    {.grupo = "R01", .registro = "R", .campos = "vPIS"},
    {.grupo = "T01", .registro = "T", .campos = "vCOFINS"},
    {.grupo = "W02", .registro = "W02", .campos = "vBC vICMS vICMSDeson vBCST vST vProd vFrete vSeg vDesc vII vIPI vPIS vCOFINS vOutro vNF vTotTrib"},
    {.grupo = "X01", .registro = "X", .campos = "modFrete vagao balsa"},
    {.grupo = "YA", .registro = "YA", .campos = "tPag xPag vPag dPag CNPJPag UFPag tpIntegra CNPJ tBand cAut CNPJReceb idTermPag"},
};
// clang-format on

constexpr std::string_view Nome(std::string_view registro) { return registro; }
constexpr std::string_view Nome(const TLinhaLayout& linha) { return linha.registro; }

template <class Lista>
constexpr std::size_t Ocorrencias(const Lista& lista, std::string_view registro) {
    return static_cast<std::size_t>(
        std::count_if(std::begin(lista), std::end(lista), [&](const auto& item) { return Nome(item) == registro; }));
}

template <class Lista>
constexpr bool Contem(const Lista& lista, std::string_view registro) {
    return Ocorrencias(lista, registro) > 0;
}

// The first line of the record in a table, or null.
template <class Lista>
constexpr const TLinhaLayout* Buscar(const Lista& lista, std::string_view registro) {
    for (const TLinhaLayout& l : lista)
        if (l.registro == registro) return &l;
    return nullptr;
}

constexpr bool MesmaLinha(const TLinhaLayout& a, const TLinhaLayout& b) {
    return a.grupo == b.grupo && a.registro == b.registro && a.campos == b.campos && a.fixo == b.fixo;
}

// Every record of a table of replacements is a record of its version named once there, whose
// line the table gives (so it is named once in the table and the version keeps the record),
// and that line differs from the one it replaces.
template <class Registros, class Diferentes, class LinhaDaVersao, class LinhaSemATabela>
constexpr bool SubstituicoesValidas(const Registros& registros, const Diferentes& diferentes,
                                    LinhaDaVersao linhaDaVersao, LinhaSemATabela linhaSemATabela) {
    for (const TLinhaLayout& l : diferentes) {
        if (Ocorrencias(registros, l.registro) != 1 || linhaDaVersao(l.registro) != &l) return false;
        const TLinhaLayout* substituida = linhaSemATabela(l.registro);
        if (substituida && MesmaLinha(*substituida, l)) return false;
    }
    return true;
}

constexpr const TLinhaLayout* Linha400(std::string_view registro) { return Buscar(kLayout400, registro); }

constexpr const TLinhaLayout& Versao310(const TLinhaLayout& linha) {
    const TLinhaLayout* diferente = Buscar(kDiferentesEm310, linha.registro);
    return diferente ? *diferente : linha;
}

// The first line of 3.10 with that record name (for ZB the purchase, not the sugar cane), or
// null.
constexpr const TLinhaLayout* Linha310(std::string_view registro) {
    if (Contem(kAusentesEm310, registro)) return nullptr;
    const TLinhaLayout* linha = Linha400(registro);
    return linha ? &Versao310(*linha) : nullptr;
}
static_assert(SubstituicoesValidas(kLayout400, kDiferentesEm310, Linha310, Linha400));

// Layout 2.00, in template order; 1.10 is 2.00 without the records listed after it.
// clang-format off
constexpr std::string_view kRegistros200[] = {
    "NOTA FISCAL", "A", "B", "B13", "B14", "B20a", "B20d", "B20e", "B20i", "B20j", "C", "C02", "C02a", "C05", "D", "E", "E02", "E03", "E05", "F", "F02", "F02a", "G", "G02", "G02a", "H", "I", "I18", "I25", "J", "K", "L", "L01", "L105", "L109", "L114", "L117", "M", "N", "N02", "N03", "N04", "N05", "N06", "N07", "N08", "N09", "N10", "N10a", "N10b", "N10c", "N10d", "N10e", "N10f", "N10g", "N10h", "O", "O07", "O10", "O11", "O08", "P", "Q", "Q02", "Q03", "Q04", "Q05", "Q07", "Q10", "R", "R02", "R04", "S", "S02", "S03", "S04", "S05", "S07", "S09", "T", "T02", "T04", "U", "W", "W02", "W17", "W23", "X", "X03", "X04", "X05", "X11", "X18", "X22", "X26", "X33", "Y", "Y02", "Y07", "Z", "Z04", "Z07", "Z10", "ZA", "ZB"};
static_assert(std::size(kRegistros200) == 105);
// clang-format on
constexpr std::array kAusentesEm110{"B20a"sv, "B20d"sv, "B20e"sv, "B20i"sv, "B20j"sv, "F02"sv,
                                    "F02a"sv, "G02"sv,  "G02a"sv, "N10a"sv, "N10b"sv, "N10c"sv,
                                    "N10d"sv, "N10e"sv, "N10f"sv, "N10g"sv, "N10h"sv, "Z07"sv};

// A record of 2.00 takes 3.10's line of its name, but for these: the records 3.10 does not
// have, and those whose fields a writer of 2.00 passes otherwise (dates without a zone and
// indPag in the identification, no destination or presence indicators, no exemption in the
// ICMS groups, the tax on services with its situation code, the older totals and export
// fields), placed by the rules of 4.00. The referenced documents take their group's ID as the
// writer opens it, the NF-e and CT-e keys that of NFref; the firearm keeps L and the fuel
// moves to L01 with its CIDE; the vehicle's J takes the ID J01 its group is opened under, as
// 4.00's JA does; ZA and ZB list their group's fields and never reach the text, as the writer
// opens those groups under ZA01 and ZB01. The fuel's
// ICMS groups L109, L114 and L117 are written only below 2.00 and have no field here.
// clang-format off
constexpr TLinhaLayout kDiferentesEm200[] = {
    {.grupo = "B01", .registro = "NOTA FISCAL", .fixo = "|1"},
    {.grupo = "B01", .registro = "B", .campos = "cUF cNF NatOp indPag mod serie nNF dEmi dSaiEnt hSaiEnt tpNF cMunFG tpImp tpEmis CDV tpAmb finNFe procEmi verProc dhCont xJust"},
    {.grupo = "B12a", .registro = "B13", .campos = "refNFe refNFeSig"},
    {.grupo = "B14", .registro = "B14", .campos = "cUF AAMM CNPJ mod serie nNF"},
    {.grupo = "B20a", .registro = "B20a", .campos = "cUF AAMM IE mod serie nNF"},
    {.grupo = "B20a", .registro = "B20d", .campos = "CNPJ"},
    {.grupo = "B20a", .registro = "B20e", .campos = "CPF"},
    {.grupo = "B12a", .registro = "B20i", .campos = "refCTe"},
    {.grupo = "B20j", .registro = "B20j", .campos = "mod nECF nCOO"},
    {.grupo = "E01", .registro = "E", .campos = "xNome IE ISUF IM email"},
    {.grupo = "I18", .registro = "I18", .campos = "nDI dDI xLocDesemb UFDesemb dDesemb cExportador"},
    {.grupo = "J01", .registro = "J", .campos = "tpOp chassi cCor xCor pot cilin pesoL pesoB nSerie tpComb nMotor CMT dist anoMod anoFab tpPint tpVeic espVeic VIN condVeic cMod cCorDENATRAN lota tpRest"},
    {.grupo = "L01", .registro = "L", .campos = "tpArma nSerie nCano descr"},
    {.grupo = "L01", .registro = "L01", .campos = "cProdANP pMixGN CODIF qTemp UFCons pBio"},
    {.grupo = "L105", .registro = "L105", .campos = "qBCProd vAliqProd vCIDE"},
    {.grupo = "L109", .registro = "L109"},
    {.grupo = "L114", .registro = "L114"},
    {.grupo = "L117", .registro = "L117"},
    {.grupo = "N04", .registro = "N04", .campos = "orig CST modBC pRedBC vBC pICMS vICMS"},
    {.grupo = "N05", .registro = "N05", .campos = "orig CST modBCST pMVAST pRedBCST vBCST pICMSST vICMSST"},
    {.grupo = "N06", .registro = "N06", .campos = "orig CST vICMS motDesICMS"},
    {.grupo = "N09", .registro = "N09", .campos = "orig CST modBC pRedBC vBC pICMS vICMS modBCST pMVAST pRedBCST vBCST pICMSST vICMSST"},
    {.grupo = "U01", .registro = "U", .campos = "vBC vAliq vISSQN cMunFG cListServ cSitTrib"},
    {.grupo = "W02", .registro = "W02", .campos = "vBC vICMS vBCST vST vProd vFrete vSeg vDesc vII vIPI vPIS vCOFINS vOutro vNF vTotTrib"},
    {.grupo = "W17", .registro = "W17", .campos = "vServ vBC vISS vPIS vCOFINS"},
    {.grupo = "ZA", .registro = "ZA", .campos = "UFEmbarq xLocEmbarq"},
};
// clang-format on

// ...and 1.10 takes 2.00's line but for these: no regime code of the issuer, no total
// indicator of the item, the vehicle's older fields, the fuel's ICMS groups, ICMS60's first
// rows and no situation code of the tax on services. Without the places' CNPJ and CPF
// records their fields open the place's record.
// clang-format off
constexpr TLinhaLayout kDiferentesEm110[] = {
    {.grupo = "C01", .registro = "C", .campos = "xNome xFant IE IEST IM CNAE"},
    {.grupo = "F01", .registro = "F", .campos = "CNPJ CPF xNome xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone email IE"},
    {.grupo = "G01", .registro = "G", .campos = "CNPJ CPF xNome xLgr nro xCpl xBairro cMun xMun UF CEP cPais xPais fone email IE"},
    {.grupo = "I01", .registro = "I", .campos = "cProd cEAN cBarra xProd NCM CEST EXTIPI CFOP uCom qCom vUnCom vProd cEANTrib cBarraTrib uTrib qTrib vUnTrib vFrete vSeg vDesc vOutro xPed nItemPed nFCI"},
    {.grupo = "J01", .registro = "J", .campos = "tpOp chassi cCor xCor pot CM3 pesoL pesoB nSerie tpComb nMotor CMKG dist anoMod anoFab tpPint tpVeic espVeic VIN condVeic cMod"},
    {.grupo = "L109", .registro = "L109", .campos = "vBCICMS vICMS vBCICMSST vICMSST"},
    {.grupo = "L114", .registro = "L114", .campos = "vBCICMSSTDest vICMSSTDest"},
    {.grupo = "L117", .registro = "L117", .campos = "vBCICMSSTCons vICMSSTCons UFCons"},
    {.grupo = "N08", .registro = "N08", .campos = "orig CST vBCST vICMSST"},
    {.grupo = "U01", .registro = "U", .campos = "vBC vAliq vISSQN cMunFG cListServ"},
};
// clang-format on

constexpr const TLinhaLayout* Linha200(std::string_view registro) {
    const TLinhaLayout* diferente = Buscar(kDiferentesEm200, registro);
    return diferente ? diferente : Linha310(registro);
}

constexpr const TLinhaLayout* Linha110(std::string_view registro) {
    if (Contem(kAusentesEm110, registro)) return nullptr;
    const TLinhaLayout* diferente = Buscar(kDiferentesEm110, registro);
    return diferente ? diferente : Linha200(registro);
}

static_assert(SubstituicoesValidas(kRegistros200, kDiferentesEm200, Linha200, Linha310));
static_assert(SubstituicoesValidas(kRegistros200, kDiferentesEm110, Linha110, Linha200));

// Every record of 2.00 has a line, and 1.10 leaves out records of 2.00.
constexpr bool Layout200Completo() {
    for (std::string_view registro : kRegistros200)
        if (!Linha200(registro)) return false;
    for (std::string_view registro : kAusentesEm110)
        if (!Contem(kRegistros200, registro)) return false;
    return true;
}
static_assert(Layout200Completo());

constexpr std::string_view kCabecalho = "NOTA FISCAL";
constexpr std::string_view kFimDeCampo = "¨";

// What follows the record name: the fixed text, then "|" + tag + "¨" for each field.
std::string TextoDosCampos(const TLinhaLayout& linha, std::string_view versao) {
    std::string texto = ReplaceAll(linha.fixo, "{versao}", versao);
    std::string_view campos = linha.campos;
    while (!campos.empty()) {
        const auto branco = campos.find(' ');
        texto.append("|").append(campos.substr(0, branco)).append(kFimDeCampo);
        campos = branco == std::string_view::npos ? std::string_view() : campos.substr(branco + 1);
    }
    return texto;
}

// Record name and group ID come to eleven characters, the blanks between them filling the
// rest (at most seven); the header keeps seven.
std::string Linha(const TLinhaLayout& linha, std::string_view versao) {
    const std::string id = "<" + std::string(linha.grupo) + ">";
    const int largura = static_cast<int>(id.size() + linha.registro.size());
    const int brancos = linha.registro == kCabecalho ? 7 : std::clamp(11 - largura, 0, 7);
    return UpperCase(id + std::string(static_cast<std::size_t>(brancos), ' ') + std::string(linha.registro) +
                     TextoDosCampos(linha, versao)) +
           "\n\r";
}

std::string Layout400() {
    std::string texto;
    for (const auto& l : kLayout400) texto += Linha(l, "4.00");
    return texto;
}

std::string Layout310() {
    std::string texto;
    for (const auto& l : kLayout400)
        if (!Contem(kAusentesEm310, l.registro)) texto += Linha(Versao310(l), "3.10");
    return texto;
}

std::string LayoutAntigo(std::string_view versao) {
    const bool v110 = versao == "1.10";
    std::string texto;
    for (std::string_view registro : kRegistros200)
        if (const TLinhaLayout* linha = v110 ? Linha110(registro) : Linha200(registro)) texto += Linha(*linha, versao);
    return texto;
}

}  // namespace

std::string CarregarLayoutTXT(std::string_view versao) {
    if (versao == "4.00") return Layout400();
    if (versao == "3.10") return Layout310();
    if (versao == "2.00" || versao == "1.10") return LayoutAntigo(versao);
    return "";
}

}  // namespace zori
