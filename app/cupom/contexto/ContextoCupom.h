#pragma once
// What every step of one coupon's work reaches: the store and the monitor through one
// narrow interface (the clock, the log, the contingency flag, the coupon row, the store's
// tables and the kept copies), the component's document collection, the authority, and the
// store's settings as read for this coupon.
#include <memory>
#include <optional>
#include <string>

#include "app/cupom/autoridade/AutoridadeNFCe.h"
#include "app/cupom/consulta/PedidoCancelamento.h"
#include "app/cupom/contexto/AmbienteDoCupom.h"
#include "app/cupom/contexto/DadosLoja.h"
#include "app/cupom/venda/EnviosDoCupom.h"
#include "app/cupom/venda/VendaDoCupom.h"
#include "collection/NotasFiscais.h"

namespace quiravel {

struct TContextoCupom {
    IAmbienteDoCupom& Ambiente;
    zori::TNotasFiscais& Notas;
    // Every send goes through Enviar below, so that the copy it keeps joins Envios.
    IAutoridadeNFCe& Autoridade;
    TDadosLoja Loja;
    // The coupon row as the work read it when it began, and then as the work wrote it: every
    // write of the work is given it (see TCupomLido).
    TCupomLido Lido;
    // The sale the row holds, as its document shows it when the work begins (EnviosDaVenda.h):
    // every key and kept document the work acts on is checked against it. Nothing when the
    // row's XMLNFE holds no readable document.
    std::optional<TVenda> Venda;
    // The work's one reader of the kept copies (this sale's, another row's sale's, those under a
    // key): each folder listed once for the whole work and kept true to the folders through
    // every copy the work keeps, discards or moves (EnviosDoCupom.h).
    TEnviosDoCupom& Envios;
    // Owns Envios, for every copy of the context.
    std::shared_ptr<TEnviosDoCupom> DonoDosEnvios;

    // The context of the coupon row Ambiente holds, with PADRAO read now: the work on that
    // row as it now stands begins.
    static TContextoCupom DoCupomAtual(IAmbienteDoCupom& Ambiente, zori::TNotasFiscais& Notas,
                                       IAutoridadeNFCe& Autoridade);

    // Column of the coupon row as it was last read.
    std::string Coluna(std::string_view Nome) const;
    int ColunaInteira(std::string_view Nome) const;
    // What a cancellation of this coupon takes from its row.
    TCupomACancelar CupomACancelar() const;
    // Records the cancellation the authority accepted with Resposta (the XML_CANCELAMENTO
    // row under Modelo) and marks the coupon cancelled. A row gone or finished by another
    // program meanwhile keeps its state; the record is stored all the same, and one log line
    // names the event and its protocol. An event whose key is no key raises
    // EChaveAcessoInvalida, writing nothing.
    void RegistrarCancelamento(const TCupomACancelar& Cupom, const TRespostaEvento& Resposta,
                               const std::string& Modelo);
    // Sends document 0 as the work's send Envio of the row's sale (IAutoridadeNFCe::Enviar); the
    // copy the send keeps joins Envios. The answer comes back with its destination read once
    // (TRespostaEnvio::Destino), and a failed send has suspended the cycle's sends when that
    // destination says so (TSuspensaoDosEnvios); what else follows is the caller's.
    TRespostaEnvio Enviar(TEnvioDoCupom Envio);
    // The authority refused again a date the work made anew on its clock (a send's, or an
    // event's: EhDataRecusadaPeloRelogio): nothing is written; one log line names the act (Ato:
    // "Envio", "Cancelamento da chave ..."), the answer and the gap measured, and the cycle sends
    // no further sale (IAmbienteDoCupom::SuspenderEnviosPeloRelogio).
    void DataRecusadaDeNovo(const std::string& Ato, int CStat, std::string_view Motivo);
    // The sale; raises when the row's document could not be read (see Venda).
    const TVenda& VendaDoCupom() const;
    // Document 0 of the collection; raises when the stored XML held no document.
    zori::NotaFiscal& Documento() const;
    // The key of document 0, as its Id holds it. A document the work generated or signed
    // always has one; raises EChaveAcessoInvalida for an Id that is no key.
    zori::TChaveAcesso ChaveDoDocumento() const;
};

}  // namespace quiravel
