/*
 * Writes the receipt query and reads its answer. The group names are built from tagGrupoMsg, so
 * one code serves any document kind that follows the same pattern. Reading goes in two stages: the
 * answer's own fields first, from the text ahead of the first protocol, then, for status 104, one
 * list item per protocol.
 */
#include "webservices/mensagens/ConsReciDFe.h"

#include "platform/StrUtils.h"

namespace zori {

using enum TpcnTipoCampo;

TConsReciDFe::TConsReciDFe(std::string_view AVersao, std::string_view AtagGrupoMsg, std::string_view ANameSpace)
    : Versao(AVersao), NameSpace(ANameSpace), tagGrupoMsg(AtagGrupoMsg) {}

bool TConsReciDFe::GerarXML() {
    Gerador.IniciarDocumento();
    // The opening tag carries the namespace declaration and the version as attributes; the closing
    // call below repeats only the name.
    Gerador.wGrupo("consReci" + tagGrupoMsg + " " + NameSpace + " versao=\"" + Versao + "\"");
    Gerador.wCampo(tcStr, "BP03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb), "Identificação do Ambiente");
    Gerador.wCampo(tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
    Gerador.wGrupo("/consReci" + tagGrupoMsg);
    return Gerador.ListaDeAlertas.empty();
}

std::string TConsReciDFe::ObterNomeArquivo() const { return OnlyNumber(nRec) + "-ped-rec.xml"; }

bool TRetConsReciDFe::LerXML() {
    try {
        // With "NFe" these are "retConsReciNFe" and "protNFe"; the key field further down becomes
        // "chNFe".
        const std::string raiz = "retConsReci" + tagGrupoMsg;
        const std::string protocolo = "prot" + tagGrupoMsg;
        Leitor.Grupo = Leitor.Arquivo;
        const std::string grupo = Leitor.rExtrai(1, raiz);
        if (grupo.empty()) return false;
        // A protocol holds fields of the same names: only what comes before the first one is
        // the answer's own.
        Leitor.Grupo = grupo.substr(0, grupo.find("<" + protocolo));
        const auto campo = [&](TpcnTipoCampo tipo, std::string_view tag) { return Leitor.rCampo(tipo, tag); };
        versao = Leitor.rAtributo("versao", raiz);
        bool ok = false;
        tpAmb = StrToTpAmb(ok, campo(tcStr, "tpAmb").Texto());
        verAplic = campo(tcStr, "verAplic").Texto();
        nRec = campo(tcStr, "nRec").Texto();
        cStat = campo(tcInt, "cStat").Inteiro();
        xMotivo = campo(tcStr, "xMotivo").Texto();
        cUF = campo(tcInt, "cUF").Inteiro();
        cMsg = campo(tcInt, "cMsg").Inteiro();
        xMsg = campo(tcStr, "xMsg").Texto();

        // Emptied before the status is tested, so that a reader used again for a batch still in
        // process (105) does not keep the protocols of an earlier answer.
        ProtDFe.Clear();
        if (cStat != 104) return true;
        // One pass over the protocols, however many the answer holds.
        Leitor.PercorrerGrupos(1, protocolo, protocolo, [&] {
            TProtDFeCollectionItem& item = ProtDFe.New();
            item.XMLprotDFe = Leitor.Grupo;
            // A protocol without infProt keeps its place in the list, with only XMLprotDFe filled.
            if (Leitor.rExtrai(2, "infProt").empty()) return true;
            item.Id = Leitor.rAtributo("Id", "infProt");
            item.tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").Texto());
            item.verAplic = Leitor.rCampo(tcStr, "verAplic").Texto();
            item.chDFe = Leitor.rCampo(tcStr, "ch" + tagGrupoMsg).Texto();
            item.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").DataHora();
            item.nProt = Leitor.rCampo(tcStr, "nProt").Texto();
            item.digVal = Leitor.rCampo(tcStr, "digVal").Texto();
            item.cStat = Leitor.rCampo(tcInt, "cStat").Inteiro();
            item.xMotivo = Leitor.rCampo(tcStr, "xMotivo").Texto();
            item.cMsg = Leitor.rCampo(tcInt, "cMsg").Inteiro();
            item.xMsg = Leitor.rCampo(tcStr, "xMsg").Texto();
            return true;
        });
        return true;
    } catch (const std::exception&) {
        // What was read before the failure stays in the fields, so the result must be tested
        // before they are used.
        return false;
    }
}

}  // namespace zori
