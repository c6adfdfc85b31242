/*
 * Turns event types into codes and names, and codes back into event types, with table sizes and
 * code uniqueness checked at compile time. Codes and names are indexed by the member's ordinal, so
 * both follow the one list in the header. That list repeats codes across families, so reading goes
 * through one reader per family, kept in a locked process-wide registry that starts with the NF-e
 * one. Another family must be registered before its codes can be read.
 */
#include "model/ConversaoEventos.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace zori {
namespace {

using enum TpcnTpEvento;
using enum TpcnTipoAutor;
using enum TAutorizacao;
using enum TtpMotivo;

// ---- Descriptive names, from the same list that declares the members.
struct TDescricaoEvento {
    enum { DoNomeDoMembro, Nenhuma, Propria } tipo;
    std::string_view texto;
};
// The list's third argument expands as plain code, so DoNome, SemNome and Nome must be declared
// before cNomesDeEvento is built.
constexpr TDescricaoEvento DoNome{TDescricaoEvento::DoNomeDoMembro, {}};
constexpr TDescricaoEvento SemNome{TDescricaoEvento::Nenhuma, {}};
constexpr TDescricaoEvento Nome(std::string_view texto) { return {TDescricaoEvento::Propria, texto}; }

struct TNomeEvento {
    std::string_view membro;
    TDescricaoEvento descricao;
};

#define ZORI_TP_EVENTO_NOME(membro, codigo, descricao) TNomeEvento{#membro, descricao},
constexpr std::array cNomesDeEvento{ZORI_TP_EVENTO_LIST(ZORI_TP_EVENTO_NOME)};
#undef ZORI_TP_EVENTO_NOME

static_assert(cNomesDeEvento.size() == TpcnTpEventoString.size());
static_assert(std::count_if(cNomesDeEvento.begin(), cNomesDeEvento.end(),
                            [](const TNomeEvento& e) { return e.descricao.tipo != TDescricaoEvento::Nenhuma; }) == 67);

// Relies on each member name starting with "te"; substr would throw for a name under two
// characters. teautorizadoRedespIntermed gives "AutorizadoRedespIntermed", and teCCe gives "CCe".
std::string NomeSemPrefixo(std::string_view membro) {
    std::string nome(membro.substr(2));  // without "te"
    if (!nome.empty() && nome[0] >= 'a' && nome[0] <= 'z') nome[0] = static_cast<char>(nome[0] - 'a' + 'A');
    return nome;
}

// ---- NF-e reading table: the rows in their own order (the first is the fallback), each
// under the code its member writes.
// clang-format off
constexpr TpcnTpEvento cEventosDaNFe[] = {
    teNaoMapeado, teCCe, teCancelamento, teCancSubst, teEPECNFe, tePedProrrog1, tePedProrrog2,
    teCanPedProrrog1, teCanPedProrrog2, teManifDestConfirmacao, teManifDestCiencia,
    teManifDestDesconhecimento, teManifDestOperNaoRealizada, teRegistroCTe, teMDFeAutorizadoComCTe,
    teAverbacaoExportacao, teVistoriaSuframa, teConfInternalizacao, teComprEntrega,
    teRegPasAutMDFeComCte, teRegPasNfeProMDFe, teCancelamentoMDFeAutComCTe, teMDFeAutorizado,
    teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe, teComprEntregaCTe,
    teCancComprEntregaCTe, teCTeCancelado, teInsucessoEntregaNFe, teCancInsucessoEntregaNFe,
};
// clang-format on

constexpr auto cTpEventoNFe = [] {
    // Each code is taken from the writing table by ordinal, so the two directions cannot drift
    // apart: teCancSubst brings "110112" with it.
    std::array<TCodigoEnumerado<TpcnTpEvento>, std::size(cEventosDaNFe)> tabela{};
    for (std::size_t i = 0; i < tabela.size(); ++i)
        tabela[i] = {TpcnTpEventoString[static_cast<std::size_t>(cEventosDaNFe[i])], cEventosDaNFe[i]};
    return tabela;
}();

// Reading keeps the last matching row, so a repeated code would silently hide the earlier member.
// Adding teEncerramento beside teCancSubst, both "110112", would fail the assertion below.
constexpr bool CodigosDistintos(const auto& tabela) {
    for (std::size_t i = 0; i < tabela.size(); ++i)
        for (std::size_t j = i + 1; j < tabela.size(); ++j)
            if (tabela[i].Codigo == tabela[j].Codigo) return false;
    return true;
}
static_assert(cTpEventoNFe.size() == 31);
static_assert(CodigosDistintos(cTpEventoNFe), "an NF-e event code must read as one member");

// ---- Event detail codes.
// clang-format off
constexpr auto cTipoAutor = TabelaDeCodigos<TpcnTipoAutor>({
    {"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria}, {"3", taEmpresa}, {"5", taFisco},
    {"6", taRFB}, {"9", taOutros},
});
// clang-format on

constexpr auto cAutorizacao = TabelaDeCodigos<TAutorizacao>({{"0", taNaoPermite}, {"1", taPermite}});

// clang-format off
constexpr auto cTpMotivo = TabelaDeCodigos<TtpMotivo>({
    {"1", tmNaoEncontrado}, {"2", tmRecusa}, {"3", tmInexistente}, {"4", tmOutro},
});
// clang-format on

// ---- Registry of family readers.
std::string MaiusculasAscii(std::string_view texto) {
    std::string resultado(texto);
    for (auto& c : resultado)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return resultado;
}

// Registration happens at start-up and reading afterwards; the lock costs nothing there
// and keeps a late registration from racing a reader.
class TRegistroDeLeitores {
public:
    TRegistroDeLeitores() { lista_.push_back({&StrToTpEventoNFe, "NFE"}); }

    void Registrar(TStrToTpEvento leitor, std::string_view familia) {
        // The exclusive lock spans both the search and the insertion, so two threads registering
        // one family cannot both add it.
        std::unique_lock trava(mutex_);
        const std::string nome = MaiusculasAscii(familia);
        const bool presente =
            std::any_of(lista_.begin(), lista_.end(), [&](const auto& e) { return e.NomeDFe == nome; });
        if (!presente) lista_.push_back({leitor, nome});
    }

    TpcnTpEvento Ler(bool& ok, std::string_view s, std::string_view familia) const {
        // The shared lock is still held while the family's reader runs, so a reader must not
        // register a family itself: the same thread may not lock a std::shared_mutex again.
        std::shared_lock trava(mutex_);
        const std::string nome = MaiusculasAscii(familia);
        ok = false;
        TpcnTpEvento resultado = teNaoMapeado;
        for (const auto& entrada : lista_)
            if (entrada.NomeDFe == nome) resultado = entrada.StrToTpEventoMethod(ok, s);
        return resultado;
    }

private:
    mutable std::shared_mutex mutex_;
    std::vector<TStrToTpEventoDFe> lista_;
};

TRegistroDeLeitores& StrToTpEventoDFeList() {
    // Built on the first call, so a registration made by another file's static initialiser finds
    // the registry ready, with NF-e in it.
    static TRegistroDeLeitores registro;
    return registro;
}

}  // namespace

std::string TpEventoToStr(TpcnTpEvento t) { return std::string(EnumeradoToStr2<TpcnTpEvento>(t, TpcnTpEventoString)); }

std::string TpEventoToDescStr(TpcnTpEvento t) {
    const auto ordinal = static_cast<std::size_t>(t);
    // A value cast from outside the members, such as 78, gets the empty text instead of indexing
    // past the table.
    if (ordinal >= cNomesDeEvento.size()) return {};
    const auto& evento = cNomesDeEvento[ordinal];
    switch (evento.descricao.tipo) {
        case TDescricaoEvento::DoNomeDoMembro: return NomeSemPrefixo(evento.membro);
        case TDescricaoEvento::Propria: return std::string(evento.descricao.texto);
        case TDescricaoEvento::Nenhuma: break;
    }
    return {};
}

// The text "-99999" is a row of its own and reads as teNaoMapeado with ok = true; only ok tells it
// from an unlisted code.
ZORI_CONVERSAO_LEITURA(StrToTpEventoNFe, cTpEventoNFe)

void RegisterStrToTpEventoDFe(TStrToTpEvento AConvertProcedure, std::string_view ADFe) {
    StrToTpEventoDFeList().Registrar(AConvertProcedure, ADFe);
}

TpcnTpEvento StrToTpEventoDFe(bool& ok, std::string_view s, std::string_view aDFe) {
    return StrToTpEventoDFeList().Ler(ok, s, aDFe);
}

// The codes have gaps: "4" has no row and reads as taEmpresaEmitente with ok = false, so the
// member means nothing until ok is checked.
ZORI_CONVERSAO_LEITURA(StrToTipoAutor, cTipoAutor)
ZORI_CONVERSAO(AutorizacaoToStr, StrToAutorizacao, cAutorizacao)
ZORI_CONVERSAO(tpMotivoToStr, StrTotpMotivo, cTpMotivo)

}  // namespace zori
