/*
 * Decides whether a cancellation, or a cancellation by substitution, is refused, and with which
 * code. The rules are rows of constant tables, each pairing a code with a pointer to a test that
 * returns true when the rule is broken. Two tables read only the request's own fields, cutting the
 * keys by position; the third parses the two stored documents and compares their XML. Tables are
 * walked from the top and the walk stops at the first broken row, so row order decides which code
 * is answered. An empty TRegraQuebrada means that nothing was broken.
 */
#include "tests/authority/server/regras/RegrasDoCancelamento.h"

#include "tests/authority/server/estado/Chave.h"
#include "tests/authority/server/estado/Codigos.h"
#include "tests/authority/server/estado/Estados.h"
#include "tests/authority/server/estado/Identificadores.h"
#include "tests/authority/server/regras/RegrasDoDocumento.h"
#include "tests/authority/server/xml/Xml.h"

#include <chrono>
#include <cstdlib>
#include <span>

namespace zori::autoridade {
namespace {

using namespace std::chrono_literals;

// A row without xMotivo takes the standard text of its cStat. Rows that share one code, as those
// of 910 and 911 do, carry their own text to tell which part failed.
struct TRegraDoCancelamento {
    std::string_view id;
    int cStat;
    bool (*quebrada)(const TCancelamentoParaRegras&);
    std::string_view xMotivo = {};
};

TRegraQuebrada Quebrada(std::string_view id, int cStat, std::string_view xMotivo) {
    return {id, cStat, xMotivo.empty() ? std::string(MotivoPadrao(cStat)) : std::string(xMotivo)};
}

// Order matters beyond the code answered: a test runs only once the rows above it have passed.
TRegraQuebrada PrimeiraQuebrada(std::span<const TRegraDoCancelamento> regras, const TCancelamentoParaRegras& c) {
    for (const TRegraDoCancelamento& regra : regras)
        if (regra.quebrada(c)) return Quebrada(regra.id, regra.cStat, regra.xMotivo);
    return {};
}

// ---- A key's parts: a state of the IBGE's, a year from 2006 to now, a month, the issuer's
// CNPJ (series up to 909) or CPF (the series above), model 55 or 65, a number.
int Parte(std::string_view chave, std::size_t inicio, std::size_t tamanho) {
    // The copy gives atoi the terminating zero that a string_view lacks. A part with no leading
    // digits reads as 0, and substr throws when inicio lies past the key's end, so the key must
    // reach each part read.
    return std::atoi(std::string(chave.substr(inicio, tamanho)).c_str());
}
// The unnamed int is there so that each part's test has the one signature NaChave takes.
bool UfInvalida(std::string_view chave, int) { return EstadoDoCodigo(Parte(chave, 0, 2)) == nullptr; }
// With anoCorrente 25, years 06 to 25 pass while 05 and 26 break the rule.
bool AnoInvalido(std::string_view chave, int anoCorrente) {
    return Parte(chave, 2, 2) < 6 || Parte(chave, 2, 2) > anoCorrente;
}
bool MesInvalido(std::string_view chave, int) { return Parte(chave, 4, 2) < 1 || Parte(chave, 4, 2) > 12; }
// The series at position 22 tells how to read the 14 issuer digits at position 6. Series 001 has
// all 14 checked as a CNPJ; series 920 has only the last 11, from position 9, checked as a CPF.
bool EmissorInvalido(std::string_view chave, int) {
    return Parte(chave, 22, 3) <= 909 ? !CnpjValido(chave.substr(6, 14)) : !CpfValido(chave.substr(9, 11));
}
bool ModeloInvalido(std::string_view chave, int) { return chave.substr(20, 2) != "55" && chave.substr(20, 2) != "65"; }
bool NumeroZero(std::string_view chave, int) { return Parte(chave, 25, 9) == 0; }

// A test of a key's part applied to the key the rule reads: the cancelled one or its
// substitute.
template <std::string TCancelamentoParaRegras::*kChave, bool (*kTeste)(std::string_view, int)>
bool NaChave(const TCancelamentoParaRegras& c) {
    // Both the key and the test are template arguments, so each instance is a plain function that
    // fits the row's pointer, with no captured state.
    return kTeste(c.*kChave, c.anoCorrente);
}
constexpr auto kCancelada = &TCancelamentoParaRegras::chave;
constexpr auto kSubstituta = &TCancelamentoParaRegras::chNFeRef;

// clang-format off
constexpr TRegraDoCancelamento kRegrasDaChave[] = {
    {"P12-14", 614, NaChave<kCancelada, UfInvalida>},
    {"P12-18", 615, NaChave<kCancelada, AnoInvalido>},
    {"P12-22", 616, NaChave<kCancelada, MesInvalido>},
    {"P12-26", 617, NaChave<kCancelada, EmissorInvalido>},
    {"P12-30", 618, NaChave<kCancelada, ModeloInvalido>},
    {"P12-34", 619, NaChave<kCancelada, NumeroZero>},
};
// clang-format on

// ---- The substitute's key is a key of the cancelled one's state, issuer and model, not the
// same one; the cancelled document was issued normally, the substitute offline; the author
// names the key's state.
bool SubstitutaComOutroDigito(const TCancelamentoParaRegras& c) { return !ChaveValida(c.chNFeRef); }
// Start and length are positions in the key: <6, 14> compares the whole issuer field, including
// the three digits that precede a CPF.
template <std::size_t kInicio, std::size_t kTamanho>
bool SubstitutaDeOutra(const TCancelamentoParaRegras& c) {
    return c.chNFeRef.substr(kInicio, kTamanho) != c.chave.substr(kInicio, kTamanho);
}
bool SubstitutaIgual(const TCancelamentoParaRegras& c) { return c.chNFeRef == c.chave; }
// Either key alone breaks the rule: the cancelled one must carry emission type 1 and the
// substitute type 9.
bool TiposDeEmissaoDaSubstituicao(const TCancelamentoParaRegras& c) {
    return PartesDaChave(c.chave).tipoEmissao != "1" || PartesDaChave(c.chNFeRef).tipoEmissao != "9";
}
// Compared as text with the key's first two digits, so an empty cOrgaoAutor breaks the rule too.
bool AutorDeOutroEstado(const TCancelamentoParaRegras& c) { return c.cOrgaoAutor != c.chave.substr(0, 2); }

// clang-format off
constexpr TRegraDoCancelamento kRegrasDoPedido[] = {
    {"P31-10", 910, SubstitutaComOutroDigito, "Rejeição: Chave de Acesso NF-e Substituta inválida (Dígito)"},
    {"P31-14", 910, NaChave<kSubstituta, UfInvalida>, "Rejeição: Chave de Acesso NF-e Substituta inválida (Código UF)"},
    {"P31-18", 910, NaChave<kSubstituta, AnoInvalido>, "Rejeição: Chave de Acesso NF-e Substituta inválida (Ano)"},
    {"P31-22", 910, NaChave<kSubstituta, MesInvalido>, "Rejeição: Chave de Acesso NF-e Substituta inválida (Mês)"},
    {"P31-26", 910, NaChave<kSubstituta, EmissorInvalido>, "Rejeição: Chave de Acesso NF-e Substituta inválida (CNPJ/CPF)"},
    {"P31-30", 910, NaChave<kSubstituta, ModeloInvalido>, "Rejeição: Chave de Acesso NF-e Substituta inválida (Modelo)"},
    {"P31-34", 910, NaChave<kSubstituta, NumeroZero>, "Rejeição: Chave de Acesso NF-e Substituta inválida (Número)"},
    {"P31-38", 911, SubstitutaIgual, "Rejeição: Chave de Acesso NF-e Substituta incorreta (mesma Chave de Acesso)"},
    {"P31-42", 911, SubstitutaDeOutra<0, 2>, "Rejeição: Chave de Acesso NF-e Substituta incorreta (Código da UF)"},
    {"P31-46", 911, SubstitutaDeOutra<6, 14>, "Rejeição: Chave de Acesso NF-e Substituta incorreta (CNPJ/CPF)"},
    {"P31-52", 911, SubstitutaDeOutra<20, 2>, "Rejeição: Chave de Acesso NF-e Substituta incorreta (Modelo)"},
    {"P12-48", 920, TiposDeEmissaoDaSubstituicao},
    {"P20-10", 455, AutorDeOutroEstado},
};
// clang-format on

// ---- The substitute against the cancelled document, both as the double authorised them.
struct TPar {
    // TPar owns nothing: the nodes belong to the parsed documents, which must outlive it.
    const TNotaAutorizada& substituta;
    const xmlNode* cancelada;
    const xmlNode* nova;
};
struct TRegraDoPar {
    std::string_view id;
    int cStat;
    bool (*quebrada)(const TPar&);
};

const xmlNode* TotaisDe(const xmlNode* infNFe) { return Filho(Filho(infNFe, "total"), "ICMSTot"); }
// Compared in cents, not as text, so a field that is absent equals one of "0.00".
bool DoTotalDifere(const TPar& p, std::string_view campo) {
    return Centavos(TextoDoFilho(TotaisDe(p.cancelada), campo)) != Centavos(TextoDoFilho(TotaisDe(p.nova), campo));
}
bool SubstitutaSemUso(const TPar& p) { return p.substituta.SemUso(); }
bool SubstitutaTardia(const TPar& p) {
    const std::optional<TInstante> cancelada = LerDataHora(TextoDoFilho(Filho(p.cancelada, "ide"), "dhEmi"));
    const std::optional<TInstante> nova = LerDataHora(TextoDoFilho(Filho(p.nova, "ide"), "dhEmi"));
    // A date that can't be read leaves the rule unbroken. The limit itself passes: for a document
    // of 10:00:00, a substitute of 12:00:00 is accepted and one of 12:00:01 is not.
    return cancelada && nova && *nova > *cancelada + 2h;
}
bool SubstitutaDeOutroTotal(const TPar& p) { return DoTotalDifere(p, "vNF"); }
bool SubstitutaDeOutroIcms(const TPar& p) { return DoTotalDifere(p, "vICMS"); }
// Once the cancelled document names its recipient, the substitute names the same one.
bool SubstitutaDeOutroDestinatario(const TPar& p) {
    const xmlNode* cancelada = Filho(p.cancelada, "dest");
    const xmlNode* nova = Filho(p.nova, "dest");
    // Presence of the element is what counts, not its text. A recipient group without any of the
    // three leaves the substitute free to name anyone.
    const auto identificado = [](const xmlNode* dest) {
        return Filho(dest, "CNPJ") != nullptr || Filho(dest, "CPF") != nullptr ||
               Filho(dest, "idEstrangeiro") != nullptr;
    };
    if (!identificado(cancelada)) return false;
    // Comparing all the fields also catches a change in the kind of number: a CNPJ replaced by a
    // CPF differs from the empty CNPJ of the substitute.
    for (const std::string_view campo : {"CNPJ", "CPF", "idEstrangeiro", "IE"})
        if (TextoDoFilho(cancelada, campo) != TextoDoFilho(nova, campo)) return true;
    return false;
}
bool SubstitutaDeOutrosItens(const TPar& p) {
    return Filhos(p.cancelada, "det").size() != Filhos(p.nova, "det").size();
}
// Items are paired by position, so the same items in another order break the rule. Values are
// compared as text, and a quantity written "1.0" differs from "1.00".
bool SubstitutaDeOutroItem(const TPar& p) {
    const std::vector<xmlNode*> cancelados = Filhos(p.cancelada, "det");
    const std::vector<xmlNode*> novos = Filhos(p.nova, "det");
    // The row above in the table has already refused unequal counts; the double bound keeps the
    // indexing valid even if this test runs alone.
    for (std::size_t i = 0; i < cancelados.size() && i < novos.size(); ++i)
        for (const std::string_view campo :
             {"cProd", "cEAN", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom", "vProd", "indTot"})
            if (TextoDoFilho(Filho(cancelados[i], "prod"), campo) != TextoDoFilho(Filho(novos[i], "prod"), campo))
                return true;
    return false;
}

// clang-format off
constexpr TRegraDoPar kRegrasDaSubstituta[] = {
    {"5P31-14", 913, SubstitutaSemUso},
    {"5P31-20", 914, SubstitutaTardia},
    {"5P31-24", 915, SubstitutaDeOutroTotal},
    {"5P31-28", 916, SubstitutaDeOutroIcms},
    {"5P31-32", 917, SubstitutaDeOutroDestinatario},
    {"5P31-36", 918, SubstitutaDeOutrosItens},
    {"5P31-40", 919, SubstitutaDeOutroItem},
};
// clang-format on

// The infNFe of a document as the double kept it.
const xmlNode* InfNFe(const TDocumento& documento) {
    // The node returned points into documento, so it is valid only while that document lives.
    return documento ? Filho(xmlDocGetRootElement(documento.get()), "infNFe") : nullptr;
}

}  // namespace

TRegraQuebrada RegraDaChaveCancelada(const TCancelamentoParaRegras& cancelamento) {
    return PrimeiraQuebrada(kRegrasDaChave, cancelamento);
}

// The substitute's own key is checked first, then compared with the cancelled one, and last come
// the emission types and the author's state.
TRegraQuebrada RegraDoPedidoDeSubstituicao(const TCancelamentoParaRegras& cancelamento) {
    return PrimeiraQuebrada(kRegrasDoPedido, cancelamento);
}

// Reads through both estado and cancelada, so the caller must have set them, which means the
// cancelled document is one the double holds.
TRegraQuebrada RegraDaSubstituta(const TCancelamentoParaRegras& cancelamento) {
    const auto substituta = cancelamento.estado->notas.find(cancelamento.chNFeRef);
    // Answered here and not from the table, since the table's tests need a stored substitute to
    // read.
    if (substituta == cancelamento.estado->notas.end()) return Quebrada("5P31-10", 912, {});
    // Both parsed documents stay in named locals because par keeps bare pointers into them until
    // the loop ends.
    const TDocumento cancelada = LerXml(cancelamento.cancelada->nfe);
    const TDocumento nova = LerXml(substituta->second.nfe);
    const TPar par{substituta->second, InfNFe(cancelada), InfNFe(nova)};
    for (const TRegraDoPar& regra : kRegrasDaSubstituta)
        if (regra.quebrada(par)) return Quebrada(regra.id, regra.cStat, {});
    return {};
}

}  // namespace zori::autoridade
