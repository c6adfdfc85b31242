// What a cycle tells of its communication: the red banner after a cycle that could not reach
// the store database or the authority, cleared by a cycle that reaches both; the log entry of
// a failed exchange naming its coupon and service; the single log line of a till without
// its INI file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/LojaFixture.h"

namespace quiravel::test {
namespace {

using zori::test::TTipoFalha;

class FaixaDoCiclo : public LojaFixture {
protected:
    void VeldrixDaLoja(const std::string& caminho) {
        EscreverVeldrix(db.Server().host, caminho);
        std::ofstream(program.Path() / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=1\r\n";
    }

    std::string Faixa() const { return view.Panel2Visible ? view.Panel2Caption : "(oculta)"; }

    static int Ocorrencias(const std::string& texto, const std::string& trecho) {
        int n = 0;
        for (std::size_t at = texto.find(trecho); at != std::string::npos; at = texto.find(trecho, at + 1)) ++n;
        return n;
    }
};

TEST_F(FaixaDoCiclo, SemBancoOAvisoApareceEUmCicloBomOApaga) {
    InserirCupomComXml(1, 101, "G");
    VeldrixDaLoja(db.Path() + ".nao-existe");
    Ciclo();
    EXPECT_EQ(Faixa(), TDM::kFaixaSemBanco);
    Ciclo();
    EXPECT_EQ(Faixa(), TDM::kFaixaSemBanco) << "still down";

    VeldrixDaLoja(db.Path());
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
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
    EXPECT_EQ(Faixa(), "(oculta)");
    EXPECT_EQ(dm->TempoRestante, TDM::kSegundosEntreCiclos) << "the countdown restarts as after any cycle";
}

TEST_F(FaixaDoCiclo, OAvisoDoCertificadoFicaQuandoOBancoCai) {
    form->CertTipo = [] { return zori::TSSLTipoCertificado::tpcA3; };
    Ciclo();
    const std::string doCertificado = Faixa();
    ASSERT_EQ(doCertificado, "Rotina de Envio desativada por não ser certificado A1");
    VeldrixDaLoja(db.Path() + ".nao-existe");
    Ciclo();
    EXPECT_EQ(Faixa(), doCertificado);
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

}  // namespace
}  // namespace quiravel::test
