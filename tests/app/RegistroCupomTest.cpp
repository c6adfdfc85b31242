// The writes of the coupon work against the real store database: the authorisation with its
// status decided by the row's value at the moment of writing, the final statuses, the
// rejection, the record tables, and the series' highest number.
#include "app/RegistroCupom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/UDM.h"
#include "app/cupom/contexto/PontosDoTrabalho.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "platform/database/Database.h"
#include "tests/app/CupomFixture.h"
#include "tests/app/ModuloDeDadosFixture.h"
#include "tests/support/NfceFixture.h"

namespace quiravel::test {
namespace {

using zori::TDateTime;

// The writes with the data module alone: no window logic, no cycle.
class RegistroCupom : public ModuloDeDadosFixture {
protected:
    TGravacaoAutorizacao Autorizacao(const std::string& xml = "<nfeProc>autorizada</nfeProc>") {
        return {.Protocolo = "135240000000123",
                .Chave = zori::TChaveAcesso("NFe35240712345678000195650010000000101000012347"),
                .XML = xml,
                .Recibo = "351000000000456"};
    }
    // The key of the number of series 1.
    static zori::TChaveAcesso Chave(int numero) {
        char corpo[44];
        std::snprintf(corpo, sizeof corpo, "3524071234567800019565001%09d100001234", numero);
        return zori::TChaveAcesso(zori::test::ChaveComDigito(corpo));
    }
    // Everything of the row a write of the work may change, and the records.
    std::string Estado(int sequencial) {
        return Coluna(
                   "SELECT COALESCE(MAX(STATUSNFE || '|' || COALESCE(CANCELADO, '-') || '|' || COALESCE(CSTAT, 0) || "
                   "'|' || COALESCE(PROTOCOLO, '-') || '|' || COALESCE(CHAVENFE, '-') || '|' || NUMERONOTAFISCAL || "
                   "'|' || COALESCE(XMLNFE, '-')), 'gone') FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " +
                   std::to_string(sequencial)) +
               Coluna(
                   "SELECT '|' || (SELECT COUNT(*) FROM XML_CANCELAMENTO) || '|' || "
                   "(SELECT COUNT(*) FROM XML_INUTILIZACAO) FROM RDB$DATABASE");
    }
    // The row another SEQUENCIAL names: a coupon of the store that is not the one being worked.
    static int OutroCupom(int sequencial) { return sequencial + 5000; }
    // A coupon row of status Lido (with the key, when given), opened as the work reads it, then
    // changed by another program: Mudanca is the SET part of what it did, "DELETE", or empty.
    // With kOutroAberto the row stays as it was, and the data module opens another coupon row
    // of the same status and key (OutroCupom) in its place: a write still given the first row
    // is aimed at a row the statement does not hold open. The row as the work read it.
    static constexpr const char* kOutroAberto = "OTHER ROW OPEN";
    TCupomLido LidoEAlterado(int sequencial, const std::string& Lido, const std::string& Mudanca,
                             const std::string& Chave = {}) {
        InserirCupom(sequencial, "1", sequencial, Lido);
        if (!Chave.empty()) DefinirTexto(sequencial, "CHAVENFE", Chave);
        AbrirCupom(sequencial);
        TCupomLido lido = CupomLido(*dm);
        if (Mudanca == kOutroAberto) {
            const int outro = OutroCupom(sequencial);
            InserirCupom(outro, "1", outro, Lido);
            if (!Chave.empty()) DefinirTexto(outro, "CHAVENFE", Chave);
            AbrirCupom(outro);
        } else
            Mudar(sequencial, Mudanca);
        return lido;
    }
    // What another program commits to the row: Mudanca is the SET part of it, "DELETE", or empty.
    void Mudar(int sequencial, const std::string& Mudanca) {
        const std::string onde = " WHERE SEQUENCIAL = " + std::to_string(sequencial) + ";\n";
        if (Mudanca == "DELETE")
            db.Execute("DELETE FROM NOTASENTRADASESAIDAS" + onde);
        else if (!Mudanca.empty())
            db.Execute("UPDATE NOTASENTRADASESAIDAS SET " + Mudanca + onde);
    }
    // The open row as a work that begins on it now reads it, held by the fixture: each write
    // leaves in it the row as written.
    TCupomLido& Lido() { return lido_ = CupomLido(*dm); }
    std::string Linha(int sequencial) {
        return Coluna(
            "SELECT STATUSNFE || '|' || COALESCE(PROTOCOLO, '-') || '|' || COALESCE(RECIBO, '-') || '|' || "
            "COALESCE(CHAVENFE, '-') || '|' || NUMERONOTAFISCAL FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " +
            std::to_string(sequencial));
    }

private:
    TCupomLido lido_;
};

TEST_F(RegistroCupom, TheStatusAfterAnAuthorisationIsDecidedByTheRowAtTheMomentOfWriting) {
    struct Caso {
        const char* lido;    // the status when the coupon was opened
        const char* depois;  // what the till wrote since ("" for nothing)
        const char* gravado;
    };
    const std::vector<Caso> casos = {
        {"G", "", "E"},
        {"C", "", "*"},
        // The till asked to cancel while the coupon was at the authority.
        {"G", "C", "*"},
        {"G", "*", "*"},
        {"C", "*", "*"},
        // Found authorised by a consultation: the row keeps what it asks for.
        {"*", "", "*"},
        {"X", "", "X"},
        {"?", "", "?"},
    };
    int sequencial = 0;
    for (const Caso& c : casos) {
        ++sequencial;
        InserirCupom(sequencial, "1", sequencial, c.lido);
        AbrirCupom(sequencial);
        TCupomLido lido = CupomLido(*dm);
        if (*c.depois)
            db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '" + std::string(c.depois) +
                       "' WHERE SEQUENCIAL = " + std::to_string(sequencial) + ";\n");
        EXPECT_EQ(GravarAutorizacao(*dm, lido, Autorizacao()), c.gravado) << c.lido << "->" << c.depois;
        EXPECT_EQ(Linha(sequencial), std::string(c.gravado) +
                                         "|135240000000123|351000000000456|"
                                         "NFe35240712345678000195650010000000101000012347|" +
                                         std::to_string(sequencial));
        // The open row is the written one.
        EXPECT_EQ(dm->TBNotasPendentes.FieldByName("STATUSNFE").AsString(), c.gravado);
    }
}

// What the till commits as soon as the work's next commit ends (kPontoAposCommit), once: after
// the write's own statement, before the write hands the row back.
std::function<void()> gNoFimDoCommit;

void NoFimDoCommit(std::string_view Ponto) {
    if (Ponto == kPontoAposCommit && gNoFimDoCommit) std::exchange(gNoFimDoCommit, nullptr)();
}

// What another monitor (an old coupon is pending for every till) or the till may have done to
// the row since the work read it, and whether each write of the work is still made. A write
// that is made leaves in the row it was given the row as it wrote it: a second write of the
// work given the same row is made too, unless the till changed the row in between.
TEST_F(RegistroCupom, NoWriteOfTheWorkGoesOverAnotherMonitorsResult) {
    enum class Resultado { Grava, Alterado, OutraLinha };
    using enum Resultado;
    struct Caso {
        const char* nome;
        const char* lido;
        const char* mudanca;  // SET part of what happened since
        Resultado resultado;
        // For a write that is made: SET part of what the till commits as soon as its commit
        // ends, "DELETE", or empty; the second write raises ECupomAlterado unless it is empty.
        const char* entre = "";
    };
    const std::vector<Caso> casos = {
        {"nothing", "G", "", Grava},
        {"the till asks to cancel", "G", "STATUSNFE = 'C'", Grava},
        {"the till asks to settle it by consultation after the write", "G", "", Grava, "STATUSNFE = 'X'"},
        {"the till deletes the row after the write", "G", "STATUSNFE = 'C'", Grava, "DELETE"},
        {"another monitor authorised it", "G", "STATUSNFE = 'E', PROTOCOLO = '135990000000001'", Alterado},
        {"another monitor authorised a coupon to cancel", "C", "STATUSNFE = '*', PROTOCOLO = '135990000000001'",
         Alterado},
        {"another monitor recorded a refusal", "G", "CSTAT = 204", Alterado},
        {"another monitor renumbered it", "G", "CHAVENFE = 'NFe35990000000000000000650010000000991000020731'",
         Alterado},
        {"another monitor cancelled it", "*", "STATUSNFE = 'E', CANCELADO = 'Y'", Alterado},
        {"another monitor voided it", "X", "STATUSNFE = 'I', CANCELADO = 'Y'", Alterado},
        {"the row was deleted", "X", "DELETE", Alterado},
        // A transient code is no result of anybody's.
        {"a transient code", "X", "CSTAT = 999", Grava},
        // The work's own fault: the write is given another row than the open one, though
        // both are as read.
        {"another row is open", "G", kOutroAberto, OutraLinha},
    };
    int sequencial = 0;
    using TEscrita = std::function<void(TCupomLido&)>;
    const std::vector<std::pair<const char*, TEscrita>> escritas = {
        {"authorisation", [&](TCupomLido& l) { GravarAutorizacao(*dm, l, Autorizacao()); }},
        {"cancelled", [&](TCupomLido& l) { GravarCancelado(*dm, l); }},
        {"voided", [&](TCupomLido& l) { GravarInutilizado(*dm, l); }},
        {"refusal", [&](TCupomLido& l) { GravarRejeicao(*dm, l, 539, "Rejeição: Duplicidade"); }},
        {"document", [&](TCupomLido& l) { GravarXMLNFe(*dm, l, "<nfeProc/>"); }},
        {"number",
         [&](TCupomLido& l) {
             EXPECT_TRUE(ReservarNumero(
                 *dm, l,
                 {.Serie = "1", .Numero = 700 + sequencial, .Chave = Chave(700 + sequencial), .XML = "<NFe/>"}));
         }},
    };
    GanchoDoTrabalho = &NoFimDoCommit;
    struct TSemGancho {
        ~TSemGancho() {
            GanchoDoTrabalho = nullptr;
            gNoFimDoCommit = nullptr;
        }
    } semGancho;
    for (const Caso& c : casos)
        for (const auto& [nomeDaEscrita, escrever] : escritas) {
            SCOPED_TRACE(std::string(c.nome) + ", " + nomeDaEscrita);
            ++sequencial;
            TCupomLido lido =
                LidoEAlterado(sequencial, c.lido, c.mudanca, "NFe35240712345678000195650010000000101000012347");
            const std::string antes = Estado(sequencial);
            const std::string outroAntes = Estado(OutroCupom(sequencial));
            switch (c.resultado) {
                case Grava: {
                    if (*c.entre) gNoFimDoCommit = [&] { Mudar(sequencial, c.entre); };
                    EXPECT_NO_THROW(escrever(lido));
                    EXPECT_FALSE(gNoFimDoCommit);
                    EXPECT_NE(Estado(sequencial), antes);
                    const std::string depois = Estado(sequencial);
                    if (*c.entre) {
                        EXPECT_THROW(escrever(lido), ECupomAlterado);
                        EXPECT_EQ(Estado(sequencial), depois);
                    } else {
                        EXPECT_NO_THROW(escrever(lido));
                    }
                    break;
                }
                case Alterado:
                    EXPECT_THROW(escrever(lido), ECupomAlterado);
                    EXPECT_EQ(Estado(sequencial), antes);
                    break;
                case OutraLinha:
                    EXPECT_THROW(escrever(lido), std::logic_error);
                    EXPECT_EQ(Estado(sequencial), antes);
                    break;
            }
            EXPECT_EQ(Estado(OutroCupom(sequencial)), outroAntes);
        }
}

// One list of the codes that keep a coupon in the work: the loop takes a row exactly while the
// work may still write to it, and a consultation answered with such a code waits for a later
// cycle (as it does on every answer that says nothing).
// The loop's side of it takes the window logic and a cycle.
class RegistroCupomNoCiclo : public CupomFixture {};

TEST_F(RegistroCupomNoCiclo, TheLoopWorksARowExactlyWhileTheWorkMayWriteToIt) {
    const std::vector<const char*> codigos = {"NULL", "0",   "1",   "100", "107", "108", "109", "110",
                                              "150",  "204", "539", "912", "998", "999", "1000"};
    std::vector<int> trabalhados;
    form->TransmitirCupom = [&] { trabalhados.push_back(dm->TBNotasPendentes.FieldByName("SEQUENCIAL").AsInteger()); };
    form->CertTipo = [] { return zori::TSSLTipoCertificado::tpcA1; };
    form->CertDataVenc = [] { return TDateTime::Today().AddDays(30); };
    for (std::size_t i = 0; i < codigos.size(); ++i) {
        const int sequencial = static_cast<int>(i) + 1;
        InserirCupom(sequencial, "1", sequencial, "G", codigos[i]);
    }
    dm->Timer1Timer();

    for (std::size_t i = 0; i < codigos.size(); ++i) {
        SCOPED_TRACE(codigos[i]);
        const int sequencial = static_cast<int>(i) + 1;
        const bool trabalhado = std::find(trabalhados.begin(), trabalhados.end(), sequencial) != trabalhados.end();
        AbrirCupom(sequencial);
        bool gravado = true;
        try {
            TCupomLido lido = CupomLido(*dm);
            GravarXMLNFe(*dm, lido, "<nfeProc/>");
        } catch (const ECupomAlterado&) {
            gravado = false;
        }
        EXPECT_EQ(gravado, trabalhado);
        if (trabalhado) {
            EXPECT_EQ(SituacaoDaConsulta(std::atoi(codigos[i]), 0), TSituacaoConsulta::NadaDiz);
        }
    }
    // The table holds codes of both kinds.
    EXPECT_FALSE(trabalhados.empty());
    EXPECT_LT(trabalhados.size(), codigos.size());
}

// The record of an event the authority accepted stands apart from the row: whatever another
// program did to the row, the record is kept, and only the row's change waits for the row.
TEST_F(RegistroCupom, TheRecordOfAnAcceptedEventIsKeptWhateverBecameOfTheRow) {
    struct Caso {
        const char* nome;
        const char* lido;
        const char* mudanca;  // SET part of what happened since, or DELETE
        bool marca;
    };
    const std::vector<Caso> casos = {
        {"nothing", "X", "", true},
        {"another monitor cancelled it", "*", "STATUSNFE = 'E', CANCELADO = 'Y'", false},
        {"another monitor voided it", "X", "STATUSNFE = 'I', CANCELADO = 'Y'", false},
        {"another monitor recorded a refusal", "?", "CSTAT = 241", false},
        {"the row was deleted", "X", "DELETE", false},
        // The work's own fault: nothing at all is written, the record included.
        {"another row is open", "X", kOutroAberto, false},
    };
    using TEscrita = std::function<TRegistroGravado(TCupomLido&, int)>;
    const std::vector<std::pair<const char*, TEscrita>> escritas = {
        {"cancellation",
         [&](TCupomLido& l, int n) {
             return GravarCanceladoComRegistro(*dm, l,
                                               {.Modelo = "65",
                                                .Serie = "1",
                                                .Numero = n,
                                                .Chave = "1",
                                                .ChaveCanc = Chave(n),
                                                .Valor = zori::Currency::FromDouble(1),
                                                .XML = "<procEventoNFe/>"});
         }},
        {"voiding",
         [&](TCupomLido& l, int n) {
             return GravarInutilizadoComRegistro(
                 *dm, l, {.Modelo = "65", .Serie = "1", .Numero = n, .Chave = "1", .XML = "<i/>"});
         }},
    };
    int sequencial = 0;
    for (const Caso& c : casos)
        for (const auto& [nomeDaEscrita, escrever] : escritas) {
            SCOPED_TRACE(std::string(c.nome) + ", " + nomeDaEscrita);
            ++sequencial;
            TCupomLido lido = LidoEAlterado(sequencial, c.lido, c.mudanca);
            const std::string onde = " WHERE SEQUENCIAL = " + std::to_string(sequencial);
            const auto linha = [&] {
                return Coluna(
                    "SELECT COALESCE(MAX(STATUSNFE || '|' || COALESCE(CANCELADO, '-') || '|' || COALESCE(CSTAT, 0)), "
                    "'gone') FROM NOTASENTRADASESAIDAS" +
                    onde);
            };
            const auto registros = [&] {
                return Coluna(
                    "SELECT (SELECT COUNT(*) FROM XML_CANCELAMENTO WHERE NUMERO = " + std::to_string(sequencial) +
                    ") + (SELECT COUNT(*) FROM XML_INUTILIZACAO WHERE NUMEROINICIAL = " + std::to_string(sequencial) +
                    ") FROM RDB$DATABASE");
            };
            const std::string antes = linha();
            const std::string outroAntes = Estado(OutroCupom(sequencial));

            if (c.mudanca == std::string(kOutroAberto)) {
                EXPECT_THROW(escrever(lido, sequencial), std::logic_error);
                EXPECT_EQ(registros(), "0");
                EXPECT_EQ(linha(), antes);
                EXPECT_EQ(Estado(OutroCupom(sequencial)), outroAntes);
                continue;
            }
            const TRegistroGravado gravado = escrever(lido, sequencial);

            EXPECT_TRUE(gravado.Inserido);
            EXPECT_EQ(registros(), "1");
            EXPECT_EQ(gravado.CupomNaoMarcado.empty(), c.marca) << gravado.CupomNaoMarcado;
            if (c.marca) {
                EXPECT_EQ(linha(), std::string(nomeDaEscrita) == "voiding" ? "I|Y|0" : "E|Y|0");
                // The row as marked is in lido: the same write again finds it so, and adds no record.
                const TRegistroGravado outra = escrever(lido, sequencial);
                EXPECT_TRUE(outra.CupomNaoMarcado.empty()) << outra.CupomNaoMarcado;
                EXPECT_FALSE(outra.Inserido);
            } else {
                EXPECT_EQ(linha(), antes);
            }
        }
}

TEST_F(RegistroCupom, TheAuthorisedXmlIsStoredWholeWithQuotesAndTheCdataSlipMended) {
    InserirCupom(1, "1", 10, "G");
    AbrirCupom(1);
    std::string xml = "<nfeProc><infCpl>D'Avila <[CDATA[x]]> <[cdata[y]]> <![CDATA[z]]></infCpl>";
    xml += std::string(70 * 1024, 'a') + "</nfeProc>";
    GravarAutorizacao(*dm, Lido(), Autorizacao(xml));
    const std::string gravado = ColunaDoCupom(1, "XMLNFE");
    EXPECT_EQ(gravado.rfind("<nfeProc><infCpl>D'Avila <![CDATA[x]]> <![CDATA[y]]> <![CDATA[z]]></infCpl>aaa", 0), 0u)
        << gravado.substr(0, 100);
    EXPECT_EQ(gravado.size(), xml.size() + 2);
    EXPECT_EQ(CorrigirCDATA("<[CDATA[a]]><[CdAtA[b]]>"), "<![CDATA[a]]><![CDATA[b]]>");
}

TEST_F(RegistroCupom, DatesAndNumberAreWrittenOnlyWhenGiven) {
    InserirCupom(1, "1", 10, "G", "NULL", "CURRENT_DATE - 3");
    InserirCupom(2, "1", 11, "G", "NULL", "CURRENT_DATE - 3");
    InserirCupom(3, "1", 12, "G", "NULL", "CURRENT_DATE - 3");
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET DATA = CURRENT_DATE - 3, RECIBO = 'antigo';\n");
    const TDateTime hoje = TDateTime::Now();

    AbrirCupom(1);  // SP and CE: both dates
    TGravacaoAutorizacao a = Autorizacao();
    a.Data = hoje;
    a.TambemDataEmissao = true;
    GravarAutorizacao(*dm, Lido(), a);

    AbrirCupom(2);  // renumbering: the number and DATA
    a = Autorizacao();
    a.Data = hoje;
    a.Numero = 16;
    GravarAutorizacao(*dm, Lido(), a);

    AbrirCupom(3);  // found by consultation: no receipt, no dates
    a = Autorizacao();
    a.Recibo.reset();
    GravarAutorizacao(*dm, Lido(), a);

    const auto datas = [this](int s) {
        return Coluna(
            "SELECT (CASE WHEN DATA = CURRENT_DATE THEN 'hoje' ELSE 'ante' END) || '/' || (CASE WHEN "
            "DATAEMISSAO = CURRENT_DATE THEN 'hoje' ELSE 'ante' END) || '/' || NUMERONOTAFISCAL || '/' || "
            "RECIBO FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " +
            std::to_string(s));
    };
    EXPECT_EQ(datas(1), "hoje/hoje/10/351000000000456");
    EXPECT_EQ(datas(2), "hoje/ante/16/351000000000456");
    EXPECT_EQ(datas(3), "ante/ante/12/antigo");
}

TEST_F(RegistroCupom, AValueTooLongForItsColumnFailsAndWritesNothing) {
    InserirCupom(1, "1", 10, "G");
    AbrirCupom(1);
    TGravacaoAutorizacao a = Autorizacao();
    a.Protocolo = std::string(25, '1');  // PROTOCOLO holds 20
    EXPECT_ANY_THROW(GravarAutorizacao(*dm, Lido(), a));
    EXPECT_EQ(Linha(1), "G|-|-|-|10");
}

TEST_F(RegistroCupom, FinalStatusesAndRejections) {
    InserirCupom(1, "1", 10, "*");
    InserirCupom(2, "1", 11, "X");
    InserirCupom(3, "1", 12, "G");
    AbrirCupom(1);
    GravarCancelado(*dm, Lido());
    AbrirCupom(2);
    GravarInutilizado(*dm, Lido());
    AbrirCupom(3);
    GravarRejeicao(*dm, Lido(), 225, "Rejeição: Falha no Schema XML " + std::string(300, '!'));
    const auto estado = [this](int s) {
        return Coluna(
            "SELECT STATUSNFE || '/' || COALESCE(CANCELADO, '-') || '/' || COALESCE(CSTAT, 0) || '/' || "
            "CHAR_LENGTH(COALESCE(MOTIVO, '')) FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " +
            std::to_string(s));
    };
    EXPECT_EQ(estado(1), "E/Y/0/0");
    EXPECT_EQ(estado(2), "I/Y/0/0");
    // The reason is cut to its column; the code is what takes the coupon out of the work.
    EXPECT_EQ(estado(3), "G/-/225/255");
    EXPECT_EQ(ColunaDoCupom(3, "MOTIVO").rfind("Rejeição: Falha no Schema XML !!!", 0), 0u);
}

TEST_F(RegistroCupom, RecordsTakeTheirGeneratorsNextValue) {
    db.Execute("SET GENERATOR GEN_XML_CANCELAMENTO_ID TO 40;\nSET GENERATOR GEN_XML_INUTILIZACAO_ID TO 7;\n");
    InserirCupom(1, "1", 10, "*");
    AbrirCupom(1);
    // clang-format off
    InserirRegistroCancelamento(*dm, {.Modelo = "65", .Serie = "1", .Numero = 10,
                                      .Chave = "ID1101113524071234567800019565001000000010100001234701",
                                      .ChaveCanc = zori::TChaveAcesso("35240712345678000195650010000000101000012347"),
                                      .Valor = zori::Currency::FromDouble(10.5), .XML = "<procEventoNFe/>"});
    InserirRegistroInutilizacao(*dm, {.Modelo = "65", .Serie = "1", .Numero = 10, .Chave = "3524123456780001956500100000001000000010",
                                      .XML = "<ProcInutNFe/>"});
    EXPECT_EQ(Coluna("SELECT SEQUENCIAL || '/' || MODELO || '/' || SERIE || '/' || NUMERO || '/' || CHAVE_CANC || '/' || "
                  // clang-format on
                  "VALOR || '/' || XML FROM XML_CANCELAMENTO"),
              "41/65/1/10/35240712345678000195650010000000101000012347/10.5000/<procEventoNFe/>");
    EXPECT_EQ(Coluna("SELECT SEQUENCIAL || '/' || NUMEROINICIAL || '/' || NUMEROFINAL || '/' || CHAVE || '/' || XML "
                     "FROM XML_INUTILIZACAO"),
              "8/10/10/3524123456780001956500100000001000000010/<ProcInutNFe/>");
}

TEST_F(RegistroCupom, ANumberIsReservedWithItsKeyAndDocumentOnlyWhileNoOtherRowOfTheSeriesHoldsIt) {
    InserirCupom(1, "1", 700, "E");
    InserirCupom(2, "2", 701, "E");
    InserirCupom(3, "1", 600, "G");
    AbrirCupom(3);
    const TReservaDeNumero tomado{.Serie = "1", .Numero = 700, .Chave = Chave(700), .XML = "<NFe>700</NFe>"};
    EXPECT_FALSE(ReservarNumero(*dm, Lido(), tomado));
    EXPECT_EQ(Linha(3), "G|-|-|-|600");
    // Another series' number is free in this one.
    const TReservaDeNumero livre{.Serie = "1", .Numero = 701, .Chave = Chave(701), .XML = "<NFe>701</NFe>"};
    EXPECT_TRUE(ReservarNumero(*dm, Lido(), livre));
    EXPECT_EQ(Linha(3), "G|-|-|NFe" + Chave(701).Digitos() + "|701");
    EXPECT_EQ(ColunaDoCupom(3, "XMLNFE"), "<NFe>701</NFe>");
    // The open row is the written one, and the status is the work's to decide later.
    EXPECT_EQ(dm->TBNotasPendentes.FieldByName("NUMERONOTAFISCAL").AsInteger(), 701);
}

TEST_F(RegistroCupom, TheSeriesHighestNumberComparesTheSeriesAsText) {
    InserirCupom(1, "1", 12, "E");
    InserirCupom(2, "1", 15, "E");
    InserirCupom(3, "1", 10, "G");
    InserirCupom(4, "10", 90, "E");
    InserirCupom(5, "1", 99, "E", "NULL", "CURRENT_DATE", "55");  // not an NFC-e
    InserirCupom(6, "9", 50, "E");
    DefinirTexto(6, "SERIENOTAFISCAL", "1'");
    AbrirCupom(3);
    EXPECT_EQ(MaiorNumeroDaSerie(*dm, "1"), 15);
    EXPECT_EQ(MaiorNumeroDaSerie(*dm, "1", 3), 15);
    EXPECT_EQ(MaiorNumeroDaSerie(*dm, "1", 2), 12);
    EXPECT_EQ(MaiorNumeroDaSerie(*dm, "1", 1), 0);
    EXPECT_EQ(MaiorNumeroDaSerie(*dm, "1'"), 50);
    EXPECT_EQ(MaiorNumeroDaSerie(*dm, "7"), 0);
}

TEST_F(RegistroCupom, TheRowsHoldingAKeyAreTheOtherModel65RowsThatHoldItInEitherForm) {
    const std::string chave = "35240711222333000181650010000007011000007015";
    InserirCupom(1, "1", 600, "G");
    InserirCupom(2, "1", 701, "E");
    DefinirTexto(2, "CHAVENFE", "NFe" + chave);
    InserirCupom(3, "2", 703, "E");
    DefinirTexto(3, "CHAVENFE", chave);
    InserirCupom(4, "1", 702, "E", "NULL", "CURRENT_DATE", "55");
    DefinirTexto(4, "CHAVENFE", chave);
    AbrirCupom(1);
    const auto numeros = [&](int sequencial, const std::string& digitos) {
        std::vector<int> achados;
        for (const TOutroCupom& outro : CuponsComChave(*dm, sequencial, zori::TChaveAcesso(digitos)))
            achados.push_back(outro.Numero);
        return achados;
    };
    // With "NFe" before and as bare digits; a model-55 row is no coupon.
    EXPECT_EQ(numeros(1, chave), (std::vector<int>{701, 703}));
    // The row being worked is not another.
    EXPECT_EQ(numeros(2, chave), (std::vector<int>{703}));
    EXPECT_TRUE(numeros(1, zori::test::ChaveComDigito(chave.substr(0, 42) + "8")).empty());
}

}  // namespace
}  // namespace quiravel::test

namespace quiravel::test {
namespace {

class RegistroNaMesmaTransacao : public RegistroCupom {
    // clang-format off
protected:
    TRegistroInutilizacao Inutilizacao(const std::string& chave = "3524123456780001956500100000001000000010") {
        return {.Modelo = "65", .Serie = "1", .Numero = 10, .Chave = chave, .XML = "<ProcInutNFe/>"};
    }
    TRegistroCancelamento Cancelamento(const std::string& chave = "ID1101113524071234567800019565001000000010100001234701") {
        return {.Modelo = "65", .Serie = "1", .Numero = 10, .Chave = chave,
                .ChaveCanc = zori::TChaveAcesso("35240712345678000195650010000000101000012347"),
                .Valor = zori::Currency::FromDouble(10.5), .XML = "<procEventoNFe/>"};
    }
    std::string Registros() {
        return Coluna("SELECT (SELECT COUNT(*) FROM XML_CANCELAMENTO) || '/' || (SELECT COUNT(*) FROM XML_INUTILIZACAO) "
                      "FROM RDB$DATABASE");
    }
    std::string Estado(int sequencial) {
        return Coluna("SELECT STATUSNFE || '/' || COALESCE(CANCELADO, '-') FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " +
                      std::to_string(sequencial));
    }
};
// clang-format on

TEST_F(RegistroNaMesmaTransacao, ARecordAndItsRowAreWrittenTogetherAndARepeatAddsNoSecondRecord) {
    InserirCupom(1, "1", 10, "X");
    AbrirCupom(1);
    EXPECT_TRUE(GravarInutilizadoComRegistro(*dm, Lido(), Inutilizacao()).Inserido);
    EXPECT_EQ(Estado(1), "I/Y");
    EXPECT_EQ(Registros(), "0/1");
    // The same number voided again: the row is written, no second record.
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X', CANCELADO = NULL WHERE SEQUENCIAL = 1;\n");
    AbrirCupom(1);
    EXPECT_FALSE(GravarInutilizadoComRegistro(*dm, Lido(), Inutilizacao()).Inserido);
    EXPECT_EQ(Estado(1), "I/Y");
    EXPECT_EQ(Registros(), "0/1");

    InserirCupom(2, "1", 11, "*");
    AbrirCupom(2);
    EXPECT_TRUE(GravarCanceladoComRegistro(*dm, Lido(), Cancelamento()).Inserido);
    EXPECT_EQ(Estado(2), "E/Y");
    EXPECT_TRUE(ExisteRegistroCancelamento(*dm, zori::TChaveAcesso("35240712345678000195650010000000101000012347")));
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*', CANCELADO = NULL WHERE SEQUENCIAL = 2;\n");
    AbrirCupom(2);
    EXPECT_FALSE(GravarCanceladoComRegistro(*dm, Lido(), Cancelamento()).Inserido);
    EXPECT_EQ(Registros(), "1/1");
}

// A processed voiding answered cStat, with the protocol when it has one.
std::string InutilizacaoProcessada(int cStat, const std::string& protocolo = {}) {
    return "<ProcInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><inutNFe versao=\"4.00\">"
           "<infInut Id=\"ID35241122233300018165001000000010000000010\"><xServ>INUTILIZAR</xServ></infInut>"
           "</inutNFe><retInutNFe versao=\"4.00\"><infInut><cStat>" +
           std::to_string(cStat) + "</cStat>" + (protocolo.empty() ? "" : "<nProt>" + protocolo + "</nProt>") +
           "</infInut></retInutNFe></ProcInutNFe>";
}

TEST_F(RegistroNaMesmaTransacao, AnAcceptedVoidingTakesThePlaceOfARefusalKeptAsTheRecordAndOfNothingElse) {
    const std::string recusa = InutilizacaoProcessada(563);
    const std::string aceita = InutilizacaoProcessada(102, "135240000000001");
    const std::string outraAceita = InutilizacaoProcessada(102, "135240000000002");
    struct Caso {
        const char* nome;
        std::string existente;
        bool faixa;  // the record voids 5 to 15, not the number alone
        std::string novo;
        bool gravado;
    };
    const std::vector<Caso> casos = {
        {"a refusal of the number alone gives way", recusa, false, aceita, true},
        {"an accepted voiding stays", outraAceita, false, aceita, false},
        {"a range the till voided stays", recusa, true, aceita, false},
        {"a refusal never replaces a refusal", recusa, false, recusa, false},
    };
    int serie = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++serie;
        const std::string textoSerie = std::to_string(serie);
        InserirCupom(serie, textoSerie, 10, "?");
        AbrirCupom(serie);
        InserirRegistroInutilizacao(
            *dm, {.Modelo = "65", .Serie = textoSerie, .Numero = 10, .Chave = "1", .XML = c.existente});
        if (c.faixa)
            db.Execute("UPDATE XML_INUTILIZACAO SET NUMEROINICIAL = 5, NUMEROFINAL = 15 WHERE SERIE = '" + textoSerie +
                       "';\n");

        const TRegistroGravado gravado = GravarInutilizadoComRegistro(
            *dm, Lido(), {.Modelo = "65", .Serie = textoSerie, .Numero = 10, .Chave = "2", .XML = c.novo});

        EXPECT_EQ(gravado.Inserido, c.gravado);
        EXPECT_EQ(Estado(serie), "I/Y");
        EXPECT_EQ(Coluna("SELECT COUNT(*) FROM XML_INUTILIZACAO WHERE SERIE = '" + textoSerie + "'"), "1");
        EXPECT_EQ(Coluna("SELECT CHAVE || '|' || XML FROM XML_INUTILIZACAO WHERE SERIE = '" + textoSerie + "'"),
                  c.gravado ? "2|" + c.novo : "1|" + c.existente);
    }
}

TEST_F(RegistroNaMesmaTransacao, ARecordWaitsForAnotherWriterOfTheRowAndIsKeptWhenThatWriterFinishedIt) {
    InserirCupom(1, "1", 10, "?");
    AbrirCupom(1);
    TCupomLido lido = CupomLido(*dm);
    // Another monitor marks the row voided (its answer was 563) and has not committed yet.
    TestConnection outro(db);
    outro.write.StartTransaction();
    zori::db::TFDQuery marca(outro.connection, outro.write, outro.write);
    marca.SQL = "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'I', CANCELADO = 'Y' WHERE SEQUENCIAL = 1";
    marca.ExecSQL();

    std::future<TRegistroGravado> gravacao =
        std::async(std::launch::async, [&] { return GravarInutilizadoComRegistro(*dm, lido, Inutilizacao()); });
    // Until this write waits for the other's row.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (Coluna("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                  "AND MON$STATE = 1 AND MON$SQL_TEXT CONTAINING 'WITH LOCK'") == "0" &&
           std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    outro.write.Commit();

    const TRegistroGravado gravado = gravacao.get();
    EXPECT_TRUE(gravado.Inserido);
    EXPECT_NE(gravado.CupomNaoMarcado.find("alterado por outro programa"), std::string::npos)
        << gravado.CupomNaoMarcado;
    EXPECT_EQ(Registros(), "0/1");
    EXPECT_EQ(Estado(1), "I/Y");
}

TEST_F(RegistroNaMesmaTransacao, ARecordThatCannotBeWrittenLeavesTheRowAsItWas) {
    // A key longer than its column makes the record's insert fail after the row's update.
    const std::string longa(300, '9');
    InserirCupom(1, "1", 10, "X");
    AbrirCupom(1);
    EXPECT_ANY_THROW(GravarInutilizadoComRegistro(*dm, Lido(), Inutilizacao(longa)));
    EXPECT_EQ(Estado(1), "X/-");
    InserirCupom(2, "1", 11, "*");
    AbrirCupom(2);
    EXPECT_ANY_THROW(GravarCanceladoComRegistro(*dm, Lido(), Cancelamento(longa)));
    EXPECT_EQ(Estado(2), "*/-");
    EXPECT_EQ(Registros(), "0/0");
    // The data module goes on writing afterwards.
    AbrirCupom(1);
    EXPECT_TRUE(GravarInutilizadoComRegistro(*dm, Lido(), Inutilizacao()).Inserido);
    EXPECT_EQ(Estado(1), "I/Y");
}

}  // namespace
}  // namespace quiravel::test
