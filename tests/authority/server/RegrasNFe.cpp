#include "tests/authority/server/RegrasNFe.h"

#include "tests/authority/server/Chave.h"
#include "tests/authority/server/Estados.h"
#include "tests/authority/server/Identificadores.h"
#include "tests/authority/server/Xml.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zori::autoridade {
namespace {

using namespace std::chrono_literals;

using TCentavos = long long;

// "123.45" in cents; absent values count as zero.
TCentavos Centavos(const std::string& texto) {
    return texto.empty() ? 0 : std::llround(std::strtod(texto.c_str(), nullptr) * 100);
}

const xmlNode* Total(const TDocumentoParaRegras& d) { return Filho(Filho(d.infNFe, "total"), "ICMSTot"); }
TCentavos TotalDe(const TDocumentoParaRegras& d, std::string_view campo) {
    return Centavos(TextoDoFilho(Total(d), campo));
}
const xmlNode* Ide(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "ide"); }
std::string Modelo(const TDocumentoParaRegras& d) { return TextoDoFilho(Ide(d), "mod"); }
bool EhNfce(const TDocumentoParaRegras& d) { return Modelo(d) == "65"; }
std::string DoIde(const TDocumentoParaRegras& d, std::string_view campo) { return TextoDoFilho(Ide(d), campo); }
const xmlNode* Emit(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "emit"); }
const xmlNode* Dest(const TDocumentoParaRegras& d) { return Filho(d.infNFe, "dest"); }
std::vector<const xmlNode*> Produtos(const TDocumentoParaRegras& d) {
    std::vector<const xmlNode*> produtos;
    for (const xmlNode* det : Filhos(d.infNFe, "det")) produtos.push_back(Filho(det, "prod"));
    return produtos;
}
// Whether any item's product group breaks the test.
template <typename TTeste>
bool AlgumProduto(const TDocumentoParaRegras& d, TTeste quebra) {
    const std::vector<const xmlNode*> produtos = Produtos(d);
    return std::any_of(produtos.begin(), produtos.end(), quebra);
}
// The ICMS group each item carries (ICMS00, ICMSSN102, ...).
std::vector<const xmlNode*> GruposIcms(const TDocumentoParaRegras& d) {
    std::vector<const xmlNode*> grupos;
    for (const xmlNode* det : Filhos(d.infNFe, "det"))
        for (const xmlNode* grupo : Filhos(Filho(Filho(det, "imposto"), "ICMS"))) grupos.push_back(grupo);
    return grupos;
}

// The sum over the items (those that make up the total, when soNoTotal) of a field of the
// item's group: "prod" for the product, "imposto" for the item's taxes, or a tax ("ICMS",
// "PIS", "COFINS") for whichever group of that tax the item carries. The PIS and the COFINS
// count only for the items that carry ICMS (not those of a service).
TCentavos SomaDosItens(const TDocumentoParaRegras& d, std::string_view grupo, std::string_view campo,
                       bool soNoTotal = false) {
    TCentavos soma = 0;
    for (const xmlNode* det : Filhos(d.infNFe, "det")) {
        const xmlNode* prod = Filho(det, "prod");
        const xmlNode* imposto = Filho(det, "imposto");
        if (soNoTotal && TextoDoFilho(prod, "indTot") == "0") continue;
        if (grupo == "prod" || grupo == "imposto") {
            soma += Centavos(TextoDoFilho(grupo == "prod" ? prod : imposto, campo));
            continue;
        }
        if (grupo != "ICMS" && Filho(imposto, "ICMS") == nullptr) continue;
        for (const xmlNode* tributo : Filhos(Filho(imposto, grupo))) soma += Centavos(TextoDoFilho(tributo, campo));
    }
    return soma;
}

bool CnpjInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cnpj = TextoDoFilho(Filho(d.infNFe, "emit"), "CNPJ");
    return !cnpj.empty() && !CnpjValido(cnpj);
}

bool DeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return TextoDoFilho(Ide(d), "cUF") != std::to_string(c.cUF);
}

bool MunicipioDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !TextoDoFilho(Ide(d), "cMunFG").starts_with(TextoDoFilho(Ide(d), "cUF"));
}

bool EmitenteForaDoCadastro(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (c.cadastro.empty()) return false;
    const xmlNode* emit = Filho(d.infNFe, "emit");
    std::string emitente = TextoDoFilho(emit, "CNPJ");
    if (emitente.empty()) emitente = TextoDoFilho(emit, "CPF");
    return std::find(c.cadastro.begin(), c.cadastro.end(), emitente) == c.cadastro.end();
}

// ---- Contingency: the entry's date and reason go with the contingency types only; an NF-e
// is never issued offline (that type is the NFC-e's).

bool EmContingencia(const TDocumentoParaRegras& d) { return DoIde(d, "tpEmis") != "1"; }
std::optional<TInstante> EntradaEmContingencia(const TDocumentoParaRegras& d) {
    const std::string dhCont = DoIde(d, "dhCont");
    return dhCont.empty() ? std::nullopt : LerDataHora(dhCont);
}
bool ContingenciaEmEmissaoNormal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !EmContingencia(d) && (!DoIde(d, "dhCont").empty() || !DoIde(d, "xJust").empty());
}
bool ContingenciaSemJustificativa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EmContingencia(d) && (DoIde(d, "dhCont").empty() || DoIde(d, "xJust").empty());
}
bool NfeOffline(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Modelo(d) == "55" && DoIde(d, "tpEmis") == "9";
}

// ---- Identifiers of the emitter, the recipient and the municipalities.
bool IeDoEmitenteInvalida(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string ie = TextoDoFilho(Emit(d), "IE");
    if (ie == "ISENTO") return false;
    const std::optional<bool> valida = IeValida(ie, TextoDoFilho(Filho(Emit(d), "enderEmit"), "UF"));
    return valida.has_value() && !*valida;
}
bool CpfDoDestinatarioInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cpf = TextoDoFilho(Dest(d), "CPF");
    return !cpf.empty() && !CpfValido(cpf);
}
bool CnpjDoDestinatarioInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string cnpj = TextoDoFilho(Dest(d), "CNPJ");
    return !cnpj.empty() && !CnpjValido(cnpj);
}
bool MunicipioDoFatoInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !MunicipioValido(DoIde(d, "cMunFG"));
}
bool MunicipioDoEmitenteInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !MunicipioValido(TextoDoFilho(Filho(Emit(d), "enderEmit"), "cMun"));
}
bool MunicipioDoEmitenteDeOutroEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const xmlNode* endereco = Filho(Emit(d), "enderEmit");
    const TEstadoFederado* estado = EstadoDaSigla(TextoDoFilho(endereco, "UF"));
    return estado != nullptr && !TextoDoFilho(endereco, "cMun").starts_with(std::to_string(estado->codigo));
}
bool NfceComIeDoDestinatario(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && !TextoDoFilho(Dest(d), "IE").empty();
}

// ---- What an NFC-e is: an exit inside the state, to the final consumer, present at the
// store or delivered at home, of its own DANFE formats, neither referring to nor charging
// another document, every item in the total and sold under a CFOP of its list.
bool NfceDeEntrada(const TDocumentoParaRegras& d, const TConfiguracao&) { return EhNfce(d) && DoIde(d, "tpNF") == "0"; }
bool NfceForaDoEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "idDest") != "1";
}
bool NfceReferenciada(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(Ide(d), "NFref") != nullptr;
}
bool NfceComOutroDanfe(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "tpImp") != "4" && DoIde(d, "tpImp") != "5";
}
bool NfceDeDevolucao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "finNFe") == "4";
}
bool NfceSemConsumidorFinal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && DoIde(d, "indFinal") == "0";
}
// Present at the store (1), delivered at home (4), or present outside the store (5).
bool NfceNaoPresencial(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string indPres = DoIde(d, "indPres");
    return EhNfce(d) && indPres != "1" && indPres != "4" && indPres != "5";
}
constexpr std::string_view kCfopsDaNfce[] = {"5101", "5102", "5103", "5104", "5115",
                                             "5405", "5656", "5667", "5933", "5949"};
bool NfceComCfopInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumProduto(d, [](const xmlNode* prod) {
               return std::find(std::begin(kCfopsDaNfce), std::end(kCfopsDaNfce), TextoDoFilho(prod, "CFOP")) ==
                      std::end(kCfopsDaNfce);
           });
}
bool NfceComCobranca(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(d.infNFe, "cobr") != nullptr;
}
bool NfceComItemForaDoTotal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumProduto(d, [](const xmlNode* prod) { return TextoDoFilho(prod, "indTot") == "0"; });
}
bool SerieForaDaFaixa(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return DoIde(d, "tpEmis") == "1" && SerieReservada(std::atoi(DoIde(d, "serie").c_str()));
}

// ---- Items: the product's value against quantity times price (within a real either way),
// the GTIN's check digit, and the ICMS group of the emitter's tax regime (CSOSN for the
// Simples Nacional, CRT 1; CST for the normal regime, CRT 3).
constexpr TCentavos kToleranciaDoProduto = 100;

bool ValorDoProdutoNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (DoIde(d, "finNFe") != "1") return false;
    return AlgumProduto(d, [](const xmlNode* prod) {
        const double calculado = std::strtod(TextoDoFilho(prod, "qCom").c_str(), nullptr) *
                                 std::strtod(TextoDoFilho(prod, "vUnCom").c_str(), nullptr) * 100;
        return std::abs(static_cast<double>(Centavos(TextoDoFilho(prod, "vProd"))) - calculado) >
               static_cast<double>(kToleranciaDoProduto) + 1e-6;
    });
}
bool GtinInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumProduto(d, [](const xmlNode* prod) {
        const std::string gtin = TextoDoFilho(prod, "cEAN");
        return !gtin.empty() && !GtinValido(gtin);
    });
}
bool EhGrupoCsosn(const xmlNode* grupo) {
    return std::string_view(reinterpret_cast<const char*>(grupo->name)).starts_with("ICMSSN");
}
// The groups of a CST alone (ICMS00 to ICMS90), not the shared ICMSST and ICMSPart.
bool EhGrupoCst(const xmlNode* grupo) {
    const std::string_view nome(reinterpret_cast<const char*>(grupo->name));
    return nome.size() == 6 && std::isdigit(static_cast<unsigned char>(nome[4])) != 0;
}
bool CsosnForaDoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (TextoDoFilho(Emit(d), "CRT") != "3") return false;
    const std::vector<const xmlNode*> grupos = GruposIcms(d);
    return std::any_of(grupos.begin(), grupos.end(), EhGrupoCsosn);
}
bool CstNoSimples(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (TextoDoFilho(Emit(d), "CRT") != "1") return false;
    const std::vector<const xmlNode*> grupos = GruposIcms(d);
    return std::any_of(grupos.begin(), grupos.end(), EhGrupoCst);
}

bool SemTextoDeHomologacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (Modelo(d) != "65" || TextoDoFilho(Ide(d), "tpAmb") != "2") return false;
    return TextoDoFilho(Filho(Filho(d.infNFe, "det"), "prod"), "xProd") != kTextoHomologacao;
}

bool ProdutosNaoSomam(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vProd") != SomaDosItens(d, "prod", "vProd", true);
}
bool BaseIcmsNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vBC") != SomaDosItens(d, "ICMS", "vBC");
}
bool IcmsNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vICMS") != SomaDosItens(d, "ICMS", "vICMS");
}
bool BaseStNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vBCST") != SomaDosItens(d, "ICMS", "vBCST");
}
bool StNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vST") != SomaDosItens(d, "ICMS", "vST");
}
bool FreteNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vFrete") != SomaDosItens(d, "prod", "vFrete");
}

bool SeguroNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vSeg") != SomaDosItens(d, "prod", "vSeg");
}
bool DescontoNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vDesc") != SomaDosItens(d, "prod", "vDesc");
}
bool PisNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vPIS") != SomaDosItens(d, "PIS", "vPIS");
}
bool CofinsNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vCOFINS") != SomaDosItens(d, "COFINS", "vCOFINS");
}
// Only when the total names the taxes' approximate value.
bool TributosNaoSomam(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Filho(Total(d), "vTotTrib") != nullptr && TotalDe(d, "vTotTrib") != SomaDosItens(d, "imposto", "vTotTrib");
}
bool DesoneradoNaoSoma(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TotalDe(d, "vICMSDeson") != SomaDosItens(d, "ICMS", "vICMSDeson");
}

// The document's total: the products less the discount, plus what the layout adds to them.
// The relieved ICMS is taken off or not, as the items say; either reading is accepted.
bool TotalNaoFecha(const TDocumentoParaRegras& d, const TConfiguracao&) {
    TCentavos esperado = TotalDe(d, "vProd") - TotalDe(d, "vDesc");
    for (const char* soma : {"vST", "vFCPST", "vFrete", "vSeg", "vOutro", "vII", "vIPI", "vIPIDevol"})
        esperado += TotalDe(d, soma);
    esperado += Centavos(TextoDoFilho(Filho(Filho(d.infNFe, "total"), "ISSQNtot"), "vServ"));
    const TCentavos vNF = TotalDe(d, "vNF");
    return vNF != esperado && vNF != esperado - TotalDe(d, "vICMSDeson");
}

bool PagamentosNaoFecham(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (Modelo(d) != "65") return false;
    const xmlNode* pag = Filho(d.infNFe, "pag");
    TCentavos pagos = 0;
    for (const xmlNode* detPag : Filhos(pag, "detPag")) pagos += Centavos(TextoDoFilho(detPag, "vPag"));
    return pagos - Centavos(TextoDoFilho(pag, "vTroco")) != TotalDe(d, "vNF");
}

std::string Sha1Hex(std::string_view texto) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), digest);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

std::string Maiusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return texto;
}

std::vector<std::string> Partes(std::string_view texto, char separador) {
    std::vector<std::string> partes;
    for (std::size_t inicio = 0;;) {
        const std::size_t fim = texto.find(separador, inicio);
        partes.emplace_back(texto.substr(inicio, fim - inicio));
        if (fim == std::string_view::npos) return partes;
        inicio = fim + 1;
    }
}

// ---- The NFC-e's QR code, checked while the store's CSC is known: present, at the state's
// address, signed with a CSC the state holds. Version 2: "p=" and, separated by "|", the
// key, the version, the environment, (offline only) the day of issue, the total and the
// digest in hexadecimal, the CSC's id and the SHA-1 of everything before it followed by
// the CSC.
bool QrCodeConferido(const TDocumentoParaRegras& d, const TConfiguracao& c) { return EhNfce(d) && !c.csc.empty(); }
std::string QrCode(const TDocumentoParaRegras& d) { return TextoDoFilho(d.infNFeSupl, "qrCode"); }
// The fields after "p=", or none when there is no "p=" or their number is not the type's.
std::vector<std::string> CamposDoQrCode(const TDocumentoParaRegras& d) {
    const std::string qrCode = QrCode(d);
    const std::size_t p = qrCode.find("p=");
    if (p == std::string::npos) return {};
    std::vector<std::string> campos = Partes(std::string_view(qrCode).substr(p + 2), '|');
    const bool offline = DoIde(d, "tpEmis") == "9";
    if (campos.size() != (offline ? 8u : 5u)) return {};
    return campos;
}

bool SemQrCode(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return QrCodeConferido(d, c) && d.infNFeSupl == nullptr;
}

// The states' QR-code addresses by environment; a state without a row is not checked.
struct TEnderecoQrCode {
    std::string_view cUF, tpAmb, endereco;
};
constexpr TEnderecoQrCode kEnderecosQrCode[] = {
    {"35", "1", "www.nfce.fazenda.sp.gov.br/qrcode"},
    {"35", "2", "www.homologacao.nfce.fazenda.sp.gov.br/qrcode"},
    {"31", "1", "portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml"},
    {"31", "2", "portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml"},
};
// The address without its scheme, query and final "/", in lower case.
std::string SemEsquema(std::string endereco) {
    endereco = endereco.substr(0, endereco.find('?'));
    if (const std::size_t esquema = endereco.find("://"); esquema != std::string::npos)
        endereco = endereco.substr(esquema + 3);
    while (endereco.ends_with("/")) endereco.pop_back();
    std::transform(endereco.begin(), endereco.end(), endereco.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return endereco;
}
bool QrCodeDeOutroEndereco(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (!QrCodeConferido(d, c) || d.infNFeSupl == nullptr) return false;
    const std::string endereco = SemEsquema(QrCode(d));
    for (const TEnderecoQrCode& e : kEnderecosQrCode)
        if (e.cUF == DoIde(d, "cUF") && e.tpAmb == DoIde(d, "tpAmb")) return endereco != e.endereco;
    return false;
}

bool CscNaoCadastrado(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (!QrCodeConferido(d, c) || d.infNFeSupl == nullptr) return false;
    const std::vector<std::string> campos = CamposDoQrCode(d);
    return !campos.empty() && std::atoi(campos[campos.size() - 2].c_str()) != c.idCsc;
}

bool QrCodeNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (!QrCodeConferido(d, c) || d.infNFeSupl == nullptr) return false;
    const std::vector<std::string> campos = CamposDoQrCode(d);
    if (campos.empty() || campos[0] != d.chave || campos[1] != "2" || campos[2] != DoIde(d, "tpAmb")) return true;
    if (campos.size() == 8) {
        std::string digestHex;
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (const unsigned char b : d.digestValue) {
            digestHex += kHex[b >> 4];
            digestHex += kHex[b & 15];
        }
        if (campos[3] != DoIde(d, "dhEmi").substr(8, 2) || campos[4] != TextoDoFilho(Total(d), "vNF") ||
            Maiusculas(campos[5]) != digestHex)
            return true;
    }
    std::string assinado;
    for (std::size_t i = 0; i + 1 < campos.size(); ++i) assinado += campos[i] + (i + 2 < campos.size() ? "|" : "");
    return Maiusculas(campos.back()) != Sha1Hex(assinado + c.csc);
}

// ---- The dates against the reception: the emission and the entry into contingency may lie
// ahead of it by the clock's margin at most, and behind it by 30 days at most; a normal
// NFC-e by 5 minutes.
constexpr auto kMargemDoRelogio = 5min;
constexpr auto kAtrasoNfceNormal = 5min;
constexpr auto kAtrasoMaximo = std::chrono::hours(24 * 30);

std::optional<TInstante> Emissao(const TDocumentoParaRegras& d) { return LerDataHora(DoIde(d, "dhEmi")); }
bool EmissaoFutura(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<TInstante> emissao = Emissao(d);
    return !emissao || *emissao > d.recebimento + kMargemDoRelogio;
}
bool NfceNormalAtrasada(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && !EmContingencia(d) && *Emissao(d) < d.recebimento - kAtrasoNfceNormal;
}
bool EmissaoAntiga(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return *Emissao(d) < d.recebimento - kAtrasoMaximo;
}
bool ContingenciaFutura(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<TInstante> entrada = EntradaEmContingencia(d);
    return entrada && *entrada > d.recebimento + kMargemDoRelogio;
}
bool ContingenciaAntiga(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<TInstante> entrada = EntradaEmContingencia(d);
    return entrada && *entrada < d.recebimento - kAtrasoMaximo;
}

struct TRegra {
    int cStat;
    bool (*quebrada)(const TDocumentoParaRegras&, const TConfiguracao&);
};

// In the order the authority checks them: the document's state and emitter, then its
// groups in the order of the layout (identification, emitter, recipient, items, totals,
// billing, payment, the NFC-e's supplement).
constexpr TRegra kRegras[] = {
    {226, DeOutroEstado},
    {207, CnpjInvalido},
    {245, EmitenteForaDoCadastro},
    {271, MunicipioDeOutroEstado},
    {270, MunicipioDoFatoInvalido},
    {556, ContingenciaEmEmissaoNormal},
    {557, ContingenciaSemJustificativa},
    {711, NfeOffline},
    {706, NfceDeEntrada},
    {707, NfceForaDoEstado},
    {708, NfceReferenciada},
    {709, NfceComOutroDanfe},
    {715, NfceDeDevolucao},
    {716, NfceSemConsumidorFinal},
    {717, NfceNaoPresencial},
    {266, SerieForaDaFaixa},
    {209, IeDoEmitenteInvalida},
    {272, MunicipioDoEmitenteInvalido},
    {273, MunicipioDoEmitenteDeOutroEstado},
    {237, CpfDoDestinatarioInvalido},
    {208, CnpjDoDestinatarioInvalido},
    {729, NfceComIeDoDestinatario},
    {725, NfceComCfopInvalido},
    {774, NfceComItemForaDoTotal},
    {629, ValorDoProdutoNaoConfere},
    {611, GtinInvalido},
    {590, CsosnForaDoSimples},
    {591, CstNoSimples},
    {373, SemTextoDeHomologacao},
    {564, ProdutosNaoSomam},
    {531, BaseIcmsNaoSoma},
    {532, IcmsNaoSoma},
    {533, BaseStNaoSoma},
    {534, StNaoSoma},
    {535, FreteNaoSoma},
    {536, SeguroNaoSoma},
    {537, DescontoNaoSoma},
    {602, PisNaoSoma},
    {604, CofinsNaoSoma},
    {685, TributosNaoSomam},
    {795, DesoneradoNaoSoma},
    {610, TotalNaoFecha},
    {760, NfceComCobranca},
    {767, PagamentosNaoFecham},
    {394, SemQrCode},
    {395, QrCodeDeOutroEndereco},
    {462, CscNaoCadastrado},
    {464, QrCodeNaoConfere},
};

// Checked once the document is known to be no duplicate.
constexpr TRegra kRegrasDeData[] = {
    {703, EmissaoFutura},      {704, NfceNormalAtrasada}, {228, EmissaoAntiga},
    {558, ContingenciaFutura}, {569, ContingenciaAntiga},
};

template <std::size_t N>
int PrimeiraQuebrada(const TRegra (&regras)[N], const TDocumentoParaRegras& d, const TConfiguracao& c) {
    for (const TRegra& regra : regras)
        if (regra.quebrada(d, c)) return regra.cStat;
    return 0;
}

}  // namespace

int RegraQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    return PrimeiraQuebrada(kRegras, documento, configuracao);
}

int RegraDeDataQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    return PrimeiraQuebrada(kRegrasDeData, documento, configuracao);
}

}  // namespace zori::autoridade
