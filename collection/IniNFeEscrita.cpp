/*
 * Turns a document model into INI text in two stages: one writer object fills an in-memory INI
 * object section by section, and the result is then joined into a single string. Sections come out
 * in the order they were first written, so the order of the calls in Gerar fixes the order of the
 * text. The tables handed to EscreverCampos hold the keys, while the methods here decide which
 * groups are written and how their sections are named. List counters come from TNumeracao, which
 * throws once a list outgrows its digits; as the text is built last, a failure returns no partial
 * result.
 */
#include "collection/IniNFeEscrita.h"

#include "collection/IniNFeSecoes.h"
#include "model/VerificacaoChave.h"
#include "platform/IniFile.h"
#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"

namespace zori {
namespace {

using namespace ini;

constexpr std::string_view kCRLF = "\r\n";

// Hands out the numbers of one list's sections and refuses one its counter cannot show.
class TNumeracao {
public:
    TNumeracao(std::string_view lista, int largura) : lista_(lista), largura_(largura) {}
    int Proximo() {
        // The counter moves before the test, so the first call gives 1 and the whole range is
        // usable: with a width of 2, call 99 returns 99 and call 100 throws. Without the limit, a
        // longer number would break the fixed width from which the reader rebuilds the names.
        if (++ultimo_ > MaximoDoContador(largura_))
            throw EZORiNFeException("A lista " + std::string(lista_) + " tem mais de " +
                                    std::to_string(MaximoDoContador(largura_)) +
                                    " entradas, mais do que a forma INI pode numerar.");
        return ultimo_;
    }
    // Number given to the latest entry, 0 before the first. Nested lists use it as their parent
    // counter, so it has to be read after the parent section has been named.
    int Ultimo() const { return ultimo_; }
    int Largura() const { return largura_; }

private:
    // A view, not a copy, so the text passed in must outlive the object. The prefixes used in this
    // code are string literals, which do.
    std::string_view lista_;
    int largura_;
    int ultimo_ = 0;
};

// Joins the INI object's sections and keys in the order they were first written.
std::string ComoTexto(const TMemIniFile& ini) {
    std::string texto;
    for (const std::string& secao : ini.ReadSections()) {
        texto.append("[").append(secao).append("]").append(kCRLF);
        // A key with an empty value still gives a line, ending right after the equals sign.
        // Nothing is escaped here; the value goes out as the INI object returns it.
        for (const std::string& chave : ini.ReadSection(secao))
            texto.append(chave).append("=").append(ini.ReadString(secao, chave, "")).append(kCRLF);
    }
    return texto;
}

// Text made of spaces alone counts as blank, so a reference whose first identifier holds only
// spaces is judged by its next one.
bool EmBranco(std::string_view texto) { return Trim(texto).empty(); }

class TEscritaIni {
public:
    explicit TEscritaIni(const TNFe& nfe) : nfe_(nfe) {}

    // The INI object is not cleared here, so one TEscritaIni serves one run. Moving a call changes
    // the order of the sections in the text.
    std::string Gerar() {
        EscreverCampos(ini_, "infNFe", nfe_.infNFe, cCamposInfNFe);
        EscreverCampos(ini_, "Identificacao", nfe_.Ide, cCamposIde);
        EscreverReferencias();
        EscreverParticipantes();
        TNumeracao itens("Produto", 3);
        // The item number leads the names of all sections that belong to the item: item 2 owns
        // Produto002, ICMS002 and, for its first NVE entry, NVE002001. The 1000th item throws.
        for (const TDetCollectionItem& item : nfe_.Det) EscreverItem(item, itens.Proximo());
        EscreverTotais();
        EscreverTransporte();
        EscreverCobrancaEPagamentos();
        EscreverInformacoes();
        return ComoTexto(ini_);
    }

private:
    // Each entry of `lista` as the next numbered section below `prefixo`, under
    // `contadores` of the enclosing entries.
    template <class Lista, class Campos>
    void EscreverLista(std::string_view prefixo, std::initializer_list<TContador> contadores, int largura,
                       const Lista& lista, const Campos& campos) {
        // The numbering is local to the call, so it starts again at 1 for each parent: the first
        // seal of volume 2 is Lacre002001 whatever volume 1 held. An empty list writes no section.
        TNumeracao numeracao(prefixo, largura);
        for (const auto& entrada : lista) EscreverCampos(ini_, Nome(prefixo, contadores, numeracao), entrada, campos);
    }

    static std::string Nome(std::string_view prefixo, std::initializer_list<TContador> contadores,
                            TNumeracao& numeracao) {
        // The parent counters are placed first and the entry's own number is appended: the second
        // DI of item 1 becomes DI001 plus 002, so DI001002. Each call uses up a number, so a
        // caller that needs the name again must keep it instead of calling twice.
        std::string nome = NomeNumerado(prefixo, contadores);
        return nome + IntToStrZero(numeracao.Proximo(), numeracao.Largura());
    }

    // Each reference under the kind its first filled identifier says; one with nothing to
    // say writes no section and takes no number.
    void EscreverReferencias() {
        TNumeracao numeracao("NFRef", 3);
        // The number is drawn inside this helper, after a kind has been chosen. That is what keeps
        // the numbering free of gaps when a reference without identifiers is passed over.
        const auto escrever = [&](std::string_view tipo, const auto& grupo, const auto& campos) {
            const std::string nome = Nome("NFRef", {}, numeracao);
            ini_.WriteString(nome, "Tipo", tipo);
            EscreverCampos(ini_, nome, grupo, campos);
        };
        // The order of the tests is the precedence between identifiers: a reference holding both
        // refNFe and refCTe is written as NFe, and its refCTe is not written.
        for (const TNFrefCollectionItem& ref : nfe_.Ide.NFref) {
            if (!EmBranco(ref.refNFe))
                escrever("NFe", ref, cCamposRefNFe);
            else if (!EmBranco(ref.refNFeSig))
                escrever("NFe", ref, cCamposRefNFeSig);
            else if (!EmBranco(ref.RefNF.CNPJ))
                escrever("NF", ref.RefNF, cCamposRefNF);
            else if (!EmBranco(ref.RefNFP.CNPJCPF))
                escrever("NFP", ref.RefNFP, cCamposRefNFP);
            else if (!EmBranco(ref.refCTe))
                escrever("CTe", ref, cCamposRefCTe);
            else if (!EmBranco(ref.RefECF.nCOO))
                escrever("ECF", ref.RefECF, cCamposRefECF);
        }
    }

    void EscreverParticipantes() {
        EscreverCampos(ini_, "Emitente", nfe_.Emit, cCamposEmit);
        // The address goes into the same section as the party itself, which is also where the
        // reader looks for both.
        EscreverCampos(ini_, "Emitente", nfe_.Emit.EnderEmit, cCamposEndereco);
        if (!nfe_.Avulsa.CNPJ.empty()) EscreverCampos(ini_, "Avulsa", nfe_.Avulsa, cCamposAvulsa);
        EscreverCampos(ini_, "Destinatario", nfe_.Dest, cCamposDest);
        EscreverCampos(ini_, "Destinatario", nfe_.Dest.EnderDest, cCamposEndereco);
        if (!nfe_.Retirada.CNPJCPF.empty()) EscreverCampos(ini_, "Retirada", nfe_.Retirada, cCamposLocal);
        if (!nfe_.Entrega.CNPJCPF.empty()) EscreverCampos(ini_, "Entrega", nfe_.Entrega, cCamposLocal);
    }

    void EscreverItem(const TDetCollectionItem& item, int i) {
        const TContador doItem{i, 3};
        const TProd& prod = item.Prod;
        EscreverCampos(ini_, NomeNumerado("Produto", {doItem}), item, cCamposProduto);

        TNumeracao nves("NVE", 3);
        for (const TNVECollectionItem& nve : prod.NVE) {
            // The test comes before Nome, so an entry without its identifier takes no number. It
            // also ends the list; the batches and import declarations below follow the same rule.
            if (nve.NVE.empty()) break;
            EscreverCampos(ini_, Nome("NVE", {doItem}, nves), nve, cCamposNVE);
        }
        TNumeracao lotes("Rastro", 3);
        for (const TRastroCollectionItem& lote : prod.rastro) {
            if (lote.nLote.empty()) break;
            EscreverCampos(ini_, Nome("Rastro", {doItem}, lotes), lote, cCamposRastro);
        }
        TNumeracao declaracoes("DI", 3);
        for (const TDICollectionItem& di : prod.DI) {
            if (di.nDi.empty()) break;
            EscreverCampos(ini_, Nome("DI", {doItem}, declaracoes), di, cCamposDI);
            // Ultimo still holds the number just given to this declaration, so the additions of
            // DI001002 are named LADI001002001, LADI001002002 and so on. Numbering the next
            // declaration first would attach them to the wrong parent.
            EscreverLista("LADI", {doItem, {declaracoes.Ultimo(), 3}}, 3, di.adi, cCamposAdicao);
        }
        // The reader takes an export detail by any of its three identifiers.
        TNumeracao exportacoes("detExport", 3);
        for (const TdetExportCollectionItem& exportacao : prod.detExport) {
            // Unlike the lists above, an entry without identifiers is skipped and the loop goes
            // on; later entries close up, so the second one written is 002 even if it was third in
            // the model.
            if (exportacao.nDraw.empty() && exportacao.nRE.empty() && exportacao.chNFe.empty()) continue;
            EscreverCampos(ini_, Nome("detExport", {doItem}, exportacoes), exportacao, cCamposDetExport);
        }
        if (item.pDevol > 0) EscreverCampos(ini_, NomeNumerado("impostoDevol", {doItem}), item, cCamposImpostoDevol);
        if (!prod.veicProd.chassi.empty())
            EscreverCampos(ini_, NomeNumerado("Veiculo", {doItem}), prod.veicProd, cCamposVeiculo);
        EscreverMedicamentos(prod, doItem);
        EscreverLista("Arma", {doItem}, 3, prod.arma, cCamposArma);
        // The fuel code decides for the whole group: at zero, the origins, CIDE, encerrante and
        // the ICMS sections of the fuel are left out too.
        if (prod.comb.cProdANP > 0) EscreverCombustivel(prod.comb, doItem);
        EscreverLista("gCred", {doItem}, 1, prod.CredPresumido, cCamposCredPresumido);
        EscreverImpostos(item, doItem);
    }

    void EscreverMedicamentos(const TProd& prod, TContador doItem) {
        TNumeracao medicamentos("Medicamento", 3);
        for (const TmedCollectionItem& med : prod.med) {
            const std::string nome = Nome("Medicamento", {doItem}, medicamentos);
            // The layout version picks one of two tables for the same section, and the price table
            // is then added to it. The name is kept in a variable because a second call to Nome
            // would open a new section.
            if (nfe_.infNFe.Versao >= 4.0)
                EscreverCampos(ini_, nome, med, cCamposMedicamento400);
            else
                EscreverCampos(ini_, nome, med, cCamposMedicamentoAnterior);
            EscreverCampos(ini_, nome, med, cCamposMedicamentoPreco);
        }
    }

    void EscreverCombustivel(const TComb& comb, TContador doItem) {
        EscreverCampos(ini_, NomeNumerado("Combustivel", {doItem}), comb, cCamposCombustivel);
        EscreverLista("origComb", {doItem}, 2, comb.origComb, cCamposOrigComb);
        EscreverCampos(ini_, NomeNumerado("CIDE", {doItem}), comb.CIDE, cCamposCIDE);
        EscreverCampos(ini_, NomeNumerado("encerrante", {doItem}), comb.encerrante, cCamposEncerrante);
        EscreverCampos(ini_, NomeNumerado("ICMSComb", {doItem}), comb.ICMS, cCamposICMSComb);
        if (comb.ICMSInter.vBCICMSSTDest > 0)
            EscreverCampos(ini_, NomeNumerado("ICMSInter", {doItem}), comb.ICMSInter, cCamposICMSInter);
        if (comb.ICMSCons.vBCICMSSTCons > 0)
            EscreverCampos(ini_, NomeNumerado("ICMSCons", {doItem}), comb.ICMSCons, cCamposICMSCons);
    }

    void EscreverImpostos(const TDetCollectionItem& item, TContador doItem) {
        const TImposto& imposto = item.Imposto;
        // ICMS, ICMSUFDEST, PIS and COFINS go to EscreverCampos without a test; the other groups
        // in this method need a filled text or a positive amount first.
        EscreverCampos(ini_, NomeNumerado("ICMS", {doItem}), imposto.ICMS, cCamposICMS);
        EscreverCampos(ini_, NomeNumerado("ICMSUFDEST", {doItem}), imposto.ICMSUFDest, cCamposICMSUFDest);
        if (!imposto.IPI.cEnq.empty()) EscreverCampos(ini_, NomeNumerado("IPI", {doItem}), imposto.IPI, cCamposIPI);
        if (imposto.II.vBc > 0) EscreverCampos(ini_, NomeNumerado("II", {doItem}), imposto.II, cCamposII);
        EscreverCampos(ini_, NomeNumerado("PIS", {doItem}), imposto.PIS, cCamposPIS);
        // Substitution by quantity has no base, so either one makes the group.
        if (imposto.PISST.vBc > 0 || imposto.PISST.qBCProd > 0)
            EscreverCampos(ini_, NomeNumerado("PISST", {doItem}), imposto.PISST, cCamposPISST);
        EscreverCampos(ini_, NomeNumerado("COFINS", {doItem}), imposto.COFINS, cCamposCOFINS);
        if (imposto.COFINSST.vBC > 0 || imposto.COFINSST.qBCProd > 0)
            EscreverCampos(ini_, NomeNumerado("COFINSST", {doItem}), imposto.COFINSST, cCamposCOFINSST);
        if (imposto.ISSQN.vBC > 0) EscreverCampos(ini_, NomeNumerado("ISSQN", {doItem}), imposto.ISSQN, cCamposISSQN);
        if (!item.obsCont.xTexto.empty())
            EscreverCampos(ini_, NomeNumerado("obsContItem", {doItem}), item.obsCont, cCamposObsItem);
        if (!item.obsFisco.xTexto.empty())
            EscreverCampos(ini_, NomeNumerado("obsFiscoItem", {doItem}), item.obsFisco, cCamposObsItem);
    }

    void EscreverTotais() {
        EscreverCampos(ini_, "Total", nfe_.Total.ICMSTot, cCamposTotal);
        EscreverCampos(ini_, "ISSQNtot", nfe_.Total.ISSQNtot, cCamposISSQNtot);
        EscreverCampos(ini_, "retTrib", nfe_.Total.retTrib, cCamposRetTrib);
    }

    void EscreverTransporte() {
        EscreverCampos(ini_, "Transportador", nfe_.Transp, cCamposTransportador);
        TNumeracao autorizados("autXML", 2);
        // The width of 2 gives autXML01 to autXML99, and the 100th entry throws.
        for (const TautXMLCollectionItem& autorizado : nfe_.autXML)
            ini_.WriteString(Nome("autXML", {}, autorizados), "CNPJCPF", EscreverTexto(autorizado.CNPJCPF));
        EscreverLista("Reboque", {}, 3, nfe_.Transp.Reboque, cCamposReboque);
        TNumeracao volumes("Volume", 3);
        for (const TVolCollectionItem& volume : nfe_.Transp.Vol) {
            EscreverCampos(ini_, Nome("Volume", {}, volumes), volume, cCamposVolume);
            // Seals are numbered under the volume just written, so this call has to stay inside
            // the loop and after the volume's own section.
            EscreverLista("Lacre", {{volumes.Ultimo(), 3}}, 3, volume.Lacres, cCamposLacre);
        }
    }

    void EscreverCobrancaEPagamentos() {
        EscreverCampos(ini_, "Fatura", nfe_.Cobr.Fat, cCamposFatura);
        EscreverLista("Duplicata", {}, 3, nfe_.Cobr.Dup, cCamposDuplicata);
        TNumeracao pagamentos("pag", 3);
        std::string ultimo;
        for (const TpagCollectionItem& pagamento : nfe_.pag) {
            // Overwritten on each pass, so after the loop it names the last payment's section:
            // with three payments that is pag003, where vTroco is added. It stays empty when the
            // list is empty.
            ultimo = Nome("pag", {}, pagamentos);
            EscreverCampos(ini_, ultimo, pagamento, cCamposPagamento);
        }
        // The change rides on the last payment; without any payment there is nowhere to
        // put it, and a document without payments has no change to give.
        if (!ultimo.empty()) ini_.WriteString(ultimo, "vTroco", EscreverDecimal(nfe_.pag.vTroco));
        EscreverCampos(ini_, "infIntermed", nfe_.infIntermed, cCamposInfIntermed);
    }

    void EscreverInformacoes() {
        const TInfAdic& infAdic = nfe_.InfAdic;
        EscreverCampos(ini_, "DadosAdicionais", infAdic, cCamposDadosAdicionais);
        EscreverLista("InfAdic", {}, 3, infAdic.obsCont, cCamposObservacao);
        EscreverLista("ObsFisco", {}, 3, infAdic.obsFisco, cCamposObservacao);
        EscreverLista("procRef", {}, 3, infAdic.procRef, cCamposProcRef);
        // Either state is enough, as layouts differ in which of the two they fill.
        if (!nfe_.exporta.UFembarq.empty() || !nfe_.exporta.UFSaidaPais.empty())
            EscreverCampos(ini_, "Exporta", nfe_.exporta, cCamposExporta);
        // The reader takes a purchase by any of its three references.
        const TCompra& compra = nfe_.compra;
        if (!compra.xNEmp.empty() || !compra.xPed.empty() || !compra.xCont.empty())
            EscreverCampos(ini_, "Compra", compra, cCamposCompra);
        EscreverCampos(ini_, "cana", nfe_.cana, cCamposCana);
        EscreverLista("forDia", {}, 3, nfe_.cana.fordia, cCamposForDia);
        EscreverLista("deduc", {}, 3, nfe_.cana.deduc, cCamposDeduc);
        EscreverCampos(ini_, "infRespTec", nfe_.infRespTec, cCamposInfRespTec);
        EscreverCampos(ini_, "procNFe", nfe_.procNFe, cCamposProcNFe);
    }

    // A reference to the caller's document, which must stay alive while the writer is in use.
    const TNFe& nfe_;
    TMemIniFile ini_;
};

}  // namespace

std::string GerarNFeIni(const TNFe& nfe, std::string_view prefixoModelo) {
    // Checked before any section is built, so an invalid key stops the work at once.
    if (!auxiliar::ValidarChave(nfe.infNFe.ID))
        throw EZORiNFeException(std::string(prefixoModelo) + " Inconsistente para gerar INI. Chave Inválida.");
    return TEscritaIni(nfe).Gerar();
}

}  // namespace zori
