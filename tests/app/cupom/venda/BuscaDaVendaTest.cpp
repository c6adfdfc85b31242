// One search for the sale: each answer the authority can give a candidate key, met through
// both works that look for the sale (a "?" row's settlement and a send refused 539 naming the
// key), every key asked about once, and the answer taken for the same finding by both, each
// acting on it in its own way.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/cupom/venda/BuscaDaVenda.h"
#include "tests/app/LojaFixture.h"

namespace quiravel::test {
namespace {

using zori::test::Falha;
using zori::test::TServico;
using zori::test::TTipoFalha;

// What the answers to the candidate show, whichever work asked.
enum class TAchadoDaChave {
    EstaVenda,    // authorised with a document of this sale
    OutraVenda,   // authorised with a document that is not shown to be this sale's
    NaoConsta,    // held by no document: the number is free
    SemResposta,  // nothing conclusive: wait
};

enum class TEntrada { Consulta, Recusa539 };

// The store's fixture, with what the table's cases do to the store in reach of them.
class BuscaDaVendaNaAutoridade : public LojaFixture {
public:
    using LojaFixture::autoridade;
    using LojaFixture::Ciclo;
    using LojaFixture::InserirCupomComXml;
    using LojaFixture::LogDoMes;
    using LojaFixture::Situacao;

    // The sale: its document as the till wrote it (offline, its key K9), sent in SP as a normal
    // issue under K1, the key the table asks about.
    zori::test::TOpcoesNfce Venda() const { return OpcoesDoCupom(20); }
    std::string ChaveDoCaixa() const { return zori::test::ChaveNfceDeTeste(Venda()); }
    std::string ChaveEnviada() const {
        return ChaveComOutroTipoDeEmissao(zori::TChaveAcesso(ChaveDoCaixa()))->Digitos();
    }
    // How many consultations the work makes before the one of K1: the settlement asks the
    // row's own key first.
    static int ConsultasAntes(TEntrada Entrada) { return Entrada == TEntrada::Consulta ? 1 : 0; }

    void Trabalhar(TEntrada Entrada);
    void ConferirAchado(TAchadoDaChave Achado, TEntrada Entrada);
};

struct CasoResposta {
    const char* nome;
    TAchadoDaChave achado;
    // Brings the double to this answer for K1.
    std::function<void(BuscaDaVendaNaAutoridade&, TEntrada)> preparar;
};

std::vector<CasoResposta> Respostas() {
    using A = TAchadoDaChave;
    return {
        {"AutorizadaComODocumentoDaVenda", A::EstaVenda,
         [](BuscaDaVendaNaAutoridade& t, TEntrada) {
             // Sent by this monitor, its answer lost: the double holds K1 with the copy it kept.
             t.InserirCupomComXml(1, "G", t.Venda());
             t.autoridade->Injetar(Falha(TServico::Autorizacao, TTipoFalha::Cortar));
             t.Ciclo();
         }},
        {"AutorizadaComOutraVenda", A::OutraVenda,
         [](BuscaDaVendaNaAutoridade& t, TEntrada) {
             // Another sale the till gave the same number and numeric code holds K1.
             zori::test::TOpcoesNfce outra = t.Venda();
             outra.CentavosPorItem += 300;
             t.InserirCupomComXml(2, "G", outra);
             t.Ciclo();
             EXPECT_EQ(t.Situacao(2), "E/-/-") << t.LogDoMes();
             t.InserirCupomComXml(1, "G", t.Venda());
         }},
        {"NaoConsta", A::NaoConsta,
         [](BuscaDaVendaNaAutoridade& t, TEntrada) { t.InserirCupomComXml(1, "G", t.Venda()); }},
        {"NomeiaUmaChaveDaVenda", A::NaoConsta,
         [](BuscaDaVendaNaAutoridade& t, TEntrada entrada) {
             // The sale's key of another month: asked about in its turn, and held by nothing.
             t.InserirCupomComXml(1, "G", t.Venda());
             const std::string outroMes = ComTrecho(t.ChaveEnviada(), zori::TChaveAcesso::kAnoMes.Posicao, "2001");
             t.autoridade->Injetar(
                 {.servico = TServico::Consulta,
                  .tipo = TTipoFalha::CStat,
                  .apos = BuscaDaVendaNaAutoridade::ConsultasAntes(entrada),
                  .cStat = 561,
                  .xMotivo = "Rejeição: Chave de Acesso com ano-mês diferente [chNFe:" + outroMes + "]"});
         }},
        {"NomeiaUmaChaveDeOutroEmitente", A::NaoConsta,
         [](BuscaDaVendaNaAutoridade& t, TEntrada entrada) {
             t.InserirCupomComXml(1, "G", t.Venda());
             const std::string alheia =
                 ComTrecho(t.ChaveEnviada(), zori::TChaveAcesso::kCNPJ.Posicao, "11444777000161");
             t.autoridade->Injetar({.servico = TServico::Consulta,
                                    .tipo = TTipoFalha::CStat,
                                    .apos = BuscaDaVendaNaAutoridade::ConsultasAntes(entrada),
                                    .cStat = 561,
                                    .xMotivo = "Rejeição: Chave de Acesso de outro emitente [chNFe:" + alheia + "]"});
         }},
        {"ConsumoIndevido", A::SemResposta,
         [](BuscaDaVendaNaAutoridade& t, TEntrada entrada) {
             t.InserirCupomComXml(1, "G", t.Venda());
             t.autoridade->Injetar({.servico = TServico::Consulta,
                                    .tipo = TTipoFalha::CStat,
                                    .apos = BuscaDaVendaNaAutoridade::ConsultasAntes(entrada),
                                    .cStat = 656});
         }},
    };
}

void BuscaDaVendaNaAutoridade::Trabalhar(TEntrada Entrada) {
    if (Entrada == TEntrada::Consulta) {
        DefinirTexto(1, "STATUSNFE", "?");
    } else {
        // The send of the sale refused as held under K1.
        autoridade->Injetar(
            Falha(TServico::Autorizacao, TTipoFalha::CStat, 539,
                  "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso [chNFe:" + ChaveEnviada() + "]"));
    }
    Ciclo();
}

// What each work does with the finding.
void BuscaDaVendaNaAutoridade::ConferirAchado(TAchadoDaChave Achado, TEntrada Entrada) {
    const bool consulta = Entrada == TEntrada::Consulta;
    switch (Achado) {
        case TAchadoDaChave::EstaVenda:
            // Cancelled as the till asks; or the row takes the authorisation found.
            EXPECT_EQ(Situacao(1), consulta ? "E/Y/-" : "E/-/-") << LogDoMes();
            EXPECT_EQ(ColunaDoCupom(1, "CHAVENFE"), "NFe" + ChaveEnviada());
            break;
        case TAchadoDaChave::OutraVenda:
            // Neither voided nor cancelled; or the sale renumbered and authorised after the other.
            if (consulta) {
                EXPECT_EQ(Situacao(1), "?/-/-") << LogDoMes();
                EXPECT_EQ(Pedidos("inutilizacao") + Pedidos("evento"), 0);
            } else {
                EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
                EXPECT_EQ(ColunaDoCupom(1, "NUMERONOTAFISCAL"), "21");
            }
            break;
        case TAchadoDaChave::NaoConsta:
            // The number is voided; or the refusal recorded, nothing of this sale being held.
            EXPECT_EQ(Situacao(1), consulta ? "I/Y/-" : "G/-/539") << LogDoMes();
            break;
        case TAchadoDaChave::SemResposta:
            EXPECT_EQ(Situacao(1), consulta ? "?/-/-" : "G/-/-") << LogDoMes();
            EXPECT_EQ(Pedidos("inutilizacao") + Pedidos("evento"), 0);
            break;
    }
}

// The documents the double holds after the work: the sale's and the other sale's where each
// was authorised, the renumbered sale's beside the other's.
std::size_t NotasEsperadas(TAchadoDaChave Achado, TEntrada Entrada) {
    switch (Achado) {
        case TAchadoDaChave::EstaVenda: return 1;
        case TAchadoDaChave::OutraVenda: return Entrada == TEntrada::Recusa539 ? 2 : 1;
        case TAchadoDaChave::NaoConsta:
        case TAchadoDaChave::SemResposta: return 0;
    }
    return 0;
}

class BuscaDaVenda : public BuscaDaVendaNaAutoridade,
                     public ::testing::WithParamInterface<std::tuple<int, TEntrada>> {};

TEST_P(BuscaDaVenda, EachKeyIsAskedOnceAndItsAnswerIsTheSameFindingForBothWorks) {
    const auto [indice, entrada] = GetParam();
    const CasoResposta caso = Respostas()[indice];
    caso.preparar(*this, entrada);
    ASSERT_FALSE(HasFatalFailure());
    const std::map<std::string, int> antes = ConsultasPorChave();

    Trabalhar(entrada);

    ConferirAchado(caso.achado, entrada);
    for (const auto& [chave, vezes] : ConsultasPorChave()) {
        const auto anterior = antes.find(chave);
        EXPECT_LE(vezes - (anterior == antes.end() ? 0 : anterior->second), 1) << chave << "\n" << LogDoMes();
    }
    EXPECT_EQ(NotasNaAutoridade().size(), NotasEsperadas(caso.achado, entrada)) << "no sale is authorised twice";
}

INSTANTIATE_TEST_SUITE_P(Respostas, BuscaDaVenda,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Respostas().size())),
                                            ::testing::Values(TEntrada::Consulta, TEntrada::Recusa539)),
                         [](const auto& info) {
                             return std::string(Respostas()[std::get<0>(info.param)].nome) +
                                    (std::get<1>(info.param) == TEntrada::Consulta ? "_NaConsulta" : "_NaRecusa539");
                         });

}  // namespace
}  // namespace quiravel::test
