// The text form of a document (GerarTXT): a document that has every group the writer writes,
// generated in the text layout of each version. Every field the writer passes while a group
// of the layout is the last one opened lands in that group's record, in the writer's order,
// and every field a record names is one the writer passes there (or, for a record whose ID
// the writer opens no group under, in the group the record stands for).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "model/LayoutTXT.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/TimeZoneConf.h"
#include "tests/collection/ColecaoFixture.h"
#include "tests/collection/LeituraFixtures.h"

namespace zori {
namespace {

// ---- The template and the text, read back ----------------------------------------------------

struct TRegistroDoModelo {
    std::string nome;               // upper case, as the template holds it
    std::vector<std::string> tags;  // upper case, in line order
};
// The records of a template by the group ID that emits them (upper case).
using TModelo = std::map<std::string, std::vector<TRegistroDoModelo>>;

TModelo LerModelo(std::string_view versao) {
    TModelo modelo;
    const std::string texto = CarregarLayoutTXT(versao);
    for (std::size_t inicio = 0, fim; (fim = texto.find("\n\r", inicio)) != std::string::npos; inicio = fim + 2) {
        const std::string linha = texto.substr(inicio, fim - inicio);
        const auto fimId = linha.find('>');
        const std::vector<std::string> partes = Split(Trim(linha.substr(fimId + 1)), '|');
        TRegistroDoModelo registro{partes[0], {}};
        for (std::size_t i = 1; i < partes.size(); ++i)
            if (partes[i].ends_with("¨")) registro.tags.push_back(partes[i].substr(0, partes[i].size() - 2));
        modelo[linha.substr(1, fimId - 1)].push_back(std::move(registro));
    }
    return modelo;
}

// The text's lines by record name (upper case), each line's values after the name.
std::multimap<std::string, std::vector<std::string>> LerTexto(const std::string& texto) {
    std::multimap<std::string, std::vector<std::string>> linhas;
    for (const std::string& linha : LinhasDeTexto(texto)) {
        std::vector<std::string> partes = Split(linha, '|');
        const std::string nome = UpperCase(partes[0]);
        partes.erase(partes.begin());
        linhas.emplace(nome, std::move(partes));
    }
    return linhas;
}

// ---- The groups the writer opens under an ID of the layout -----------------------------------

// A group by its element ("parent/element" where the name alone is ambiguous). The writer
// sets the text layout's level back to ide, emit, dest and det after their sub-groups; any
// other group's fields after its first sub-group are written while no group of the layout
// is open, and are not expected in its record.
struct TGrupoDoTexto {
    std::string_view elemento;
    std::string_view id;
    bool voltaAoGrupo = false;
};

// clang-format off
constexpr TGrupoDoTexto kGrupos[] = {
    {"ide", "B01", true}, {"NFref", "B12a"}, {"refNF", "B14"}, {"refNFP", "B20a"}, {"refECF", "B20j"},
    {"emit", "C01", true}, {"enderEmit", "C05"}, {"avulsa", "D01"}, {"dest", "E01", true},
    {"enderDest", "E05"}, {"retirada", "F01"}, {"entrega", "G01"}, {"det", "H01", true}, {"prod", "I01"},
    {"DI", "I18"}, {"adi", "I25"}, {"detExport", "I50"}, {"exportInd", "I52"}, {"rastro", "I80"},
    {"veicProd", "J01"}, {"med", "K01"}, {"arma", "L01"}, {"comb", "L01"}, {"CIDE", "L105"}, {"ICMSComb", "L109"},
    {"ICMSInter", "L114"}, {"ICMSCons", "L117"}, {"encerrante", "LA11"},
    {"imposto", "M01"}, {"imposto/ICMS", "N01"}, {"ICMS00", "N02"}, {"ICMS10", "N03"}, {"ICMS20", "N04"},
    {"ICMS30", "N05"}, {"ICMS40", "N06"}, {"ICMS51", "N07"}, {"ICMS60", "N08"}, {"ICMS70", "N09"},
    {"ICMS80", "N10"}, {"ICMSPart", "N10a"}, {"ICMSST", "N10b"}, {"ICMSSN101", "N10c"}, {"ICMSSN102", "N10d"},
    {"ICMSSN201", "N10e"}, {"ICMSSN202", "N10f"}, {"ICMSSN500", "N10g"}, {"ICMSSN900", "N10h"},
    {"imposto/IPI", "O01"}, {"IPITrib", "O07"}, {"IPINT", "O08"}, {"II", "P01"}, {"PIS", "Q01"},
    {"PISAliq", "Q02"}, {"PISQtde", "Q03"}, {"PISNT", "Q04"}, {"PISOutr", "Q05"}, {"PISST", "R01"},
    {"COFINS", "S01"}, {"COFINSAliq", "S02"}, {"COFINSQtde", "S03"}, {"COFINSNT", "S04"}, {"COFINSOutr", "S05"},
    {"COFINSST", "T01"}, {"ISSQN", "U01"}, {"impostoDevol", "U50"}, {"impostoDevol/IPI", "U60"}, {"total", "W01"},
    {"ICMSTot", "W02"}, {"ISSQNtot", "W17"}, {"retTrib", "W23"}, {"transp", "X01"}, {"transporta", "X03"},
    {"retTransp", "X11"}, {"veicTransp", "X18"}, {"reboque", "X22"}, {"vol", "X26"}, {"cobr", "Y01"},
    {"fat", "Y02"}, {"dup", "Y07"}, {"pag", "YA01"}, {"detPag", "YA01a"}, {"card", "YA04"}, {"infAdic", "Z01"},
    {"infAdic/obsCont", "Z04"}, {"infAdic/obsFisco", "Z07"}, {"procRef", "Z10"}, {"forDia", "ZC04"},
    {"deduc", "ZC10"},
};
// clang-format on

// Tags the writer passes in a group that no record of the group carries: the layout's own
// lines B, I, W02 and YA01 leave out the writer's newer tags, a tag whose own layout ID names
// a record of another group (NVE, CEST, the destination-state totals, wagon, ferry) belongs
// there, and the RECOPI number has its record LB. Layouts 2.00 and 1.10 have no record for
// NVE and RECOPI, nor 1.10 for a referenced CT-e. The layout's I line keeps its own order.
struct TForaDoGrupo {
    std::string_view versao;
    std::string_view id;
    std::set<std::string_view> tags;
    bool ordemDoLeiaute = false;
};

const TForaDoGrupo kForaDoGrupo[] = {
    {"4.00", "B01", {"indIntermed"}},
    {"4.00", "I01", {"cBarra", "NVE", "CEST", "cBarraTrib", "nRECOPI"}, true},
    {"4.00",
     "W02",
     {"vFCPUFDest", "vICMSUFDest", "vICMSUFRemet", "qBCMono", "vICMSMono", "qBCMonoReten", "vICMSMonoReten",
      "qBCMonoRet", "vICMSMonoRet"}},
    {"4.00", "X01", {"vagao", "balsa"}},
    {"4.00", "YA01a", {"xPag", "dPag", "CNPJPag", "UFPag"}},
    {"3.10", "I01", {"NVE", "nRECOPI"}},
    {"3.10", "W02", {"vFCPUFDest", "vICMSUFDest", "vICMSUFRemet"}},
    {"2.00", "I01", {"NVE", "nRECOPI"}},
    {"1.10", "I01", {"NVE", "nRECOPI"}},
    {"1.10", "B12a", {"refCTe"}},
};

// Records whose ID the writer opens no group under (it opens their group under another ID, or
// passes their fields in another group): the elements whose fields they stand for. Their
// lines never reach the text, and each field they name must be one of those elements' own.
struct TRegistrosForaDoTexto {
    std::string_view id;
    std::vector<std::string_view> elementos;
};

const TRegistrosForaDoTexto kForaDoTexto[] = {
    {"BA", {"NFref"}},     {"BA03", {"refNF"}},     {"BA10", {"refNFP"}},     {"BA13", {"refNFP"}},
    {"BA14", {"refNFP"}},  {"BA20", {"refECF"}},    {"I05A", {"prod"}},       {"I05C", {"prod"}},
    {"LA", {"comb"}},      {"LA07", {"CIDE"}},      {"LB", {"prod"}},         {"NA", {"ICMSUFDest"}},
    {"W04C", {"ICMSTot"}}, {"W04E", {"ICMSTot"}},   {"W04G", {"ICMSTot"}},    {"X25A", {"transp"}},
    {"X25B", {"transp"}},  {"YA", {"pag", "card"}}, {"YA09", {"pag"}},        {"ZA", {"exporta"}},
    {"ZB", {"compra"}},    {"ZC", {"cana"}},        {"ZD01", {"infRespTec"}}, {"ZD07", {"infRespTec"}},
};

const TForaDoGrupo* ForaDoGrupo(std::string_view versao, std::string_view id) {
    for (const auto& f : kForaDoGrupo)
        if (f.versao == versao && f.id == id) return &f;
    return nullptr;
}

// ---- The XML, read back -----------------------------------------------------------------------

std::string Nome(const xmlNode* no) { return reinterpret_cast<const char*>(no->name); }

bool TemFilhos(const xmlNode* no) {
    for (const xmlNode* f = no->children; f; f = f->next)
        if (f->type == XML_ELEMENT_NODE) return true;
    return false;
}

std::string Conteudo(xmlNode* no) {
    xmlChar* texto = xmlNodeGetContent(no);
    std::string valor = texto ? reinterpret_cast<const char*>(texto) : "";
    xmlFree(texto);
    return valor;
}

bool Casa(const xmlNode* no, std::string_view elemento) {
    const auto barra = elemento.find('/');
    if (barra == std::string_view::npos) return Nome(no) == elemento;
    return Nome(no) == elemento.substr(barra + 1) && no->parent && no->parent->type == XML_ELEMENT_NODE &&
           Nome(no->parent) == elemento.substr(0, barra);
}

void Coletar(xmlNode* no, std::string_view elemento, std::vector<xmlNode*>& achados) {
    for (xmlNode* f = no; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE) continue;
        if (Casa(f, elemento)) achados.push_back(f);
        Coletar(f->children, elemento, achados);
    }
}

// What the writer passes while the group is the last one opened: its first attribute, then
// its fields up to its first sub-group (all of them when it comes back to the group).
std::vector<std::pair<std::string, std::string>> CamposPassados(xmlNode* grupo, bool voltaAoGrupo) {
    std::vector<std::pair<std::string, std::string>> campos;
    if (const xmlAttr* atributo = grupo->properties)
        campos.emplace_back(reinterpret_cast<const char*>(atributo->name),
                            Conteudo(reinterpret_cast<xmlNode*>(grupo->properties)));
    for (xmlNode* f = grupo->children; f; f = f->next) {
        if (f->type != XML_ELEMENT_NODE) continue;
        if (TemFilhos(f)) {
            if (!voltaAoGrupo) break;
            continue;
        }
        campos.emplace_back(Nome(f), Conteudo(f));
    }
    return campos;
}

// Every field of the element (its attributes and leaf children, past its sub-groups too).
void CamposDoElemento(xmlNode* grupo, std::set<std::string>& campos) {
    for (const xmlAttr* atributo = grupo->properties; atributo; atributo = atributo->next)
        campos.insert(UpperCase(reinterpret_cast<const char*>(atributo->name)));
    for (xmlNode* f = grupo->children; f; f = f->next)
        if (f->type == XML_ELEMENT_NODE && !TemFilhos(f)) campos.insert(UpperCase(Nome(f)));
}

// ---- The check ------------------------------------------------------------------------------

struct TConferencia {
    std::string versao;
    TModelo modelo;
    std::set<std::string> gruposVistos;                               // groups of the table that occurred
    std::set<std::pair<std::string, std::string>> tagsVistas;         // (record, tag) filled
    std::map<std::string, std::set<std::string>> camposDosElementos;  // kForaDoTexto's, upper case
};

bool TemCampos(const std::vector<TRegistroDoModelo>& registros) {
    return std::any_of(registros.begin(), registros.end(), [](const auto& r) { return !r.tags.empty(); });
}

const TGrupoDoTexto* GrupoDoId(std::string_view id) {
    for (const TGrupoDoTexto& g : kGrupos)
        if (SameText(g.id, id)) return &g;
    return nullptr;
}

const TRegistrosForaDoTexto* ForaDoTexto(std::string_view id) {
    for (const auto& f : kForaDoTexto)
        if (SameText(f.id, id)) return &f;
    return nullptr;
}

// Every field the writer passed in each group of the table is in the text, at its place in
// its record, and the fields of one record come in the writer's order.
void Conferir(const std::string& xml, const std::string& texto, TConferencia& conf) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET), xmlFreeDoc);
    ASSERT_NE(doc, nullptr);
    const auto linhas = LerTexto(texto);
    for (const TRegistrosForaDoTexto& fora : kForaDoTexto)
        for (std::string_view elemento : fora.elementos) {
            std::vector<xmlNode*> ocorrencias;
            Coletar(xmlDocGetRootElement(doc.get()), elemento, ocorrencias);
            for (xmlNode* ocorrencia : ocorrencias)
                CamposDoElemento(ocorrencia, conf.camposDosElementos[std::string(elemento)]);
        }
    for (const TGrupoDoTexto& grupo : kGrupos) {
        const auto registros = conf.modelo.find(UpperCase(grupo.id));
        if (registros == conf.modelo.end()) continue;  // no line of this version opens with the group
        const TForaDoGrupo* fora = ForaDoGrupo(conf.versao, grupo.id);
        std::vector<xmlNode*> ocorrencias;
        Coletar(xmlDocGetRootElement(doc.get()), grupo.elemento, ocorrencias);
        if (!ocorrencias.empty()) conf.gruposVistos.insert(std::string(grupo.elemento));
        for (xmlNode* ocorrencia : ocorrencias) {
            std::map<std::string, std::size_t> ultimaPosicao;  // by record
            for (const auto& [tag, valor] : CamposPassados(ocorrencia, grupo.voltaAoGrupo)) {
                if (fora && fora->tags.contains(tag)) continue;
                const std::string TAG = UpperCase(tag);
                const TRegistroDoModelo* registro = nullptr;
                std::size_t posicao = 0;
                for (const auto& r : registros->second)
                    for (std::size_t i = 0; i < r.tags.size(); ++i)
                        if (r.tags[i] == TAG) {
                            EXPECT_EQ(registro, nullptr) << tag << " in two records of " << grupo.id;
                            registro = &r;
                            posicao = i;
                        }
                if (registro == nullptr) {
                    ADD_FAILURE() << conf.versao << ": " << grupo.elemento << " passes " << tag
                                  << ", which no record of " << grupo.id << " carries";
                    continue;
                }
                conf.tagsVistas.emplace(registro->nome, TAG);
                bool achou = false;
                for (auto [l, fim] = linhas.equal_range(registro->nome); l != fim && !achou; ++l)
                    achou = posicao < l->second.size() && l->second[posicao] == valor;
                EXPECT_TRUE(achou) << conf.versao << ": no line " << registro->nome << " holds " << tag << " = "
                                   << valor << " in field " << posicao + 1;
                if (!(fora && fora->ordemDoLeiaute)) {
                    auto [anterior, nova] = ultimaPosicao.try_emplace(registro->nome, posicao);
                    EXPECT_TRUE(nova || anterior->second < posicao)
                        << conf.versao << ": " << tag << " stands before a field the writer passes ahead of it in "
                        << registro->nome;
                    anterior->second = posicao;
                }
            }
        }
    }
}

// ---- The document -----------------------------------------------------------------------------

// Every decimal of an item's ICMS, each a value of its own.
// clang-format off
constexpr Currency TICMS::* kDecimaisICMS[] = {
    &TICMS::pRedBC, &TICMS::vBC, &TICMS::pICMS, &TICMS::vICMS, &TICMS::pMVAST, &TICMS::pRedBCST, &TICMS::vBCST,
    &TICMS::pICMSST, &TICMS::vICMSST, &TICMS::pBCOp, &TICMS::vBCSTRet, &TICMS::vICMSSTRet, &TICMS::pCredSN,
    &TICMS::vCredICMSSN, &TICMS::vBCSTDest, &TICMS::vICMSSTDest, &TICMS::vICMSDeson, &TICMS::vICMSOp, &TICMS::pDif,
    &TICMS::vICMSDif, &TICMS::vBCFCP, &TICMS::pFCP, &TICMS::vFCP, &TICMS::vBCFCPST, &TICMS::pFCPST, &TICMS::vFCPST,
    &TICMS::vBCFCPSTRet, &TICMS::pFCPSTRet, &TICMS::vFCPSTRet, &TICMS::pST, &TICMS::pRedBCEfet, &TICMS::vBCEfet,
    &TICMS::pICMSEfet, &TICMS::vICMSEfet, &TICMS::vICMSSubstituto, &TICMS::vICMSSTDeson, &TICMS::pFCPDif,
    &TICMS::vFCPDif, &TICMS::vFCPEfet};
// clang-format on

// clang-format off
constexpr Currency TICMSUFDest::* kDecimaisICMSUFDest[] = {
    &TICMSUFDest::vBCUFDest, &TICMSUFDest::vBCFCPUFDest, &TICMSUFDest::pFCPUFDest, &TICMSUFDest::pICMSUFDest,
    &TICMSUFDest::pICMSInter, &TICMSUFDest::pICMSInterPart, &TICMSUFDest::vFCPUFDest, &TICMSUFDest::vICMSUFDest,
    &TICMSUFDest::vICMSUFRemet};
// clang-format on

// The tax variants of the items, one item each: the ICMS situations that have a line in the
// layout, then a service item; PIS and COFINS, IPI and the substitution groups cycle through
// their forms beside them.
using enum TpcnCSTIcms;
constexpr TpcnCSTIcms kCSTs[] = {cst00, cst10, cst20, cst30,     cst40,     cst51,
                                 cst60, cst70, cst80, cstPart10, cstPart90, cstRep41};
constexpr TpcnCSOSNIcms kCSOSNs[] = {TpcnCSOSNIcms::csosn101, TpcnCSOSNIcms::csosn102, TpcnCSOSNIcms::csosn201,
                                     TpcnCSOSNIcms::csosn202, TpcnCSOSNIcms::csosn500, TpcnCSOSNIcms::csosn900};
enum class TForma { aliquota, quantidade, naoTributado, outrasPorAliquota, outrasPorQuantidade };
constexpr TForma kFormas[] = {TForma::aliquota, TForma::quantidade, TForma::naoTributado, TForma::outrasPorAliquota,
                              TForma::outrasPorQuantidade};

Currency Valor(int& k) { return Currency::FromScaled((k++ * 100 + 37) * 100); }  // 1.37, 2.37, ...

void PreencherContribuicoes(TImposto& imposto, TForma forma, int& k) {
    const bool porQuantidade = forma == TForma::quantidade || forma == TForma::outrasPorQuantidade;
    imposto.PIS.CST = forma == TForma::aliquota       ? TpcnCstPis::pis01
                      : forma == TForma::quantidade   ? TpcnCstPis::pis03
                      : forma == TForma::naoTributado ? TpcnCstPis::pis06
                                                      : TpcnCstPis::pis99;
    imposto.COFINS.CST = static_cast<TpcnCstCofins>(imposto.PIS.CST);  // the same members in the same order
    if (forma == TForma::naoTributado) return;
    if (porQuantidade) {
        imposto.PIS.qBCProd = Valor(k), imposto.PIS.vAliqProd = Valor(k);
        imposto.COFINS.qBCProd = Valor(k), imposto.COFINS.vAliqProd = Valor(k);
        imposto.PISST.qBCProd = Valor(k), imposto.PISST.vAliqProd = Valor(k);
        imposto.COFINSST.qBCProd = Valor(k), imposto.COFINSST.vAliqProd = Valor(k);
    } else {
        imposto.PIS.vBC = Valor(k), imposto.PIS.pPIS = Valor(k);
        imposto.COFINS.vBC = Valor(k), imposto.COFINS.pCOFINS = Valor(k);
        imposto.PISST.vBc = Valor(k), imposto.PISST.pPis = Valor(k);
        imposto.COFINSST.vBC = Valor(k), imposto.COFINSST.pCOFINS = Valor(k);
    }
    imposto.PIS.vPIS = Valor(k);
    imposto.COFINS.vCOFINS = Valor(k);
    imposto.PISST.vPIS = Valor(k);
    imposto.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
    imposto.COFINSST.vCOFINS = Valor(k);
    imposto.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;
}

void PreencherIPI(TIPI& ipi, int item, int& k) {
    ipi.clEnq = "CL" + std::to_string(item);
    ipi.CNPJProd = "1234567800019" + std::to_string(item % 10);
    ipi.cSelo = "SELO" + std::to_string(item);
    ipi.qSelo = 10 + item;
    ipi.cEnq = "1" + IntToStrZero(item, 2);
    switch (item % 3) {
        case 0: ipi.CST = TpcnCstIpi::ipi50, ipi.vBC = Valor(k), ipi.pIPI = Valor(k), ipi.vIPI = Valor(k); break;
        case 1: ipi.CST = TpcnCstIpi::ipi50, ipi.qUnid = Valor(k), ipi.vUnid = Valor(k), ipi.vIPI = Valor(k); break;
        default: ipi.CST = TpcnCstIpi::ipi52; break;
    }
}

void PreencherServico(TISSQN& issqn, int& k) {
    issqn.vBC = Valor(k), issqn.vAliq = Valor(k), issqn.vISSQN = Valor(k);
    issqn.cMunFG = 3550308;
    issqn.cListServ = "14.01";
    issqn.vDeducao = Valor(k), issqn.vOutro = Valor(k), issqn.vDescIncond = Valor(k), issqn.vDescCond = Valor(k);
    issqn.vISSRet = Valor(k);
    issqn.indISS = TpcnindISS::iiExportacao;
    issqn.cServico = "SERV01";
    issqn.cMun = 3304557;
    issqn.cPais = 1058;
    issqn.nProcesso = "PROC99";
    issqn.indIncentivo = TpcnindIncentivo::iiNao;
    issqn.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;  // what makes a service item before 3.10
}

// The fixture's three items (every product sub-group, a gas with its LPG fields, a fuel
// with CIDE and pump readings), then plain copies of the second without fuel, up to one
// item per ICMS situation and a service item; every item gets its tax variants.
void PreencherItens(TNFe& nfe) {
    while (nfe.Det.Count() < std::size(kCSTs) + 1) {
        TDetCollectionItem& copia = nfe.Det.New();
        copia = nfe.Det[1];
        copia.Prod.comb.cProdANP = 0;
    }
    int k = 1;
    for (std::size_t i = 0; i < nfe.Det.Count(); ++i) {
        TDetCollectionItem& item = nfe.Det[i];
        item.Prod.nItem = static_cast<int>(i) + 1;
        TImposto& imposto = item.Imposto;
        imposto.vTotTrib = Valor(k);
        for (Currency TICMS::*campo : kDecimaisICMS) imposto.ICMS.*campo = Valor(k);
        imposto.ICMS.orig = TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil;
        imposto.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        imposto.ICMS.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        imposto.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
        imposto.ICMS.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiSuframa;
        imposto.ICMS.indDeduzDeson = TIndicadorEx::tieSim;
        imposto.ICMS.UFST = "MG";
        imposto.ICMS.cBenefRBC = "RBC" + IntToStrZero(static_cast<int>(i), 5);
        imposto.ICMS.CSOSN = kCSOSNs[i % std::size(kCSOSNs)];
        if (i < std::size(kCSTs))
            imposto.ICMS.CST = kCSTs[i];
        else
            PreencherServico(imposto.ISSQN, k);
        PreencherContribuicoes(imposto, kFormas[i % std::size(kFormas)], k);
        if (i == 0) {
            TICMSUFDest& partilha = imposto.ICMSUFDest;
            for (Currency TICMSUFDest::*campo : kDecimaisICMSUFDest) partilha.*campo = Valor(k);
        }
        PreencherIPI(imposto.IPI, static_cast<int>(i), k);
        imposto.II.vBc = Valor(k), imposto.II.vDespAdu = Valor(k), imposto.II.vII = Valor(k);
        imposto.II.vIOF = Valor(k);
    }
    nfe.Det[0].pDevol = Valor(k);
    nfe.Det[0].vIPIDevol = Valor(k);
}

// The other side of every alternative: the simplified regime, the issuer's, the carrier's, the
// importer's and the producer's CPF, a foreign recipient, the pick-up place's CPF, the delivery
// place's CNPJ, the alternative key of a referenced NF-e.
void Alternativas(TNFe& nfe) {
    for (std::size_t i = 0; i < nfe.Ide.NFref.Count(); ++i) {
        TNFrefCollectionItem& ref = nfe.Ide.NFref[i];
        if (!ref.refNFe.empty()) std::swap(ref.refNFe, ref.refNFeSig);
        if (ref.RefNFP.nNF > 0) ref.RefNFP.CNPJCPF = "52998224725";
    }
    nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
    nfe.Emit.CNPJCPF = "39053344705";
    nfe.Dest.CNPJCPF.clear();
    nfe.Dest.idEstrangeiro = "PASSAPORTE123";
    nfe.Retirada.CNPJCPF = "52998224725";
    nfe.Entrega.CNPJCPF = "44555666000177";
    nfe.Transp.Transporta.CNPJCPF = "11144477735";
    nfe.Det[0].Prod.DI[0].CNPJ = "86288366757";
}

// A consumer invoice: the only model whose payments 3.10 writes.
void ComoNFCe(TNFe& nfe) { nfe.Ide.modelo = 65; }

// The recipient with a CNPJ, and transport with no group before the wagon and the ferry.
void OutrasFormas(TNFe& nfe) {
    nfe.Dest.CNPJCPF = "99888777000166";
    nfe.Transp.Transporta = {};
    nfe.Transp.retTransp = {};
    nfe.Transp.veicTransp = {};
    nfe.Transp.Reboque.Clear();
}

// What a document of an older layout holds beside the fixture's: the export place by its older
// names, below 3.00 an exit time, below 2.00 the fuel's ICMS groups on the fuel with CIDE (the
// gas keeps the newer tail: consuming state and biodiesel).
void CamposAntigos(TNFe& nfe) {
    nfe.exporta.UFembarq = "SP";
    nfe.exporta.xLocEmbarq = "Porto de Santos";
    if (nfe.infNFe.Versao >= 3.0) return;
    nfe.Ide.hSaiEnt = TDateTime::FromParts({.year = 1899, .month = 12, .day = 30, .hour = 11, .minute = 5});
    if (nfe.infNFe.Versao >= 2.0) return;
    TComb& comb = nfe.Det[2].Prod.comb;
    ASSERT_GT(comb.CIDE.vCIDE, Currency());
    int k = 500;
    comb.ICMS.vBCICMS = Valor(k), comb.ICMS.vICMS = Valor(k), comb.ICMS.vBCICMSST = Valor(k);
    comb.ICMS.vICMSST = Valor(k);
    comb.ICMSInter.vBCICMSSTDest = Valor(k), comb.ICMSInter.vICMSSTDest = Valor(k);
    comb.ICMSCons.vBCICMSSTCons = Valor(k), comb.ICMSCons.vICMSSTCons = Valor(k);
    comb.ICMSCons.UFcons = "MG";
}

class TextoDoDocumento : public teste::ColecaoNFCe {
protected:
    TextoDoDocumento() {
        auto& geral = componente.Configuracoes().Geral();
        geral.ModeloDF = TpcnModeloDF::moNFe;
        geral.RetirarAcentos = false;
        componente.Configuracoes().RespTec().IdCSRT = 1;
        componente.Configuracoes().RespTec().CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    }
    ~TextoDoDocumento() override { TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzSistema); }

    // The fixture document at `versao`, changed by `ajuste`: its XML and its text.
    std::pair<std::string, std::string> Gerar(double versao, const std::function<void(TNFe&)>& ajuste) {
        TNotasFiscais colecao(componente);
        EXPECT_TRUE(colecao.LoadFromString(teste::Fixture("nfe-todos-os-campos.xml")));
        TNFe& nfe = colecao[0].NFe();
        nfe.infNFe.Versao = versao;
        PreencherItens(nfe);
        CamposAntigos(nfe);
        ajuste(nfe);
        colecao[0].GerarXML();  // hands the technical responsible's code to the writer
        std::string texto = colecao[0].GerarTXT();
        return {colecao[0].XMLOriginal(), std::move(texto)};
    }
};

TEST_F(TextoDoDocumento, EveryFieldTheWriterPassesInAGroupOfTheLayoutFillsItsRecordInTheWritersOrder) {
    const std::pair<double, std::string> versoes[] = {{4.0, "4.00"}, {3.1, "3.10"}, {2.0, "2.00"}, {1.1, "1.10"}};
    const std::function<void(TNFe&)> ajustes[] = {[](TNFe&) {}, Alternativas, OutrasFormas, ComoNFCe};
    for (const auto& [versao, nome] : versoes) {
        TConferencia conf{nome, LerModelo(nome), {}, {}, {}};
        for (const auto& ajuste : ajustes) {
            const auto [xml, texto] = Gerar(versao, ajuste);
            ASSERT_FALSE(texto.empty());
            Conferir(xml, texto, conf);
        }
        // The document has every group of the table whose records name fields at this
        // version (a group with no field there is one its writer does not write)...
        for (const TGrupoDoTexto& grupo : kGrupos) {
            const auto registros = conf.modelo.find(UpperCase(grupo.id));
            if (registros != conf.modelo.end() && TemCampos(registros->second)) {
                EXPECT_TRUE(conf.gruposVistos.contains(std::string(grupo.elemento))) << nome << ": " << grupo.elemento;
            }
        }
        // ...and every field a record of those groups names is one the writer passed there, but
        // the seals' number: the writer opens the seals under an ID of their own.
        conf.tagsVistas.emplace("X33", "NLACRE");
        for (const TGrupoDoTexto& grupo : kGrupos) {
            const auto registros = conf.modelo.find(UpperCase(grupo.id));
            if (registros == conf.modelo.end()) continue;
            for (const auto& registro : registros->second)
                for (const auto& tag : registro.tags)
                    EXPECT_TRUE(conf.tagsVistas.contains({registro.nome, tag}))
                        << nome << ": " << registro.nome << " names " << tag << ", which the writer never passed";
        }
        // A record under an ID no group of the writer opens names only fields of the group it
        // stands for, as the writer of the version passes them.
        for (const auto& [id, registros] : conf.modelo) {
            if (GrupoDoId(id) || !TemCampos(registros)) continue;
            const TRegistrosForaDoTexto* fora = ForaDoTexto(id);
            if (fora == nullptr) {
                ADD_FAILURE() << nome << ": the records of " << id << " name fields, but no group opens " << id;
                continue;
            }
            for (const auto& registro : registros)
                for (const auto& tag : registro.tags) {
                    const bool passado = std::any_of(fora->elementos.begin(), fora->elementos.end(), [&](auto e) {
                        return conf.camposDosElementos[std::string(e)].contains(tag);
                    });
                    EXPECT_TRUE(passado) << nome << ": " << registro.nome << " names " << tag
                                         << ", which no group it stands for holds";
                }
        }
    }
}

bool Contem(const std::string& texto, std::string_view parte) { return texto.find(parte) != std::string::npos; }

TEST_F(TextoDoDocumento, TheTextExportWritesWithTheConfiguredOptions) {
    for (const bool retirarAcentos : {false, true}) {
        componente.Configuracoes().Geral().RetirarAcentos = retirarAcentos;
        TNotasFiscais colecao(componente);
        ASSERT_TRUE(colecao.LoadFromString(teste::Fixture("nfe-todos-os-campos.xml")));
        colecao[0].NFe().Ide.natOp = "Venda de remédios";
        const std::string texto = colecao[0].GerarTXT();
        EXPECT_NE(texto.find("|Venda de remédios|"), std::string::npos) << texto.substr(0, 300);
        EXPECT_EQ(Contem(colecao[0].XMLOriginal(), "<natOp>Venda de remédios</natOp>"), !retirarAcentos);
        EXPECT_EQ(Contem(colecao[0].XMLOriginal(), "<natOp>Venda de remedios</natOp>"), retirarAcentos);
    }
}

// A document's own export saves its text form alone, at every version: no XML declaration and
// no header of the collection, so 4.00 and 3.10 (whose header record no group opens) carry
// none, while 2.00 and 1.10 open with the one their identification writes. The collection's
// export of that one document is its header, then the same text.
TEST_F(TextoDoDocumento, ADocumentsExportSavesItsTextAloneAtEveryVersion) {
    const std::pair<double, std::string> versoes[] = {{4.0, "4.00"}, {3.1, "3.10"}, {2.0, "2.00"}, {1.1, "1.10"}};
    for (const auto& [versao, nome] : versoes) {
        TNotasFiscais colecao(componente);
        ASSERT_TRUE(colecao.LoadFromString(teste::Fixture("nfe-todos-os-campos.xml")));
        TNFe& nfe = colecao[0].NFe();
        nfe.infNFe.Versao = versao;
        PreencherItens(nfe);
        CamposAntigos(nfe);
        colecao[0].GerarXML();
        const std::string arquivo = "v" + std::string(1, nome[0]) + nome.substr(2);
        ASSERT_TRUE(colecao[0].GravarTXT(arquivo + ".xml", pasta.Path().string()));
        const std::string salvo = teste::LerArquivoTexto((pasta.Path() / (arquivo + ".txt")).string());
        EXPECT_EQ(salvo, colecao[0].GerarTXT()) << nome;

        const std::vector<std::string> linhas = LinhasDeTexto(salvo);
        const bool comCabecalho = versao < 3.0;
        ASSERT_GT(linhas.size(), 2u) << nome;
        EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "NOTA FISCAL|1"), comCabecalho ? 1 : 0) << nome;
        if (comCabecalho) {
            EXPECT_EQ(linhas[0], "NOTA FISCAL|1") << nome;
        }
        EXPECT_EQ(linhas[comCabecalho ? 1 : 0], "A|" + nome + "|" + nfe.infNFe.ID) << nome;
        EXPECT_FALSE(Contem(salvo, "<?xml")) << nome;
        // The new vehicle reaches the text: its record takes the ID its group is opened under.
        const auto veiculo = std::find_if(nfe.Det.begin(), nfe.Det.end(),
                                          [](const auto& item) { return !item.Prod.veicProd.chassi.empty(); });
        ASSERT_NE(veiculo, nfe.Det.end());
        const std::string registro = versao < 3.0 ? "J|" : "JA|";
        EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) {
            return l.starts_with(registro) && Contem(l, "|" + veiculo->Prod.veicProd.chassi + "|");
        })) << nome;
        EXPECT_EQ(std::count(salvo.begin(), salvo.end(), '\n'), static_cast<long>(linhas.size())) << nome;

        const std::string daColecao = (pasta.Path() / (arquivo + ".TXT")).string();
        ASSERT_TRUE(colecao.GravarTXT(daColecao));
        EXPECT_EQ(teste::LerArquivoTexto(daColecao), "NOTA FISCAL|1\r\n" + salvo) << nome;
    }
}

// Two documents: the header counts them, each text follows as it is, no line between them;
// an empty collection writes nothing.
TEST_F(TextoDoDocumento, TheCollectionsExportHoldsEachDocumentsTextAfterTheHeader) {
    TNotasFiscais colecao(componente);
    ASSERT_TRUE(colecao.LoadFromString(teste::Fixture("nfe-todos-os-campos.xml")));
    ASSERT_TRUE(colecao.LoadFromString(teste::Fixture("nfe-todos-os-campos.xml")));
    colecao[1].NFe().Ide.nNF = 10000;
    const std::string destino = (pasta.Path() / "NFe.TXT").string();
    ASSERT_TRUE(colecao.GravarTXT(destino));
    const std::string primeiro = colecao[0].GerarTXT();
    const std::string segundo = colecao[1].GerarTXT();
    ASSERT_NE(primeiro, segundo);
    EXPECT_EQ(teste::LerArquivoTexto(destino), "NOTA FISCAL|2\r\n" + primeiro + segundo);

    const auto vazio = pasta.Path() / "vazio.TXT";
    EXPECT_FALSE(TNotasFiscais(componente).GravarTXT(vazio.string()));
    EXPECT_FALSE(std::filesystem::exists(vazio));
}

}  // namespace
}  // namespace zori
