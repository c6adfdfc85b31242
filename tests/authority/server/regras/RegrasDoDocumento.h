#pragma once
// Inside the content rules of RegrasNFe.h: what a rule reads of the document (its groups,
// fields, amounts and sums over the items) and the rule tables of each family of groups, in
// the order of the layout. A rule is one row: the code it answers and the test of whether the
// document breaks it. Every test reads the document only, and a field that is absent reads
// as empty (an amount as zero).
#include "tests/authority/server/regras/RegrasNFe.h"
#include "tests/authority/server/xml/Xml.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zori::autoridade {

// A rule of the manual: its id ("W07-10"), the code it answers, the test of whether the
// document breaks it and, when the rule's text is not its code's own (a code that stands on
// several rules), that text. An optional rule (a state's choice, or a facultative one the
// state the double plays did not apply before) is checked only once switched on by its id.
struct TRegra {
    std::string_view id;
    int cStat;
    bool (*quebrada)(const TDocumentoParaRegras&, const TConfiguracao&);
    std::string_view xMotivo = {};
    bool opcional = false;
};
inline constexpr bool kOpcional = true;

// The families of rules, each in the order the authority checks it.
std::span<const TRegra> RegrasDaIdentificacao();
std::span<const TRegra> RegrasDosParticipantes();
std::span<const TRegra> RegrasDosItens();
std::span<const TRegra> RegrasDosImpostosDosItens();
std::span<const TRegra> RegrasDosTotais();
std::span<const TRegra> RegrasDoTransporteEPagamento();
std::span<const TRegra> RegrasDosGruposFinais();
std::span<const TRegra> RegrasDoQrCode();
std::span<const TRegra> RegrasDasDatas();

// ---- Amounts, in cents so that sums and comparisons are exact.
using TCentavos = long long;

// "123.45" in cents; an absent value counts as zero.
TCentavos Centavos(const std::string& texto);
// Whether the text is an amount above zero.
inline bool Positivo(const std::string& texto) { return Centavos(texto) > 0; }

// ---- The groups of the document.
inline const xmlNode* Ide(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "ide"); }
inline std::string DoIde(const TDocumentoParaRegras& d, std::string_view campo) { return TextoDoFilho(Ide(d), campo); }
inline std::string Modelo(const TDocumentoParaRegras& d) { return DoIde(d, "mod"); }
inline bool EhNfce(const TDocumentoParaRegras& d) { return Modelo(d) == "65"; }
// Issued in a contingency (any type of emission but the normal one, 1).
inline bool EmContingencia(const TDocumentoParaRegras& d) { return DoIde(d, "tpEmis") != "1"; }
inline bool EntregaEmDomicilio(const TDocumentoParaRegras& d) { return DoIde(d, "indPres") == "4"; }
inline const xmlNode* Emit(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "emit"); }
inline const xmlNode* Dest(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "dest"); }
inline const xmlNode* Transp(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "transp"); }
inline const xmlNode* Pag(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "pag"); }
inline const xmlNode* Total(const TDocumentoParaRegras& d) { return Filho(Filho(d.infNFe, "total"), "ICMSTot"); }
inline TCentavos TotalDe(const TDocumentoParaRegras& d, std::string_view campo) {
    return Centavos(TextoDoFilho(Total(d), campo));
}
// A group the document carries (a child of infNFe) that an NFC-e may not carry.
inline bool NfceCom(const TDocumentoParaRegras& d, std::string_view grupo) {
    return EhNfce(d) && Filho(d.infNFe, grupo) != nullptr;
}

// ---- Numbers a group names: present, and not a valid one (empty, zeros, one digit repeated
// or a wrong check digit).
bool CnpjInvalido(const xmlNode* grupo, std::string_view campo = "CNPJ");
bool CpfInvalido(const xmlNode* grupo, std::string_view campo = "CPF");
// A place's municipality (cMun) of a state (UF) other than abroad ("EX"): with a wrong check
// digit, or of another state than the place's.
bool MunicipioDoLugarInvalido(const xmlNode* lugar);
bool MunicipioDoLugarDeOutroEstado(const xmlNode* lugar);
// A place abroad ("EX"); and one abroad whose municipality is not the one of abroad.
bool LugarNoExterior(const xmlNode* lugar);
bool LugarNoExteriorComMunicipio(const xmlNode* lugar);
// The municipality code of abroad, which the check digit alone would take anywhere.
inline constexpr std::string_view kMunicipioDoExterior = "9999999";

// ---- The items. An item (det) holds its product (prod) and its taxes (imposto).
inline std::vector<xmlNode*> Itens(const TDocumentoParaRegras& d) { return Filhos(d.infNFe, "det"); }
inline const xmlNode* Produto(const xmlNode* det) { return Filho(det, "prod"); }
inline const xmlNode* Impostos(const xmlNode* det) { return Filho(det, "imposto"); }
// The item's ICMS group (ICMS00, ICMSSN102, ...); nullptr for an item of a service.
inline const xmlNode* GrupoIcms(const xmlNode* det) {
    const std::vector<xmlNode*> grupos = Filhos(Filho(Impostos(det), "ICMS"));
    return grupos.empty() ? nullptr : grupos.front();
}
inline std::string_view NomeDoGrupo(const xmlNode* grupo) { return reinterpret_cast<const char*>(grupo->name); }

// Whether any item breaks the test, which takes the item (det).
template <typename TTeste>
bool AlgumItem(const TDocumentoParaRegras& d, TTeste quebra) {
    const std::vector<xmlNode*> itens = Itens(d);
    return std::any_of(itens.begin(), itens.end(), quebra);
}
// The same for a test that takes the item's product group.
template <typename TTeste>
bool AlgumProduto(const TDocumentoParaRegras& d, TTeste quebra) {
    return AlgumItem(d, [&](const xmlNode* det) { return quebra(Produto(det)); });
}

// The sum over the items of a field of the item's group: "prod" for the product, "imposto"
// for the item's taxes, or a tax ("ICMS", "PIS", "COFINS") for whichever group of that tax
// the item carries. The PIS and the COFINS count only for the items that carry ICMS (not
// those of a service).
TCentavos SomaDosItens(const TDocumentoParaRegras& d, std::string_view grupo, std::string_view campo);

}  // namespace zori::autoridade
