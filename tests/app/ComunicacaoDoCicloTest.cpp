// What a cycle tells of its communication: the red banner after a cycle that could not reach
// the store database or the authority, cleared by a cycle that reaches both; the banner of the
// cause the next cycle met, whatever the one before met; the log entry of a failed exchange
// naming its coupon and service; the single log line of a till without its INI file; a till
// without its CSC, which sends nothing and works everything else; a sale of the other
// environment, which the banner counts; a monitor in homologation, which the banner names
// when nothing else is to be told.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ConfiguraNFCE.h"
#include "tests/app/FaixaEsperada.h"
#include "tests/app/LojaFixture.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;
using zori::test::TTipoFalha;

class FaixaDoCiclo : public LojaFixture {
protected:
    void VeldrixDaLoja(const std::string& caminho) {
        EscreverVeldrix(db.Server().host, caminho);
        std::ofstream(program.Path() / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=1\r\n";
    }

    static int Ocorrencias(const std::string& texto, const std::string& trecho) {
        int n = 0;
        for (std::size_t at = texto.find(trecho); at != std::string::npos; at = texto.find(trecho, at + 1)) ++n;
        return n;
    }
};

// A database file the server cannot open (a copy dropped after homologation, say) is named with
// its server: the server answers, and no wait mends it.
TEST_F(FaixaDoCiclo, SemBancoOAvisoApareceEUmCicloBomOApaga) {
    InserirCupomComXml(1, 101, "G");
    VeldrixDaLoja(db.Path() + ".nao-existe");
    Ciclo();
    const std::string naoAberto =
        std::string(TDM::kFaixaBancoNaoAberto) + db.Server().host + ": " + db.Path() + ".nao-existe";
    EXPECT_EQ(Faixa(), naoAberto);
    Ciclo();
    EXPECT_EQ(Faixa(), naoAberto) << "still down";

    VeldrixDaLoja(db.Path());
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao);
}

// README step 11's Veldrix.ini on a store with nothing pending: nothing to skip and nothing to
// send, and still the banner says that no sale goes to production; in production it goes.
TEST_F(FaixaDoCiclo, EmHomologacaoAFaixaODizMesmoSemNadaNoBanco) {
    Ciclo();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao) << LogDoMes();
    EXPECT_EQ(view.LblAmbiente, TDM::kAmbienteHomologacao);
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 0");
    EXPECT_EQ(view.LblErro, "Cupons com Erro: 0");

    EscreverVeldrix(db.Server().host, db.Path());
    Ciclo();
    EXPECT_EQ(view.LblAmbiente, TDM::kAmbienteProducao);
    EXPECT_EQ(Faixa(), "(oculta)");
}

TEST_F(FaixaDoCiclo, SemSefazOAvisoApareceFicaNumCicloSemEnvioEUmEnvioBomOApaga) {
    InserirCupomComXml(1, 101, "G");
    autoridade->Injetar({.tipo = TTipoFalha::Recusar, .ms = 600000});
    Ciclo();
    EXPECT_EQ(Contingencia(), "Y");
    EXPECT_EQ(Situacao(1), "G/-/-");
    EXPECT_EQ(Faixa(), TDM::kFaixaSemSefaz);
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 1") << "the counters keep their rules";

    autoridade->LimparFalhas();
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Contingencia(), "N");
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao);
    EXPECT_EQ(dm->TempoRestante, TDM::kSegundosEntreCiclos) << "the countdown restarts as after any cycle";
}

TEST_F(FaixaDoCiclo, AFalhaDeTransporteNoLogNomeiaOCupomEATroca) {
    InserirCupomComXml(1, 101, "G");
    InserirCupomComXml(2, 102, "G");
    autoridade->Injetar({.tipo = TTipoFalha::Recusar, .ms = 600000});
    Ciclo();
    const std::string log = LogDoMes();
    for (int sequencial : {1, 2}) {
        const std::string cupom = "Cupom 1/" + std::to_string(100 + sequencial) + ", chave " +
                                  ColunaDoCupom(sequencial, "CHAVENFE") + ", autorização: ";
        const std::size_t entrada = log.find(cupom);
        ASSERT_NE(entrada, std::string::npos) << cupom << "\n" << log;
        // The transport failure's own text follows, with the code the contingency rule reads.
        EXPECT_NE(log.substr(entrada, 400).find("12029"), std::string::npos) << log;
    }
}

TEST_F(FaixaDoCiclo, SemConfCaixaOLogDizUmaVezQueOCaixaE0) {
    std::filesystem::remove(root.Path() / "ConfCaixa.ini");
    Ciclo();
    Ciclo();
    EXPECT_EQ(form->Caixa, 0);
    const std::string linha = "Arquivo " + (root.Path() / "ConfCaixa.ini").string() + " não encontrado: caixa 0";
    EXPECT_EQ(Ocorrencias(LogDoMes(), linha), 1) << LogDoMes();
}

TEST_F(FaixaDoCiclo, ComConfCaixaNadaSeDizDele) {
    Ciclo();
    EXPECT_EQ(LogDoMes().find("ConfCaixa.ini"), std::string::npos) << LogDoMes();
}

// What a cycle meets, set in the store before it runs and taken away after it.
enum class TCausa {
    Nenhuma,
    NadaAEnviar,  // no coupon pending: the cycle exchanges nothing with the authority
    Certificado,
    Banco,
    Sefaz,
    Confianca,        // the trust file is missing: the authority's server is not believed
    SemLinhaNoMsaut,  // the till has no row, so its default back end meets the store's PFX
    BackEndPadrao,    // the till's CRYPTLIB_NFCE is empty: the same
    CscVazio,
    EnvioRecusado,  // the authority's throttle answers the send: nothing else is sent
    OutroAmbiente,  // a real sale of the store pending beside the test sales: not this monitor's
};

std::string NomeDaCausa(const ::testing::TestParamInfo<TCausa>& info) {
    constexpr const char* kNomes[] = {"Nenhuma",  "NadaAEnviar",   "Certificado",     "Banco",
                                      "Sefaz",    "Confianca",     "SemLinhaNoMsaut", "BackEndPadrao",
                                      "CscVazio", "EnvioRecusado", "OutroAmbiente"};
    return kNomes[static_cast<int>(info.param)];
}

class FaixaEntreCiclos : public FaixaDoCiclo, public ::testing::WithParamInterface<TCausa> {
protected:
    struct TComo {
        const char* nome;
        std::function<void()> aplicar;
        std::function<void()> desfazer;
        // What the cycle meets as the banner's rule sees it, and the banner's words for its cause.
        TCicloDaFaixa ciclo;
        std::string faixa;
    };

    // The row of the store's real sale (OutroAmbiente), apart from the test sales' rows.
    static constexpr int kVendaReal = 900;

    std::map<TCausa, TComo> Causas() {
        const fs::path confianca = program.Path() / "ICPBrasil.pem";
        const auto sql = [this](std::string texto) { return [this, texto] { db.Execute(texto); }; };
        const auto nada = [] {};
        return {
            {TCausa::Nenhuma, {"nenhuma", nada, nada, {{}, true}, ""}},
            {TCausa::NadaAEnviar, {"nada a enviar", nada, nada, {{}, false}, ""}},
            {TCausa::Certificado,
             {"certificado",
              sql("UPDATE PADRAO SET SENHACERTIFICADO = 'errada';\n"),
              sql("UPDATE PADRAO SET SENHACERTIFICADO = '" + autoridade->Certificado().senha + "';\n"),
              {{TCausaDaFaixa::Certificado}, false},
              "Certificado não carregado: senha errada"}},
            {TCausa::Banco,
             {"banco",
              [this] { VeldrixDaLoja(db.Path() + ".nao-existe"); },
              [this] { VeldrixDaLoja(db.Path()); },
              {{TCausaDaFaixa::SemBanco}, false},
              std::string(TDM::kFaixaBancoNaoAberto) + db.Server().host + ": " + db.Path() + ".nao-existe"}},
            {TCausa::Sefaz,
             {"SEFAZ",
              [this] { autoridade->Injetar({.tipo = TTipoFalha::Recusar, .ms = 600000}); },
              [this] { autoridade->LimparFalhas(); },
              {{TCausaDaFaixa::SemSefaz}, true},
              std::string(TDM::kFaixaSemSefaz)}},
            {TCausa::Confianca,
             {"confiança",
              [confianca] { fs::rename(confianca, confianca.string() + ".fora"); },
              [confianca] { fs::rename(confianca.string() + ".fora", confianca); },
              {{TCausaDaFaixa::SefazNaoVerificada}, true},
              std::string(TDM::kFaixaSefazNaoVerificada) + confianca.string()}},
            {TCausa::SemLinhaNoMsaut,
             {"sem linha em MSAUT",
              sql("UPDATE MSAUT SET CAIXA = 99 WHERE CAIXA = 1;\n"),
              sql("UPDATE MSAUT SET CAIXA = 1 WHERE CAIXA = 99;\n"),
              {{TCausaDaFaixa::Certificado}, false},
              "Caixa 1 sem linha na tabela MSAUT: certificado não carregado"}},
            {TCausa::BackEndPadrao,
             {"CRYPTLIB_NFCE vazio",
              sql("UPDATE MSAUT SET CRYPTLIB_NFCE = NULL;\n"),
              sql("UPDATE MSAUT SET CRYPTLIB_NFCE = 'cryOpenSSL';\n"),
              {{TCausaDaFaixa::Certificado}, false},
              "Caixa 1 com CRYPTLIB_NFCE vazio: certificado não carregado"}},
            {TCausa::CscVazio,
             {"CSC vazio",
              sql("UPDATE MSAUT SET NFCETOKEN = NULL;\n"),
              sql("UPDATE MSAUT SET NFCETOKEN = '0123456789ABCDEF0123456789ABCDEF';\n"),
              {{TCausaDaFaixa::SemCsc}, false},
              "CSC vazio no caixa 1: nenhum cupom é enviado"}},
            // A refusal that is not the sale's decides no verdict of the authority.
            {TCausa::EnvioRecusado,
             {"envio recusado",
              [this] {
                  autoridade->Injetar({.servico = zori::test::TServico::Autorizacao,
                                       .tipo = TTipoFalha::CStat,
                                       .vezes = 100,
                                       .cStat = 656});
              },
              [this] { autoridade->LimparFalhas(); },
              {{TCausaDaFaixa::EnviosRecusados}, false},
              "Envio recusado pela SEFAZ (656 - Rejeição: Consumo Indevido): nenhum outro cupom é enviado neste "
              "ciclo"}},
            {TCausa::OutroAmbiente,
             {"outro ambiente",
              [this] { InserirCupomComXml(kVendaReal, "G", VendaReal(kVendaReal)); },
              sql("DELETE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " + std::to_string(kVendaReal) + ";\n"),
              {{TCausaDaFaixa::OutroAmbiente}, true},
              "1 cupom de produção deixado de lado: este monitor trabalha em homologação"}},
        };
    }

    // A monitor started afresh, remembering nothing of an earlier cycle.
    void NovoMonitor() {
        const TDMSettings settings = dm->Settings();
        form.reset();
        dm = std::make_unique<TDM>(settings);
        view = TRecordingView();
        form = std::make_unique<TFrmQuiravel>(*dm, view);
        form->ConfiguraNFCE = [this] {
            ConfiguraNFCE(*dm, *form, dm->NFCE);
            dm->NFCE.Configuracoes().WebServices().SetTimeOut(TimeOutMs);
        };
    }

    // One cycle that meets `causa`, with a new sale pending unless there is to be none.
    void CicloQueEncontra(const TComo& como, bool comVenda) {
        if (comVenda) {
            ++vendasInseridas_;
            InserirCupomComXml(vendasInseridas_, 600 + vendasInseridas_, "G");
        } else {
            db.Execute("DELETE FROM NOTASENTRADASESAIDAS;\n");
        }
        como.aplicar();
        Ciclo();
        como.desfazer();
    }

private:
    int vendasInseridas_ = 0;
};

// Whatever cycle n showed, cycle n+1 shows the cause it met itself, and, since every cycle
// here works in homologation, says so when it met none; only the authority's verdict, which a
// send gives, stands through a cycle that sent nothing: the banner's rule (FaixaEsperada.h), as
// the pure table holds it too.
TEST_P(FaixaEntreCiclos, MostraACausaQueOCicloSeguinteEncontrou) {
    std::map<TCausa, TComo> causas = Causas();
    const TComo& antes = causas.at(GetParam());
    // The banner's words after these cycles, by the rule.
    const auto faixaApos = [](const std::vector<const TComo*>& ciclos) {
        std::vector<TCicloDaFaixa> regra;
        for (const TComo* como : ciclos) {
            regra.push_back(como->ciclo);
            regra.back().causas.push_back(TCausaDaFaixa::EmHomologacao);
        }
        const std::optional<TCausaNoCiclo> mostrada = CausaMostrada(regra);
        if (!mostrada) return std::string("(oculta)");
        if (regra[mostrada->ciclo].causas[mostrada->posicao] == TCausaDaFaixa::EmHomologacao)
            return std::string(TDM::kFaixaEmHomologacao);
        return ciclos[mostrada->ciclo]->faixa;
    };
    for (const auto& [causa, depois] : causas) {
        SCOPED_TRACE(std::string(antes.nome) + " -> " + depois.nome);
        NovoMonitor();
        CicloQueEncontra(antes, true);
        ASSERT_EQ(Faixa(), faixaApos({&antes})) << LogDoMes();
        CicloQueEncontra(depois, causa != TCausa::NadaAEnviar);
        EXPECT_EQ(Faixa(), faixaApos({&antes, &depois})) << LogDoMes();
    }
}

INSTANTIATE_TEST_SUITE_P(NoCicloN, FaixaEntreCiclos,
                         ::testing::Values(TCausa::Nenhuma, TCausa::Certificado, TCausa::Banco, TCausa::Sefaz,
                                           TCausa::Confianca, TCausa::SemLinhaNoMsaut, TCausa::BackEndPadrao,
                                           TCausa::CscVazio, TCausa::EnvioRecusado, TCausa::OutroAmbiente),
                         NomeDaCausa);

// A till without its CSC can send no sale, but a sale the till asked to cancel is cancelled,
// and a number that never reached the authority is voided: their windows do not wait for the
// CSC. The log says once why nothing is sent.
TEST_F(FaixaDoCiclo, SemCscNadaEEnviadoMasCancelamentosEInutilizacoesSeguem) {
    InserirCupomComXml(1, 101, "G");
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    DefinirTexto(1, "STATUSNFE", "*");
    InserirCupomComXml(2, 102, "X");
    DefinirTexto(2, "CHAVENFE", "NFe" + std::string(44, '0'));
    InserirCupomComXml(3, 103, "G");
    db.Execute("UPDATE MSAUT SET NFCETOKEN = NULL;\n");

    Ciclo();
    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(3), "G/-/-");
    EXPECT_EQ(Pedidos("autorizacao"), 1) << "only the sale sent before the CSC was taken away";
    EXPECT_EQ(Faixa(), "CSC vazio no caixa 1: nenhum cupom é enviado");
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 1");
    const std::string linha = "O CSC do caixa 1 (MSAUT.NFCETOKEN) está vazio: nenhum cupom é enviado";
    EXPECT_EQ(Ocorrencias(LogDoMes(), linha), 1) << LogDoMes();
    // The sale that waits for the CSC is not tried, and failed, again at every cycle.
    EXPECT_EQ(LogDoMes().find("Cupom 1/103"), std::string::npos) << LogDoMes();
}

}  // namespace
}  // namespace quiravel::test
