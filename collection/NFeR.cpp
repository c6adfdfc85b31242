/*
 * Drives the reading of one document into the model: LerXml runs the group readers in a fixed
 * order, and the ones here cover the frame, identification, issuer, recipient, places and autXML
 * entries. The readers share the text reader Leitor, whose current group they move with rExtrai or
 * PercorrerGrupos before taking fields from it, so what a field call returns depends on the last
 * group selected. LerFrame has to run first because it sets FVersao, on which the version tests
 * through Desde rest. InstalarLeitorNFe hooks the reader into TNFe, with a new TNFeR for each
 * text.
 */
#include "collection/NFeR.h"

#include "model/ConversaoNFe.h"
#include "model/ConversaoReferencia.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using enum TpcnTipoCampo;

constexpr int cCodigoBrasil = 1058;

}  // namespace

// LerIde must precede LerItens, because LerIPI picks its default situation code from Ide.tpNF.
// Failures leave by exception, so false is never returned.
bool TNFeR::LerXml() {
    LerFrame();
    LerIde();
    LerEmit();
    LerAvulsa();
    LerDest();
    LerLocais();
    LerautXML();
    LerItens();
    LerTotal();
    LerTransp();
    LerCobr();
    LerPag();
    LerInfAdic();
    LerGruposFinais();
    LerCana();
    LerSignature();
    LerProtNFe();
    return true;
}

void TNFeR::LerFrame() {
    Leitor.Grupo = Leitor.Arquivo;

    NFe().infNFe.ID = Leitor.rAtributo("Id=", "infNFe");
    // An Id without a digit counts as missing, so a bare "NFe" is refused. The value is already in
    // the model when the exception is raised.
    if (OnlyNumber(NFe().infNFe.ID).empty()) throw EZORiException("Não encontrei o atributo: Id");

    const auto versao = LerNumeroDecimal(Leitor.rAtributo("versao=", "infNFe"));
    // Both an empty result and -1 count as missing. With version 3.10, Desde(3) holds and Desde(4)
    // does not.
    if (!versao || *versao == -1) throw EZORiException("Não encontrei o atributo: versao");
    NFe().infNFe.Versao = *versao;
    FVersao = *versao;
}

void TNFeR::LerIde() {
    if (Leitor.rExtrai(1, "ide").empty()) return;
    TIde& ide = NFe().Ide;
    ide.cUF = Int("cUF");
    ide.cNF = Int("cNF");
    // Zero, which is also what Int gives for an absent tag, is stored as -2.
    if (ide.cNF == 0) ide.cNF = -2;
    ide.natOp = Str("natOp");
    ide.indPag = Via(StrToIndpag, Str("indPag"));
    ide.modelo = Int("mod");
    ide.serie = Int("serie");
    ide.nNF = Int("nNF");
    // From version 3 on, one tag carries date and time together. Before that the exit time has a
    // tag of its own, and no issue time is read.
    if (Desde(3)) {
        ide.dEmi = Dat(tcDatHor, "dhEmi");
        ide.dSaiEnt = Dat(tcDatHor, "dhSaiEnt");
    } else {
        ide.dEmi = Dat(tcDat, "dEmi");
        ide.dSaiEnt = Dat(tcDat, "dSaiEnt");
        ide.hSaiEnt = Dat(tcHor, "hSaiEnt");
    }
    ide.tpNF = Via(StrToTpNF, Str("tpNF"));
    if (Desde(3)) ide.idDest = Via(StrToDestinoOperacao, Str("idDest"));
    ide.cMunFG = Int("cMunFG");
    ide.tpImp = Via(StrToTpImp, Str("tpImp"));
    ide.tpEmis = Via(StrToTpEmis, Str("tpEmis"));
    ide.cDV = Int("cDV");
    ide.tpAmb = Via(StrToTpAmb, Str("tpAmb"));
    ide.finNFe = Via(StrToFinNFe, Str("finNFe"));
    if (Desde(3)) {
        ide.indFinal = Via(StrToConsumidorFinal, Str("indFinal"));
        ide.indPres = Via(StrToPresencaComprador, Str("indPres"));
    }
    if (Desde(4)) ide.indIntermed = Via(StrToIndIntermed, Str("indIntermed"));
    ide.procEmi = Via(StrToprocEmi, Str("procEmi"));
    ide.verProc = Str("verProc");
    ide.dhCont = Dat(tcDatHor, "dhCont");
    ide.xJust = Str("xJust");
    LerNFref();
}

void TNFeR::LerNFref() {
    Leitor.rExtrai(1, "ide");
    TNFrefCollection& referencias = NFe().Ide.NFref;
    referencias.Clear();
    Leitor.PercorrerGrupos(2, "NFref", "", [&] {
        TNFrefCollectionItem& ref = referencias.New();
        ref.refNFe = Esp("refNFe");
        ref.refNFeSig = Esp("refNFeSig");
        // One reference holds one alternative, so every field is read from NFref itself.
        if (!Trim(Esp("refNF")).empty()) {
            ref.RefNF.cUF = Int("cUF");
            ref.RefNF.AAMM = Esp("AAMM");
            ref.RefNF.CNPJ = Esp("CNPJ");
            ref.RefNF.modelo = Int("mod");
            ref.RefNF.serie = Int("serie");
            ref.RefNF.nNF = Int("nNF");
        }
        if (!Trim(Esp("refNFP")).empty()) {
            ref.RefNFP.cUF = Int("cUF");
            ref.RefNFP.AAMM = Esp("AAMM");
            ref.RefNFP.CNPJCPF = Leitor.rCampoCNPJCPF();
            ref.RefNFP.IE = Esp("IE");
            // Int drops leading zeros before the number goes back to text: "04" is stored as "4",
            // and an absent mod as "0".
            ref.RefNFP.modelo = std::to_string(Int("mod"));
            ref.RefNFP.serie = Int("serie");
            ref.RefNFP.nNF = Int("nNF");
        }
        ref.refCTe = Esp("refCTe");
        ref.RefECF.modelo = Via(StrToECFModRef, Str("mod"));
        ref.RefECF.nECF = Str("nECF");
        ref.RefECF.nCOO = Str("nCOO");
        return true;
    });
}

namespace {

// The issuer's and the recipient's address: a missing country is Brazil.
void LerEndereco(TLeitor& leitor, TEnderecoNFe& endereco) {
    // These do the work of Str and Int, which are private to TNFeR and out of reach of this free
    // function.
    const auto str = [&](std::string_view tag) { return leitor.rCampo(tcStr, tag).Texto(); };
    const auto num = [&](std::string_view tag) { return leitor.rCampo(tcInt, tag).Inteiro(); };
    endereco.xLgr = str("xLgr");
    endereco.nro = str("nro");
    endereco.xCpl = str("xCpl");
    endereco.xBairro = str("xBairro");
    endereco.cMun = num("cMun");
    endereco.xMun = str("xMun");
    endereco.UF = str("UF");
    endereco.CEP = num("CEP");
    endereco.cPais = num("cPais");
    if (endereco.cPais == 0) endereco.cPais = cCodigoBrasil;
    endereco.xPais = str("xPais");
    if (endereco.xPais.empty()) endereco.xPais = "BRASIL";
    endereco.fone = str("fone");
}

}  // namespace

void TNFeR::LerEmit() {
    if (Leitor.rExtrai(1, "emit").empty()) return;
    TEmit& emit = NFe().Emit;
    emit.CNPJCPF = Leitor.rCampoCNPJCPF();
    emit.xNome = Str("xNome");
    emit.xFant = Str("xFant");
    emit.IE = Str("IE");
    emit.IEST = Str("IEST");
    emit.IM = Str("IM");
    emit.CNAE = Str("CNAE");
    emit.CRT = Via(StrToCRT, Str("CRT"));
    // emit is put back at level 1 so that enderEmit is searched inside it.
    Leitor.rExtrai(1, "emit");
    if (!Leitor.rExtrai(2, "enderEmit").empty()) LerEndereco(Leitor, emit.EnderEmit);
}

void TNFeR::LerAvulsa() {
    if (Leitor.rExtrai(1, "avulsa").empty()) return;
    TAvulsa& avulsa = NFe().Avulsa;
    avulsa.CNPJ = Str("CNPJ");
    avulsa.xOrgao = Str("xOrgao");
    avulsa.matr = Str("matr");
    avulsa.xAgente = Str("xAgente");
    avulsa.fone = Str("fone");
    avulsa.UF = Str("UF");
    avulsa.nDAR = Str("nDAR");
    avulsa.dEmi = Dat(tcDat, "dEmi");
    avulsa.vDAR = Dec(tcDe2, "vDAR");
    avulsa.repEmi = Str("repEmi");
    avulsa.dPag = Dat(tcDat, "dPag");
}

void TNFeR::LerDest() {
    TDest& dest = NFe().Dest;
    if (Leitor.rExtrai(1, "dest").empty()) {
        // Without a dest group the recipient is marked as a non-contributor, and the other
        // recipient fields keep what the model held.
        dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    if (Desde(3)) dest.idEstrangeiro = Str("idEstrangeiro");
    dest.xNome = Str("xNome");
    if (Desde(3)) dest.indIEDest = Via(StrToindIEDest, Str("indIEDest"));
    dest.IE = Str("IE");
    dest.ISUF = Str("ISUF");
    if (Desde(3)) dest.IM = Str("IM");
    dest.Email = Str("email");
    Leitor.rExtrai(1, "dest");
    if (!Leitor.rExtrai(2, "enderDest").empty()) LerEndereco(Leitor, dest.EnderDest);
}

void TNFeR::LerLocais() {
    // Unlike LerEndereco, this applies no country default: an absent cPais stays 0 and an absent
    // xPais stays empty.
    const auto lerLocal = [this](std::string_view grupo, TLocalNFe& local) {
        if (Leitor.rExtrai(1, grupo).empty()) return;
        local.CNPJCPF = Leitor.rCampoCNPJCPF();
        local.xNome = Str("xNome");
        local.xLgr = Str("xLgr");
        local.nro = Str("nro");
        local.xCpl = Str("xCpl");
        local.xBairro = Str("xBairro");
        local.cMun = Int("cMun");
        local.xMun = Str("xMun");
        local.UF = Str("UF");
        local.CEP = Int("CEP");
        local.cPais = Int("cPais");
        local.xPais = Str("xPais");
        local.fone = Str("fone");
        local.Email = Str("email");
        local.IE = Str("IE");
    };
    lerLocal("retirada", NFe().Retirada);
    lerLocal("entrega", NFe().Entrega);
}

void TNFeR::LerautXML() {
    NFe().autXML.Clear();
    Leitor.PercorrerGrupos(1, "autXML", "", [&] {
        NFe().autXML.New().CNPJCPF = Leitor.rCampoCNPJCPF();
        return true;
    });
}

}  // namespace zori

namespace zori {

void InstalarLeitorNFe() {
    // The lambda captures nothing, so no version or text carries over between documents. The text
    // is copied into the reader, and the view only has to last for the call. LerXml's result can
    // be dropped because errors surface as exceptions, which pass on to the caller.
    TNFe::InstalarLeitor([](TNFe& modelo, std::string_view xml) {
        TNFeR leitor(modelo);
        leitor.Leitor.Arquivo = std::string(xml);
        leitor.LerXml();
    });
}

}  // namespace zori
