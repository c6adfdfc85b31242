/*
 * Fills a document model from its INI form, going through the sections in a fixed order and
 * writing straight into the caller's object. A table passed to LerCampos maps a section's keys to
 * fields, while the methods here settle which section name applies, whether a group is present and
 * where a list ends. Lists are read from number 1 up to the first entry that fails its presence
 * test, so a gap hides whatever follows it. Some steps rely on earlier ones: identification comes
 * before the parties, and an address before the codes derived from it. Several section and key
 * names are accepted for the same data.
 */
#include "collection/IniNFeLeitura.h"

#include <algorithm>

#include "collection/IniArquivoOuString.h"
#include "collection/IniNFeSecoes.h"
#include "platform/IniFile.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using namespace ini;

// The IBGE code of a state, 0 for a text that is not one.
int CodigoDaUF(std::string_view uf) { return std::max(0, UFtoCUF(uf)); }

// Holds references to the model and the defaults, so both must outlive the object. Entries are
// added to the model's lists without clearing them first; a model that already holds entries keeps
// them.
class TLeituraIni {
public:
    TLeituraIni(const TMemIniFile& arquivo, TNFe& nfe, const TPadroesIniNFe& padroes)
        : ini_(arquivo), nfe_(nfe), padroes_(padroes) {}

    void Ler() {
        LerIdentificacao();
        LerReferencias();
        LerParticipantes();
        LerAutorizados();
        // Items have to be numbered without gaps: with Produto001 and Produto003 alone, reading
        // stops at 2 and the third is not reached. The bound is the highest number three digits
        // can show.
        for (int i = 1; i <= MaximoDoContador(3); ++i)
            if (!LerItem(i)) break;
        LerTotais();
        LerTransporte();
        LerCobrancaEPagamentos();
        LerInformacoes();
    }

private:
    // Entries of a list while the next numbered section has its sentinel key filled. A
    // counter of `largura` digits numbers at most 999, 99 or 9 entries; beyond that the
    // names would repeat, so the list ends there.
    template <class NomeDaSecao, class Lista, class Campos>
    void LerLista(NomeDaSecao nomeDe, int largura, std::string_view sentinela, Lista& lista, const Campos& campos) {
        for (int n = 1; n <= MaximoDoContador(largura); ++n) {
            const std::string secao = nomeDe(n);
            // The sentinel is tested before New, so the missing entry that ends the list leaves no
            // empty element behind.
            if (!ini_.Preenchido(secao, sentinela)) break;
            LerCampos(ini_, secao, lista.New(), campos);
        }
    }

    // Returns a function from entry number to section name for LerLista: Numerada("Reboque")
    // called with 2 gives Reboque002. The prefix is captured as a view, so pass text that outlives
    // the function, such as a literal.
    static auto Numerada(std::string_view prefixo) {
        return [prefixo](int n) { return NomeNumerado(prefixo, {{n, 3}}); };
    }
    // Same for lists below an item, with the item number always in three digits and the entry in
    // the given width: prefix origComb, item 1, width 2 and entry 3 give origComb00103.
    static auto DoItem(std::string_view prefixo, int item, int largura = 3) {
        return [prefixo, item, largura](int n) { return NomeNumerado(prefixo, {{item, 3}, {n, largura}}); };
    }

    void LerIdentificacao() {
        bool ok = false;
        // The version, and tpEmis and tpAmb below, fall back on the defaults supplied by the
        // caller, which is why they are read one by one and not left to the table alone.
        nfe_.infNFe.Versao = LerFlutuanteOuPadrao(ini_.Ler("infNFe", "versao", padroes_.Versao), padroes_.Versao);
        const std::string secao = ini_.Secao("Identificacao", "ide");
        LerCampos(ini_, secao, nfe_.Ide, cCamposIde);
        nfe_.Ide.tpEmis = StrToTpEmis(ok, ini_.Ler(secao, "tpEmis", padroes_.tpEmis));
        nfe_.Ide.tpAmb = StrToTpAmb(ok, ini_.Ler(secao, "tpAmb", padroes_.tpAmb));
    }

    // The kind of a reference whose Tipo is not given, from the first identifier it holds.
    std::string TipoInferido(const std::string& secao) const {
        // The first filled key wins, so the order matters. CNPJ comes last because other kinds can
        // hold it too: a section with IE and CNPJ is taken as NFP, one with CNPJ and none of the
        // others as NF. The kinds are in capitals to match the comparison in LerReferencias.
        static constexpr std::pair<std::string_view, std::string_view> cIdentificadores[] = {
            {"refNFe", "NFE"}, {"refNFeSig", "NFE"}, {"refCTe", "CTE"}, {"nECF", "ECF"}, {"IE", "NFP"}, {"CNPJ", "NF"}};
        for (const auto& [chave, tipo] : cIdentificadores)
            if (ini_.Preenchido(secao, chave)) return std::string(tipo);
        // An empty kind tells LerReferencias that there is no further reference.
        return {};
    }

    void LerReferencias() {
        for (int n = 1; n <= MaximoDoContador(3); ++n) {
            const std::string secao = NomeNumerado("NFref", {{n, 3}});
            // Put in capitals so that the spelling the writer uses, such as NFe or CTe, matches
            // the comparisons below.
            std::string tipo = UpperCase(ini_.Ler(secao, "Tipo"));
            if (tipo.empty()) tipo = TipoInferido(secao);
            if (tipo.empty()) break;
            // The entry is added before the kind is compared, so a Tipo outside the known ones
            // still counts as a reference and lets the list go on, with no table read into it.
            TNFrefCollectionItem& ref = nfe_.Ide.NFref.New();
            // The kind does not say which of the two key fields was given, so both tables are
            // read. The writer likewise uses NFe for both.
            if (tipo == "NFE" || tipo == "SAT") {
                LerCampos(ini_, secao, ref, cCamposRefNFe);
                LerCampos(ini_, secao, ref, cCamposRefNFeSig);
            } else if (tipo == "NF") {
                LerCampos(ini_, secao, ref.RefNF, cCamposRefNF);
            } else if (tipo == "NFP") {
                LerCampos(ini_, secao, ref.RefNFP, cCamposRefNFP);
            } else if (tipo == "CTE") {
                LerCampos(ini_, secao, ref, cCamposRefCTe);
            } else if (tipo == "ECF") {
                LerCampos(ini_, secao, ref.RefECF, cCamposRefECF);
            }
        }
    }

    void LerParticipantes() {
        const std::string emitente = ini_.Secao("Emitente", "emit");
        LerCampos(ini_, emitente, nfe_.Emit, cCamposEmit);
        LerCampos(ini_, emitente, nfe_.Emit.EnderEmit, cCamposEndereco);
        // Needs the address read just above, since the state there supplies the fallback code.
        // CodigoDaUF turns a negative result for an unknown state into 0.
        nfe_.Ide.cUF = LerInteiro(ini_.Ler(emitente, "cUF"), std::to_string(CodigoDaUF(nfe_.Emit.EnderEmit.UF)));
        // A city already given in the identification section is kept; 0 means none was. The
        // issuer's own keys come next, and the city of the issuer's address is the last resort, so
        // both sections must have been read by now.
        if (nfe_.Ide.cMunFG == 0)
            nfe_.Ide.cMunFG =
                LerInteiro(ini_.Ler(emitente, "cMunFG|CidadeCod"), std::to_string(nfe_.Emit.EnderEmit.cMun));

        if (ini_.Preenchido("Avulsa", "CNPJ")) LerCampos(ini_, "Avulsa", nfe_.Avulsa, cCamposAvulsa);

        const std::string destinatario = ini_.Secao("Destinatario", "dest");
        LerCampos(ini_, destinatario, nfe_.Dest, cCamposDest);
        LerCampos(ini_, destinatario, nfe_.Dest.EnderDest, cCamposEndereco);

        if (ini_.Preenchido("Retirada", "CNPJ|CNPJCPF|CPF")) LerCampos(ini_, "Retirada", nfe_.Retirada, cCamposLocal);
        if (ini_.Preenchido("Entrega", "CNPJ|CNPJCPF|CPF")) LerCampos(ini_, "Entrega", nfe_.Entrega, cCamposLocal);
    }

    // Three-digit sections first, then the two digits the writer uses.
    void LerAutorizados() {
        // For entry 7 the name autXML007 is tried first and then autXML07. From 100 on there is no
        // two-digit name to try. The document is reduced to its digits before the test, so a value
        // without digits ends the list just as a missing one does.
        for (int n = 1; n <= MaximoDoContador(3); ++n) {
            std::string documento = OnlyNumber(ini_.Ler(NomeNumerado("autXML", {{n, 3}}), "CNPJ|CNPJCPF|CPF"));
            if (documento.empty() && n <= MaximoDoContador(2))
                documento = OnlyNumber(ini_.Ler(NomeNumerado("autXML", {{n, 2}}), "CNPJ|CNPJCPF|CPF"));
            if (documento.empty()) break;
            nfe_.autXML.New().CNPJCPF = documento;
        }
    }

    // False when the form has no item `i`: a section without any product code.
    bool LerItem(int i) {
        const std::string secao = ini_.Secao(NomeNumerado("Produto", {{i, 3}}), NomeNumerado("det", {{i, 3}}));
        // Tests that the key is given, not that it is filled: a product section with an empty code
        // still counts as an item, whereas the lists below an item ask for a filled key.
        if (!ini_.Valor(secao, "Codigo|cProd")) return false;
        TDetCollectionItem& item = nfe_.Det.New();
        TProd& prod = item.Prod;
        // The item number is the section's counter, not a value read from the section.
        prod.nItem = i;
        LerCampos(ini_, secao, item, cCamposProduto);
        // Taxable unit, quantity and price default to the commercial ones, so these lines must
        // follow the product table. With qCom 10 and no qTrib, qTrib becomes 10; a quantity that
        // was given is kept, even when it is 0.
        prod.uTrib = ini_.Ler(secao, "uTrib", prod.uCom);
        prod.qTrib = LerDecimal(ini_.Ler(secao, "qTrib")).value_or(prod.qCom);
        prod.vUnTrib = LerFlutuante(ini_.Ler(secao, "vUnTrib")).value_or(prod.vUnCom);

        // Width 1 mirrors the writer: the credits of item 1 are gCred0011 to gCred0019.
        LerLista(DoItem("gCred", i, 1), 1, "cCredPresumido", prod.CredPresumido, cCamposCredPresumido);
        LerLista(DoItem("NVE", i), 3, "NVE", prod.NVE, cCamposNVE);
        LerLista(DoItem("rastro", i), 3, "nLote", prod.rastro, cCamposRastro);
        LerDeclaracoesDeImportacao(prod, i);
        LerExportacoes(prod, i);
        const std::string devolucao = NomeNumerado("impostoDevol", {{i, 3}});
        if (ini_.Preenchido(devolucao, "pDevol")) LerCampos(ini_, devolucao, item, cCamposImpostoDevol);
        const std::string veiculo = ini_.Secao(NomeNumerado("Veiculo", {{i, 3}}), NomeNumerado("veicProd", {{i, 3}}));
        if (ini_.Preenchido(veiculo, "Chassi")) LerCampos(ini_, veiculo, prod.veicProd, cCamposVeiculo);
        LerMedicamentos(prod, i);
        LerLista(DoItem("Arma", i), 3, "nSerie", prod.arma, cCamposArma);
        LerCombustivel(prod.comb, i);
        LerImpostos(item, i);
        return true;
    }

    void LerDeclaracoesDeImportacao(TProd& prod, int i) {
        for (int n = 1; n <= MaximoDoContador(3); ++n) {
            const std::string secao = NomeNumerado("DI", {{i, 3}, {n, 3}});
            const std::string numero = ini_.Ler(secao, "NumeroDI|nDi");
            if (numero.empty()) break;
            TDICollectionItem& di = prod.DI.New();
            di.nDi = numero;
            LerCampos(ini_, secao, di, cCamposDI);
            for (int a = 1; a <= MaximoDoContador(3); ++a) {
                // Three counters give item, declaration and addition, so LADI001002003 is the
                // third addition of the second declaration of item 1. The same counters under the
                // prefix adi are accepted as well.
                const std::string adicao = ini_.Secao(NomeNumerado("LADI", {{i, 3}, {n, 3}, {a, 3}}),
                                                      NomeNumerado("adi", {{i, 3}, {n, 3}, {a, 3}}));
                const std::string nAdicao = ini_.Ler(adicao, "nAdicao|NumeroAdicao");
                if (nAdicao.empty()) break;
                TAdiCollectionItem& adi = di.adi.New();
                try {
                    // The strict conversion throws on a bad number. It is caught here because this
                    // is where the section and key are known, and ConversaoFalhou receives both
                    // along with the error.
                    adi.nAdicao = LerInteiroEstrito(nAdicao);
                } catch (const EConversaoLeitor& erro) {
                    ConversaoFalhou(adicao, "nAdicao|NumeroAdicao", erro);
                }
                // Without a sequence number of its own, an addition takes its position in the
                // list, so the third one gets 3.
                adi.nSeqAdi = LerInteiro(ini_.Ler(adicao, "nSeqAdi"), std::to_string(a));
                LerCampos(ini_, adicao, adi, cCamposAdicao);
            }
        }
    }

    // An export detail is there when any of its three identifiers is.
    void LerExportacoes(TProd& prod, int i) {
        for (int n = 1; n <= MaximoDoContador(3); ++n) {
            const std::string secao = NomeNumerado("detExport", {{i, 3}, {n, 3}});
            // The list ends when all three identifiers are missing; a single filled one is enough
            // to go on.
            if (!ini_.Preenchido(secao, "nRE") && !ini_.Preenchido(secao, "chNFe") && !ini_.Preenchido(secao, "nDraw"))
                break;
            LerCampos(ini_, secao, prod.detExport.New(), cCamposDetExport);
        }
    }

    // A medicine written for layout 4.00 is known by its ANVISA code, one written for an
    // older layout by its batch; either keeps the list going, so none of them is lost.
    void LerMedicamentos(TProd& prod, int i) {
        for (int n = 1; n <= MaximoDoContador(3); ++n) {
            const std::string secao =
                ini_.Secao(NomeNumerado("Medicamento", {{i, 3}, {n, 3}}), NomeNumerado("med", {{i, 3}, {n, 3}}));
            if (!ini_.Preenchido(secao, "cProdANVISA") && !ini_.Preenchido(secao, "nLote")) break;
            TmedCollectionItem& med = prod.med.New();
            // Both layouts' tables are read whatever the document's version, since the presence
            // test accepts an entry of either kind.
            LerCampos(ini_, secao, med, cCamposMedicamento400);
            LerCampos(ini_, secao, med, cCamposMedicamentoAnterior);
            LerCampos(ini_, secao, med, cCamposMedicamentoPreco);
        }
    }

    void LerCombustivel(TComb& comb, int i) {
        const std::string secao = ini_.Secao(NomeNumerado("Combustivel", {{i, 3}}), NomeNumerado("comb", {{i, 3}}));
        // Without a fuel code nothing below is looked at, not even CIDE or encerrante sections
        // that exist. The writer makes the same group depend on this code.
        if (!ini_.Preenchido(secao, "cProdANP")) return;
        LerCampos(ini_, secao, comb, cCamposCombustivel);
        LerLista(DoItem("origComb", i, 2), 2, "cUFOrig", comb.origComb, cCamposOrigComb);
        LerCampos(ini_, NomeNumerado("CIDE", {{i, 3}}), comb.CIDE, cCamposCIDE);
        LerCampos(ini_, NomeNumerado("encerrante", {{i, 3}}), comb.encerrante, cCamposEncerrante);
        LerCampos(ini_, NomeNumerado("ICMSComb", {{i, 3}}), comb.ICMS, cCamposICMSComb);
        const std::string inter = NomeNumerado("ICMSInter", {{i, 3}});
        // The two interstate and consumer groups need their base filled, matching the writer,
        // which leaves them out when the base is not positive.
        if (ini_.Preenchido(inter, "vBCICMSSTDest")) LerCampos(ini_, inter, comb.ICMSInter, cCamposICMSInter);
        const std::string cons = NomeNumerado("ICMSCons", {{i, 3}});
        if (ini_.Preenchido(cons, "vBCICMSSTCons")) LerCampos(ini_, cons, comb.ICMSCons, cCamposICMSCons);
    }

    // A substitution group is there when its base or its quantity is, under the older names
    // or else the current ones.
    bool SubstituicaoPresente(const std::string& secao) const {
        // The two fallback texts join to FIM when neither key is given, and then the next pair of
        // names is tried. A ValorBase of 100 without Quantidade gives 100IM, so the group is
        // present; a base of 0 gives 0IM and counts too. Two empty texts give false at once,
        // without a look at the current names.
        for (const auto& [base, quantidade] : {std::pair{"ValorBase", "Quantidade"}, std::pair{"vBC", "qBCProd"}}) {
            const std::string juntos = ini_.Ler(secao, base, "F") + ini_.Ler(secao, quantidade, "IM");
            if (juntos != "FIM") return !juntos.empty();
        }
        return false;
    }

    // The CST of the group when it is one the conversion knows.
    template <class CST>
    bool LerCST(const std::string& secao, CST& cst, CST (*conversao)(bool&, std::string_view)) {
        // A missing or empty CST returns false before the conversion, leaving the field as it was.
        // With an unknown code the field receives what the conversion returned, but the false
        // result makes the caller skip the rest of the group.
        if (!ini_.Preenchido(secao, "CST")) return false;
        bool conhecido = false;
        cst = conversao(conhecido, ini_.Ler(secao, "CST"));
        return conhecido;
    }

    // The group is read when its CST or CSOSN is given. A CST given empty with no CSOSN names
    // no situation at all: an error, not the default CST.
    void LerICMS(const std::string& secao, TICMS& icms) {
        const bool comCSOSN = ini_.Preenchido(secao, "CSOSN");
        if (ini_.Preenchido(secao, "CST") || comCSOSN) {
            LerCampos(ini_, secao, icms, cCamposICMS);
        } else if (ini_.Valor(secao, "CST")) {
            ConversaoFalhou(secao, "CST", CodigoDesconhecido(""));
        }
    }

    void LerImpostos(TDetCollectionItem& item, int i) {
        TImposto& imposto = item.Imposto;
        const auto secao = [i](std::string_view prefixo) { return NomeNumerado(prefixo, {{i, 3}}); };
        LerICMS(secao("ICMS"), imposto.ICMS);
        // Here a filled base marks the group, while IPI, PIS and COFINS below depend on a CST that
        // the conversion recognises.
        if (ini_.Preenchido(secao("ICMSUFDest"), "vBCUFDest"))
            LerCampos(ini_, secao("ICMSUFDest"), imposto.ICMSUFDest, cCamposICMSUFDest);
        if (LerCST(secao("IPI"), imposto.IPI.CST, StrToCSTIPI)) LerCampos(ini_, secao("IPI"), imposto.IPI, cCamposIPI);
        if (ini_.Preenchido(secao("II"), "vBC|ValorBase")) LerCampos(ini_, secao("II"), imposto.II, cCamposII);
        if (LerCST(secao("PIS"), imposto.PIS.CST, StrToCSTPIS)) LerCampos(ini_, secao("PIS"), imposto.PIS, cCamposPIS);
        if (SubstituicaoPresente(secao("PISST"))) LerCampos(ini_, secao("PISST"), imposto.PISST, cCamposPISST);
        if (LerCST(secao("COFINS"), imposto.COFINS.CST, StrToCSTCOFINS))
            LerCampos(ini_, secao("COFINS"), imposto.COFINS, cCamposCOFINS);
        if (SubstituicaoPresente(secao("COFINSST")))
            LerCampos(ini_, secao("COFINSST"), imposto.COFINSST, cCamposCOFINSST);
        // A service tax without a positive base is no service tax.
        const Currency baseISSQN = LerDecimalOuPadrao(ini_.Ler(secao("ISSQN"), "ValorBase|vBC"), "0");
        // The base is read ahead of the table because it decides whether the table is read at all.
        // A missing base falls back to 0 and skips the group.
        if (baseISSQN > 0) {
            imposto.ISSQN.vBC = baseISSQN;
            LerCampos(ini_, secao("ISSQN"), imposto.ISSQN, cCamposISSQN);
        }
        LerCampos(ini_, secao("obsContItem"), item.obsCont, cCamposObsItem);
        LerCampos(ini_, secao("obsFiscoItem"), item.obsFisco, cCamposObsItem);
    }

    void LerTotais() {
        LerCampos(ini_, "Total", nfe_.Total.ICMSTot, cCamposTotal);
        LerCampos(ini_, "ISSQNtot", nfe_.Total.ISSQNtot, cCamposISSQNtot);
        LerCampos(ini_, "retTrib", nfe_.Total.retTrib, cCamposRetTrib);
    }

    // Some key of the section's table filled: how a list whose entries have no key of
    // their own to show they are there ends.
    template <class Campos>
    bool AlgumPreenchido(const std::string& secao, const Campos& campos) const {
        // NomesLidos gives the names a field is read under, so one filled key under an accepted
        // name is enough. The search stops at the first hit.
        for (const auto& campo : campos)
            if (ini_.Preenchido(secao, campo.NomesLidos())) return true;
        return false;
    }

    void LerTransporte() {
        LerCampos(ini_, ini_.Secao("Transportador", "transp"), nfe_.Transp, cCamposTransportador);
        LerLista(Numerada("Reboque"), 3, "placa", nfe_.Transp.Reboque, cCamposReboque);
        for (int n = 1; n <= MaximoDoContador(3); ++n) {
            const std::string secao = ini_.Secao(NomeNumerado("Volume", {{n, 3}}), NomeNumerado("vol", {{n, 3}}));
            // A volume has no sentinel key, so a section with nothing filled ends the list even
            // when a later volume exists.
            if (!AlgumPreenchido(secao, cCamposVolume)) break;
            TVolCollectionItem& volume = nfe_.Transp.Vol.New();
            LerCampos(ini_, secao, volume, cCamposVolume);
            // Seals belong to volume n under either prefix: lacres002001 or Lacre002001 is the
            // first seal of volume 2. The number is captured by value, and the function is used up
            // within the same pass.
            const auto lacre = [this, n](int m) {
                return ini_.Secao(NomeNumerado("lacres", {{n, 3}, {m, 3}}), NomeNumerado("Lacre", {{n, 3}, {m, 3}}));
            };
            LerLista(lacre, 3, "nLacre", volume.Lacres, cCamposLacre);
        }
    }

    void LerCobrancaEPagamentos() {
        LerCampos(ini_, ini_.Secao("Fatura", "fat"), nfe_.Cobr.Fat, cCamposFatura);
        // An instalment may go without its number, so any of its keys shows it is there.
        for (int n = 1; n <= MaximoDoContador(3); ++n) {
            const std::string secao = ini_.Secao(NomeNumerado("Duplicata", {{n, 3}}), NomeNumerado("dup", {{n, 3}}));
            if (!AlgumPreenchido(secao, cCamposDuplicata)) break;
            LerCampos(ini_, secao, nfe_.Cobr.Dup.New(), cCamposDuplicata);
        }
        for (int n = 1; n <= MaximoDoContador(3); ++n) {
            const std::string secao = NomeNumerado("pag", {{n, 3}});
            // A payment without tPag ends the list, so a change given in that section or a later
            // one is not read.
            if (!ini_.Preenchido(secao, "tPag")) break;
            LerCampos(ini_, secao, nfe_.pag.New(), cCamposPagamento);
            // A later positive change replaces an earlier one; a zero leaves it.
            const Currency troco = LerDecimalOuPadrao(ini_.Ler(secao, "vTroco"), "0");
            if (troco > 0) nfe_.pag.vTroco = troco;
        }
        LerCampos(ini_, "infIntermed", nfe_.infIntermed, cCamposInfIntermed);
    }

    void LerInformacoes() {
        TInfAdic& infAdic = nfe_.InfAdic;
        LerCampos(ini_, ini_.Secao("DadosAdicionais", "infAdic"), infAdic, cCamposDadosAdicionais);
        // Observations are accepted under two prefixes, chosen anew for each number; InfAdic001 is
        // the name the writer gives.
        const auto observacao = [this](int n) {
            return ini_.Secao(NomeNumerado("obsCont", {{n, 3}}), NomeNumerado("InfAdic", {{n, 3}}));
        };
        LerLista(observacao, 3, "xCampo|Campo", infAdic.obsCont, cCamposObservacao);
        LerLista(Numerada("obsFisco"), 3, "xCampo|Campo", infAdic.obsFisco, cCamposObservacao);
        LerLista(Numerada("procRef"), 3, "nProc", infAdic.procRef, cCamposProcRef);
        // Layout 4.00 names only the country's exit state, older layouts only the shipping
        // state: either one makes the group.
        if (ini_.Preenchido("exporta", "UFembarq") || ini_.Preenchido("exporta", "UFSaidaPais"))
            LerCampos(ini_, "exporta", nfe_.exporta, cCamposExporta);
        // Any one of the three references makes the purchase group, the same condition the writer
        // uses.
        if (ini_.Preenchido("compra", "xNEmp") || ini_.Preenchido("compra", "xPed") ||
            ini_.Preenchido("compra", "xCont"))
            LerCampos(ini_, "compra", nfe_.compra, cCamposCompra);
        LerCampos(ini_, "cana", nfe_.cana, cCamposCana);
        LerLista(Numerada("forDia"), 3, "dia", nfe_.cana.fordia, cCamposForDia);
        LerLista(Numerada("deduc"), 3, "xDed", nfe_.cana.deduc, cCamposDeduc);
        // The section's existence is enough here; no particular key has to be filled.
        if (ini_.SecaoExiste("infRespTec")) LerCampos(ini_, "infRespTec", nfe_.infRespTec, cCamposInfRespTec);
    }

    TFormaIni ini_;
    TNFe& nfe_;
    const TPadroesIniNFe& padroes_;
};

}  // namespace

void LerNFeIni(TNFe& nfe, std::string_view AIniString, const TPadroesIniNFe& padroes) {
    // The parsed file is kept in a local variable so that it outlives the reader working on it.
    // The model is filled in place, so an exception partway leaves it holding what had been read
    // until then.
    const TMemIniFile arquivo = LerIniArquivoOuString(AIniString);
    TLeituraIni(arquivo, nfe, padroes).Ler();
}

}  // namespace zori
