// The last stretch of a document: totals, transport, billing, payments, the closing
// groups, the signature, the NFC-e supplementary group and the authorisation protocol.
#include <charconv>

#include "collection/NFeR.h"
#include "model/ConversaoImpostos.h"
#include "model/ConversaoReferencia.h"
#include "model/ConversaoTransportePagamento.h"
#include "platform/StrUtils.h"
#include "platform/xml/SecaoCDATA.h"

namespace zori {
namespace {

using enum TpcnTipoCampo;

// The two values the reader converts from text to an integer itself; like the platform's
// conversion, an empty or non-numeric text is an error.
int InteiroDoTexto(std::string_view texto) {
    // Surrounding blanks are dropped first, so " 12 " reads as 12. Only this trimmed copy is
    // parsed; the error message quotes the text as it came.
    const std::string limpo = Trim(texto);
    int valor = 0;
    const char* inicio = limpo.data();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over here:
    // "+7" gives 7.
    if (!limpo.empty() && limpo[0] == '+') ++inicio;
    const auto [fim, erro] = std::from_chars(inicio, limpo.data() + limpo.size(), valor);
    // Parsing must stop exactly at the end of the text. "12a" stops at the "a" and is refused, and
    // a number too large for int sets erro instead of wrapping round.
    if (limpo.empty() || erro != std::errc() || fim != limpo.data() + limpo.size())
        throw EConversaoLeitor("'" + std::string(texto) + "' não é um número inteiro válido");
    return valor;
}

// Ties a tag to the member of TICMSTot that receives it, so LerTotal can fill the group with one
// loop instead of one assignment per field.
struct TCampoTotal {
    std::string_view tag;
    Currency TICMSTot::*campo;
};
// A further ICMSTot amount needs only a row here. Each value is looked up by its tag and read with
// two decimals (tcDe2), so a field needing another precision cannot join this table.
constexpr TCampoTotal cICMSTot[] = {
    {"vBC", &TICMSTot::vBC},
    {"vICMS", &TICMSTot::vICMS},
    {"vICMSDeson", &TICMSTot::vICMSDeson},
    {"vFCPUFDest", &TICMSTot::vFCPUFDest},
    {"vICMSUFDest", &TICMSTot::vICMSUFDest},
    {"vICMSUFRemet", &TICMSTot::vICMSUFRemet},
    {"vFCP", &TICMSTot::vFCP},
    {"vBCST", &TICMSTot::vBCST},
    {"vST", &TICMSTot::vST},
    {"vFCPST", &TICMSTot::vFCPST},
    {"vFCPSTRet", &TICMSTot::vFCPSTRet},
    {"qBCMono", &TICMSTot::qBCMono},
    {"vICMSMono", &TICMSTot::vICMSMono},
    {"qBCMonoReten", &TICMSTot::qBCMonoReten},
    {"vICMSMonoReten", &TICMSTot::vICMSMonoReten},
    {"qBCMonoRet", &TICMSTot::qBCMonoRet},
    {"vICMSMonoRet", &TICMSTot::vICMSMonoRet},
    {"vProd", &TICMSTot::vProd},
    {"vFrete", &TICMSTot::vFrete},
    {"vSeg", &TICMSTot::vSeg},
    {"vDesc", &TICMSTot::vDesc},
    {"vII", &TICMSTot::vII},
    {"vIPI", &TICMSTot::vIPI},
    {"vIPIDevol", &TICMSTot::vIPIDevol},
    {"vPIS", &TICMSTot::vPIS},
    {"vCOFINS", &TICMSTot::vCOFINS},
    {"vOutro", &TICMSTot::vOutro},
    {"vNF", &TICMSTot::vNF},
    {"vTotTrib", &TICMSTot::vTotTrib},
};

// The same pairing for TretTrib. It is a separate type because a pointer to member is bound to its
// class.
struct TCampoRetencao {
    std::string_view tag;
    Currency TretTrib::*campo;
};
constexpr TCampoRetencao cRetTrib[] = {
    {"vRetPIS", &TretTrib::vRetPIS},   {"vRetCOFINS", &TretTrib::vRetCOFINS}, {"vRetCSLL", &TretTrib::vRetCSLL},
    {"vBCIRRF", &TretTrib::vBCIRRF},   {"vIRRF", &TretTrib::vIRRF},           {"vBCRetPrev", &TretTrib::vBCRetPrev},
    {"vRetPrev", &TretTrib::vRetPrev},
};

}  // namespace

// Without a total group the model's totals stay untouched. Otherwise the three subgroups are tried
// independently at level 2, and an absent one leaves its part of the model as it was.
void TNFeR::LerTotal() {
    if (Leitor.rExtrai(1, "total").empty()) return;
    TTotal& total = NFe().Total;
    if (!Leitor.rExtrai(2, "ICMSTot").empty())
        for (const auto& c : cICMSTot) total.ICMSTot.*(c.campo) = Dec(tcDe2, c.tag);

    if (!Leitor.rExtrai(2, "ISSQNtot").empty()) {
        TISSQNtot& iss = total.ISSQNtot;
        iss.vServ = Dec(tcDe2, "vServ");
        iss.vBC = Dec(tcDe2, "vBC");
        iss.vISS = Dec(tcDe2, "vISS");
        iss.vPIS = Dec(tcDe2, "vPIS");
        iss.vCOFINS = Dec(tcDe2, "vCOFINS");
        // These fields are read only from layout 3 on; for an earlier layout the model keeps what
        // it had.
        if (Desde(3)) {
            iss.dCompet = Dat(tcDat, "dCompet");
            iss.vDeducao = Dec(tcDe2, "vDeducao");
            iss.vOutro = Dec(tcDe2, "vOutro");
            iss.vDescIncond = Dec(tcDe2, "vDescIncond");
            iss.vDescCond = Dec(tcDe2, "vDescCond");
            iss.vISSRet = Dec(tcDe2, "vISSRet");
            // The regime is reset before the tag is looked at. An empty cRegTrib therefore ends as
            // RTISSNenhum and never reaches the converter, while a filled one goes through
            // StrToRegTribISSQN.
            iss.cRegTrib = TpcnRegTribISSQN::RTISSNenhum;
            const std::string regime = Str("cRegTrib");
            if (!regime.empty()) iss.cRegTrib = Via(StrToRegTribISSQN, regime);
        }
    }

    if (!Leitor.rExtrai(2, "retTrib").empty())
        for (const auto& c : cRetTrib) total.retTrib.*(c.campo) = Dec(tcDe2, c.tag);
}

// The group's own fields are read first, before any subgroup is extracted. The Str and Dec calls
// after each rExtrai are meant for the group just extracted, so moving a field below another
// extraction would change where it is looked up.
void TNFeR::LerTransp() {
    if (Leitor.rExtrai(1, "transp").empty()) return;
    TTransp& transp = NFe().Transp;
    transp.modFrete = Via(StrTomodFrete, Str("modFrete"));
    transp.vagao = Str("vagao");
    transp.balsa = Str("balsa");

    if (!Leitor.rExtrai(2, "transporta").empty()) {
        TTransporta& t = transp.Transporta;
        t.CNPJCPF = Leitor.rCampoCNPJCPF();
        t.xNome = Str("xNome");
        t.IE = Str("IE");
        t.xEnder = Str("xEnder");
        t.xMun = Str("xMun");
        t.UF = Str("UF");
    }
    if (!Leitor.rExtrai(2, "retTransp").empty()) {
        TretTransp& r = transp.retTransp;
        r.vServ = Dec(tcDe2, "vServ");
        r.vBCRet = Dec(tcDe2, "vBCRet");
        r.pICMSRet = Dec(tcDe2, "pICMSRet");
        r.vICMSRet = Dec(tcDe2, "vICMSRet");
        r.CFOP = Esp("CFOP");
        // A retTransp group must carry a numeric cMunFG: an empty or non-numeric text raises
        // EConversaoLeitor here and ends the reading.
        r.cMunFG = InteiroDoTexto(Str("cMunFG"));
    }
    // The towing vehicle and each trailer share these three fields. The lambda extracts nothing
    // itself, so the caller must have made the wanted group current before calling it.
    const auto lerVeiculo = [this](TVeiculoTransporte& v) {
        v.placa = Str("placa");
        v.UF = Str("UF");
        v.RNTC = Str("RNTC");
    };
    if (!Leitor.rExtrai(2, "veicTransp").empty()) lerVeiculo(transp.veicTransp);
    // Emptied first, so that reading into a model already filled replaces the trailers instead of
    // appending to them.
    transp.Reboque.Clear();
    Leitor.PercorrerGrupos(2, "reboque", "", [&] {
        lerVeiculo(transp.Reboque.New());
        return true;
    });

    transp.Vol.Clear();
    Leitor.PercorrerGrupos(2, "vol", "", [&] {
        TVolCollectionItem& vol = transp.Vol.New();
        vol.qVol = Int("qVol");
        vol.esp = Str("esp");
        vol.marca = Str("marca");
        vol.nVol = Str("nVol");
        vol.pesoL = Dec(tcDe3, "pesoL");
        vol.pesoB = Dec(tcDe3, "pesoB");
        // The seals are nested one level deeper, and the volume's own fields are read before the
        // walk moves into them. Lacres needs no Clear because the volume was created just above.
        Leitor.PercorrerGrupos(3, "lacres", "", [&] {
            vol.Lacres.New().nLacre = Str("nLacre");
            return true;
        });
        return true;
    });
}

// When cobr is absent the method leaves at once, and instalments already in the model stay,
// because Dup is cleared only after the group has been found.
void TNFeR::LerCobr() {
    if (Leitor.rExtrai(1, "cobr").empty()) return;
    TCobr& cobr = NFe().Cobr;
    if (!Leitor.rExtrai(1, "fat").empty()) {
        cobr.Fat.nFat = Str("nFat");
        cobr.Fat.vOrig = Dec(tcDe2, "vOrig");
        cobr.Fat.vDesc = Dec(tcDe2, "vDesc");
        cobr.Fat.vLiq = Dec(tcDe2, "vLiq");
    }
    cobr.Dup.Clear();
    Leitor.PercorrerGrupos(1, "dup", "", [&] {
        TDupCollectionItem& dup = cobr.Dup.New();
        dup.nDup = Str("nDup");
        dup.dVenc = Dat(tcDat, "dVenc");
        dup.vDup = Dec(tcDe2, "vDup");
        return true;
    });
}

// Before layout 3 nothing is read and the payment list is not even cleared. From there on the list
// is emptied whether or not payments follow.
void TNFeR::LerPag() {
    if (!Desde(3)) return;
    TpagCollection& pag = NFe().pag;
    pag.Clear();
    std::string_view tagPagamento = "pag";  // 3.00 and 3.10: each payment is a pag group
    // From layout 4 a single pag group holds the change (vTroco) and one detPag for each payment.
    // Two detPag groups thus give two items and one vTroco, while two pag groups in 3.10 give two
    // items and no vTroco is read.
    if (Desde(4)) {
        if (!Leitor.rExtrai(1, "pag").empty()) pag.vTroco = Dec(tcDe2, "vTroco");
        tagPagamento = "detPag";
    }
    Leitor.PercorrerGrupos(1, tagPagamento, "", [&] {
        TpagCollectionItem& p = pag.New();
        p.indPag = Via(StrToIndpag, Str("indPag"));
        p.tPag = Via(StrToFormaPagamento, Str("tPag"));
        p.xPag = Str("xPag");
        p.vPag = Dec(tcDe2, "vPag");
        p.dPag = Dat(tcDat, "dPag");
        p.CNPJPag = Str("CNPJPag");
        p.UFPag = Str("UFPag");
        // The payment's own fields are read above, before card becomes the current group. The CNPJ
        // read below is therefore the card group's, distinct from CNPJPag. Without a card group
        // these fields keep the values New gave them.
        if (!Leitor.rExtrai(2, "card").empty()) {
            p.tpIntegra = Via(StrTotpIntegra, Str("tpIntegra"));
            p.CNPJ = Str("CNPJ");
            p.tBand = Via(StrToBandeiraCartao, Str("tBand"));
            p.cAut = Str("cAut");
            p.CNPJReceb = Str("CNPJReceb");
            p.idTermPag = Str("idTermPag");
        }
        return true;
    });
}

void TNFeR::LerInfAdic() {
    // Must stay ahead of the infAdic test: that test returns early, and a document with
    // infIntermed but no infAdic would otherwise lose it.
    if (!Leitor.rExtrai(1, "infIntermed").empty()) {
        NFe().infIntermed.CNPJ = Str("CNPJ");
        NFe().infIntermed.idCadIntTran = Str("idCadIntTran");
    }
    if (Leitor.rExtrai(1, "infAdic").empty()) return;
    TInfAdic& inf = NFe().InfAdic;
    inf.infAdFisco = Str("infAdFisco");
    inf.infCpl = Str("infCpl");
    // The list parameter is generic so that obsCont and obsFisco can each pass their own
    // collection type. In both, xCampo is an attribute of the group and xTexto an element inside
    // it.
    const auto lerObservacoes = [this](std::string_view grupo, auto& lista) {
        lista.Clear();
        Leitor.PercorrerGrupos(2, grupo, "", [&] {
            auto& obs = lista.New();
            obs.xCampo = Leitor.rAtributo("xCampo");
            obs.xTexto = Str("xTexto");
            return true;
        });
    };
    lerObservacoes("obsCont", inf.obsCont);
    lerObservacoes("obsFisco", inf.obsFisco);
    inf.procRef.Clear();
    Leitor.PercorrerGrupos(2, "procRef", "", [&] {
        TprocRefCollectionItem& proc = inf.procRef.New();
        proc.nProc = Str("nProc");
        proc.indProc = Via(StrToindProc, Str("indProc"));
        proc.tpAto = Via(StrTotpAto, Str("tpAto"));
        return true;
    });
}

// The two groups are optional and independent, so each is tested on its own and neither ends the
// method early.
void TNFeR::LerGruposFinais() {
    if (!Leitor.rExtrai(1, "exporta").empty()) {
        TExporta& e = NFe().exporta;
        e.UFembarq = Str("UFEmbarq");
        e.xLocEmbarq = Str("xLocEmbarq");
        e.UFSaidaPais = Str("UFSaidaPais");
        e.xLocExporta = Str("xLocExporta");
        e.xLocDespacho = Str("xLocDespacho");
    }
    if (!Leitor.rExtrai(1, "compra").empty()) {
        NFe().compra.xNEmp = Str("xNEmp");
        NFe().compra.xPed = Str("xPed");
        NFe().compra.xCont = Str("xCont");
    }
}

// Reads two unrelated groups, cana and infRespTec. The first test therefore wraps its block
// instead of returning, since an early return would skip infRespTec in a document without cana.
void TNFeR::LerCana() {
    if (!Leitor.rExtrai(1, "cana").empty()) {
        TCana& cana = NFe().cana;
        cana.safra = Str("safra");
        cana.ref = Str("ref");
        cana.qTotMes = Flt(tcDe10, "qTotMes");
        cana.qTotAnt = Flt(tcDe10, "qTotAnt");
        cana.qTotGer = Flt(tcDe10, "qTotGer");
        cana.vFor = Dec(tcDe2, "vFor");
        cana.vTotDed = Dec(tcDe2, "vTotDed");
        cana.vLiqFor = Dec(tcDe2, "vLiqFor");
        cana.fordia.Clear();
        Leitor.PercorrerGrupos(2, "forDia", "", [&] {
            TForDiaCollectionItem& dia = cana.fordia.New();
            // The day is an attribute of forDia and must be a number: "05" gives 5, while an empty
            // attribute raises EConversaoLeitor.
            dia.dia = InteiroDoTexto(Leitor.rAtributo("dia"));
            dia.qtde = Dec(tcDe10, "qtde");
            return true;
        });
        cana.deduc.Clear();
        Leitor.PercorrerGrupos(2, "deduc", "", [&] {
            TDeducCollectionItem& deducao = cana.deduc.New();
            deducao.xDed = Str("xDed");
            deducao.vDed = Dec(tcDe2, "vDed");
            return true;
        });
    }
    if (!Leitor.rExtrai(1, "infRespTec").empty()) {
        TinfRespTec& resp = NFe().infRespTec;
        resp.CNPJ = Str("CNPJ");
        resp.xContato = Str("xContato");
        resp.email = Str("email");
        resp.fone = Str("fone");
        resp.idCSRT = Int("idCSRT");
        resp.hashCSRT = Str("hashCSRT");
    }
}

void TNFeR::LerSignature() {
    // The earlier extractions leave the reader on some inner group, while the signature stands
    // outside infNFe. The search is therefore set back to the whole text before the signature's
    // fields are read.
    Leitor.Grupo = Leitor.Arquivo;
    TSignature& assinatura = NFe().signature;
    assinatura.URI = Leitor.rAtributo("Reference URI=");
    assinatura.DigestValue = Str("DigestValue");
    assinatura.SignatureValue = Str("SignatureValue");
    assinatura.X509Certificate = Str("X509Certificate");

    if (!Leitor.rExtrai(1, "infNFeSupl").empty()) {
        std::string qrCode = Str("qrCode");
        if (const std::size_t p = qrCode.find(kInicioCDATA); p != std::string::npos)
            qrCode.erase(p, kInicioCDATA.size());
        // The end marker is searched only after the start marker has been erased, so its position
        // fits the shortened text. Each marker is removed on its own, and an address without them
        // is kept as it came.
        if (const std::size_t p = qrCode.find(kFimCDATA); p != std::string::npos) qrCode.erase(p, kFimCDATA.size());
        NFe().infNFeSupl.qrCode = qrCode;
        NFe().infNFeSupl.urlChave = Str("urlChave");
    }
}

// Without a protocol group procNFe stays as it was. The cStat stored here is the code that
// NotaFiscal's Confirmada, Processada and Cancelada judge.
void TNFeR::LerProtNFe() {
    if (Leitor.rExtrai(1, "protNFe").empty()) return;
    TProcNFe& proc = NFe().procNFe;
    proc.tpAmb = Via(StrToTpAmb, Str("tpAmb"));
    proc.verAplic = Str("verAplic");
    proc.chNFe = Str("chNFe");
    proc.dhRecbto = Dat(tcDatHor, "dhRecbto");
    proc.nProt = Str("nProt");
    proc.digVal = Str("digVal");
    proc.cStat = Int("cStat");
    proc.xMotivo = Str("xMotivo");
    proc.cMsg = Int("cMsg");
    proc.xMsg = Str("xMsg");
}

}  // namespace zori
