/*
 * Reads a document into a sale and tells whether two documents are the same sale. LerVenda parses
 * the XML, flattens items, total and payments into one comparable text, and keeps the key only
 * when it agrees with the document's fields. MesmaVenda and OutraVenda are not opposites: with an
 * unknown instant both may be false, which leaves the case undecided. The same fields give a
 * sale's stable index name, and a small table gives the time allowed for cancelling in a state.
 */
#include "app/cupom/VendaDoCupom.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "app/cupom/TextosCupom.h"
#include "collection/NFeR.h"
#include "model/ConversaoGeral.h"
#include "model/FiltroTextoXML.h"
#include "model/NFe.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

// A text field as the writer files it: accents and runs of blanks do not make two sales.
std::string TextoComoGravado(std::string_view Texto) {
    return zori::auxiliar::FiltrarTextoXML(true, Texto, true, false, {});
}

constexpr int kModeloNFCe = 65;

std::string Valor(zori::Currency Quantia) { return Quantia.ToString(4); }

// Fixed decimals make equal quantities equal text: 1.5 becomes "1.5000000000".
std::string Valor(double Quantia) {
    char texto[48];
    std::snprintf(texto, sizeof texto, "%.10f", Quantia);
    return texto;
}

// This text enters the comparisons and also IndiceDaVenda, so changing its fields, order or
// decimals gives sales already filed another index name.
std::string ConteudoDe(const zori::TNFe& NFe) {
    // In homologation the writer names an NFC-e's first item with the text the authority
    // requires, whatever the till called it.
    const bool primeiroRenomeado =
        NFe.Ide.tpAmb == zori::TpcnTipoAmbiente::taHomologacao && NFe.Ide.modelo == kModeloNFCe;
    std::string conteudo;
    for (std::size_t i = 0; i < NFe.Det.Count(); ++i) {
        const zori::TProd& p = NFe.Det[i].Prod;
        const std::string descricao = i == 0 && primeiroRenomeado ? std::string() : TextoComoGravado(p.xProd);
        conteudo += TextoComoGravado(p.cProd) + "|" + descricao + "|" + Valor(p.qCom) + "|" + TextoComoGravado(p.uCom) +
                    "|" + Valor(p.vUnCom) + "|" + Valor(p.vProd) + "|" + Valor(p.vDesc) + "\n";
    }
    conteudo += "vNF " + Valor(NFe.Total.ICMSTot.vNF);
    for (const zori::TpagCollectionItem& pagamento : NFe.pag) conteudo += "\nvPag " + Valor(pagamento.vPag);
    return conteudo;
}

// The key the document's Id holds, when its parts are the document's own.
std::optional<zori::TChaveAcesso> ChaveDosCampos(const zori::TNFe& NFe) {
    const std::optional<zori::TChaveAcesso> chave = zori::TChaveAcesso::Ler(NFe.infNFe.ID);
    if (!chave) return std::nullopt;
    const zori::TPartesChave& partes = chave->Partes();
    // A well-formed key may still belong to another document, so its parts are checked against the
    // fields one by one.
    const bool dosCampos = partes.CNPJCPF == zori::OnlyNumber(NFe.Emit.CNPJCPF) && partes.Modelo == NFe.Ide.modelo &&
                           partes.Serie == NFe.Ide.serie && partes.Numero == NFe.Ide.nNF &&
                           partes.Codigo == NFe.Ide.cNF &&
                           std::to_string(partes.TipoEmissao) == zori::TpEmisToStr(NFe.Ide.tpEmis);
    if (!dosCampos) return std::nullopt;
    return chave;
}

// A code equal to the number plus the fixed offset is the sign of a renumbered coupon.
bool Renumerado(int Numero, int Codigo) { return Codigo == Numero + kDeslocamentoLote; }

// With equal numbers, both must be renumbered or neither. With different numbers, at least one
// must be: 10 with an ordinary code and 11 with code 11 + kDeslocamentoLote may be one sale, while
// 10 and 11 both with ordinary codes are two.
bool NumerosDaMesmaVenda(int A, int CodigoA, int B, int CodigoB) {
    if (A == B) return Renumerado(A, CodigoA) == Renumerado(B, CodigoB);
    return Renumerado(A, CodigoA) || Renumerado(B, CodigoB);
}

bool MesmoCabecalhoEConteudo(const TVenda& A, const TVenda& B) {
    return A.CNPJ == B.CNPJ && A.Modelo == B.Modelo && A.Serie == B.Serie && A.Ambiente == B.Ambiente &&
           A.Conteudo == B.Conteudo && NumerosDaMesmaVenda(A.Numero, A.Codigo, B.Numero, B.Codigo);
}

// 64-bit FNV-1a: a fixed function, so that a name given by one version of the program is
// found by the next.
std::uint64_t Fnv1a(std::string_view Texto) {
    std::uint64_t hash = 14695981039346656037ull;
    // Read as unsigned, so that accented bytes give the same hash where char is signed.
    for (const unsigned char c : Texto) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

struct TPrazo {
    std::string_view Estado;  // empty: every other state
    int Minutos;
};

// The first match wins and the empty state matches everything, so it must stay last.
constexpr std::array<TPrazo, 2> kPrazosDeCancelamento{{
    {"SP", 30},
    {"", 24 * 60},
}};

}  // namespace

bool TVenda::Renumerada() const { return Renumerado(Numero, Codigo); }

std::string InstanteDeEmissao(std::string_view DhEmi) {
    std::string instante;
    const std::size_t hora = DhEmi.find('T');
    for (std::size_t i = 0; i < DhEmi.size(); ++i) {
        const char c = DhEmi[i];
        // Signs count only after the "T": "2024-03-05T10:20:30-03:00" becomes
        // "20240305102030-0300". The date's hyphens go, but the zone stays, so the same local time
        // in two zones is not one instant.
        const bool fuso = hora != std::string_view::npos && i > hora && (c == '+' || c == '-' || c == 'Z');
        if ((c >= '0' && c <= '9') || fuso) instante += c;
    }
    return instante;
}

std::optional<TVenda> LerVenda(std::string_view XML) {
    if (XML.find("infNFe") == std::string_view::npos) return std::nullopt;
    zori::TNFe nfe;
    zori::TNFeR leitor(nfe);
    TVenda venda;
    try {
        leitor.Leitor.Arquivo = std::string(XML);
        leitor.LerXml();
        leitor.Leitor.rExtrai(1, "ide");
        // Taken from the field's text rather than from a parsed date, which keeps the zone as
        // written.
        venda.Emissao = InstanteDeEmissao(leitor.Leitor.rCampo(zori::TpcnTipoCampo::tcStr, "dhEmi").Texto());
    } catch (const std::exception&) {
        return std::nullopt;
    }
    venda.CNPJ = zori::OnlyNumber(nfe.Emit.CNPJCPF);
    venda.Modelo = nfe.Ide.modelo;
    venda.Serie = nfe.Ide.serie;
    venda.Ambiente = zori::StrToIntDef(zori::TpAmbToStr(nfe.Ide.tpAmb), 0);
    venda.Numero = nfe.Ide.nNF;
    venda.Codigo = nfe.Ide.cNF;
    venda.Conteudo = ConteudoDe(nfe);
    venda.Chave = ChaveDosCampos(nfe);
    venda.Digest = nfe.signature.DigestValue;
    // A protocol number is enough here; the answer's status code is not looked at.
    venda.Processada = !nfe.procNFe.nProt.empty();
    return venda;
}

bool MesmaVenda(const TVenda& A, const TVenda& B) {
    // Two empty instants prove nothing, so they do not count as equal.
    return !A.Emissao.empty() && A.Emissao == B.Emissao && MesmoCabecalhoEConteudo(A, B);
}

bool OutraVenda(const TVenda& A, const TVenda& B) {
    // An unknown instant on either side is no proof of another sale; the header, content and
    // numbers then decide.
    const bool instantesDiferentes = !A.Emissao.empty() && !B.Emissao.empty() && A.Emissao != B.Emissao;
    return instantesDiferentes || !MesmoCabecalhoEConteudo(A, B);
}

// The key holds neither the content nor the environment, so true means only that it may be this
// sale's.
bool ChavePodeSerDaVenda(const TVenda& Venda, const zori::TChaveAcesso& Chave) {
    const zori::TPartesChave& partes = Chave.Partes();
    return partes.CNPJCPF == Venda.CNPJ && partes.Modelo == Venda.Modelo && partes.Serie == Venda.Serie &&
           NumerosDaMesmaVenda(Venda.Numero, Venda.Codigo, partes.Numero, partes.Codigo);
}

std::string IndiceDaVenda(const TVenda& Venda) {
    // Sixteen hexadecimal digits and the terminator. Number and instant are left out, so a
    // renumbered sale keeps its index; two sales of equal content share it too, and what is found
    // under it must still be compared.
    char texto[17];
    std::snprintf(texto, sizeof texto, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(Venda.CNPJ + "|" + std::to_string(Venda.Modelo) + "|" +
                                                        std::to_string(Venda.Serie) + "|" +
                                                        std::to_string(Venda.Ambiente) + "|" + Venda.Conteudo)));
    return texto;
}

int MinutosParaCancelar(std::string_view Estado) {
    for (const TPrazo& prazo : kPrazosDeCancelamento)
        if (prazo.Estado.empty() || prazo.Estado == Estado) return prazo.Minutos;
    return kPrazosDeCancelamento.back().Minutos;
}

zori::TDateTime FimDoPrazoDeCancelamento(std::string_view Estado, zori::TDateTime Autorizacao) {
    // Widened before multiplying: 30 minutes for SP are 1800 seconds, and the other states' 1440
    // minutes are 86400.
    return Autorizacao.AddSeconds(static_cast<std::int64_t>(MinutosParaCancelar(Estado)) * 60);
}

}  // namespace quiravel
