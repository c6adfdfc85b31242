/*
 * Supplies the derived values of the event model: the texts of an event type, the conditions of
 * use of a correction letter and the authority an event goes to. One constant table feeds both the
 * short text for the request and the long description, through a single lookup. The authority is
 * worked out on each call from the stored code or, failing that, from the access key, so a later
 * change of key is followed as long as no code is stored.
 */
#include "webservices/eventos/InfEvento.h"

#include <optional>
#include <string_view>

#include "model/ChaveAcesso.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

using enum TpcnTpEvento;

// The two texts of each described event type: the request's description (without accents,
// written into descEvento) and the long description, which repeats it when left empty.
struct TDescricaoEvento {
    TpcnTpEvento tipo;
    std::string_view descEvento;
    // Empty means "same as descEvento"; DescricaoTipoEvento makes the substitution, the table does
    // not.
    std::string_view descricaoTipo;
};

// A new event type needs a row here: without one DescEvento gives an empty text and
// DescricaoTipoEvento "Não Definido". Each type has one row, since the search stops at the first
// match.
constexpr TDescricaoEvento cDescricoes[] = {
    {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {teEPEC, "EPEC", "EPEC"},
    {teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {teEPECNFe, "EPEC", {}},
    {teRegistroCTe, "CT-e Autorizado para NF-e", {}},
    {teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", {}},
    {teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", {}},
    {teCTeCancelado, "CT-e Cancelado", {}},
    {teMDFeCancelado, "MDF-e Cancelado", {}},
    {teVistoriaSuframa, "Vistoria SUFRAMA", {}},
    {tePedProrrog1, "Pedido de Prorrogacao", {}},
    {tePedProrrog2, "Pedido de Prorrogacao", {}},
    {teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", {}},
    {teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", {}},
    {teEventoFiscoPP1, "Evento Fisco", {}},
    {teEventoFiscoPP2, "Evento Fisco", {}},
    {teEventoFiscoCPP1, "Evento Fisco", {}},
    {teEventoFiscoCPP2, "Evento Fisco", {}},
    {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", {}},
    {teCTeAutorizado, "CT-e Autorizado", {}},
    {teMDFeAutorizado, "MDF-e Autorizado", {}},
    {teMDFeAutorizado2, "MDF-e Autorizado", {}},
    {teMDFeCancelado2, "MDF-e Cancelado", {}},
    {teCancSubst, "Cancelamento por substituicao", {}},
    {teComprEntrega, "Comprovante de Entrega do CT-e", {}},
    {teComprEntregaNFe, "Comprovante de Entrega da NF-e", {}},
    {teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", {}},
    {teAtorInteressadoNFe, "Ator interessado na NF-e", {}},
    {teInsucessoEntregaNFe, "Insucesso na Entrega da NF-e", {}},
    {teCancInsucessoEntregaNFe, "Cancelamento Insucesso na Entrega da NF-e", {}},
    {teConcFinanceira, "ECONF", {}},
    {teCancConcFinanceira, "Cancelamento Conciliacao Financeira", {}},
};

// The pointer leads into the constant table, so it stays valid for the whole run; null means the
// type has no row.
const TDescricaoEvento* Descricao(TpcnTpEvento tipo) {
    for (const TDescricaoEvento& d : cDescricoes)
        if (d.tipo == tipo) return &d;
    return nullptr;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a namespace-level
// const would otherwise be private to this source. Adjacent literals are joined without a
// separator, so each piece but the last must end with its own space.
const std::string_view kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// The text is copied into FCondUso, so the caller's buffer need not outlive the call.
void TDetEvento::setxCondUso(std::string_view Value) { FCondUso = Value.empty() ? kCondicaoUsoCCe : Value; }

// Tries three sources in order: the stored code, the state inside a valid key, the first two
// characters. A stored 91 wins over any key; with 0 stored, the text "35abc" is no key and gives
// 35.
int TInfEvento::cOrgao() const {
    if (FcOrgao != 0) return FcOrgao;
    if (const std::optional<TChaveAcesso> chave = TChaveAcesso::Ler(chNFe)) return chave->Partes().cUF;
    // A text that is no key: its first two characters as a number; a shorter text names none.
    if (chNFe.size() < 2) return 0;
    // Two characters that form no number, such as "AB", give 0, the same result as a text that is
    // too short.
    return StrToIntDef(std::string_view(chNFe).substr(0, 2), 0);
}

std::string TInfEvento::DescEvento() const {
    const TDescricaoEvento* d = Descricao(tpEvento);
    return d != nullptr ? std::string(d->descEvento) : std::string();
}

std::string TInfEvento::TipoEvento() const { return TpEventoToStr(tpEvento); }

// For teEPECNFe the long text is empty, so the result is "EPEC"; for teCCe it is "CARTA DE
// CORREÇÃO ELETRÔNICA", while DescEvento gives "Carta de Correcao".
std::string DescricaoTipoEvento(TpcnTpEvento TipoEvento) {
    const TDescricaoEvento* d = Descricao(TipoEvento);
    if (d == nullptr) return "Não Definido";
    return std::string(d->descricaoTipo.empty() ? d->descEvento : d->descricaoTipo);
}

}  // namespace zori
