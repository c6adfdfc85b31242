/*
 * Reduces a fiscal document's XML to a TVenda and decides from such values, or from an access key,
 * which sale is meant. LerVenda parses the text and fills the record; the comparisons then work on
 * that record alone, so they can run in any order once it exists. Equality of sales is built in
 * layers: header and content, then numbers with the renumbering rule, then instants. The same
 * header and content, hashed, give the name sends are filed under. The last functions work out the
 * cancellation deadline from a small table of states.
 */
#include "app/cupom/venda/VendaDoCupom.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>

#include "collection/NFeR.h"
#include "model/ConversaoGeral.h"
#include "model/FiltroTextoXML.h"
#include "model/NFe.h"
#include "platform/DateTime.h"
#include "platform/StrUtils.h"

namespace quiravel {
namespace {

// A text field as the writer files it: accents and runs of blanks do not make two sales.
std::string TextoComoGravado(std::string_view Texto) {
    return zori::auxiliar::FiltrarTextoXML(true, Texto, true, false, {});
}

constexpr int kModeloNFCe = 65;

std::string Valor(zori::Currency Quantia) { return Quantia.ToString(4); }

// Ten fixed decimals make equal quantities equal texts: 2 and 2.000 both become 2.0000000000.
std::string Valor(double Quantia) {
    char texto[48];
    std::snprintf(texto, sizeof texto, "%.10f", Quantia);
    return texto;
}

// Builds one line per item, then the total and the payments, so both the order of the items and
// that of the payments count in a comparison.
std::string ConteudoDe(const zori::TNFe& NFe) {
    // In homologation the writer names an NFC-e's first item with the text the authority
    // requires, whatever the till called it.
    const bool primeiroRenomeado =
        NFe.Ide.tpAmb == zori::TpcnTipoAmbiente::taHomologacao && NFe.Ide.modelo == kModeloNFCe;
    std::string conteudo;
    for (std::size_t i = 0; i < NFe.Det.Count(); ++i) {
        const zori::TProd& p = NFe.Det[i].Prod;
        // The first description is left blank rather than compared, so the till's document and the
        // signed one yield the same text; the item's other fields still tell sales apart.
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
    // A key that parses is not enough: each part compared below must agree with the document's
    // fields. The issuer is stripped to digits first, and the emission type is compared as text
    // because the document holds it as an enumeration.
    const std::optional<zori::TChaveAcesso> chave = zori::TChaveAcesso::Ler(NFe.infNFe.ID);
    if (!chave) return std::nullopt;
    const zori::TPartesChave& partes = chave->Partes();
    const bool dosCampos = partes.CNPJCPF == zori::OnlyNumber(NFe.Emit.CNPJCPF) && partes.Modelo == NFe.Ide.modelo &&
                           partes.Serie == NFe.Ide.serie && partes.Numero == NFe.Ide.nNF &&
                           partes.Codigo == NFe.Ide.cNF &&
                           std::to_string(partes.TipoEmissao) == zori::TpEmisToStr(NFe.Ide.tpEmis);
    if (!dosCampos) return std::nullopt;
    return chave;
}

bool Renumerado(int Numero, int Codigo) { return Codigo == CodigoNumericoRenumerado(Numero); }

// With equal numbers, both documents must be renumbered or neither. With different numbers, one
// renumbered document is enough: 120 with code 500 and 125 with code 2099 (125 + 1974) pass, while
// 120 and 125 with ordinary codes do not.
bool NumerosDaMesmaVenda(int A, int CodigoA, int B, int CodigoB) {
    if (A == B) return Renumerado(A, CodigoA) == Renumerado(B, CodigoB);
    return Renumerado(A, CodigoA) || Renumerado(B, CodigoB);
}

bool MesmoCabecalhoEConteudo(const TVenda& A, const TVenda& B) {
    return MesmaVendaSalvoNumeroEInstante(A, B) && NumerosDaMesmaVenda(A.Numero, A.Codigo, B.Numero, B.Codigo);
}

// 64-bit FNV-1a: a fixed function, so that a name given by one version of the program is
// found by the next.
std::uint64_t Fnv1a(std::string_view Texto) {
    std::uint64_t hash = 14695981039346656037ull;
    // The bytes are read as unsigned so that accented characters hash alike whether or not the
    // platform's char is signed. The constants and the xor-then-multiply order must stay, or sends
    // already filed would no longer be found.
    for (const unsigned char c : Texto) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The wall time of an instant: its first 14 digits ("YYYYMMDDhhmmss").
constexpr std::size_t kDigitosDaHora = 14;

// Does no checking: the caller must have made sure that the range lies inside the text and holds
// digits only.
int Digitos(std::string_view Texto, std::size_t Inicio, std::size_t Quantos) {
    int valor = 0;
    for (std::size_t i = Inicio; i < Inicio + Quantos; ++i) valor = valor * 10 + (Texto[i] - '0');
    return valor;
}

// The moment an instant of TVenda::Emissao names, as its wall time taken back to UTC; nothing
// for one without an offset ("Z" is UTC) or in no such form.
std::optional<zori::TDateTime> Momento(std::string_view Emissao) {
    // This test must come first: it guarantees the substr below starts inside the text and that
    // Digitos sees only digits.
    if (Emissao.size() < kDigitosDaHora || !zori::IsAllDigits(Emissao.substr(0, kDigitosDaHora))) return std::nullopt;
    const std::string_view fuso = Emissao.substr(kDigitosDaHora);
    int minutosDoFuso = 0;
    if (fuso == "Z") {
        minutosDoFuso = 0;
    } else if (fuso.size() == 5 && (fuso[0] == '+' || fuso[0] == '-') && zori::IsAllDigits(fuso.substr(1))) {
        minutosDoFuso = (fuso[0] == '-' ? -1 : 1) * (Digitos(fuso, 1, 2) * 60 + Digitos(fuso, 3, 2));
    } else {
        return std::nullopt;
    }
    const zori::TDateTime hora =
        zori::TDateTime::Encode(Digitos(Emissao, 0, 4), Digitos(Emissao, 4, 2), Digitos(Emissao, 6, 2),
                                Digitos(Emissao, 8, 2), Digitos(Emissao, 10, 2), Digitos(Emissao, 12, 2));
    // The offset is subtracted to reach UTC: 20261212100000-0300 gives -180 minutes, so 10800
    // seconds are added and 10:00 becomes 13:00.
    return hora.AddSeconds(-minutosDoFuso * 60);
}

// Both instants known and equal: as moments between two of the till's documents, by the wall
// time when either document is one this monitor signed (its offset is the writer's) or an
// instant carries no offset.
bool InstantesIguais(const TVenda& A, const TVenda& B) {
    // Without this test two unknown instants would compare as equal empty texts.
    if (A.Emissao.empty() || B.Emissao.empty()) return false;
    const bool doEscritor = !A.Digest.empty() || !B.Digest.empty();
    const std::optional<zori::TDateTime> a = Momento(A.Emissao);
    const std::optional<zori::TDateTime> b = Momento(B.Emissao);
    if (!doEscritor && a && b) return *a == *b;
    // Compares only the first 14 characters, so 10:00:00-0300 and a signed 10:00:00-0400 match
    // although they are an hour apart as moments.
    return A.Emissao.substr(0, kDigitosDaHora) == B.Emissao.substr(0, kDigitosDaHora);
}

struct TPrazo {
    std::string_view Estado;  // empty: every other state
    int Minutos;
};

// The entry with the empty state must stay last: the search stops at the first match, and that
// entry matches every state.
constexpr std::array<TPrazo, 2> kPrazosDeCancelamento{{
    {"SP", 30},
    {"", 24 * 60},
}};

}  // namespace

bool TVenda::Renumerada() const { return Renumerado(Numero, Codigo); }

int CodigoNumericoRenumerado(int Numero) { return Numero + kDeslocamentoRenumeracao; }

// The renumbered code is worked out from the key's number, not the sale's, because the key may
// carry the new number while the sale still holds the old one.
bool CodigoDestaVenda(const TVenda& Venda, const zori::TChaveAcesso& Chave) {
    const zori::TPartesChave& partes = Chave.Partes();
    return partes.Codigo == Venda.Codigo || partes.Codigo == CodigoNumericoRenumerado(partes.Numero);
}

bool MesmaVendaSalvoNumeroEInstante(const TVenda& A, const TVenda& B) {
    return A.CNPJ == B.CNPJ && A.Modelo == B.Modelo && A.Serie == B.Serie && A.Ambiente == B.Ambiente &&
           A.Conteudo == B.Conteudo;
}

std::string InstanteDeEmissao(std::string_view DhEmi) {
    std::string instante;
    const std::size_t hora = DhEmi.find('T');
    for (std::size_t i = 0; i < DhEmi.size(); ++i) {
        const char c = DhEmi[i];
        // A hyphen before the T only separates parts of the date and is dropped; after it, it is
        // the sign of the offset. So 2026-12-12T10:00:00-03:00 becomes 20261212100000-0300.
        const bool fuso = hora != std::string_view::npos && i > hora && (c == '+' || c == '-' || c == 'Z');
        if ((c >= '0' && c <= '9') || fuso) instante += c;
    }
    return instante;
}

std::optional<TVenda> LerVenda(std::string_view XML) {
    // A cheap test that spares the parser texts which cannot hold a document.
    if (XML.find("infNFe") == std::string_view::npos) return std::nullopt;
    zori::TNFe nfe;
    zori::TNFeR leitor(nfe);
    TVenda venda;
    try {
        leitor.Leitor.Arquivo = std::string(XML);
        leitor.LerXml();
        // Goes back to the ide group once the document is loaded, to take dhEmi as written, with
        // its offset. An exception in any of these steps discards the whole sale.
        leitor.Leitor.rExtrai(1, "ide");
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
    // May stay empty while the rest of the sale is filled; the sale is still returned.
    venda.Chave = ChaveDosCampos(nfe);
    venda.Digest = nfe.signature.DigestValue;
    venda.Processada = !nfe.procNFe.nProt.empty();
    return venda;
}

bool MesmaVenda(const TVenda& A, const TVenda& B) { return InstantesIguais(A, B) && MesmoCabecalhoEConteudo(A, B); }

// Not the negation of MesmaVenda: with equal header, content and fitting numbers but one instant
// empty, both return false. Callers must treat that as undecided.
bool OutraVenda(const TVenda& A, const TVenda& B) {
    const bool instantesDiferentes = !A.Emissao.empty() && !B.Emissao.empty() && !InstantesIguais(A, B);
    return instantesDiferentes || !MesmoCabecalhoEConteudo(A, B);
}

// Neither the environment nor the content is compared here, so a match is weaker than
// MesmaVendaSalvoNumeroEInstante.
bool ChavePodeSerDaVenda(const TVenda& Venda, const zori::TChaveAcesso& Chave) {
    const zori::TPartesChave& partes = Chave.Partes();
    return partes.CNPJCPF == Venda.CNPJ && partes.Modelo == Venda.Modelo && partes.Serie == Venda.Serie &&
           NumerosDaMesmaVenda(Venda.Numero, Venda.Codigo, partes.Numero, partes.Codigo);
}

std::string IndiceDaVenda(const TVenda& Venda) {
    // Sixteen hex digits, padded with zeros, and the terminator.
    char texto[17];
    std::snprintf(texto, sizeof texto, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(Venda.CNPJ + "|" + std::to_string(Venda.Modelo) + "|" +
                                                        std::to_string(Venda.Serie) + "|" +
                                                        std::to_string(Venda.Ambiente) + "|" + Venda.Conteudo)));
    return texto;
}

int MinutosParaCancelar(std::string_view Estado) {
    // SP gives 30; CE, or an empty state, falls to the last entry and gives 1440.
    for (const TPrazo& prazo : kPrazosDeCancelamento)
        if (prazo.Estado.empty() || prazo.Estado == Estado) return prazo.Minutos;
    return kPrazosDeCancelamento.back().Minutos;
}

zori::TDateTime FimDoPrazoDeCancelamento(std::string_view Estado, zori::TDateTime Autorizacao) {
    return Autorizacao.AddSeconds(static_cast<std::int64_t>(MinutosParaCancelar(Estado)) * 60);
}

bool PrazoDeCancelamentoPassou(std::string_view Estado, zori::TDateTime Autorizacao, zori::TDateTime HoraDaResposta,
                               zori::TDateTime AgoraNaAutoridade) {
    const zori::TDateTime agora = HoraDaResposta.IsEmpty() ? AgoraNaAutoridade : HoraDaResposta;
    // The comparison is strict: at the very second the window ends, cancelling is still in time.
    return agora > FimDoPrazoDeCancelamento(Estado, Autorizacao);
}

}  // namespace quiravel
