// The rules of the NFC-e's QR code, checked while the store's CSC is known: present, of the
// version in force, at the state's address, naming the document, signed with a CSC the state
// holds and the company has not revoked. Version 2: "p=" and, separated by "|", the key, the
// version, the environment, (offline only) the day of issue, the total and the digest in
// hexadecimal, the CSC's id and the SHA-1 of everything before it followed by the CSC.
// Version 100, the form of a document issued until 2018-09-30 (one sent years late from a
// contingency): its parameters by name, "chNFe", "nVersao", "tpAmb", "cDest" (of a document
// naming its recipient), "dhEmi", "vNF", "vICMS", "digVal", "cIdToken" and "cHashQRCode", the
// SHA-1 of every parameter before it followed by the CSC, the text in a CDATA section so that
// its "&" are not escaped. The schema has already held each field to its form. A state may
// check the consultation's address (urlChave) too.
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <openssl/sha.h>

#include <cctype>
#include <cstdlib>
#include <optional>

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
bool EhOffline(const TDocumentoParaRegras& d) { return DoIde(d, "tpEmis") == "9"; }
// The fields after "p=", none when there is no "p=" (version 100 names its parameters).
std::vector<std::string> CamposDoQrCode(const TDocumentoParaRegras& d) {
    const std::string qrCode = QrCode(d);
    const std::size_t p = qrCode.find("?p=");
    if (p == std::string::npos) return {};
    return Partes(std::string_view(qrCode).substr(p + 3), '|');
}
// The field at that place, of a version-2 code of the document's form (online 5 fields,
// offline 8); empty when the code is not one.
std::string CampoDaVersao2(const TDocumentoParaRegras& d, std::size_t indice) {
    const std::vector<std::string> campos = CamposDoQrCode(d);
    if (campos.size() != (EhOffline(d) ? 8u : 5u) || campos[1] != "2") return {};
    return campos[indice];
}
std::string IdDoCscDaVersao2(const TDocumentoParaRegras& d) { return CampoDaVersao2(d, EhOffline(d) ? 6 : 3); }

// The parameters of a code of version 100, in their order; none when the code is not one.
struct TParametro {
    std::string nome, valor;
};
std::vector<TParametro> ParametrosDaVersao100(const TDocumentoParaRegras& d) {
    const std::string qrCode = QrCode(d);
    const std::size_t inicio = qrCode.rfind('?');
    if (inicio == std::string::npos) return {};
    std::vector<TParametro> parametros;
    for (const std::string& parametro : Partes(std::string_view(qrCode).substr(inicio + 1), '&')) {
        const std::size_t igual = parametro.find('=');
        parametros.push_back(
            {parametro.substr(0, igual), igual == std::string::npos ? std::string() : parametro.substr(igual + 1)});
    }
    const bool versao100 = std::any_of(parametros.begin(), parametros.end(),
                                       [](const TParametro& p) { return p.nome == "nVersao" && p.valor == "100"; });
    return versao100 ? parametros : std::vector<TParametro>{};
}
bool EhVersao100(const TDocumentoParaRegras& d) { return !ParametrosDaVersao100(d).empty(); }
// The parameter of a code of version 100; nullopt when the code is not one or lacks it.
std::optional<std::string> ParametroDaVersao100(const TDocumentoParaRegras& d, std::string_view nome) {
    for (const TParametro& p : ParametrosDaVersao100(d))
        if (p.nome == nome) return p.valor;
    return std::nullopt;
}
std::string IdDoCscDaVersao100(const TDocumentoParaRegras& d) {
    return ParametroDaVersao100(d, "cIdToken").value_or("");
}

// A rule of the QR code present and checked.
template <bool (*kQuebra)(const TDocumentoParaRegras&, const TConfiguracao&)>
bool NoQrCode(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return QrCodePresente(d, c) && kQuebra(d, c);
}

bool SemQrCode(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    return QrCodeConferido(d, c) && d.infNFeSupl == nullptr;
}
// Version 100, out of force for a document issued after 2018-09-30.
bool VersaoRetirada(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhVersao100(d) && DoIde(d, "dhEmi") >= "2018-10-01";
}

// The states' QR-code and consultation addresses by environment; a state without a row is not
// checked.
struct TEnderecoQrCode {
    std::string_view cUF, tpAmb, qrCode, consulta;
};
constexpr TEnderecoQrCode kEnderecosQrCode[] = {
    {"35", "1", "www.nfce.fazenda.sp.gov.br/qrcode", "www.nfce.fazenda.sp.gov.br/nfceconsultapublica"},
    {"35", "2", "www.homologacao.nfce.fazenda.sp.gov.br/qrcode", "www.homologacao.nfce.fazenda.sp.gov.br/consulta"},
    {"31", "1", "portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml",
     "portalsped.fazenda.mg.gov.br/portalnfce"},
    {"31", "2", "portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml",
     "hportalsped.fazenda.mg.gov.br/portalnfce"},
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
const TEnderecoQrCode* EnderecosDoEstado(const TDocumentoParaRegras& d) {
    for (const TEnderecoQrCode& e : kEnderecosQrCode)
        if (e.cUF == DoIde(d, "cUF") && e.tpAmb == DoIde(d, "tpAmb")) return &e;
    return nullptr;
}
bool QrCodeDeOutroEndereco(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const TEnderecoQrCode* enderecos = EnderecosDoEstado(d);
    return enderecos != nullptr && SemEsquema(QrCode(d)) != enderecos->qrCode;
}
bool ConsultaDeOutroEndereco(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const TEnderecoQrCode* enderecos = EnderecosDoEstado(d);
    return enderecos != nullptr && SemEsquema(TextoDoFilho(d.infNFeSupl, "urlChave")) != enderecos->consulta;
}

// The key, the version and the environment (every version from 2 on opens with them).
std::string CampoDoInicio(const TDocumentoParaRegras& d, std::size_t indice) {
    const std::vector<std::string> campos = CamposDoQrCode(d);
    return campos.size() > indice ? campos[indice] : std::string();
}
bool QrCodeDeOutraChave(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !CamposDoQrCode(d).empty() && CampoDoInicio(d, 0) != d.chave;
}
bool QrCodeDeOutraVersao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !CamposDoQrCode(d).empty() && CampoDoInicio(d, 1) != "2";
}
bool QrCodeDeOutroAmbiente(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return !CamposDoQrCode(d).empty() && CampoDoInicio(d, 2) != DoIde(d, "tpAmb");
}
// What the offline form adds: the day of issue, the total and the signature's digest.
bool OfflineDaVersao2(const TDocumentoParaRegras& d) { return EhOffline(d) && !CampoDaVersao2(d, 0).empty(); }
bool QrCodeDeOutroDia(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return OfflineDaVersao2(d) && CampoDaVersao2(d, 3) != DoIde(d, "dhEmi").substr(8, 2);
}
bool QrCodeDeOutroTotal(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return OfflineDaVersao2(d) && Centavos(CampoDaVersao2(d, 4)) != TotalDe(d, "vNF");
}
bool QrCodeDeOutraAssinatura(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return OfflineDaVersao2(d) && Maiusculas(CampoDaVersao2(d, 5)) != Hexadecimal(d.digestValue);
}

// ---- Version 100's parameters against the document.
// Its "&" escaped ("&amp;" in the message) rather than kept in a CDATA section; in
// production, of a document issued from 2017-04-03.
bool EComercialEscapado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const xmlNode* qrCode = Filho(d.infNFeSupl, "qrCode");
    if (qrCode == nullptr || !EhVersao100(d) || (DoIde(d, "tpAmb") == "1" && DoIde(d, "dhEmi") < "2017-04-03"))
        return false;
    for (const xmlNode* no = qrCode->children; no != nullptr; no = no->next)
        if (no->type == XML_TEXT_NODE &&
            std::string_view(reinterpret_cast<const char*>(no->content)).find('&') != std::string_view::npos)
            return true;
    return QrCode(d).find("&amp;") != std::string::npos;
}
// The parameter differs from the document's value (one absent is the schema's to refuse).
bool ParametroDiverge(const TDocumentoParaRegras& d, std::string_view nome, const std::string& doDocumento) {
    const std::optional<std::string> parametro = ParametroDaVersao100(d, nome);
    return parametro && *parametro != doDocumento;
}
bool ChaveDaVersao100Diverge(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return ParametroDiverge(d, "chNFe", d.chave);
}
bool AmbienteDaVersao100Diverge(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return ParametroDiverge(d, "tpAmb", DoIde(d, "tpAmb"));
}
// The emission and the digest in hexadecimal, in either case (three states write it small).
bool EmissaoDaVersao100Diverge(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<std::string> emissao = ParametroDaVersao100(d, "dhEmi");
    return emissao && Maiusculas(*emissao) != Hexadecimal(DoIde(d, "dhEmi"));
}
bool DigestDaVersao100Diverge(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<std::string> digest = ParametroDaVersao100(d, "digVal");
    return digest && Maiusculas(*digest) != Hexadecimal(d.digestValue);
}
bool TotalDaVersao100Diverge(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<std::string> total = ParametroDaVersao100(d, "vNF");
    return total && Centavos(*total) != TotalDe(d, "vNF");
}
bool IcmsDaVersao100Diverge(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<std::string> icms = ParametroDaVersao100(d, "vICMS");
    return icms && Centavos(*icms) != TotalDe(d, "vICMS");
}
// The recipient's CNPJ, CPF or foreigner's id, as the document names it.
std::string IdentificacaoDoDestinatario(const TDocumentoParaRegras& d) {
    for (const char* campo : {"CNPJ", "CPF", "idEstrangeiro"})
        if (Filho(Dest(d), campo) != nullptr) return TextoDoFilho(Dest(d), campo);
    return {};
}
// A recipient named in the document and not in the code, or in the code and not in the
// document; an empty one (a foreigner without an id) is not held against either.
bool DestinatarioForaDaVersao100(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhVersao100(d) && !ParametroDaVersao100(d, "cDest") && !IdentificacaoDoDestinatario(d).empty();
}
bool DestinatarioSoNaVersao100(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Dest(d) == nullptr && !ParametroDaVersao100(d, "cDest").value_or("").empty();
}
bool DestinatarioDaVersao100Diverge(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::optional<std::string> destinatario = ParametroDaVersao100(d, "cDest");
    return Dest(d) != nullptr && destinatario && *destinatario != IdentificacaoDoDestinatario(d);
}

// ---- The CSC a code of either version names.
template <std::string (*kIdDoCsc)(const TDocumentoParaRegras&)>
bool CscNaoCadastrado(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    const std::string id = kIdDoCsc(d);
    return !id.empty() && std::atoi(id.c_str()) != c.idCsc;
}
// The company revoked the CSC (at the CSC administration) before it issued the document.
template <std::string (*kIdDoCsc)(const TDocumentoParaRegras&)>
bool CscRevogado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string id = kIdDoCsc(d);
    const std::optional<TInstante> emissao = LerDataHora(DoIde(d, "dhEmi"));
    if (id.empty() || d.estado == nullptr || !emissao) return false;
    const auto codigos = d.estado->cscs.find(TextoDoFilho(Emit(d), "CNPJ").substr(0, 8));
    if (codigos == d.estado->cscs.end()) return false;
    return std::any_of(codigos->second.begin(), codigos->second.end(), [&](const TCsc& csc) {
        return csc.id == std::atoi(id.c_str()) && !csc.ativo && csc.revogacao < *emissao;
    });
}

// Version 2's hash: of its fields before the last, joined by "|".
bool HashNaoConfere(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    const std::vector<std::string> campos = CamposDoQrCode(d);
    if (campos.empty()) return false;
    std::string assinado;
    for (std::size_t i = 0; i + 1 < campos.size(); ++i) assinado += campos[i] + (i + 2 < campos.size() ? "|" : "");
    return Maiusculas(campos.back()) != Sha1Hex(assinado + c.csc);
}

// Version 100's hash: of the parameters' text up to the CSC's id.
bool HashDaVersao100NaoConfere(const TDocumentoParaRegras& d, const TConfiguracao& c) {
    const std::optional<std::string> hash = ParametroDaVersao100(d, "cHashQRCode");
    if (!hash) return false;
    const std::string qrCode = QrCode(d);
    const std::size_t inicio = qrCode.rfind('?') + 1;
    const std::string assinado = qrCode.substr(inicio, qrCode.rfind("&cHashQRCode=") - inicio);
    return Maiusculas(*hash) != Sha1Hex(assinado + c.csc);
}

// clang-format off
constexpr TRegra kRegras[] = {
    {"ZX02-10", 394, SemQrCode},
    {"ZX02-15", 903, NoQrCode<VersaoRetirada>},
    {"ZX02-20", 395, NoQrCode<QrCodeDeOutroEndereco>},
    {"ZX02-22", 813, NoQrCode<EComercialEscapado>},
    {"ZX02-28", 397, NoQrCode<ChaveDaVersao100Diverge>, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (chAcesso)"},
    {"ZX02-44", 397, NoQrCode<AmbienteDaVersao100Diverge>, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (tpAmb)"},
    {"ZX02-48", 396, NoQrCode<DestinatarioForaDaVersao100>, "Rejeição: Parâmetro do QR-Code inexistente (cDest)"},
    {"ZX02-52", 399, NoQrCode<DestinatarioSoNaVersao100>},
    {"ZX02-56", 397, NoQrCode<DestinatarioDaVersao100Diverge>, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (cDest)"},
    {"ZX02-68", 397, NoQrCode<EmissaoDaVersao100Diverge>, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (dhEmi)"},
    {"ZX02-76", 397, NoQrCode<TotalDaVersao100Diverge>, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (vNF)"},
    {"ZX02-84", 397, NoQrCode<IcmsDaVersao100Diverge>, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (vICMS)"},
    {"ZX02-96", 397, NoQrCode<DigestDaVersao100Diverge>, "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (digVal)"},
    {"ZX02-104", 462, NoQrCode<CscNaoCadastrado<IdDoCscDaVersao100>>, "Rejeição: Código Identificador do CSC no QR-Code não cadastrado na SEFAZ"},
    {"ZX02-108", 463, NoQrCode<CscRevogado<IdDoCscDaVersao100>>, "Rejeição: Código Identificador do CSC no QR-Code foi revogado pela empresa"},
    {"ZX02-120", 464, NoQrCode<HashDaVersao100NaoConfere>, "Rejeição: Código de Hash no QR-Code difere do calculado"},
    {"ZX02-228", 397, NoQrCode<QrCodeDeOutraChave>},
    {"ZX02-236", 398, NoQrCode<QrCodeDeOutraVersao>},
    {"ZX02-244", 397, NoQrCode<QrCodeDeOutroAmbiente>},
    {"ZX02-268", 397, NoQrCode<QrCodeDeOutroDia>},
    {"ZX02-276", 397, NoQrCode<QrCodeDeOutroTotal>},
    {"ZX02-296", 397, NoQrCode<QrCodeDeOutraAssinatura>},
    {"ZX02-304", 462, NoQrCode<CscNaoCadastrado<IdDoCscDaVersao2>>},
    {"ZX02-308", 463, NoQrCode<CscRevogado<IdDoCscDaVersao2>>},
    {"ZX02-320", 464, NoQrCode<HashNaoConfere>},
    {"ZX03-20", 878, NoQrCode<ConsultaDeOutroEndereco>, {}, kOpcional},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDoQrCode() { return kRegras; }

}  // namespace zori::autoridade
