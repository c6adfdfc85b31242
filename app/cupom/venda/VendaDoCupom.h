#pragma once
// Whose sale a document or a key is: the one place that decides it, from what the document
// says of the sale, never from a row's SEQUENCIAL, a file's name or the number alone.
//
// A coupon row holds one sale of the till. Its identity:
//  - the issuer's CNPJ, the model, the series and the environment (tpAmb);
//  - the number, allowing for the monitor's own renumbering, whose documents carry the
//    numeric code number + 1974: a renumbered document and one of another number may be one
//    sale (the row may hold the new number and a kept send the old one, or the other way
//    round); a renumbered document and a till's document of the same number never are (the
//    till gave the number the monitor had given away);
//  - the emission instant as the till wrote it. SP and CE re-date every send, so the till's
//    instant is kept with each send; a document whose instant cannot be established is
//    never taken for the sale. Two of the till's documents compare their instants as moments
//    (offsets applied). A signed document is one this monitor's writer made, which keeps the
//    till's wall time and gives it the machine's offset: its instant compares by the wall
//    time alone;
//  - what was sold, in the fields the monitor's patches never change: each item in order
//    (cProd, xProd, qCom, uCom, vUnCom, vProd, vDesc), the total vNF and each payment's vPag
//    (not tPag nor xPag, which the monitor mends). Texts compare as the writer files them
//    (accents and runs of blanks do not count), amounts as numbers.
// Content alone never makes two documents one sale: two customers may buy the same box at the
// same price, seconds apart.
//
// Nothing here reads a file or the store.
#include <optional>
#include <string>
#include <string_view>

#include "model/ChaveAcesso.h"
#include "platform/DateTime.h"

namespace quiravel {

struct TVenda {
    std::string CNPJ;
    int Modelo = 0;
    int Serie = 0;
    int Ambiente = 0;  // tpAmb: 1 production, 2 homologation
    int Numero = 0;
    int Codigo = 0;  // cNF
    // The emission instant: the digits of dhEmi and the sign of its offset
    // ("20261212100000-0300"), as the till wrote it; empty when it is not known. The offset may
    // be the writer's (see Digest).
    std::string Emissao;
    // What was sold, in one comparable text.
    std::string Conteudo;
    // The document's Id, when it is the key its own fields make (a document whose Id does
    // not match its own number, series or numeric code is no evidence of any key).
    std::optional<zori::TChaveAcesso> Chave;
    // The signature's digest; empty for a document that is not signed. A signed document is
    // this monitor's, whose writer gave Emissao the machine's offset.
    std::string Digest;
    // The document carries the authority's protocol (the monitor wrote it).
    bool Processada = false;
    // The store dates each send anew (SP and CE): a sent document's own instant is not the
    // till's. Set by the reader of the row (EnviosDaVenda.h), not by LerVenda.
    bool EnviosRedatados = false;

    // The number was given by the monitor's renumbering (the numeric code is number + 1974).
    bool Renumerada() const;
};

// The sale a document text holds (an NFe or its processed form); nothing for a text that holds
// no readable document.
std::optional<TVenda> LerVenda(std::string_view XML);

// dhEmi's text in the form TVenda::Emissao holds it.
std::string InstanteDeEmissao(std::string_view DhEmi);

// Whether B is the same sale as A: issuer, model, series, environment and content equal, the
// numbers of one sale (above), and both emission instants known and equal (as moments; by the
// wall time when either document is signed).
bool MesmaVenda(const TVenda& A, const TVenda& B);
// Whether B is shown to be another sale than A: some part of the identity differs, the
// instants only when both are known. Two documents may be neither shown the same sale nor
// shown another (an instant not known).
bool OutraVenda(const TVenda& A, const TVenda& B);

// Whether B is A's sale in all but the number and the instant: issuer, model, series,
// environment and content, which a document this monitor signed of the sale keeps while its
// number (a renumbering) and its instant (SP and CE date each send) may be others.
bool MesmaVendaSalvoNumeroEInstante(const TVenda& A, const TVenda& B);

// The numeric code the monitor's renumbering gives a document of the number: the number plus
// kDeslocamentoRenumeracao.
inline constexpr int kDeslocamentoRenumeracao = 1974;
int CodigoNumericoRenumerado(int Numero);
// Whether a key carries this sale's numeric code: the sale's own, or the one a renumbering
// to the key's number gives.
bool CodigoDestaVenda(const TVenda& Venda, const zori::TChaveAcesso& Chave);

// Whether a key, read alone, may be one the sale went under: issuer, model and series equal,
// and the numbers of one sale (above). A header that matches proves nothing
// by itself: the work acts on such a key only through a document shown to be the sale's.
bool ChavePodeSerDaVenda(const TVenda& Venda, const zori::TChaveAcesso& Chave);

// The kept sends of a sale are filed under this name (16 hex digits): a digest of what does
// not change between its sends (issuer, model, series, environment, content), so the sends of
// one sale stay together through a renumbering and a new date. Two sales may share it.
std::string IndiceDaVenda(const TVenda& Venda);

// How long after its authorisation an NFC-e may still be cancelled: 30 minutes in SP, which
// takes no late cancellation; elsewhere to the end of the late window (24 hours, answered
// 155). The store checker reads the same table.
int MinutosParaCancelar(std::string_view Estado);
zori::TDateTime FimDoPrazoDeCancelamento(std::string_view Estado, zori::TDateTime Autorizacao);
// Whether that window is past, on the authority's clock, never on the monitor's alone: the
// instant of the authority's answer in hand (HoraDaResposta, its own dhRecbto) when there is
// one, else AgoraNaAutoridade, the monitor's clock corrected by the gap between the two
// measured at the authority's last answer (IAmbienteDoCupom::AgoraNaAutoridade). Autorizacao
// is the authority's instant too (the protocol's dhRecbto, or when it answered 241).
bool PrazoDeCancelamentoPassou(std::string_view Estado, zori::TDateTime Autorizacao, zori::TDateTime HoraDaResposta,
                               zori::TDateTime AgoraNaAutoridade);

}  // namespace quiravel
