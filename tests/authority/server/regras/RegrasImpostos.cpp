// The rules of the items' taxes (det/imposto): the ICMS group of the emitter's tax regime
// (CSOSN for the Simples Nacional, CRT 1; CST for the others) and, in an NFC-e, the
// situations it takes and the CFOPs that go with each; a service's ISSQN; the ICMS's and the
// FCP's values against their bases and rates; and the groups an NFC-e does not carry. Several
// are a state's choice.
#include "tests/authority/server/estado/Identificadores.h"
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace zori::autoridade {
namespace {

std::string DoProduto(const xmlNode* det, std::string_view campo) { return TextoDoFilho(Produto(det), campo); }
bool Entre(const std::string& valor, std::initializer_list<std::string_view> lista) {
    return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

// ---- The ICMS group of each item.
bool EhGrupoCsosn(const xmlNode* grupo) { return NomeDoGrupo(grupo).starts_with("ICMSSN"); }
// The groups of a CST alone (ICMS00 to ICMS90), not the shared ICMSST and ICMSPart.
bool EhGrupoCst(const xmlNode* grupo) {
    const std::string_view nome = NomeDoGrupo(grupo);
    return nome.size() == 6 && std::isdigit(static_cast<unsigned char>(nome[4])) != 0;
}
std::string Cst(const xmlNode* grupo) { return TextoDoFilho(grupo, "CST"); }
std::string Csosn(const xmlNode* grupo) { return TextoDoFilho(grupo, "CSOSN"); }

template <typename TTeste>
bool AlgumGrupoIcms(const TDocumentoParaRegras& d, TTeste quebra) {
    return AlgumItem(d, [&](const xmlNode* det) {
        const xmlNode* grupo = GrupoIcms(det);
        return grupo != nullptr && quebra(det, grupo);
    });
}
template <typename TTeste>
bool AlgumGrupoIcmsDaNfce(const TDocumentoParaRegras& d, TTeste quebra) {
    return EhNfce(d) && AlgumGrupoIcms(d, quebra);
}

bool CstNoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TextoDoFilho(Emit(d), "CRT") == "1" &&
           AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) { return EhGrupoCst(grupo); });
}
bool CsosnForaDoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TextoDoFilho(Emit(d), "CRT") != "1" &&
           AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) { return EhGrupoCsosn(grupo); });
}

// ---- The situations of an NFC-e's items: the CSTs 00, 20, 40, 41, 60 and 90 (90 being the
// state's choice, which the double takes), without the ICMS-ST of a CST 90; the CSOSNs 102,
// 103, 300, 400, 500 and 900 (900 the state's choice too; 103 and 400 a state may refuse),
// without the ICMS-ST of a CSOSN 900.
bool NfceComCstIndevido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode*, const xmlNode* grupo) {
        return Filho(grupo, "CST") != nullptr && !Entre(Cst(grupo), {"00", "20", "40", "41", "60", "90"});
    });
}
bool Cst90ComSt(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode*, const xmlNode* grupo) {
        return NomeDoGrupo(grupo) == "ICMS90" && Filho(grupo, "modBCST") != nullptr;
    });
}
bool NfceComCsosnIndevido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode*, const xmlNode* grupo) {
        return EhGrupoCsosn(grupo) && !Entre(Csosn(grupo), {"102", "103", "300", "400", "500", "900"});
    });
}
bool NfceComCsosn103Ou400(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode*, const xmlNode* grupo) {
        return EhGrupoCsosn(grupo) && Entre(Csosn(grupo), {"103", "400"});
    });
}
bool Csosn900ComSt(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode*, const xmlNode* grupo) {
        return NomeDoGrupo(grupo) == "ICMSSN900" && Filho(grupo, "modBCST") != nullptr;
    });
}

// ---- The CFOP of each situation in an NFC-e: a sale of goods (5101 to 5104, 5115) for the
// ICMS charged now or not at all, a sale of goods whose ICMS a tax substitute already paid
// (5405, 5656, 5667) for CST 60 and CSOSN 500.
bool CfopDeVenda(const xmlNode* det) { return Entre(DoProduto(det, "CFOP"), {"5101", "5102", "5103", "5104", "5115"}); }
bool CfopDeSubstituicao(const xmlNode* det) { return Entre(DoProduto(det, "CFOP"), {"5405", "5656", "5667"}); }
bool CstDeVendaForaDoCfop(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode* det, const xmlNode* grupo) {
        return Entre(Cst(grupo), {"00", "20", "40", "41", "90"}) && !CfopDeVenda(det);
    });
}
bool Cst60ForaDoCfop(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode* det, const xmlNode* grupo) {
        return Cst(grupo) == "60" && !CfopDeSubstituicao(det);
    });
}
bool CsosnDeVendaForaDoCfop(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode* det, const xmlNode* grupo) {
        return Entre(Csosn(grupo), {"102", "103", "300", "400", "900"}) && !CfopDeVenda(det);
    });
}
bool Csosn500ForaDoCfop(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode* det, const xmlNode* grupo) {
        return Csosn(grupo) == "500" && !CfopDeSubstituicao(det);
    });
}

// ---- An NFC-e shares no ICMS between states (ICMSPart) nor passes on an ICMS-ST withheld
// in another (ICMSST).
bool NfceComPartilha(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d,
                                [](const xmlNode*, const xmlNode* grupo) { return NomeDoGrupo(grupo) == "ICMSPart"; });
}
bool NfceComRepasse(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcmsDaNfce(d, [](const xmlNode*, const xmlNode* grupo) { return NomeDoGrupo(grupo) == "ICMSST"; });
}

// ---- The state's choices on what an item of the ICMS charged before (CST 60, CSOSN 500)
// and a relieved ICMS say: the ICMS-ST withheld, to a buyer who is not the final consumer;
// the effective ICMS, to one who is; the relief's value and reason.
bool AnteriorSemCampos(const TDocumentoParaRegras& d, std::string_view situacao, std::string_view indFinal,
                       std::span<const std::string_view> campos) {
    if (DoIde(d, "indFinal") != indFinal) return false;
    return AlgumGrupoIcms(d, [&](const xmlNode*, const xmlNode* grupo) {
        const std::string valor = EhGrupoCsosn(grupo) ? Csosn(grupo) : Cst(grupo);
        return valor == situacao && std::any_of(campos.begin(), campos.end(),
                                                [&](std::string_view campo) { return Filho(grupo, campo) == nullptr; });
    });
}
constexpr std::string_view kRetido[] = {"vBCSTRet", "pST", "vICMSSTRet"};
constexpr std::string_view kEfetivo[] = {"pRedBCEfet", "vBCEfet", "pICMSEfet", "vICMSEfet"};
bool Cst60SemRetido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AnteriorSemCampos(d, "60", "0", kRetido);
}
bool Cst60SemEfetivo(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AnteriorSemCampos(d, "60", "1", kEfetivo);
}
bool Csosn500SemRetido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AnteriorSemCampos(d, "500", "0", kRetido);
}
bool Csosn500SemEfetivo(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AnteriorSemCampos(d, "500", "1", kEfetivo);
}
bool DesoneracaoSemValorOuMotivo(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (DoIde(d, "finNFe") == "4" && (DoIde(d, "idDest") == "2" || DoIde(d, "idDest") == "3")) return false;
    return AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) {
        const std::string cst = Cst(grupo);
        if (!Entre(cst, {"20", "30", "40", "41", "50", "70", "90"})) return false;
        if (cst == "90" && Centavos(TextoDoFilho(grupo, "pRedBC")) == 0 &&
            Centavos(TextoDoFilho(grupo, "pRedBCST")) == 0)
            return false;
        return Filho(grupo, "vICMSDeson") == nullptr || Filho(grupo, "motDesICMS") == nullptr;
    });
}
bool SuframaSemInscricao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Filho(Dest(d), "ISUF") == nullptr && AlgumGrupoIcms(d, [](const xmlNode* det, const xmlNode* grupo) {
               const std::string cfop = DoProduto(det, "CFOP");
               return TextoDoFilho(grupo, "motDesICMS") == "7" && !cfop.starts_with('1') && !cfop.starts_with('2');
           });
}
bool DesoneracaoSemValor(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) {
        return Filho(grupo, "motDesICMS") != nullptr && !Positivo(TextoDoFilho(grupo, "vICMSDeson"));
    });
}

// ---- A value against its base and rate: the product rounded to the cent, then within a cent.
bool ProdutoNaoConfere(const xmlNode* grupo, std::string_view valor, std::string_view base, std::string_view aliquota) {
    const double calculado = std::strtod(TextoDoFilho(grupo, base).c_str(), nullptr) *
                             std::strtod(TextoDoFilho(grupo, aliquota).c_str(), nullptr) / 100;
    return std::llabs(Centavos(TextoDoFilho(grupo, valor)) - std::llround(calculado * 100)) > 1;
}
bool IcmsNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "finNFe") == "1" && AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) {
               return Entre(Cst(grupo), {"00", "10", "20", "70"}) && ProdutoNaoConfere(grupo, "vICMS", "vBC", "pICMS");
           });
}
// An FCP's rate is not zero: goods without FCP leave its fields out.
bool AliquotaDeFcpZero(const TDocumentoParaRegras& d, std::string_view campo) {
    return AlgumGrupoIcms(d, [&](const xmlNode*, const xmlNode* grupo) {
        return Filho(grupo, campo) != nullptr && !Positivo(TextoDoFilho(grupo, campo));
    });
}
bool FcpDeAliquotaZero(const TDocumentoParaRegras& d, const TConfiguracao&) { return AliquotaDeFcpZero(d, "pFCP"); }
bool FcpRetidoDeAliquotaZero(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AliquotaDeFcpZero(d, "pFCPSTRet");
}
// The FCP on the ICMS's base (CST 00) or on its own (CSTs 10, 20, 51, 70, 90).
bool FcpNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "finNFe") == "1" && AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) {
               if (Filho(grupo, "vFCP") == nullptr) return false;
               const std::string cst = Cst(grupo);
               if (cst == "00") return ProdutoNaoConfere(grupo, "vFCP", "vBC", "pFCP");
               return Entre(cst, {"10", "20", "51", "70", "90"}) && ProdutoNaoConfere(grupo, "vFCP", "vBCFCP", "pFCP");
           });
}
bool FcpRetidoNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "finNFe") == "1" && AlgumGrupoIcms(d, [](const xmlNode*, const xmlNode* grupo) {
               return Filho(grupo, "vFCPSTRet") != nullptr && (Cst(grupo) == "60" || Csosn(grupo) == "500") &&
                      ProdutoNaoConfere(grupo, "vFCPSTRet", "vBCFCPSTRet", "pFCPSTRet");
           });
}

// ---- The groups an NFC-e's item does not carry: the ICMS of the state of destination, IPI,
// import duty, PIS and COFINS of a tax substitute, the tax returned.
bool NfceComImposto(const TDocumentoParaRegras& d, std::string_view grupo) {
    return EhNfce(d) && AlgumItem(d, [&](const xmlNode* det) { return Filho(Impostos(det), grupo) != nullptr; });
}
bool NfceComIcmsDoDestino(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return NfceComImposto(d, "ICMSUFDest");
}
bool NfceComIpi(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComImposto(d, "IPI"); }
bool NfceComImportacao(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComImposto(d, "II"); }
bool NfceComPisSt(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComImposto(d, "PISST"); }
bool NfceComCofinsSt(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComImposto(d, "COFINSST"); }
bool NfceComDevolucao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumItem(d, [](const xmlNode* det) { return Filho(det, "impostoDevol") != nullptr; });
}

// ---- The ISSQN: its municipalities by their check digit, that of abroad only for a service
// to a recipient abroad; a state may ask for the emitter's municipal registration, and for
// goods beside the services.
bool TemIssqn(const xmlNode* det) { return Filho(Impostos(det), "ISSQN") != nullptr; }
const xmlNode* Issqn(const xmlNode* det) { return Filho(Impostos(det), "ISSQN"); }
bool IssqnSemInscricaoMunicipal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Filho(Emit(d), "IM") == nullptr && AlgumItem(d, TemIssqn);
}
bool SoServicos(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumItem(d, TemIssqn) && !AlgumItem(d, [](const xmlNode* det) { return GrupoIcms(det) != nullptr; });
}
bool MunicipioDoIssqnInvalido(const TDocumentoParaRegras& d, const std::string& codigo) {
    if (codigo == kMunicipioDoExterior) return !LugarNoExterior(Filho(Dest(d), "enderDest"));
    return !MunicipioValido(codigo);
}
bool MunicipioDoServicoInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumItem(d, [&](const xmlNode* det) {
        return TemIssqn(det) && MunicipioDoIssqnInvalido(d, TextoDoFilho(Issqn(det), "cMunFG"));
    });
}
bool MunicipioDaIncidenciaInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumItem(d, [&](const xmlNode* det) {
        return Filho(Issqn(det), "cMun") != nullptr && MunicipioDoIssqnInvalido(d, TextoDoFilho(Issqn(det), "cMun"));
    });
}

// clang-format off
constexpr TRegra kRegras[] = {
    {"N12-20", 590, CstNoSimples},
    {"N12a-10", 591, CsosnForaDoSimples},
    {"N12-30", 766, NfceComCstIndevido},
    {"N12-34", 381, Cst90ComSt},
    {"N12a-20", 383, NfceComCsosnIndevido},
    {"N12a-30", 384, NfceComCsosn103Ou400, {}, kOpcional},
    {"N12a-34", 385, Csosn900ComSt},
    {"N12-40", 382, CstDeVendaForaDoCfop},
    {"N12-44", 382, Cst60ForaDoCfop},
    {"N12a-40", 386, CsosnDeVendaForaDoCfop},
    {"N12a-44", 386, Csosn500ForaDoCfop},
    {"N12-50", 741, NfceComPartilha},
    {"N12-60", 740, NfceComRepasse},
    {"N12-81", 938, Cst60SemRetido, {}, kOpcional},
    {"N12-82", 906, Cst60SemEfetivo, {}, kOpcional},
    {"N12-90", 934, DesoneracaoSemValorOuMotivo, {}, kOpcional},
    {"N12a-50", 938, Csosn500SemRetido, {}, kOpcional},
    {"N12a-60", 906, Csosn500SemEfetivo, {}, kOpcional},
    {"N17-20", 528, IcmsNaoConfere, {}, kOpcional},
    {"N17b-10", 880, FcpDeAliquotaZero},
    {"N17c-10", 860, FcpNaoConfere},
    {"N27b-10", 881, FcpRetidoDeAliquotaZero},
    // Marked in the manual as to come: off unless switched on.
    {"N27d-10", 860, FcpRetidoNaoConfere, {}, kOpcional},
    {"N28-10", 625, SuframaSemInscricao, {}, kOpcional},
    {"N28-30", 627, DesoneracaoSemValor, {}, kOpcional},
    {"NA01-10", 807, NfceComIcmsDoDestino},
    {"O01-10", 742, NfceComIpi},
    {"P01-10", 743, NfceComImportacao},
    {"R01-10", 746, NfceComPisSt},
    {"T01-10", 749, NfceComCofinsSt},
    {"U01-10", 530, IssqnSemInscricaoMunicipal, {}, kOpcional},
    {"U01-20", 592, SoServicos, {}, kOpcional},
    {"U05-10", 287, MunicipioDoServicoInvalido},
    {"U14-10", 389, MunicipioDaIncidenciaInvalido},
    {"UA01-20", 390, NfceComDevolucao},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDosImpostosDosItens() { return kRegras; }

}  // namespace zori::autoridade
