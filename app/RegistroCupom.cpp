#include "app/RegistroCupom.h"

#include <array>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/UDM.h"
#include "app/cupom/contexto/PontosDoTrabalho.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/inutilizacao/InutilizacoesGuardadas.h"
#include "platform/StrUtils.h"
#include "platform/xml/SecaoCDATA.h"

namespace quiravel {
namespace {

constexpr std::string_view kCDATAErrado = "<[CDATA[";

bool IgualSemCaixa(std::string_view texto, std::size_t posicao, std::string_view procurado) {
    if (texto.size() - posicao < procurado.size()) return false;
    for (std::size_t i = 0; i < procurado.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(texto[posicao + i])) !=
            std::toupper(static_cast<unsigned char>(procurado[i])))
            return false;
    return true;
}

// What every write about the coupon row requires of it: to be as the work read it. The
// statuses are the one read and the cancellation the till may ask for meanwhile; a code that
// keeps the coupon in the work (the system writes only codes that take it out), or the work's
// own; the same protocol and key (another monitor's authorisation writes both, its renumbering
// the key). The codes are the list's constants, written into a text that is the same on every
// call.
const std::string& CondicaoDoCupomLido() {
    static const std::string condicao = [] {
        std::string texto =
            "WHERE SEQUENCIAL = :SEQUENCIAL\n"
            "AND STATUSNFE IN (:LIDO1, :LIDO2, :LIDO3)\n"
            "AND COALESCE(CSTAT, 0) IN (";
        for (std::size_t i = 0; i < kCodigosAindaTrabalhaveis.size(); ++i)
            texto += (i == 0 ? "" : ", ") + std::to_string(kCodigosAindaTrabalhaveis[i]);
        return texto +
               ", :CSTATDOTRABALHO)\n"
               "AND COALESCE(PROTOCOLO, '') = COALESCE(CAST(:PROTOCOLOLIDO AS VARCHAR(60)), '')\n"
               "AND COALESCE(CHAVENFE, '') = COALESCE(CAST(:CHAVELIDA AS VARCHAR(60)), '')";
    }();
    return condicao;
}

// The statuses a row read with status Lido may show when the work writes.
std::array<std::string, 3> StatusAceitos(const std::string& Lido) {
    if (Lido == "G") return {"G", "C", "*"};
    if (Lido == "C") return {"C", "*", "*"};
    return {Lido, Lido, Lido};
}

void DefinirCondicao(zori::db::TFDQuery& Comando, const TCupomLido& Lido) {
    const std::array<std::string, 3> aceitos = StatusAceitos(Lido.Status);
    Comando.ParamByName("SEQUENCIAL").SetInteger(Lido.Sequencial);
    Comando.ParamByName("LIDO1").SetString(aceitos[0]);
    Comando.ParamByName("LIDO2").SetString(aceitos[1]);
    Comando.ParamByName("LIDO3").SetString(aceitos[2]);
    Comando.ParamByName("PROTOCOLOLIDO").SetString(Lido.Protocolo);
    Comando.ParamByName("CHAVELIDA").SetString(Lido.Chave);
    Comando.ParamByName("CSTATDOTRABALHO").SetInteger(Lido.CStat);
}

std::string TextoOuTraco(zori::db::TFDQuery& Cupom, std::string_view Coluna) {
    const zori::db::TField& campo = Cupom.FieldByName(Coluna);
    return campo.IsNull() ? "-" : campo.AsString();
}

// How a row that is no longer as Lido stands now (re-read into DM.TBNotasPendentes).
std::string CupomComoEsta(TDM& DM, const TCupomLido& Lido) {
    if (!ReabrirCupom(DM, Lido.Sequencial)) return "O cupom não existe mais no banco";
    zori::db::TFDQuery& cupom = DM.TBNotasPendentes;
    return "O cupom foi alterado por outro programa desde que foi lido (STATUSNFE " + TextoOuTraco(cupom, "STATUSNFE") +
           ", CSTAT " + TextoOuTraco(cupom, "CSTAT") + ", PROTOCOLO " + TextoOuTraco(cupom, "PROTOCOLO") +
           ", CHAVENFE " + TextoOuTraco(cupom, "CHAVENFE") + ")";
}

// A write found the row no longer as Lido: raised with the row as it now stands.
[[noreturn]] void CupomAlterado(TDM& DM, const TCupomLido& Lido) {
    throw ECupomAlterado(CupomComoEsta(DM, Lido) + "; nada foi gravado.");
}

// Every write about the row is aimed at the row DM.TBNotasPendentes holds open, whose columns the
// work read: a write given another row is its caller's fault, raised before anything is written.
void ExigirCupomAberto(TDM& DM, const TCupomLido& Lido) {
    const int aberto = CupomAberto(DM);
    if (aberto == Lido.Sequencial && aberto != 0) return;
    throw std::logic_error("Gravação pedida para o cupom " + std::to_string(Lido.Sequencial) + " com " +
                           (aberto == 0 ? std::string("nenhum cupom") : "o cupom " + std::to_string(aberto)) +
                           " aberto; nada foi gravado.");
}

// Inside the write transaction: locks the coupon row by its key alone, whatever it holds, so
// that nobody changes it until the transaction ends; false when the row is gone. A row another
// connection holds is waited for (as every write of the transaction waits) and then taken as
// that connection committed it. The lock asks nothing of the row's columns: a condition read
// before the wait would be decided on the row as it was, and a writer that finds the row
// changed must still wait for the one that changed it, so that what it counts afterwards
// (the records of the same act) includes what that one committed.
bool TravarCupom(TDM& DM, int Sequencial) {
    zori::db::TFDQuery& trava = DM.QGravacaoCupom;
    trava.Close();
    trava.SQL = "SELECT SEQUENCIAL FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = :SEQUENCIAL WITH LOCK";
    trava.ParamByName("SEQUENCIAL").SetInteger(Sequencial);
    trava.Open();
    return !trava.Eof();
}

// Whether the coupon row is as Lido, read in the write transaction.
bool CupomComoLido(TDM& DM, const TCupomLido& Lido) {
    zori::db::TFDQuery& consulta = DM.QGravacaoCupom;
    consulta.Close();
    consulta.SQL = "SELECT SEQUENCIAL FROM NOTASENTRADASESAIDAS\n" + CondicaoDoCupomLido();
    DefinirCondicao(consulta, Lido);
    consulta.Open();
    return !consulta.Eof();
}

// Inside the write transaction: locks the coupon row (TravarCupom), then says whether it is
// still as Lido, decided under the lock.
bool TravarCupomLido(TDM& DM, const TCupomLido& Lido) {
    return TravarCupom(DM, Lido.Sequencial) && CupomComoLido(DM, Lido);
}

// TravarCupomLido, raising ECupomAlterado when the row is not as Lido.
void TomarCupomLido(TDM& DM, const TCupomLido& Lido) {
    if (!TravarCupomLido(DM, Lido)) CupomAlterado(DM, Lido);
}

// The statement of an authorisation: the fixed columns, and the optional ones when given. It
// gives back what it wrote of the columns the work knows the row by.
std::string TextoGravacaoAutorizacao(const TGravacaoAutorizacao& a) {
    std::string sql =
        "UPDATE NOTASENTRADASESAIDAS SET\n"
        "STATUSNFE = CASE STATUSNFE WHEN 'G' THEN 'E' WHEN 'C' THEN '*' ELSE STATUSNFE END,\n"
        "PROTOCOLO = :PROTOCOLO, CHAVENFE = :CHAVENFE, XMLNFE = :XMLNFE";
    if (a.Recibo) sql += ",\nRECIBO = :RECIBO";
    if (a.Data) sql += ",\nDATA = :DATA";
    if (a.Data && a.TambemDataEmissao) sql += ",\nDATAEMISSAO = :DATA";
    if (a.Numero) sql += ",\nNUMERONOTAFISCAL = :NUMERO";
    return sql + "\n" + CondicaoDoCupomLido() + "\nRETURNING STATUSNFE, PROTOCOLO, CHAVENFE";
}

void GravarCampos(zori::db::TFDQuery& cupom,
                  std::initializer_list<std::pair<std::string_view, std::string_view>> campos) {
    cupom.Edit();
    for (const auto& [nome, valor] : campos) cupom.FieldByName(nome).SetString(valor);
    cupom.Post();
}

// Runs Corpo in one transaction of the row writes, committed when it ends and rolled back
// when it raises. Reads the transaction may hold from before are ended first: every write
// of the data module commits at once, so nothing of them is pending.
template <typename F>
auto EmUmaTransacao(TDM& DM, F Corpo) {
    zori::db::TFDTransaction& transacao = DM.TransReadWrite;
    if (transacao.Active()) transacao.Commit();
    transacao.StartTransaction();
    try {
        auto resultado = Corpo();
        PassarPor(kPontoRegistroAntesDoCommit);
        transacao.Commit();
        PassarPor(kPontoAposCommit);
        return resultado;
    } catch (...) {
        transacao.Rollback();
        // Nothing of it was written: no dataset is left holding an unwritten change.
        for (zori::db::TFDQuery* tabela : {&DM.TBNotasPendentes, &DM.TBXMLCancelamento, &DM.TBXMLInutilizacao})
            tabela->Cancel();
        throw;
    }
}

// A write about the row given as Lido, in one transaction (EmUmaTransacao): Corpo writes, and
// sets in the copy of Lido it is given what it wrote of the columns the row is known by. Lido
// takes the copy once the transaction is committed; a write that raises leaves Lido as it was.
template <typename F>
auto NaTransacaoDoCupom(TDM& DM, TCupomLido& Lido, F Corpo) {
    ExigirCupomAberto(DM, Lido);
    TCupomLido gravado = Lido;
    auto resultado = EmUmaTransacao(DM, [&] { return Corpo(gravado); });
    Lido = std::move(gravado);
    return resultado;
}

// Counts the rows of a record table that match, inside the write transaction, so that a
// record inserted by this transaction or committed by another till before it is seen.
int ContarNaTransacao(TDM& DM, std::string_view Sql,
                      std::initializer_list<std::pair<std::string_view, std::string_view>> Textos,
                      std::initializer_list<std::pair<std::string_view, int>> Inteiros) {
    zori::db::TFDQuery& consulta = DM.QContagem;
    consulta.Close();
    consulta.SQL = Sql;
    for (const auto& [nome, valor] : Textos) consulta.ParamByName(nome).SetString(valor);
    for (const auto& [nome, valor] : Inteiros) consulta.ParamByName(nome).SetInteger(valor);
    consulta.Open();
    const int quantos = consulta.FieldByName("QUANTOS").AsInteger();
    consulta.Close();
    return quantos;
}

int RegistrosCancelamento(TDM& DM, const zori::TChaveAcesso& Chave) {
    return ContarNaTransacao(DM, "SELECT COUNT(*) AS QUANTOS FROM XML_CANCELAMENTO WHERE CHAVE_CANC = :CHAVE",
                             {{"CHAVE", Chave.Digitos()}}, {});
}

// A voiding record the store holds for a number.
struct TRegistroExistente {
    int Sequencial = 0;
    bool SoONumero = false;  // the record's range is this number alone
    bool Homologada = false;
};

// The voiding records covering the number of Registro, read inside the write transaction.
std::vector<TRegistroExistente> RegistrosInutilizacao(TDM& DM, const TRegistroInutilizacao& Registro) {
    zori::db::TFDQuery consulta(DM.Conntessaline, DM.TransReadWrite, DM.TransReadWrite);
    consulta.SQL =
        "SELECT SEQUENCIAL, NUMEROINICIAL, NUMEROFINAL, XML FROM XML_INUTILIZACAO\n"
        "WHERE MODELO = :MODELO AND SERIE = :SERIE\n"
        "AND NUMEROINICIAL <= :NUMERO AND NUMEROFINAL >= :NUMERO";
    consulta.ParamByName("MODELO").SetString(Registro.Modelo);
    consulta.ParamByName("SERIE").SetString(Registro.Serie);
    consulta.ParamByName("NUMERO").SetInteger(Registro.Numero);
    std::vector<TRegistroExistente> registros;
    for (consulta.Open(); !consulta.Eof(); consulta.Next())
        registros.push_back(
            {.Sequencial = consulta.FieldByName("SEQUENCIAL").AsInteger(),
             .SoONumero = consulta.FieldByName("NUMEROINICIAL").AsInteger() == Registro.Numero &&
                          consulta.FieldByName("NUMEROFINAL").AsInteger() == Registro.Numero,
             .Homologada = LerInutilizacaoProcessada(consulta.FieldByName("XML").AsString()).Homologada()});
    return registros;
}

void SubstituirRegistroInutilizacao(TDM& DM, int Sequencial, const TRegistroInutilizacao& Registro) {
    zori::db::TFDQuery comando(DM.Conntessaline, DM.TransReadWrite, DM.TransReadWrite);
    comando.SQL = "UPDATE XML_INUTILIZACAO SET CHAVE = :CHAVE, XML = :XML WHERE SEQUENCIAL = :SEQUENCIAL";
    comando.ParamByName("CHAVE").SetString(Registro.Chave);
    comando.ParamByName("XML").SetString(Registro.XML);
    comando.ParamByName("SEQUENCIAL").SetInteger(Sequencial);
    comando.ExecSQL();
}

// Inside the write transaction: the cancellation's record, unless one for the cancelled key
// is there. Whether it was inserted.
bool RegistrarCancelamentoUmaVez(TDM& DM, const TRegistroCancelamento& Registro) {
    if (RegistrosCancelamento(DM, Registro.ChaveCanc) > 0) return false;
    InserirRegistroCancelamento(DM, Registro);
    return true;
}

// Inside the write transaction: the voiding's record, unless the number has one already. A
// record of the number alone that holds no accepted voiding (a refusal 563 another monitor
// kept as the record, say) gives way to an accepted one. Whether the record was written.
bool RegistrarInutilizacaoUmaVez(TDM& DM, const TRegistroInutilizacao& Registro) {
    std::optional<int> substituivel;
    for (const TRegistroExistente& existente : RegistrosInutilizacao(DM, Registro)) {
        if (existente.Homologada || !existente.SoONumero) return false;
        substituivel = existente.Sequencial;
    }
    if (!substituivel) {
        InserirRegistroInutilizacao(DM, Registro);
        return true;
    }
    if (!LerInutilizacaoProcessada(Registro.XML).Homologada()) return false;
    SubstituirRegistroInutilizacao(DM, *substituivel, Registro);
    return true;
}

// The record of an accepted event with the row's change, as one transaction: the row is
// locked whatever it holds, and marked by Marcar when it is as Lido; Registrar writes the
// record whatever became of the row. Every writer of a record of the row's act takes the row's
// lock before it counts the records, so two of them are one after the other: the second
// waits for the first's commit, and then sees its record (a till or a monitor that changed the
// row meanwhile only leaves it no longer as Lido).
template <typename FMarcar, typename FRegistrar>
TRegistroGravado GravarComRegistro(TDM& DM, TCupomLido& Lido, FMarcar Marcar, FRegistrar Registrar) {
    return NaTransacaoDoCupom(DM, Lido, [&](TCupomLido& Gravado) {
        TRegistroGravado gravado;
        const bool comoLido = TravarCupomLido(DM, Lido);
        if (comoLido) Marcar(DM.TBNotasPendentes, Gravado);
        gravado.Inserido = Registrar();
        if (!comoLido) gravado.CupomNaoMarcado = CupomComoEsta(DM, Lido);
        return gravado;
    });
}

// Takes the coupon row as Lido and lets Gravar write to it, in one transaction.
template <typename F>
void NoCupomLido(TDM& DM, TCupomLido& Lido, F Gravar) {
    NaTransacaoDoCupom(DM, Lido, [&](TCupomLido& Gravado) {
        TomarCupomLido(DM, Lido);
        Gravar(DM.TBNotasPendentes, Gravado);
        return true;
    });
}

// A final status (cancelled: "E"; voided: "I") with CANCELADO "Y".
void MarcarFinal(zori::db::TFDQuery& cupom, TCupomLido& Gravado, const std::string& Status) {
    GravarCampos(cupom, {{"STATUSNFE", Status}, {"CANCELADO", "Y"}});
    Gravado.Status = Status;
}

void MarcarCancelado(zori::db::TFDQuery& cupom, TCupomLido& Gravado) { MarcarFinal(cupom, Gravado, "E"); }

void MarcarInutilizado(zori::db::TFDQuery& cupom, TCupomLido& Gravado) { MarcarFinal(cupom, Gravado, "I"); }

// Binds both forms the rows keep a key in to :CHAVE and :CHAVENFE.
void DefinirFormasDaChave(zori::db::TFDQuery& Consulta, const zori::TChaveAcesso& Chave) {
    Consulta.ParamByName("CHAVE").SetString(Chave.Digitos());
    Consulta.ParamByName("CHAVENFE").SetString(Chave.ComPrefixo());
}

// The voiding record at the query's cursor, of a query that selects SEQUENCIAL and the range.
TFaixaRegistrada FaixaLida(zori::db::TFDQuery& Consulta) {
    return {.Sequencial = Consulta.FieldByName("SEQUENCIAL").AsInteger(),
            .Modelo = zori::StrToIntDef(Consulta.FieldByName("MODELO").AsString(), 0),
            .Serie = zori::StrToIntDef(Consulta.FieldByName("SERIE").AsString(), 0),
            .NumeroInicial = Consulta.FieldByName("NUMEROINICIAL").AsInteger(),
            .NumeroFinal = Consulta.FieldByName("NUMEROFINAL").AsInteger()};
}

}  // namespace

std::string CorrigirCDATA(std::string_view XML) {
    std::string resultado;
    resultado.reserve(XML.size());
    for (std::size_t i = 0; i < XML.size();) {
        if (XML[i] == '<' && IgualSemCaixa(XML, i, kCDATAErrado)) {
            resultado += zori::kInicioCDATA;
            i += kCDATAErrado.size();
        } else {
            resultado += XML[i++];
        }
    }
    return resultado;
}

bool ReabrirCupom(TDM& DM, int Sequencial) {
    auto& cupom = DM.TBNotasPendentes;
    cupom.Close();
    cupom.ParamByName("SEQUENCIAL").SetInteger(Sequencial);
    cupom.Open();
    return !cupom.Eof();
}

int CupomAberto(TDM& DM) {
    zori::db::TFDQuery& cupom = DM.TBNotasPendentes;
    if (!cupom.Active()) return 0;
    return static_cast<int>(cupom.ParamByName("SEQUENCIAL").Integer());
}

zori::db::TField& CampoDoCupom(TDM& DM, std::string_view Nome) { return DM.TBNotasPendentes.FieldByName(Nome); }

TCupomLido CupomLido(TDM& DM) {
    zori::db::TFDQuery& cupom = DM.TBNotasPendentes;
    return {.Sequencial = cupom.FieldByName("SEQUENCIAL").AsInteger(),
            .Status = cupom.FieldByName("STATUSNFE").AsString(),
            .Protocolo = cupom.FieldByName("PROTOCOLO").AsString(),
            .Chave = cupom.FieldByName("CHAVENFE").AsString()};
}

std::string GravarAutorizacao(TDM& DM, TCupomLido& Lido, const TGravacaoAutorizacao& Autorizacao) {
    ExigirCupomAberto(DM, Lido);
    auto& comando = DM.QExec;
    comando.Close();
    comando.SQL = TextoGravacaoAutorizacao(Autorizacao);
    comando.ParamByName("PROTOCOLO").SetString(Autorizacao.Protocolo);
    comando.ParamByName("CHAVENFE").SetString(Autorizacao.Chave.ComPrefixo());
    comando.ParamByName("XMLNFE").SetString(CorrigirCDATA(Autorizacao.XML));
    if (Autorizacao.Recibo) comando.ParamByName("RECIBO").SetString(*Autorizacao.Recibo);
    if (Autorizacao.Data) comando.ParamByName("DATA").SetDateTime(Autorizacao.Data->DateOnly());
    if (Autorizacao.Numero) comando.ParamByName("NUMERO").SetInteger(*Autorizacao.Numero);
    DefinirCondicao(comando, Lido);
    comando.ExecSQL();
    // The statement gives back the row it wrote; none when the row was no longer as Lido.
    if (comando.FieldByName("STATUSNFE").IsNull()) CupomAlterado(DM, Lido);
    Lido.Status = comando.FieldByName("STATUSNFE").AsString();
    Lido.Protocolo = comando.FieldByName("PROTOCOLO").AsString();
    Lido.Chave = comando.FieldByName("CHAVENFE").AsString();
    PassarPor(kPontoAposCommit);
    if (!ReabrirCupom(DM, Lido.Sequencial)) return {};
    return DM.TBNotasPendentes.FieldByName("STATUSNFE").AsString();
}

bool ReservarNumero(TDM& DM, TCupomLido& Lido, const TReservaDeNumero& Reserva) {
    const bool reservado = NaTransacaoDoCupom(DM, Lido, [&](TCupomLido& Gravado) {
        TomarCupomLido(DM, Lido);
        const int outros = ContarNaTransacao(DM,
                                             "SELECT COUNT(*) AS QUANTOS FROM NOTASENTRADASESAIDAS\n"
                                             "WHERE MODELONOTAFISCAL = '65' AND SERIENOTAFISCAL = :SERIE\n"
                                             "AND NUMERONOTAFISCAL = :NUMERO AND SEQUENCIAL <> :SEQUENCIAL",
                                             {{"SERIE", Reserva.Serie}},
                                             {{"NUMERO", Reserva.Numero}, {"SEQUENCIAL", Lido.Sequencial}});
        if (outros > 0) return false;
        auto& cupom = DM.TBNotasPendentes;
        cupom.Edit();
        cupom.FieldByName("NUMERONOTAFISCAL").SetInteger(Reserva.Numero);
        cupom.FieldByName("CHAVENFE").SetString(Reserva.Chave.ComPrefixo());
        cupom.FieldByName("XMLNFE").SetString(Reserva.XML);
        cupom.Post();
        Gravado.Chave = cupom.FieldByName("CHAVENFE").AsString();
        return true;
    });
    PassarPor(kPontoAposReserva);
    return reservado;
}

void GravarCancelado(TDM& DM, TCupomLido& Lido) { NoCupomLido(DM, Lido, MarcarCancelado); }

void GravarInutilizado(TDM& DM, TCupomLido& Lido) { NoCupomLido(DM, Lido, MarcarInutilizado); }

void GravarRejeicao(TDM& DM, TCupomLido& Lido, int CStat, std::string_view Motivo) {
    NoCupomLido(DM, Lido, [&](zori::db::TFDQuery& cupom, TCupomLido& Gravado) {
        cupom.Edit();
        cupom.FieldByName("CSTAT").SetInteger(CStat);
        cupom.FieldByName("MOTIVO").SetString(Motivo);
        cupom.Post();
        Gravado.CStat = CStat;
    });
}

void GravarXMLNFe(TDM& DM, TCupomLido& Lido, std::string_view XML) {
    NoCupomLido(DM, Lido, [&](zori::db::TFDQuery& cupom, TCupomLido&) {
        GravarCampos(cupom, {{"XMLNFE", CorrigirCDATA(XML)}});
    });
}

void InserirRegistroCancelamento(TDM& DM, const TRegistroCancelamento& Registro) {
    auto& tabela = DM.TBXMLCancelamento;
    if (!tabela.Active()) tabela.Open();
    tabela.Append();
    tabela.FieldByName("MODELO").SetString(Registro.Modelo);
    tabela.FieldByName("SERIE").SetString(Registro.Serie);
    tabela.FieldByName("NUMERO").SetInteger(Registro.Numero);
    tabela.FieldByName("CHAVE").SetString(Registro.Chave);
    tabela.FieldByName("CHAVE_CANC").SetString(Registro.ChaveCanc.Digitos());
    tabela.FieldByName("VALOR").SetCurrency(Registro.Valor);
    tabela.FieldByName("XML").SetString(Registro.XML);
    tabela.Post();
}

void InserirRegistroInutilizacao(TDM& DM, const TRegistroInutilizacao& Registro) {
    auto& tabela = DM.TBXMLInutilizacao;
    if (!tabela.Active()) tabela.Open();
    tabela.Append();
    tabela.FieldByName("MODELO").SetString(Registro.Modelo);
    tabela.FieldByName("SERIE").SetString(Registro.Serie);
    tabela.FieldByName("NUMEROINICIAL").SetInteger(Registro.Numero);
    tabela.FieldByName("NUMEROFINAL").SetInteger(Registro.Numero);
    tabela.FieldByName("CHAVE").SetString(Registro.Chave);
    tabela.FieldByName("XML").SetString(Registro.XML);
    tabela.Post();
}

TRegistroGravado GravarCanceladoComRegistro(TDM& DM, TCupomLido& Lido, const TRegistroCancelamento& Registro) {
    return GravarComRegistro(DM, Lido, MarcarCancelado, [&] { return RegistrarCancelamentoUmaVez(DM, Registro); });
}

TRegistroGravado GravarInutilizadoComRegistro(TDM& DM, TCupomLido& Lido, const TRegistroInutilizacao& Registro) {
    return GravarComRegistro(DM, Lido, MarcarInutilizado, [&] { return RegistrarInutilizacaoUmaVez(DM, Registro); });
}

std::string TRegistrosDeInutilizacaoDaLoja::CnpjDaLoja() {
    return zori::OnlyNumber(dm_.TBPadrao.FieldByName("CGC").AsString());
}

std::vector<TFaixaRegistrada> TRegistrosDeInutilizacaoDaLoja::FaixasRegistradas(int Inicio, int Fim) {
    zori::db::TFDQuery consulta(dm_.Conntessaline, dm_.TransReadOnly, dm_.TransReadWrite);
    consulta.SQL =
        "SELECT SEQUENCIAL, MODELO, SERIE, NUMEROINICIAL, NUMEROFINAL FROM XML_INUTILIZACAO\n"
        "WHERE NUMEROFINAL >= :INICIO AND NUMEROINICIAL <= :FIM";
    consulta.ParamByName("INICIO").SetInteger(Inicio);
    consulta.ParamByName("FIM").SetInteger(Fim);
    std::vector<TFaixaRegistrada> faixas;
    for (consulta.Open(); !consulta.Eof(); consulta.Next()) faixas.push_back(FaixaLida(consulta));
    return faixas;
}

// Known again by its SEQUENCIAL and its range, which every voiding record fills: its CHAVE may
// be NULL (a till's record of a range), and NULL equals nothing.
bool TRegistrosDeInutilizacaoDaLoja::ExisteRegistro(const TRegistroDeReferencia& Registro) {
    zori::db::TFDQuery consulta(dm_.Conntessaline, dm_.TransReadOnly, dm_.TransReadWrite);
    consulta.SQL =
        "SELECT SEQUENCIAL, MODELO, SERIE, NUMEROINICIAL, NUMEROFINAL FROM XML_INUTILIZACAO\n"
        "WHERE SEQUENCIAL = :SEQUENCIAL";
    consulta.ParamByName("SEQUENCIAL").SetInteger(Registro.Sequencial);
    consulta.Open();
    return !consulta.Eof() && FaixaLida(consulta).Referencia() == Registro;
}

bool TRegistrosDeInutilizacaoDaLoja::RegistrarSemCupom(const TRegistroInutilizacao& Registro) {
    return EmUmaTransacao(dm_, [&] {
        zori::db::TFDQuery& trava = dm_.QGravacaoCupom;
        trava.Close();
        trava.SQL =
            "SELECT SEQUENCIAL FROM NOTASENTRADASESAIDAS\n"
            "WHERE MODELONOTAFISCAL = :MODELO AND SERIENOTAFISCAL = :SERIE AND NUMERONOTAFISCAL = :NUMERO\n"
            "WITH LOCK";
        trava.ParamByName("MODELO").SetString(Registro.Modelo);
        trava.ParamByName("SERIE").SetString(Registro.Serie);
        trava.ParamByName("NUMERO").SetInteger(Registro.Numero);
        // Each row is locked as it is fetched.
        for (trava.Open(); !trava.Eof(); trava.Next()) {
        }
        trava.Close();
        return RegistrarInutilizacaoUmaVez(dm_, Registro);
    });
}

bool ExisteRegistroCancelamento(TDM& DM, const zori::TChaveAcesso& Chave) {
    zori::db::TFDQuery consulta(DM.Conntessaline, DM.TransReadOnly, DM.TransReadWrite);
    consulta.SQL = "SELECT COUNT(*) AS QUANTOS FROM XML_CANCELAMENTO WHERE CHAVE_CANC = :CHAVE";
    consulta.ParamByName("CHAVE").SetString(Chave.Digitos());
    consulta.Open();
    return consulta.FieldByName("QUANTOS").AsInteger() > 0;
}

std::vector<TOutroCupom> CuponsComChave(TDM& DM, int Sequencial, const zori::TChaveAcesso& Chave) {
    zori::db::TFDQuery consulta(DM.Conntessaline, DM.TransReadOnly, DM.TransReadWrite);
    consulta.SQL =
        "SELECT SEQUENCIAL, NUMERONOTAFISCAL, XMLNFE FROM NOTASENTRADASESAIDAS\n"
        "WHERE MODELONOTAFISCAL = '65' AND SEQUENCIAL <> :SEQUENCIAL\n"
        "AND CHAVENFE IN (:CHAVE, :CHAVENFE)\n"
        "ORDER BY SEQUENCIAL";
    consulta.ParamByName("SEQUENCIAL").SetInteger(Sequencial);
    DefinirFormasDaChave(consulta, Chave);
    std::vector<TOutroCupom> cupons;
    for (consulta.Open(); !consulta.Eof(); consulta.Next())
        cupons.push_back({.Sequencial = consulta.FieldByName("SEQUENCIAL").AsInteger(),
                          .Numero = consulta.FieldByName("NUMERONOTAFISCAL").AsInteger(),
                          .XMLNFE = consulta.FieldByName("XMLNFE").AsString()});
    return cupons;
}

int MaiorNumeroDaSerie(TDM& DM, std::string_view Serie, std::optional<int> AntesDoSequencial) {
    auto& consulta = DM.QExec;
    consulta.Close();
    consulta.SQL =
        "SELECT COALESCE(MAX(NUMERONOTAFISCAL), 0) AS ULTIMANOTA\n"
        "FROM NOTASENTRADASESAIDAS\n"
        "WHERE MODELONOTAFISCAL = '65'\n"
        "AND SERIENOTAFISCAL = :SERIE";
    if (AntesDoSequencial) consulta.SQL += "\nAND SEQUENCIAL < :SEQUENCIAL";
    consulta.ParamByName("SERIE").SetString(Serie);
    if (AntesDoSequencial) consulta.ParamByName("SEQUENCIAL").SetInteger(*AntesDoSequencial);
    consulta.Open();
    const int maior = consulta.FieldByName("ULTIMANOTA").AsInteger();
    consulta.Close();
    return maior;
}

}  // namespace quiravel
