#include "tests/authority/server/RegrasNFe.h"

#include "tests/authority/server/Chave.h"
#include "tests/authority/server/Xml.h"

#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zori::autoridade {
namespace {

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

// The sum over the items (those that make up the total, when soNoTotal) of a field of the
// item's group: "prod" for the product, "ICMS" for whichever ICMS group the item carries.
TCentavos SomaDosItens(const TDocumentoParaRegras& d, std::string_view grupo, std::string_view campo,
                       bool soNoTotal = false) {
    TCentavos soma = 0;
    for (const xmlNode* det : Filhos(d.infNFe, "det")) {
        const xmlNode* prod = Filho(det, "prod");
        if (soNoTotal && TextoDoFilho(prod, "indTot") == "0") continue;
        if (grupo == "prod") {
            soma += Centavos(TextoDoFilho(prod, campo));
            continue;
        }
        for (const xmlNode* icms : Filhos(Filho(Filho(det, "imposto"), "ICMS")))
            soma += Centavos(TextoDoFilho(icms, campo));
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

// The QR code of version 2: "p=" and, separated by "|", the key, the version, the
// environment, (offline only) the day of issue, the total and the digest in hexadecimal,
// the CSC's id and the SHA-1 of everything before it followed by the CSC.
bool QrCodeNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (Modelo(d) != "65" || c.csc.empty() || d.infNFeSupl == nullptr) return false;
    const std::string qrCode = TextoDoFilho(d.infNFeSupl, "qrCode");
    const std::size_t p = qrCode.find("p=");
    if (p == std::string::npos) return true;
    const std::vector<std::string> campos = Partes(std::string_view(qrCode).substr(p + 2), '|');
    const bool offline = TextoDoFilho(Ide(d), "tpEmis") == "9";
    if (campos.size() != (offline ? 8u : 5u) || campos[0] != d.chave || campos[1] != "2" ||
        campos[2] != TextoDoFilho(Ide(d), "tpAmb") || std::atoi(campos[campos.size() - 2].c_str()) != c.idCsc)
        return true;
    if (offline) {
        std::string digestHex;
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (const unsigned char b : d.digestValue) {
            digestHex += kHex[b >> 4];
            digestHex += kHex[b & 15];
        }
        if (campos[3] != TextoDoFilho(Ide(d), "dhEmi").substr(8, 2) || campos[4] != TextoDoFilho(Total(d), "vNF") ||
            Maiusculas(campos[5]) != digestHex)
            return true;
    }
    std::string assinado;
    for (std::size_t i = 0; i + 1 < campos.size(); ++i) assinado += campos[i] + (i + 2 < campos.size() ? "|" : "");
    return Maiusculas(campos.back()) != Sha1Hex(assinado + c.csc);
}

struct TRegra {
    int cStat;
    bool (*quebrada)(const TDocumentoParaRegras&, const TConfiguracao&);
};

// In the order the authority checks them.
constexpr TRegra kRegras[] = {
    {226, DeOutroEstado},         {207, CnpjInvalido},     {245, EmitenteForaDoCadastro}, {271, MunicipioDeOutroEstado},
    {373, SemTextoDeHomologacao}, {564, ProdutosNaoSomam}, {531, BaseIcmsNaoSoma},        {532, IcmsNaoSoma},
    {533, BaseStNaoSoma},         {534, StNaoSoma},        {535, FreteNaoSoma},           {610, TotalNaoFecha},
    {767, PagamentosNaoFecham},   {464, QrCodeNaoConfere},
};

}  // namespace

int RegraQuebrada(const TDocumentoParaRegras& documento, const TConfiguracao& configuracao) {
    for (const TRegra& regra : kRegras)
        if (regra.quebrada(documento, configuracao)) return regra.cStat;
    return 0;
}

}  // namespace zori::autoridade
