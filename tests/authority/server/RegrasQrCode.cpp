// The rules of the NFC-e's QR code, checked while the store's CSC is known: present, at the
// state's address, signed with a CSC the state holds. Version 2: "p=" and, separated by "|",
// the key, the version, the environment, (offline only) the day of issue, the total and the
// digest in hexadecimal, the CSC's id and the SHA-1 of everything before it followed by the
// CSC.
#include "tests/authority/server/RegrasDoDocumento.h"

#include <openssl/sha.h>

#include <cctype>
#include <cstdlib>

namespace zori::autoridade {
namespace {

std::string Hexadecimal(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char b : bytes) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

std::string Sha1Hex(std::string_view texto) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(texto.data()), texto.size(), digest);
    return Hexadecimal(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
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

bool QrCodeConferido(const TDocumentoParaRegras& d, const TConfiguracao& c) { return EhNfce(d) && !c.csc.empty(); }
// Checked, and the document has its supplement.
bool QrCodePresente(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return QrCodeConferido(d, c) && d.infNFeSupl != nullptr;
}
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
    if (!QrCodePresente(d, c)) return false;
    const std::string endereco = SemEsquema(QrCode(d));
    for (const TEnderecoQrCode& e : kEnderecosQrCode)
        if (e.cUF == DoIde(d, "cUF") && e.tpAmb == DoIde(d, "tpAmb")) return endereco != e.endereco;
    return false;
}

// The key and the environment the QR code names are the document's.
bool QrCodeDeOutroDocumento(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (!QrCodePresente(d, c)) return false;
    const std::vector<std::string> campos = CamposDoQrCode(d);
    return !campos.empty() && (campos[0] != d.chave || campos[2] != DoIde(d, "tpAmb"));
}

bool CscNaoCadastrado(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (!QrCodePresente(d, c)) return false;
    const std::vector<std::string> campos = CamposDoQrCode(d);
    return !campos.empty() && std::atoi(campos[campos.size() - 2].c_str()) != c.idCsc;
}

bool QrCodeNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    if (!QrCodePresente(d, c)) return false;
    const std::vector<std::string> campos = CamposDoQrCode(d);
    if (campos.empty() || campos[1] != "2") return true;
    if (campos.size() == 8 &&
        (campos[3] != DoIde(d, "dhEmi").substr(8, 2) || campos[4] != TextoDoFilho(Total(d), "vNF") ||
         Maiusculas(campos[5]) != Hexadecimal(d.digestValue)))
        return true;
    std::string assinado;
    for (std::size_t i = 0; i + 1 < campos.size(); ++i) assinado += campos[i] + (i + 2 < campos.size() ? "|" : "");
    return Maiusculas(campos.back()) != Sha1Hex(assinado + c.csc);
}

// clang-format off
constexpr TRegra kRegras[] = {
    {394, SemQrCode},
    {395, QrCodeDeOutroEndereco},
    {397, QrCodeDeOutroDocumento},
    {462, CscNaoCadastrado},
    {464, QrCodeNaoConfere},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDoQrCode() { return kRegras; }

}  // namespace zori::autoridade
