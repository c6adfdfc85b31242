/*
 * Maps the NF-e component's schemas, service layouts, versions and message codes to text, numbers
 * and one another. Text codes go through code tables, while a layout's schema and a version's
 * number are read from plain arrays indexed by the member's ordinal, so those arrays must keep the
 * enum's order. Most tables expand from the header lists that also declare the members. Reading
 * reports failure through ok, except StrToSchemaDFe, which throws.
 */
#include "model/ConversaoNFe.h"

#include "platform/Exception.h"

#include <array>

namespace zori {
namespace {

using enum TSchemaNFe;
using enum TLayOut;
using enum TpcnVersaoDF;
using enum TpcnVersaoQrCode;
using enum TSituacaoDFe;
using enum TpcteModal;
using enum TpcnIndOperacao;

// ---- Schemas
#define ZORI_LINHA_SCHEMA(stem, evento) {#stem, sch##stem},
// Uses the event code as the key: cancNFe gives {"e110111", schcancNFe}.
#define ZORI_LINHA_EVENTO(stem, evento) {evento, sch##stem},
constexpr auto cSchemaNFe = TabelaDeCodigos<TSchemaNFe>({ZORI_SCHEMA_NFE_LIST(ZORI_LINHA_SCHEMA)});
// A member without an event schema has the empty code, which writing gives anyway.
constexpr auto cSchemaEvento = TabelaDeCodigos<TSchemaNFe>({ZORI_SCHEMA_NFE_LIST(ZORI_LINHA_EVENTO)});
#undef ZORI_LINHA_SCHEMA
#undef ZORI_LINHA_EVENTO
static_assert(cSchemaNFe.size() == 35);
// Counts the rows with an event schema at compile time; the other 16 of the 35 have an empty code.
static_assert([] {
    int eventos = 0;
    for (const auto& linha : cSchemaEvento) eventos += linha.Codigo.empty() ? 0 : 1;
    return eventos;
}() == 19);

// ---- Layouts
#define ZORI_LINHA_SERVICO(membro, servico, schema) {servico, membro},
#define ZORI_SCHEMA_DO_LAYOUT(membro, servico, schema) schema,
#define ZORI_SCHEMA_DO_ENDERECO(membro) schErro,
// The order of the three "RecepcaoEvento" rows decides which layout that name reads as.
constexpr auto cServico = TabelaDeCodigos<TLayOut>({ZORI_LAYOUT_SERVICO_LIST(ZORI_LINHA_SERVICO)});
// Services come first and addresses after, as in TLayOut, so position equals ordinal: LayNFeCCe is
// 7 and finds schenvEvento there.
constexpr std::array cSchemaDoLayout{ZORI_LAYOUT_SERVICO_LIST(ZORI_SCHEMA_DO_LAYOUT)
                                         ZORI_LAYOUT_ENDERECO_LIST(ZORI_SCHEMA_DO_ENDERECO)};
#undef ZORI_LINHA_SERVICO
#undef ZORI_SCHEMA_DO_LAYOUT
#undef ZORI_SCHEMA_DO_ENDERECO
static_assert(cServico.size() == 17);
static_assert(cSchemaDoLayout.size() == 20);

// ---- Versions
constexpr auto cVersaoDF =
    TabelaDeCodigos<TpcnVersaoDF>({{"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400}});
// Indexed by ordinal, so a new version needs its number at the same position as its member.
constexpr std::array cVersaoDFNumero{2.0, 3.0, 3.1, 4.0};
constexpr auto cVersaoQrCode = TabelaDeCodigos<TpcnVersaoQrCode>({{"0", veqr000}, {"1", veqr100}, {"2", veqr200}});
constexpr std::array cVersaoQrCodeNumero{0.0, 1.0, 2.0};

template <typename E, std::size_t N>
double NumeroDoMembro(E t, const std::array<double, N>& numeros) {
    const auto ordinal = static_cast<std::size_t>(t);
    // The bound check covers values cast from outside the enum. For QR-code versions 0.0 is also
    // the number of veqr000, so it does not prove an invalid value.
    return ordinal < N ? numeros[ordinal] : 0.0;
}

// ---- Distribution and CSC administration
// clang-format off
constexpr auto cSituacaoDFe = TabelaDeCodigos<TSituacaoDFe>({
    {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado},
});
// clang-format on

// clang-format off
constexpr auto cTpModal = TabelaDeCodigos<TpcteModal>({
    {"01", mdRodoviario}, {"02", mdAereo}, {"03", mdAquaviario}, {"04", mdFerroviario},
    {"05", mdDutoviario}, {"06", mdMultimodal},
});
// clang-format on

constexpr auto cIndOperacao =
    TabelaDeCodigos<TpcnIndOperacao>({{"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}});

// The keys include the "sch" prefix, unlike those of cSchemaNFe.
#define ZORI_LINHA_SCHEMA_DFE(nome) {"sch" #nome, TSchemaDFe::sch##nome},
constexpr auto cSchemaDFe = TabelaDeCodigos<TSchemaDFe>({ZORI_SCHEMA_DFE_LIST(ZORI_LINHA_SCHEMA_DFE)});
#undef ZORI_LINHA_SCHEMA_DFE
static_assert(cSchemaDFe.size() == 15);

}  // namespace

ZORI_CONVERSAO_ESCRITA(SchemaNFeToStr, cSchemaNFe)
ZORI_CONVERSAO_ESCRITA(SchemaEventoToStr, cSchemaEvento)

ZORI_CONVERSAO(LayOutToServico, ServicoToLayOut, cServico)

TSchemaNFe LayOutToSchema(TLayOut t) {
    const auto ordinal = static_cast<std::size_t>(t);
    return ordinal < cSchemaDoLayout.size() ? cSchemaDoLayout[ordinal] : schErro;
}

ZORI_CONVERSAO_ESCRITA(VersaoDFToStr, cVersaoDF)

double VersaoDFToDbl(TpcnVersaoDF t) { return NumeroDoMembro(t, cVersaoDFNumero); }

TpcnVersaoDF DblToVersaoDF(bool& ok, double d) {
    ok = true;
    // Written so that a value that is no number fails every comparison and lands on ve200.
    if (d >= 4.0) return ve400;
    // The tests must run from high to low. 3.5 stops here as ve310, while 3.05 goes on to ve300.
    if (d >= 3.1) return ve310;
    if (d >= 3.0) return ve300;
    return ve200;
}

ZORI_CONVERSAO_ESCRITA(VersaoQrCodeToStr, cVersaoQrCode)

double VersaoQrCodeToDbl(TpcnVersaoQrCode t) { return NumeroDoMembro(t, cVersaoQrCodeNumero); }

ZORI_CONVERSAO_LEITURA(StrToSituacaoDFe, cSituacaoDFe)
ZORI_CONVERSAO_LEITURA(StrToTpModal, cTpModal)
ZORI_CONVERSAO(IndOperacaoToStr, StrToIndOperacao, cIndOperacao)

TSchemaDFe StrToSchemaDFe(std::string_view s) {
    // Without an underscore, find gives npos and the whole text is kept.
    std::string nome(s.substr(0, s.find('_')));
    // "resNFe" becomes "schresNFe", the form of the table's keys.
    if (!nome.starts_with("sch")) nome = "sch" + nome;
    bool ok = false;
    const TSchemaDFe schema = StrToEnumerado<TSchemaDFe>(ok, nome, cSchemaDFe);
    // Without this check an unknown name would pass as the fallback member. The message shows the
    // name after cutting and prefixing, not the original text.
    if (!ok) throw EZORiException("\"" + nome + "\" não é um valor TSchemaDFe válido.");
    return schema;
}

}  // namespace zori
