#include "app/RegistroCupom.h"

#include <cctype>

#include "app/UDM.h"
#include "app/cupom/PontosDoTrabalho.h"

namespace quiravel {
namespace {

constexpr std::string_view kCDATAErrado = "<[CDATA[";
constexpr std::string_view kCDATA = "<![CDATA[";

bool IgualSemCaixa(std::string_view texto, std::size_t posicao, std::string_view procurado) {
    if (texto.size() - posicao < procurado.size()) return false;
    for (std::size_t i = 0; i < procurado.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(texto[posicao + i])) !=
            std::toupper(static_cast<unsigned char>(procurado[i])))
            return false;
    return true;
}

// The statement of an authorisation: the fixed columns, and the optional ones when given.
std::string TextoGravacaoAutorizacao(const TGravacaoAutorizacao& a) {
    std::string sql =
        "UPDATE NOTASENTRADASESAIDAS SET\n"
        "STATUSNFE = CASE WHEN STATUSNFE IN ('G', 'E') THEN 'E' ELSE '*' END,\n"
        "PROTOCOLO = :PROTOCOLO, CHAVENFE = :CHAVENFE, XMLNFE = :XMLNFE";
    if (a.Recibo) sql += ",\nRECIBO = :RECIBO";
    if (a.Data) sql += ",\nDATA = :DATA";
    if (a.Data && a.TambemDataEmissao) sql += ",\nDATAEMISSAO = :DATA";
    if (a.Numero) sql += ",\nNUMERONOTAFISCAL = :NUMERO";
    return sql + "\nWHERE SEQUENCIAL = :SEQUENCIAL";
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

int RegistrosCancelamento(TDM& DM, std::string_view Chave) {
    return ContarNaTransacao(DM, "SELECT COUNT(*) AS QUANTOS FROM XML_CANCELAMENTO WHERE CHAVE_CANC = :CHAVE",
                             {{"CHAVE", Chave}}, {});
}

int RegistrosInutilizacao(TDM& DM, const TRegistroInutilizacao& Registro) {
    return ContarNaTransacao(DM,
                             "SELECT COUNT(*) AS QUANTOS FROM XML_INUTILIZACAO\n"
                             "WHERE MODELO = :MODELO AND SERIE = :SERIE\n"
                             "AND NUMEROINICIAL <= :NUMERO AND NUMEROFINAL >= :NUMERO",
                             {{"MODELO", Registro.Modelo}, {"SERIE", Registro.Serie}}, {{"NUMERO", Registro.Numero}});
}

}  // namespace

std::string CorrigirCDATA(std::string_view XML) {
    std::string resultado;
    resultado.reserve(XML.size());
    for (std::size_t i = 0; i < XML.size();) {
        if (XML[i] == '<' && IgualSemCaixa(XML, i, kCDATAErrado)) {
            resultado += kCDATA;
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

std::string GravarAutorizacao(TDM& DM, int Sequencial, const TGravacaoAutorizacao& Autorizacao) {
    auto& comando = DM.QExec;
    comando.Close();
    comando.SQL = TextoGravacaoAutorizacao(Autorizacao);
    comando.ParamByName("PROTOCOLO").SetString(Autorizacao.Protocolo);
    comando.ParamByName("CHAVENFE").SetString(Autorizacao.Chave);
    comando.ParamByName("XMLNFE").SetString(CorrigirCDATA(Autorizacao.XML));
    if (Autorizacao.Recibo) comando.ParamByName("RECIBO").SetString(*Autorizacao.Recibo);
    if (Autorizacao.Data) comando.ParamByName("DATA").SetDateTime(Autorizacao.Data->DateOnly());
    if (Autorizacao.Numero) comando.ParamByName("NUMERO").SetInteger(*Autorizacao.Numero);
    comando.ParamByName("SEQUENCIAL").SetInteger(Sequencial);
    comando.ExecSQL();
    PassarPor(kPontoAposCommit);
    if (!ReabrirCupom(DM, Sequencial)) return {};
    return DM.TBNotasPendentes.FieldByName("STATUSNFE").AsString();
}

void GravarCancelado(TDM& DM) { GravarCampos(DM.TBNotasPendentes, {{"STATUSNFE", "E"}, {"CANCELADO", "Y"}}); }

void GravarInutilizado(TDM& DM) { GravarCampos(DM.TBNotasPendentes, {{"STATUSNFE", "I"}, {"CANCELADO", "Y"}}); }

void GravarRejeicao(TDM& DM, int CStat, std::string_view Motivo) {
    auto& cupom = DM.TBNotasPendentes;
    cupom.Edit();
    cupom.FieldByName("CSTAT").SetInteger(CStat);
    cupom.FieldByName("MOTIVO").SetString(Motivo);
    cupom.Post();
}

void GravarXMLNFe(TDM& DM, std::string_view XML) {
    auto& cupom = DM.TBNotasPendentes;
    cupom.Edit();
    cupom.FieldByName("XMLNFE").SetString(CorrigirCDATA(XML));
    cupom.Post();
}

void InserirRegistroCancelamento(TDM& DM, const TRegistroCancelamento& Registro) {
    auto& tabela = DM.TBXMLCancelamento;
    if (!tabela.Active()) tabela.Open();
    tabela.Append();
    tabela.FieldByName("MODELO").SetString(Registro.Modelo);
    tabela.FieldByName("SERIE").SetString(Registro.Serie);
    tabela.FieldByName("NUMERO").SetInteger(Registro.Numero);
    tabela.FieldByName("CHAVE").SetString(Registro.Chave);
    tabela.FieldByName("CHAVE_CANC").SetString(Registro.ChaveCanc);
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

bool GravarCanceladoComRegistro(TDM& DM, const TRegistroCancelamento& Registro) {
    return EmUmaTransacao(DM, [&] {
        GravarCancelado(DM);
        if (RegistrosCancelamento(DM, Registro.ChaveCanc) > 0) return false;
        InserirRegistroCancelamento(DM, Registro);
        return true;
    });
}

bool GravarInutilizadoComRegistro(TDM& DM, const TRegistroInutilizacao& Registro) {
    return EmUmaTransacao(DM, [&] {
        GravarInutilizado(DM);
        if (RegistrosInutilizacao(DM, Registro) > 0) return false;
        InserirRegistroInutilizacao(DM, Registro);
        return true;
    });
}

bool ExisteRegistroCancelamento(TDM& DM, std::string_view Chave) {
    zori::db::TFDQuery consulta(DM.Conntessaline, DM.TransReadOnly, DM.TransReadWrite);
    consulta.SQL = "SELECT COUNT(*) AS QUANTOS FROM XML_CANCELAMENTO WHERE CHAVE_CANC = :CHAVE";
    consulta.ParamByName("CHAVE").SetString(Chave);
    consulta.Open();
    return consulta.FieldByName("QUANTOS").AsInteger() > 0;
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
