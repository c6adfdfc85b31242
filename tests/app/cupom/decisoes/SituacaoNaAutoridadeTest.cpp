// What a consultation of a key tells the coupon work, read from the answers the authority's
// double gives: the pair the reader makes of each (the situation and the protocol beside it)
// and the kind SituacaoDaConsulta takes it for. A document cancelled late is answered 151 with
// its authorisation's protocol, and reads cancelled; a denial reads denied.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/cupom/decisoes/DecisoesCupom.h"
#include "tests/app/LojaFixture.h"

namespace quiravel::test {
namespace {

using zori::test::Falha;
using zori::test::TServico;
using zori::test::TTipoFalha;

// The store's fixture, with what the table's cases do to the store in reach of them.
class SituacaoNaAutoridade : public LojaFixture {
public:
    using LojaFixture::autoridade;
    using LojaFixture::Chave;
    using LojaFixture::Ciclo;
    using LojaFixture::CupomAutorizado;
    using LojaFixture::InserirCupomComXml;
    using LojaFixture::LogDoMes;
    using LojaFixture::NotasNaAutoridade;
    using LojaFixture::Situacao;

protected:
    explicit SituacaoNaAutoridade(const std::string& estado = "SP") : LojaFixture(estado) {}

public:
    // The key asked about through the monitor's own road, once a cycle has configured it.
    TRespostaConsulta Consultar(const std::string& chave) { return form->Autoridade->Consultar(chave); }
};

struct CasoSituacao {
    const char* nome;
    // Brings the double to the state asked about, and gives the key to ask.
    std::function<std::string(SituacaoNaAutoridade&)> preparar;
    int cStat, protocolo;
    TSituacaoConsulta situacao;
};

class SituacaoDasRespostas : public SituacaoNaAutoridade,
                             public ::testing::WithParamInterface<std::function<CasoSituacao()>> {};

TEST_P(SituacaoDasRespostas, TheReadersPairIsTakenForWhatTheAnswerSays) {
    const CasoSituacao caso = GetParam()();
    SCOPED_TRACE(caso.nome);
    const std::string chave = caso.preparar(*this);
    ASSERT_FALSE(HasFatalFailure());

    const TRespostaConsulta resposta = Consultar(chave);

    EXPECT_EQ(resposta.cStat, caso.cStat) << resposta.xMotivo;
    EXPECT_EQ(resposta.cStatProtocolo, caso.protocolo);
    EXPECT_EQ(SituacaoDaConsulta(resposta.cStat, resposta.cStatProtocolo), caso.situacao);
    EXPECT_FALSE(resposta.HoraDaResposta.IsEmpty()) << "every answer carries the authority's own instant";
}

std::vector<std::function<CasoSituacao()>> Casos() {
    using S = TSituacaoConsulta;
    const auto autorizada = [](SituacaoNaAutoridade& t) {
        t.CupomAutorizado(1, 20, "E");
        return t.Chave(1);
    };
    return {
        [=] {
            return CasoSituacao{"Autorizada", autorizada, 100, 100, S::Autorizado};
        },
        [=] {
            return CasoSituacao{"CanceladaNoPrazo",
                                [](SituacaoNaAutoridade& t) {
                                    t.CupomAutorizado(1, 20, "*");
                                    t.Ciclo();
                                    EXPECT_EQ(t.Situacao(1), "E/Y/-") << t.LogDoMes();
                                    return t.Chave(1);
                                },
                                101, 100, S::JaCancelado};
        },
        [=] {
            return CasoSituacao{"NuncaAutorizada",
                                [](SituacaoNaAutoridade& t) {
                                    t.InserirCupomComXml(1, 20, "E");
                                    t.Ciclo();
                                    return t.Chave(1);
                                },
                                217, 0, S::NaoConsta};
        },
        [=] {
            return CasoSituacao{"OutroCodigoNumerico",
                                [=](SituacaoNaAutoridade& t) {
                                    // The authorised key with another numeric code.
                                    return ComTrecho(autorizada(t), zori::TChaveAcesso::kCodigo.Posicao, "20202020");
                                },
                                562, 0, S::EmOutraChave};
        },
        [=] {
            return CasoSituacao{"ConsumoIndevido",
                                [=](SituacaoNaAutoridade& t) {
                                    const std::string chave = autorizada(t);
                                    t.autoridade->DefinirConsumoIndevido(600);
                                    t.Consultar(chave);
                                    return chave;
                                },
                                656, 0, S::NadaDiz};
        },
        [=] {
            return CasoSituacao{"Denegada",
                                [=](SituacaoNaAutoridade& t) {
                                    const std::string chave = autorizada(t);
                                    t.autoridade->Injetar(Falha(TServico::Consulta, TTipoFalha::CStat, 301));
                                    return chave;
                                },
                                301, 0, S::Denegado};
        },
        [=] {
            return CasoSituacao{"DenegadaNoEnvio",
                                [](SituacaoNaAutoridade& t) {
                                    t.autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::CStatItem, 302));
                                    t.InserirCupomComXml(1, 20, "G");
                                    t.Ciclo();
                                    EXPECT_EQ(t.Situacao(1), "G/-/302") << t.LogDoMes();
                                    const std::vector<std::string> notas = t.NotasNaAutoridade();
                                    return notas.empty() ? std::string() : notas[0].substr(4, 44);
                                },
                                302, 302, S::Denegado};
        },
        [=] {
            return CasoSituacao{"ProtocoloDeDenegacao",
                                [=](SituacaoNaAutoridade& t) {
                                    const std::string chave = autorizada(t);
                                    t.autoridade->Injetar(Falha(TServico::Consulta, TTipoFalha::CStatItem, 302));
                                    return chave;
                                },
                                100, 302, S::Denegado};
        },
    };
}

INSTANTIATE_TEST_SUITE_P(DaAutoridade, SituacaoDasRespostas, ::testing::ValuesIn(Casos()),
                         [](const auto& info) { return std::string(info.param().nome); });

// ---- The protocol an answer gives a document is attached one way: by the protocol query on
// its own reply, or later, with no exchange, from that reply kept.

class ProtocoloAnexado : public SituacaoNaAutoridade, public ::testing::WithParamInterface<int> {
protected:
    // The document as it was signed and sent, out of the authorised one the row holds.
    std::string Assinado(int sequencial) {
        const std::string processado = ColunaDoCupom(sequencial, "XMLNFE");
        const std::size_t inicio = processado.find("<NFe");
        const std::size_t fim = processado.find("</NFe>");
        if (inicio == std::string::npos || fim == std::string::npos) return {};
        return processado.substr(inicio, fim + 6 - inicio);
    }
    zori::TNotasFiscais& Notas() { return dm->NFCE.NotasFiscais(); }
};

TEST_P(ProtocoloAnexado, TheQueryAndAKeptAnswerBuildTheSameProcessedDocument) {
    autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::CStatItem, GetParam()));
    CupomAutorizado(1, 20, "E");
    const std::string assinado = Assinado(1);
    ASSERT_FALSE(assinado.empty());

    // The query attaches its own reply's protocol to the document of the key.
    Notas().Clear();
    Notas().LoadFromString(assinado);
    const TRespostaConsulta resposta = Consultar(Chave(1));
    ASSERT_EQ(resposta.cStatProtocolo, GetParam());
    const std::string pelaConsulta = Notas().Items(0).XMLOriginal();

    // The reply kept, attached to the same document with no exchange.
    Notas().Clear();
    Notas().LoadFromString(assinado);
    form->Autoridade->AnexarProtocolo(resposta);
    const std::string pelaResposta = Notas().Items(0).XMLOriginal();

    EXPECT_NE(pelaConsulta.find("<nfeProc"), std::string::npos) << pelaConsulta;
    EXPECT_EQ(pelaResposta, pelaConsulta);
    EXPECT_EQ(Notas().Items(0).NFe().procNFe.nProt, resposta.nProt);
    EXPECT_EQ(Notas().Items(0).NFe().procNFe.cStat, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Autorizacoes, ProtocoloAnexado, ::testing::Values(100, 150),
                         [](const auto& info) { return "cStat" + std::to_string(info.param); });

// Outside SP a cancellation after the first 30 minutes is answered 155: the consultation then
// shows situation 151 beside the authorisation's protocol (100), and the key reads cancelled.
class CanceladaForaDoPrazo : public SituacaoNaAutoridade {
protected:
    CanceladaForaDoPrazo() : SituacaoNaAutoridade("PR") {}
};

TEST_F(CanceladaForaDoPrazo, ReadsCancelled) {
    CupomAutorizado(1, 20, "E");
    AdiantarRelogios(std::chrono::minutes(31));
    DefinirTexto(1, "STATUSNFE", "*");
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    ASSERT_NE(UltimoCorpo("evento").find("110111"), std::string::npos);

    const TRespostaConsulta resposta = Consultar(Chave(1));

    EXPECT_EQ(resposta.cStat, 151) << resposta.xMotivo;
    EXPECT_EQ(resposta.cStatProtocolo, 100);
    EXPECT_EQ(SituacaoDaConsulta(resposta.cStat, resposta.cStatProtocolo), TSituacaoConsulta::JaCancelado);
}

}  // namespace
}  // namespace quiravel::test
