#pragma once
// Everything the work on one coupon reaches beyond its document and the authority: the
// clock, the log, the till's contingency flag, the coupon's row, the store's other tables
// (each write in its own transaction) and the copies kept of what was sent. The coupon work
// sees the store and the monitor only through this; the monitor hands it an adapter of its
// data module and window logic.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cupom/contexto/DadosLoja.h"
#include "app/cupom/contexto/GravacoesDoCupom.h"
#include "app/cupom/envio/ReparoItens.h"
#include "app/cupom/inutilizacao/InutilizacaoDoNumero.h"
#include "app/cupom/inutilizacao/NumeroDaSerie.h"
#include "app/cupom/venda/VendaDoCupom.h"
#include "model/ChaveAcesso.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace quiravel {

// A copy kept of a document sent, as found beside the program (see CopiasDoCupom.h).
struct TEnvioGuardado {
    std::filesystem::path Arquivo;
    // The till's emission instant filed with the copy (TVenda::Emissao); empty for a copy
    // filed by an earlier version, which kept none.
    std::string Emissao;
    // What the file's name says of the document: its key's digits and its digest's hash
    // (HashDoDigest); empty for a name of another form.
    std::string ChaveDoNome;
    std::string HashDoNome;
    // The document; empty until it is read.
    std::string XML;
    // Filed by an earlier version under a row's SEQUENCIAL: the row whose copies were asked for.
    bool DaLinha = false;
};

// One folder of the kept copies: where it lies, and the names of the files it holds.
struct TPastaDeEnvios {
    std::filesystem::path Caminho;
    std::vector<std::string> Nomes;
};

// Another coupon row of the store, as a key found in it.
struct TOutroCupom {
    int Sequencial = 0;
    int Numero = 0;
    std::string XMLNFE;
};

class IAmbienteDoCupom {
public:
    virtual ~IAmbienteDoCupom() = default;

    // The clock of the work and of its log.
    virtual zori::TDateTime Agora() = 0;
    // The authority's clock as the monitor knows it: Agora corrected by the gap measured at the
    // last answer giving the authority's own instant (the HoraDaResposta of a send, an event, a
    // consultation or a voiding), in any cycle; Agora while none has. Every date that goes to
    // the authority is taken from it, and the rules its clock decides
    // (PrazoDeCancelamentoPassou); the store's own columns keep Agora.
    virtual zori::TDateTime AgoraNaAutoridade() = 0;
    // That gap: the authority's clock less Agora, in seconds; nothing while none was measured.
    virtual std::optional<std::int64_t> DiferencaDoRelogio() = 0;
    // Appends one entry to the log, naming the coupon being worked. Never raises: a log that
    // cannot be written never stops the work.
    virtual void DoSaveLog(std::string_view Msg) noexcept = 0;
    // Raises (the authority could not be reached, or answered a transient fault) or lowers
    // the till's contingency flag.
    virtual void AtivarDesativarContigencia(bool Ativar) = 0;
    // The authority refused a send for a cause that is not the sale's
    // (TSuspensaoDosEnvios::EnviosRecusados: its throttle, the store's certificate, the till's
    // CSC): the cycle sends no further sale, and the banner names the code and the authority's
    // reason. Never raises.
    virtual void SuspenderEnvios(int CStat, std::string_view Motivo) noexcept = 0;
    // The authority refused again a date the monitor made anew on its clock
    // (TSuspensaoDosEnvios::RelogioDoComputador, or an event's date: EhDataRecusadaPeloRelogio):
    // the cycle sends no further sale, as SuspenderEnvios, and the banner names this computer's
    // clock and the gap measured. Never raises.
    virtual void SuspenderEnviosPeloRelogio(int CStat) noexcept = 0;

    // The coupon row being worked, as it was last read. A column the row does not have
    // raises the data layer's exception.
    virtual std::string Coluna(std::string_view Nome) = 0;
    virtual int ColunaInteira(std::string_view Nome) = 0;
    virtual zori::TDateTime ColunaData(std::string_view Nome) = 0;
    virtual zori::Currency ColunaValor(std::string_view Nome) = 0;
    // Reads the coupon row of the key afresh; false when it is gone.
    virtual bool ReabrirCupom(int Sequencial) = 0;
    // The work on the coupon row as it was last read begins: the row as read now, which
    // every write of the work takes (see TCupomLido).
    virtual TCupomLido IniciarTrabalho() = 0;

    // The writes of the outcome, each given the row as the work read it: each requires the
    // row still to be so, apart from what the work itself wrote, and leaves in Lido the row
    // as written, which the next write of the work requires. Each is committed at once, or
    // raises and writes nothing: ECupomAlterado when another program finished the row since
    // the work began, the data layer's exception otherwise (a row another connection holds
    // too long included), std::logic_error for a Lido of another row than the one being
    // worked (a fault of the work itself).
    // The authorisation. The status is decided by the row's value at the moment of the
    // write: "G" becomes "E"; "C" or "*" (the till asked for a cancellation) "*", to be
    // cancelled; "?" and "X" stay. Returns the status written, read afresh (empty when the
    // row is gone).
    virtual std::string GravarAutorizacao(TCupomLido& Lido, const TGravacaoAutorizacao& Autorizacao) = 0;
    // A renumbered coupon's number, key and signed document, before the document is sent;
    // false, writing nothing, when another row of the series holds the number.
    virtual bool ReservarNumero(TCupomLido& Lido, const TReservaDeNumero& Reserva) = 0;
    // STATUSNFE "E" and CANCELADO "Y": cancelled at the authority.
    virtual void GravarCancelado(TCupomLido& Lido) = 0;
    // STATUSNFE "I" and CANCELADO "Y": the number is voided.
    virtual void GravarInutilizado(TCupomLido& Lido) = 0;
    // CSTAT and MOTIVO (cut to the column).
    virtual void GravarRejeicao(TCupomLido& Lido, int CStat, std::string_view Motivo) = 0;
    // XMLNFE alone.
    virtual void GravarXMLNFe(TCupomLido& Lido, std::string_view XML) = 0;
    // The row cancelled and the cancellation's record, as one transaction; no second record
    // for a key that has one. The record is kept whatever became of the row, which is marked
    // only while it is as the work read it (see TRegistroGravado): these raise no
    // ECupomAlterado.
    virtual TRegistroGravado GravarCanceladoComRegistro(TCupomLido& Lido, const TRegistroCancelamento& Registro) = 0;
    // The row voided and the voiding's record, as GravarCanceladoComRegistro; no second record
    // for a number that has one, unless that one holds no accepted voiding and this one does.
    virtual TRegistroGravado GravarInutilizadoComRegistro(TCupomLido& Lido, const TRegistroInutilizacao& Registro) = 0;

    // The store's settings row (PADRAO), read now.
    virtual TDadosLoja LerDadosLoja() = 0;
    // Every later coupon of the store carries the technical-responsible group
    // (INFORMARRESPTECNICA "Y").
    virtual void GravarInformarRespTec() = 0;
    // The product of a GTIN; a product that is not found reads every column as empty.
    virtual TProdutoCadastro BuscarProduto(std::string_view GTIN) = 0;
    // The highest number of the series among the model-65 rows, only among the rows entered
    // before AntesDoSequencial when given; 0 when there is none.
    virtual int MaiorNumeroDaSerie(std::string_view Serie, std::optional<int> AntesDoSequencial) = 0;

    // The model-65 rows other than the one being worked that hold the key in CHAVENFE (in
    // either form), with their documents.
    virtual std::vector<TOutroCupom> CuponsComChave(const zori::TChaveAcesso& Chave) = 0;

    // The copies kept of the documents sent (CopiasDoCupom.h), a folder at a time: the folders
    // (a sale's index, or a row's SEQUENCIAL where an earlier version filed them), and the names
    // of the files one holds, in the order the folder gives them (a folder that does not exist
    // holds none); LerEnvio reads a copy's document. Whose sale each is, is for the work to
    // decide from the document inside (VendaDoCupom.h). An entry that cannot be read is told to
    // the log and left out.
    virtual std::vector<std::string> PastasDosEnvios() = 0;
    virtual TPastaDeEnvios EnviosDaPasta(const std::string& Pasta) = 0;
    // Reads the copy's document into Envio.XML; false when it is gone or cannot be read (told
    // to the log).
    virtual bool LerEnvio(TEnvioGuardado& Envio) = 0;
    // Forgets a copy (its authorisation is recorded).
    virtual void DescartarEnvio(const TEnvioGuardado& Envio) = 0;
    // Moves a copy that belongs to no row out of every search; it is kept. Raises when it
    // cannot be moved, and it stays where it is; the monitor remembers it
    // (EnvioQueNaoSaiDoLugar) until it stops.
    virtual void AfastarEnvio(const TEnvioGuardado& Envio) = 0;
    virtual bool EnvioQueNaoSaiDoLugar(const TEnvioGuardado& Envio) = 0;
    // The till's emission instant of the sale authorised under the key, kept when its
    // authorisation was recorded (the row's document, dated anew in SP and CE, no longer
    // carries it); nothing when none was kept. And the keeping of it.
    virtual std::optional<std::string> EmissaoAutorizada(const zori::TChaveAcesso& Chave) = 0;
    virtual void GuardarEmissaoAutorizada(const zori::TChaveAcesso& Chave, const std::string& Emissao) = 0;

    // The moment this monitor learnt that the number is used (its voiding refused 241), or
    // nothing; and the keeping of it, on the authority's clock.
    virtual std::optional<TNumeroUsado> NumeroUsadoDesde(const TNumeroDaSerie& Numero) = 0;
    virtual void GuardarNumeroUsado(const TNumeroDaSerie& Numero, zori::TDateTime Desde) = 0;

    // The authority answered that it holds the key cancelled already (an event answered 573 or
    // 420, a send 218 or 420) or cannot cancel it (580), and the consultation did not show how
    // the key ended (ConfirmarCancelamento): this monitor remembers it until it stops, so that
    // no event of the key is sent again while the consultations say nothing.
    virtual void LembrarCancelamentoJaNaAutoridade(const zori::TChaveAcesso& Chave) = 0;
    virtual bool CancelamentoJaNaAutoridade(const zori::TChaveAcesso& Chave) = 0;

    // The processed voiding of the voiding ID that the authority accepted (102), as this
    // monitor saved it beside the program when its answer came, or empty.
    virtual std::string InutilizacaoHomologadaGuardada(const std::string& ID) = 0;
    // The processed voiding of the number that the authority accepted (102), whatever its ID,
    // as this monitor saved it, or empty.
    virtual std::string InutilizacaoGuardadaDoNumero(const TNumeroDaSerie& Numero) = 0;
    // The environment (production or homologation) this monitor works in.
    virtual zori::TpcnTipoAmbiente TipoAmbiente() = 0;
};

}  // namespace quiravel
