// The cycle under faults: the authority's double failing at each exchange of the coupon
// work, and the store's database going away while a coupon is worked. Whatever happens, no
// row is lost or corrupted, every authorisation the authority gave ends up recorded, and the
// next cycle without the fault finishes the work without a second authorisation.
#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/DecisoesCupom.h"
#include "platform/database/Database.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/ProxyTcp.h"

namespace quiravel::test {
namespace {

using zori::test::TFalha;
using zori::test::TServico;
using zori::test::TTipoFalha;

bool XmlBemFormado(const std::string& xml) {
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR),
        &xmlFreeDoc);
    return doc != nullptr;
}

// A document the authority holds: "nfe <key> <protocol> <cStat> autorizada|cancelada".
struct TNotaNaAutoridade {
    std::string chave;
    std::string protocolo;
};

class CicloComFalhas : public LojaFixture {
protected:
    CicloComFalhas() { TimeOutMs = 800; }

    // The mixed store: an authorised sale the till now wants cancelled (3), then a new
    // coupon (1), one to authorise and cancel (2), one that never reached the authority (4)
    // and one whose key never left the till (5).
    void LojaMista() {
        InserirCupomComXml(3, 23, "G");
        Ciclo();
        ASSERT_EQ(Situacao(3), "E/-/-") << LogDoMes();
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X' WHERE SEQUENCIAL = 3;\n");
        InserirCupomComXml(1, 21, "G");
        InserirCupomComXml(2, 22, "C");
        InserirCupomComXml(4, 24, "?");
        InserirCupomComXml(5, 25, "X");
        DefinirTexto(5, "CHAVENFE", "NFe" + std::string(44, '0'));
    }

    std::vector<TNotaNaAutoridade> NotasAutorizadas() {
        std::vector<TNotaNaAutoridade> notas;
        for (const std::string& linha : NotasNaAutoridade()) {
            std::istringstream campos(linha);
            std::string tipo;
            TNotaNaAutoridade nota;
            campos >> tipo >> nota.chave >> nota.protocolo;
            notas.push_back(nota);
        }
        return notas;
    }

    // Every row is there, its XML parses and holds the row's key; every row that records
    // an authorisation holds the protocol the authority gave that key.
    void ConferirLinhas(int linhas) {
        std::map<std::string, std::string> protocolos;
        for (const TNotaNaAutoridade& nota : NotasAutorizadas()) protocolos["NFe" + nota.chave] = nota.protocolo;
        zori::db::TFDConnection conexao;
        db.Configure(conexao);
        conexao.Open();
        zori::db::TFDTransaction leitura(conexao, true);
        zori::db::TFDTransaction escrita(conexao, false);
        zori::db::TFDQuery cupons(conexao, leitura, escrita);
        cupons.SQL = "SELECT SEQUENCIAL, CHAVENFE, PROTOCOLO, XMLNFE FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL";
        cupons.Open();
        int lidas = 0;
        for (; !cupons.Eof(); cupons.Next(), ++lidas) {
            SCOPED_TRACE("coupon " + cupons.FieldByName("SEQUENCIAL").AsString());
            const std::string xml = cupons.FieldByName("XMLNFE").AsString();
            const std::string chave = cupons.FieldByName("CHAVENFE").AsString();
            EXPECT_TRUE(XmlBemFormado(xml));
            if (chave.find(std::string(20, '0')) == std::string::npos) {
                EXPECT_NE(xml.find("Id=\"" + chave + "\""), std::string::npos) << chave;
            }
            if (cupons.FieldByName("PROTOCOLO").IsNull()) continue;
            const std::string protocolo = cupons.FieldByName("PROTOCOLO").AsString();
            EXPECT_EQ(protocolos[chave], protocolo);
            EXPECT_NE(xml.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
        }
        EXPECT_EQ(lidas, linhas);
    }

    // The work is finished: each coupon in its final state, each sale authorised once.
    void ConferirTrabalhoTerminado() {
        EXPECT_EQ(Coluna("SELECT LIST(STATUSNFE || '/' || COALESCE(CANCELADO, '-') || '/' || "
                         "COALESCE(CAST(CSTAT AS VARCHAR(10)), '-'), ' ') FROM "
                         "(SELECT * FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL)"),
                  "E/-/- E/Y/- E/Y/- I/Y/- I/Y/-");
        EXPECT_EQ(NotasAutorizadas().size(), 3u);
        ConferirLinhas(5);
    }
};

// ---- The authority failing at one exchange.

struct CasoFalha {
    std::string troca;
    TFalha falha;
};

void PrintTo(const CasoFalha& caso, std::ostream* os) { *os << caso.troca << " " << zori::autoridade::TextoDaFalha(caso.falha); }

class FalhaNaTroca : public CicloComFalhas, public ::testing::WithParamInterface<CasoFalha> {};

TEST_P(FalhaNaTroca, NoRowIsLostOrCorruptedAndTheNextCycleFinishesTheWork) {
    LojaMista();
    const CasoFalha& caso = GetParam();
    // The resend follows a first send refused with a correctable code.
    if (caso.troca == "reenvio")
        autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 391});
    autoridade->Injetar(caso.falha);

    Ciclo();
    ConferirLinhas(5);

    autoridade->LimparFalhas();
    Ciclo();
    ConferirTrabalhoTerminado();
    if (HasFailure()) ADD_FAILURE() << LogDoMes();
}

std::vector<CasoFalha> Casos() {
    struct Troca {
        std::string nome;
        TServico servico;
        int apos;
    };
    const std::vector<Troca> trocas{{"envio", TServico::Autorizacao, 0},
                                    {"reenvio", TServico::Autorizacao, 1},
                                    {"consulta", TServico::Consulta, 0},
                                    {"evento", TServico::Evento, 0},
                                    {"inutilizacao", TServico::Inutilizacao, 0}};
    const std::vector<TFalha> falhas{{.tipo = TTipoFalha::Http503},
                                     {.tipo = TTipoFalha::Cortar},
                                     {.tipo = TTipoFalha::XmlQuebrado},
                                     {.tipo = TTipoFalha::Mudo, .ms = 1200},
                                     {.tipo = TTipoFalha::CStat, .cStat = 999}};
    std::vector<CasoFalha> casos;
    for (const Troca& troca : trocas)
        for (TFalha falha : falhas) {
            falha.servico = troca.servico;
            falha.apos = troca.apos;
            // Every exchange of the service fails, except for the resend, which is one.
            falha.vezes = troca.nome == "reenvio" ? 1 : 100;
            casos.push_back({troca.nome, falha});
        }
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Matriz, FalhaNaTroca, ::testing::ValuesIn(Casos()), [](const auto& info) {
    std::string nome = info.param.troca + "_" + std::string(zori::autoridade::NomeDaFalha(info.param.falha.tipo));
    for (char& c : nome)
        if (c == '-') c = '_';
    return nome;
});

// ---- The store's database going away.

// The default authority, with the database cut off right after an authorisation comes in.
class TAutoridadeQueCortaOBanco : public IAutoridadeNFCe {
public:
    TAutoridadeQueCortaOBanco(IAutoridadeNFCe& Real, TProxyTcp& Proxy) : real_(Real), proxy_(Proxy) {}
    TRespostaEnvio Enviar() override {
        TRespostaEnvio resposta = real_.Enviar();
        if (!resposta.Falhou && EhAutorizacao(resposta.cStat)) proxy_.Parar();
        return resposta;
    }
    TRespostaConsulta Consultar(const std::string& Chave) override { return real_.Consultar(Chave); }
    TRespostaEvento Cancelar(const TPedidoCancelamento& Pedido) override { return real_.Cancelar(Pedido); }
    TRespostaInutilizacao Inutilizar(const TPedidoInutilizacao& Pedido) override { return real_.Inutilizar(Pedido); }

private:
    IAutoridadeNFCe& real_;
    TProxyTcp& proxy_;
};

class BancoForaDoAr : public CicloComFalhas {
protected:
    BancoForaDoAr() : proxy(db.Server().host, std::stoi(db.Server().port)) {
        EscreverVeldrix(proxy.Host(), db.Path());
        std::ofstream(program.Path() / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=1\r\n";
    }
    TProxyTcp proxy;
};

TEST_F(BancoForaDoAr, AnAuthorisationWhoseRowWriteFailedIsRecordedByTheNextCycleFromTheSavedDocument) {
    InserirCupomComXml(1, 21, "G");
    std::unique_ptr<IAutoridadeNFCe> real = std::move(form->Autoridade);
    form->Autoridade = std::make_unique<TAutoridadeQueCortaOBanco>(*real, proxy);

    Ciclo();

    ASSERT_EQ(NotasAutorizadas().size(), 1u);
    EXPECT_NE(LogDoMes().find("mas a gravação no banco falhou"), std::string::npos) << LogDoMes();
    EXPECT_EQ(Situacao(1), "G/-/-");

    proxy.Retomar();
    form->Autoridade = std::move(real);
    // The next send is dated later, so the authority's copy is not this send's document.
    form->Agora = [] { return zori::TDateTime::Now().AddSeconds(120); };
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    ASSERT_EQ(NotasAutorizadas().size(), 1u);
    EXPECT_EQ(ColunaDoCupom(1, "PROTOCOLO"), NotasAutorizadas()[0].protocolo);
    // The very document the authority authorised, with its protocol.
    EXPECT_NE(ColunaDoCupom(1, "XMLNFE").find("<nfeProc"), std::string::npos);
    EXPECT_EQ(LogDoMes().find("não está mais disponível"), std::string::npos);
    ConferirLinhas(1);
}

TEST_F(BancoForaDoAr, ACycleStartedWhileTheServerIsDownChangesNothingAndTheNextDoesTheWork) {
    InserirCupomComXml(1, 21, "G");
    proxy.Parar();

    Ciclo();

    EXPECT_TRUE(autoridade->Pedidos().empty());
    EXPECT_FALSE(LogDoMes().empty());

    proxy.Retomar();
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(NotasAutorizadas().size(), 1u);
    ConferirLinhas(1);
}

}  // namespace
}  // namespace quiravel::test
