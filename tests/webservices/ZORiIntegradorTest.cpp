// The integrator client against an integrator played in the test: the command file and its
// name, the answer matched by session, resubmission and time-out, what is taken out of an
// answer, the errors of the file steps, backups and the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "platform/Charset.h"
#include "platform/Exception.h"
#include "tests/support/MensagemDe.h"
#include "tests/webservices/IntegradorFalso.h"
#include "webservices/integrador/IntegradorException.h"
#include "webservices/integrador/ZORiIntegrador.h"

namespace zori {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The session that the fixture's hook hands out. It ends up in the command's Identificador, in the
// file names and in the frame of each played answer, which is how a test ties the three together.
constexpr int kSessao = 123456;

// Joins a client to the played integrator through two folders and one clock. The tests steer the
// fake with its `aceitar` and `responder` hooks, then read back what it saw (`vistos`), what it
// took (`recebidos`) and what the client logged.
class ZORiIntegradorTest : public ::testing::Test {
protected:
    // Must stay declared before `integrador`: members are built in this order, and the client's
    // constructor is given this object's clock.
    test::TIntegradorFalso falso;
    TZORiIntegrador integrador{falso.relogio};
    std::vector<std::string> log;

    void SetUp() override {
        integrador.SetPastaInput(falso.entrada.string());
        integrador.SetPastaOutput(falso.saida.string());
        // The hook answers through its reference parameter. With the number pinned here, file
        // names and XML can be compared in full; without a hook the client draws a number itself.
        integrador.OnGetNumeroSessao = [](int& numero) { numero = kSessao; };
        // Keeps each line for `Registrado` and leaves the second parameter, the hook's "handled"
        // flag, as it came.
        integrador.OnGravarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
    }

    // The integrator answers every command of the session with this body in its frame.
    void ResponderCom(const std::string& corpo) {
        // `corpo` is captured by copy because the fake calls this long after `ResponderCom` has
        // returned.
        falso.responder = [corpo](int sessao, const std::string&) {
            return test::TIntegradorFalso::Resposta(sessao, corpo);
        };
    }

    std::string Entrada(std::string_view nome) const { return (falso.entrada / nome).string(); }

    // Compares whole lines, so an expected text needs its prefix, its path and all of its data.
    bool Registrado(std::string_view linha) const { return std::find(log.begin(), log.end(), linha) != log.end(); }

    // Directory iteration has no defined order, so the names are sorted before they are compared.
    // The order is by byte, which puts upper case before lower case.
    std::vector<std::string> Arquivos(const fs::path& pasta) const {
        std::vector<std::string> nomes;
        for (const auto& item : fs::directory_iterator(pasta)) nomes.push_back(item.path().filename().string());
        std::sort(nomes.begin(), nomes.end());
        return nomes;
    }
};

TEST_F(ZORiIntegradorTest, TheCommandIsHandedOverWholeAndOnlyItsSessionsAnswerIsTaken) {
    // Answers of other sessions, a file without a session and a non-XML file stay where they are.
    test::EscreverArquivo(falso.saida / "outra.xml", test::TIntegradorFalso::Resposta(999, "<retorno>x</retorno>"));
    test::EscreverArquivo(falso.saida / "semsessao.xml", "<retorno>y</retorno>");
    // This one carries the right session and a usable answer, so its extension alone keeps it from
    // being taken.
    test::EscreverArquivo(falso.saida / "nota.txt", test::TIntegradorFalso::Resposta(kSessao, "<retorno>z</retorno>"));
    // The line breaks and blanks around the frame must be gone from `UltimaResposta`, which is
    // compared below with the bare frame.
    falso.responder = [](int sessao, const std::string&) {
        return "\r\n  " +
               test::TIntegradorFalso::Resposta(sessao,
                                                "<IntegradorResposta><Codigo>AP</Codigo><Valor>ok</Valor>"
                                                "</IntegradorResposta><Resposta><retorno>1|2||4</retorno>"
                                                "</Resposta>") +
               "\r\n";
    };

    integrador.NomeComponente = "NFCE";
    // The `true` puts an "H" before the name, giving HNfeStatusServico2Soap12 in the XML and, in
    // lower case, at the start of the file name. With `false` the name stays as given, as the last
    // part of SessionNumbersFoldersAndClear shows.
    integrador.SetNomeMetodo("NfeStatusServico2Soap12", true);
    integrador.SetParametro("versaoDados", "4.00");
    // Covers both changes made to a plain value: the accents are dropped ("Ação" becomes "Acao")
    // and the markup characters are escaped.
    integrador.SetParametro("texto", "Ação & <x>");
    // A value that is already a CDATA section has to pass through untouched; escaping it would
    // turn the section's own markup into text.
    integrador.SetParametro("dados", "<![CDATA[<a&b>]]>");
    EXPECT_EQ(integrador.Enviar(true), "1|2||4");

    // The empty part between the two bars is kept, so "1|2||4" gives four entries and the later
    // ones keep their positions.
    EXPECT_EQ(integrador.Respostas, (std::vector<std::string>{"1", "2", "", "4"}));
    ASSERT_EQ(falso.recebidos.size(), 1u);
    // The name is the method in lower case, the date and time of the fake clock (17 May 2024,
    // 10:20:30) and the session number.
    EXPECT_EQ(falso.recebidos[0].arquivo, "hnfestatusservico2soap12-20240517102030-123456.xml");
    EXPECT_EQ(falso.vistos, std::vector<std::string>{falso.recebidos[0].arquivo});  // never a ".tmp"
    // `Enviar(true)` puts a numeroSessao parameter ahead of those set by the caller, which follow
    // in the order they were set. The comparison is exact, so any change of order or spacing in
    // the XML shows here.
    const std::string comando =
        "<Integrador><Identificador><Valor>123456</Valor></Identificador><Componente Nome=\"NFCE\">"
        "<Metodo Nome=\"HNfeStatusServico2Soap12\"><Parametros>"
        "<Parametro><Nome>numeroSessao</Nome><Valor>123456</Valor></Parametro>"
        "<Parametro><Nome>versaoDados</Nome><Valor>4.00</Valor></Parametro>"
        "<Parametro><Nome>texto</Nome><Valor>Acao &amp; &lt;x&gt;</Valor></Parametro>"
        "<Parametro><Nome>dados</Nome><Valor><![CDATA[<a&b>]]></Valor></Parametro>"
        "</Parametros></Metodo></Componente></Integrador>";
    EXPECT_EQ(falso.recebidos[0].texto, comando);

    // The answer that was used has been removed from the output folder, while the three files that
    // did not match are still there.
    EXPECT_EQ(Arquivos(falso.saida), (std::vector<std::string>{"nota.txt", "outra.xml", "semsessao.xml"}));
    EXPECT_TRUE(Arquivos(falso.entrada).empty());
    EXPECT_EQ(integrador.UltimaResposta(), test::TIntegradorFalso::Resposta(kSessao,
                                                                            "<IntegradorResposta><Codigo>AP"
                                                                            "</Codigo><Valor>ok</Valor>"
                                                                            "</IntegradorResposta><Resposta>"
                                                                            "<retorno>1|2||4</retorno>"
                                                                            "</Resposta>"));
    const TIntegradorResposta& status = integrador.ComandoIntegrador().IntegradorResposta();
    // The played body has no Identificador in its IntegradorResposta group, so this number comes
    // from the frame around it.
    EXPECT_EQ(status.Identificador, kSessao);
    EXPECT_EQ(status.Codigo, "AP");
    EXPECT_EQ(status.Valor, "ok");
    EXPECT_FALSE(integrador.ErroTimeout());

    // The command is written under ".tmp" and then renamed, so an integrator looking for ".xml"
    // files cannot pick up a half-written one. The log must show both steps with full paths.
    const std::string tmp = Entrada("hnfestatusservico2soap12-20240517102030-123456.tmp");
    EXPECT_TRUE(Registrado("Criando arquivo: " + tmp));
    EXPECT_TRUE(Registrado("Renomeando arquivo: " + tmp +
                           " para: " + Entrada("hnfestatusservico2soap12-20240517102030-123456.xml")));
    EXPECT_TRUE(Registrado("Sessão: 123456, Dados: " + comando));
    EXPECT_TRUE(Registrado("Sessão: 123456, Resposta: 1|2||4"));
    EXPECT_TRUE(Registrado("RespostaIntegrador: " + integrador.UltimaResposta()));
    EXPECT_TRUE(Registrado("17/05/2024 10:20:30 - AguardaArqResposta, sessao: 123456"));

    // Without a session number the parameters go as they are; the next send replaces Respostas.
    integrador.Clear();
    integrador.NomeComponente = "NFCE";
    integrador.NomeMetodo = "Metodo";
    integrador.SetParametro("a", "1");
    ResponderCom("<retorno>so</retorno>");
    EXPECT_EQ(integrador.Enviar(false), "so");
    EXPECT_EQ(integrador.Respostas, std::vector<std::string>{"so"});
    ASSERT_EQ(falso.recebidos.size(), 2u);
    EXPECT_NE(falso.recebidos[1].texto.find("<Parametros><Parametro><Nome>a</Nome><Valor>1</Valor></Parametro>"
                                            "</Parametros>"),
              std::string::npos)
        << falso.recebidos[1].texto;
}

TEST_F(ZORiIntegradorTest, WhatAnAnswerGivesBack) {
    const std::string kInteira = "(the whole answer)";
    // One answer body and what the client makes of it. An empty `respostas` stands for a single
    // entry holding the whole answer, not for an empty list.
    struct Caso {
        std::string corpo;
        std::string devolvido;  // kInteira: the integrator's whole answer
        std::vector<std::string> respostas;
    };
    // The rows fix the order of choice. Code EE wins even over a filled retorno; then comes the
    // text of retorno, also when it lies inside Resposta; then the text of Resposta itself. An
    // Erro group beside a filled retorno is ignored, and an empty retorno counts as none, so the
    // whole answer comes back.
    const Caso casos[] = {
        // The integrator's own error code gives the whole answer, whatever it holds.
        {"<IntegradorResposta><Codigo>EE</Codigo><Valor>falha</Valor></IntegradorResposta><retorno>x</retorno>",
         kInteira,
         {}},
        {"<Resposta><retorno>a|b</retorno></Resposta>", "a|b", {"a", "b"}},
        {"<Resposta>só resposta</Resposta>", "só resposta", {"só resposta"}},
        {"<retorno>a|b</retorno><Erro>ignorado</Erro>", "a|b", {"a", "b"}},
        {"<outro>y</outro>", kInteira, {}},
        {"<retorno></retorno>", kInteira, {}},
        // A leading backslash and double quote are dropped before the split.
        {"<retorno>\\\"1|2</retorno>", "1|2", {"1", "2"}},
    };
    // One client serves all the rows without a `Clear` in between, so each row also proves that
    // `Respostas` holds nothing from the row before.
    for (const Caso& caso : casos) {
        ResponderCom(caso.corpo);
        integrador.NomeMetodo = "M";
        const std::string inteira = test::TIntegradorFalso::Resposta(kSessao, caso.corpo);
        // `kInteira` is only a marker. The real text depends on the row's body and is built with
        // the same frame the fake uses.
        const std::string devolvido = caso.devolvido == kInteira ? inteira : caso.devolvido;
        EXPECT_EQ(integrador.Enviar(false), devolvido) << caso.corpo;
        EXPECT_EQ(integrador.Respostas, caso.respostas.empty() ? std::vector<std::string>{inteira} : caso.respostas)
            << caso.corpo;
    }
}

TEST_F(ZORiIntegradorTest, AnErrorAnswerOrNoMethodIsRaisedAndLogged) {
    ResponderCom("<Erro><Codigo>9</Codigo><Mensagem>Recusado</Mensagem></Erro>");
    integrador.NomeMetodo = "M";
    // The exception carries the Erro group with its tags, not just the text of Mensagem, and
    // `ErroResposta` keeps the same text for callers that look after the catch.
    const std::string grupo = "<Erro><Codigo>9</Codigo><Mensagem>Recusado</Mensagem></Erro>";
    EXPECT_EQ(test::MensagemDe<EIntegradorException>([&] { integrador.Enviar(true); }), grupo);
    EXPECT_EQ(integrador.ErroResposta(), grupo);
    EXPECT_TRUE(integrador.Respostas.empty());
    EXPECT_TRUE(Registrado("EIntegradorException: " + grupo));

    // `Clear` empties `NomeMetodo`, so the next send has to fail before any file is made. The
    // count of 1 checked below is the file of the first send.
    integrador.Clear();
    EXPECT_EQ(test::MensagemDe<EIntegradorException>([&] { integrador.Enviar(true); }), "NomeMetodo não definido");
    EXPECT_TRUE(Registrado("EIntegradorException: NomeMetodo não definido"));
    EXPECT_TRUE(falso.vistos.size() == 1u) << "nothing is written without a method";
}

TEST_F(ZORiIntegradorTest, AStoppedIntegratorGetsTheCommandAgainEveryFiveSecondsUntilTheTimeOut) {
    // One pair of time-outs in seconds, the client's own and the one passed with the command, with
    // the outcome they must lead to.
    struct Caso {
        int timeout;
        int timeoutComando;
        int segundos;          // the wait that results
        std::size_t reenvios;  // command files replaced, one every 5 seconds
    };
    // A command time-out other than 0 takes the place of the client's, even when it is shorter: 40
    // and 26 give 26. With 0 the client's counts, raised to 25 if it is lower. Replacements fall
    // every 5 seconds while the wait still runs: 25 seconds allow those at 5, 10, 15 and 20, hence
    // 4, and 26 allow one more at 25.
    const Caso casos[] = {{10, 0, 25, 4}, {0, 0, 25, 4}, {40, 0, 40, 7}, {10, 30, 30, 5}, {40, 26, 26, 5}};
    for (const Caso& caso : casos) {
        // A new fake for each case, so that the elapsed time starts at zero and `vistos` holds the
        // names of this case only.
        test::TIntegradorFalso parado;
        // Refusing every file leaves the commands lying in the input folder. The fake still notes
        // their names in `vistos`.
        parado.aceitar = [](const std::string&) { return false; };
        TZORiIntegrador cliente(parado.relogio);
        cliente.SetPastaInput(parado.entrada.string());
        cliente.SetPastaOutput(parado.saida.string());
        cliente.SetTimeout(caso.timeout);
        std::vector<std::string> linhas;
        cliente.OnGravarLog = [&](const std::string& linha, bool&) { linhas.push_back(linha); };

        // Goes straight to the command object, so the session 7, the file stem and the time-out
        // come from these arguments and not from `Enviar`.
        const std::string erro = test::MensagemDe<EComandoIntegradorException>(
            [&] { cliente.ComandoIntegrador().EnviaComando(7, "Cmd", caso.timeoutComando, "<x/>"); });
        EXPECT_EQ(erro, "Sem Resposta do Integrador");
        EXPECT_TRUE(cliente.ErroTimeout());
        EXPECT_GE(parado.relogio.decorrido, std::chrono::seconds(caso.segundos)) << caso.segundos;
        // The client notices the end of the wait only when it next looks at the clock, so a small
        // overshoot is allowed.
        EXPECT_LT(parado.relogio.decorrido, std::chrono::seconds(caso.segundos) + 200ms) << caso.segundos;

        // The first command file plus its replacements.
        ASSERT_EQ(parado.vistos.size(), caso.reenvios + 1) << caso.segundos;
        EXPECT_EQ(parado.vistos[0], "cmd-7.xml");
        // A replacement adds the time of day in six digits to the first name, so each file of the
        // series has a name of its own.
        const std::regex reenvio(R"(cmd-7-\d{6}\.xml)");
        for (std::size_t i = 1; i < parado.vistos.size(); ++i)
            EXPECT_TRUE(std::regex_match(parado.vistos[i], reenvio)) << parado.vistos[i];
        // Each stale file was deleted before its replacement; the last one goes at the end.
        // clang-format off
        EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                                [](const std::string& l) { return l.starts_with("Apagando arquivo não processado: "); }),
                  static_cast<long>(caso.reenvios));
        // clang-format on
        EXPECT_NE(std::find(linhas.begin(), linhas.end(),
                            "Apagando arquivo: " + (parado.entrada / parado.vistos.back()).string()),
                  linhas.end());
        EXPECT_TRUE(Arquivos(parado.entrada).empty());
        // The exception is logged last, after the remaining command file has been deleted, so a
        // time-out leaves nothing behind that could still be run.
        EXPECT_EQ(linhas.back(), "EComandoIntegradorException: Sem Resposta do Integrador");

        if (caso.segundos == 25) {  // the time of each replacement, on the clock that began at 10:20:30
            EXPECT_EQ(parado.vistos, (std::vector<std::string>{"cmd-7.xml", "cmd-7-102035.xml", "cmd-7-102040.xml",
                                                               "cmd-7-102045.xml", "cmd-7-102050.xml"}));
        }
    }
}

TEST_F(ZORiIntegradorTest, ACommandTheIntegratorMissedIsAnsweredUnderItsReplacement) {
    // This integrator overlooks the first file; only the replacement reaches it.
    falso.aceitar = [](const std::string& nome) { return nome != "cmd-7.xml"; };
    ResponderCom("<retorno>ok</retorno>");
    // The text names session 7 too, matching the number passed to `EnviaComando`, under which the
    // answer is awaited.
    const std::string comando = "<Integrador><Identificador><Valor>7</Valor></Identificador></Integrador>";
    EXPECT_EQ(integrador.ComandoIntegrador().EnviaComando(7, "Cmd", 0, comando), "ok");
    ASSERT_EQ(falso.recebidos.size(), 1u);
    EXPECT_EQ(falso.recebidos[0].arquivo, "cmd-7-102035.xml");
    EXPECT_EQ(falso.recebidos[0].texto, comando);
    // The replacement is due at 5 seconds; the 400 ms above that leave room for the steps in which
    // the client waits.
    EXPECT_GE(falso.recebidos[0].quando, 5s);
    EXPECT_LT(falso.recebidos[0].quando, 5400ms);
    EXPECT_EQ(falso.vistos, (std::vector<std::string>{"cmd-7.xml", "cmd-7-102035.xml"}));
    EXPECT_TRUE(Arquivos(falso.entrada).empty());
    EXPECT_TRUE(Registrado("Apagando arquivo não processado: " + Entrada("cmd-7.xml")));
    // The fake took the replacement out of the folder, so the client found nothing left to delete
    // and must not log a deletion.
    EXPECT_FALSE(Registrado("Apagando arquivo: " + Entrada("cmd-7-102035.xml")));
}

TEST_F(ZORiIntegradorTest, ACommandIsNeverHandedOverAgainOnceItsAnswerIsHere) {
    // The answer comes just as the command is due for replacement, with the command file
    // still in place: replacing it now would have the integrator run the command twice.
    falso.aceitar = [this](const std::string&) { return falso.relogio.decorrido >= 5100ms; };
    // Leaves the command file in the folder after it has been taken, so its mere presence cannot
    // tell the client that the command was missed.
    falso.manterComando = true;
    ResponderCom("<retorno>ok</retorno>");
    const std::string comando = "<Integrador><Identificador><Valor>7</Valor></Identificador></Integrador>";
    EXPECT_EQ(integrador.ComandoIntegrador().EnviaComando(7, "Cmd", 0, comando), "ok");
    // An exact time is possible because the clock is the fake's. Another wait step, or a different
    // order of waiting and looking, would change it.
    EXPECT_EQ(falso.relogio.decorrido, 5150ms);
    EXPECT_FALSE(Registrado("Apagando arquivo não processado: " + Entrada("cmd-7.xml")));
    // The file goes in the normal clean-up after the answer, not as an unprocessed one, and no
    // second file is written.
    EXPECT_TRUE(Registrado("Apagando arquivo: " + Entrada("cmd-7.xml")));
    EXPECT_TRUE(Arquivos(falso.entrada).empty());
}

TEST_F(ZORiIntegradorTest, TheCommandFileStepsReportTheirFailures) {
    // A missing input folder: the file cannot even be created.
    integrador.SetPastaInput((falso.pasta.Path() / "sem-pasta").string());
    const std::string semPasta =
        test::MensagemDe<EZORiException>([&] { integrador.ComandoIntegrador().EnviaComando(7, "Cmd", 0, "<x/>"); });
    EXPECT_NE(semPasta.find("sem-pasta/cmd-7.tmp"), std::string::npos) << semPasta;

    // A folder in the way of the final name: the rename fails and the partial file stays a ".tmp".
    integrador.SetPastaInput(falso.entrada.string());
    // A file cannot be renamed onto a directory, so the ".tmp" is written normally and the very
    // next step fails.
    fs::create_directory(falso.entrada / "cmd-7.xml");
    const std::string esperado =
        "Erro ao renomear o arquivo: " + Entrada("cmd-7.tmp") + " para: " + Entrada("cmd-7.xml");
    EXPECT_EQ(test::MensagemDe<EComandoIntegradorException>(
                  [&] { integrador.ComandoIntegrador().EnviaComando(7, "Cmd", 0, "<x/>"); }),
              esperado);
    EXPECT_TRUE(Registrado("EComandoIntegradorException: " + esperado));
}

TEST_F(ZORiIntegradorTest, APaymentIsSentAndItsCommandAndAnswerAreBackedUpInTheFolderOfTheDay) {
    // Not created here: the client has to make both this root and the folder of the day below it.
    const fs::path backup = falso.pasta.Path() / "backup";
    integrador.SetPastaBackup(backup.string());
    const std::string corpo =
        "<IntegradorResposta><Codigo>AP</Codigo><Valor>Pagamento</Valor></IntegradorResposta>"
        "<Resposta><retorno><IDPagamento>55</IDPagamento><Mensagem>Aprovado</Mensagem>"
        "<StatusPagamento>Confirmado</StatusPagamento></retorno></Resposta>";
    ResponderCom(corpo);

    TEnviarPagamento pagamento;
    pagamento.ChaveAcessoValidador = "chave";
    pagamento.ChaveRequisicao = "req";
    // The accent matters: it takes two bytes in UTF-8 and one in Windows-1252, so the comparison
    // of the file's text below would fail if the conversion were left out.
    pagamento.Estabelecimento = "Farmácia";
    pagamento.ValorTotalVenda = 12.5;
    const auto resposta = integrador.EnviarPagamento(pagamento);

    // Sending writes the session number into the caller's request. The later `AsXMLString` calls
    // therefore give the envelope as it was sent and would not match if taken before the send.
    EXPECT_EQ(pagamento.Identificador, kSessao);
    ASSERT_EQ(falso.recebidos.size(), 1u);
    // Unlike the files of `Enviar`, this name has no date and time, only the command and the
    // session.
    EXPECT_EQ(falso.recebidos[0].arquivo, "enviarpagamento-123456.xml");
    // The file carries the 8-bit form of the request's envelope.
    EXPECT_EQ(falso.recebidos[0].texto, Utf8ToWindows1252(pagamento.AsXMLString()));
    EXPECT_TRUE(Registrado("EnviarPagamento( " + pagamento.AsXMLString() + " )"));

    const std::string resposta_ = test::TIntegradorFalso::Resposta(kSessao, corpo);
    EXPECT_EQ(resposta->XML, resposta_);
    // The payment fields are read from inside retorno, and the identifier arrives as a number,
    // while `XML` keeps the whole answer.
    EXPECT_EQ(resposta->IDPagamento, 55);
    EXPECT_EQ(resposta->Mensagem, "Aprovado");
    EXPECT_EQ(resposta->StatusPagamento, "Confirmado");
    EXPECT_EQ(resposta->IntegradorResposta.Identificador, kSessao);
    EXPECT_EQ(resposta->IntegradorResposta.Codigo, "AP");

    // The day comes from the fake clock, not from the machine's date, so the folder name is the
    // same on every run.
    const fs::path dia = backup / "20240517";
    EXPECT_EQ(Arquivos(dia),
              (std::vector<std::string>{"EnviarPagamento-resposta-123456.xml", "enviarpagamento-123456.xml"}));
    // The copy must equal the file handed over byte for byte, in its 8-bit form.
    EXPECT_EQ(test::LerArquivo(dia / "enviarpagamento-123456.xml"), falso.recebidos[0].texto);
    EXPECT_EQ(test::LerArquivo(dia / "EnviarPagamento-resposta-123456.xml"), resposta_);
}

TEST_F(ZORiIntegradorTest, ABackupThatCannotBeWrittenCostsNeitherTheCommandNorTheAnswer) {
    // The backup root is a file, so no folder of the day can be made under it.
    const fs::path ocupado = falso.pasta.Path() / "backup";
    test::EscreverArquivo(ocupado, "x");
    integrador.SetPastaBackup(ocupado.string());
    ResponderCom("<retorno>ok</retorno>");
    integrador.NomeMetodo = "M";
    EXPECT_EQ(integrador.Enviar(true), "ok");
    EXPECT_EQ(falso.recebidos.size(), 1u);
    // Two failures are logged, one for the copy of the command and one for the copy of the answer:
    // the first failure does not stop the second attempt.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.starts_with("Erro ao gravar a cópia de segurança "); }),
              2);
}

TEST_F(ZORiIntegradorTest, TheLogGoesToTheHookOrIsAppendedToTheLogFileIn8Bits) {
    const fs::path arquivo = falso.pasta.Path() / "integrador.log";
    integrador.ArqLOG = arquivo.string();
    // Captured by reference, so changing it between calls changes what the hook reports. While it
    // is false the line also goes to the file; once true, the hook has dealt with the line and the
    // file is left alone.
    bool tratar = false;
    integrador.OnGravarLog = [&](const std::string&, bool& tratado) { tratado = tratar; };
    integrador.DoLog("Sessão: 1");
    // Moves the clock by 1.234 seconds, which turns the second stamp into 10:20:31:234 and shows
    // that the milliseconds are written.
    falso.relogio.decorrido = 1234ms;
    integrador.DoLog("segunda");
    tratar = true;
    integrador.DoLog("tratada pelo gancho");
    // "ã" is the single byte E3 in the file, and each line ends in CR LF. The third line is
    // missing because the hook handled it. The escape in the literal ends at the "o" only because
    // that is not a hexadecimal digit.
    EXPECT_EQ(test::LerArquivo(arquivo), "17/05/24 10:20:30:000 - Sess\xE3o: 1\r\n17/05/24 10:20:31:234 - segunda\r\n");

    // A log file in a folder that does not exist is skipped without a word.
    tratar = false;
    integrador.ArqLOG = (falso.pasta.Path() / "sem-pasta" / "integrador.log").string();
    EXPECT_NO_THROW(integrador.DoLog("perdida"));
    EXPECT_FALSE(fs::exists(falso.pasta.Path() / "sem-pasta"));
}

TEST_F(ZORiIntegradorTest, SessionNumbersFoldersAndClear) {
    // Without the hook the client draws the number. Fifty draws check that it stays between 1 and
    // 999998 and that `NumeroSessao` holds the value returned.
    integrador.OnGetNumeroSessao = nullptr;
    for (int i = 0; i < 50; ++i) {
        const int numero = integrador.GerarNumeroSessao();
        EXPECT_GT(numero, 0);
        EXPECT_LT(numero, 999999);
        EXPECT_EQ(numero, integrador.NumeroSessao);
    }
    // The hook may choose the number; a choice of 0 or less keeps the drawn one.
    for (const int escolhido : {0, -3}) {
        integrador.OnGetNumeroSessao = [escolhido](int& numero) { numero = escolhido; };
        EXPECT_GT(integrador.GerarNumeroSessao(), 0);
    }

    // Built without the fixture's clock or folders, to show the values a client starts with.
    TZORiIntegrador novo;
    EXPECT_EQ(novo.PastaInput(), "/Integrador/Input/");
    EXPECT_EQ(novo.PastaOutput(), "/Integrador/Output/");
    EXPECT_EQ(novo.Timeout(), 30);
    // The input folder is trimmed and given a closing slash, because file names are appended to it
    // directly. A slash that is already there is not doubled, as the output folder shows.
    novo.SetPastaInput("  /tmp/entrada ");
    EXPECT_EQ(novo.PastaInput(), "/tmp/entrada/");
    novo.SetPastaOutput("/tmp/saida/");
    EXPECT_EQ(novo.PastaOutput(), "/tmp/saida/");
    // The backup folder is kept exactly as given, leading blank included and with no slash added.
    novo.SetPastaBackup(" /tmp/copias");
    EXPECT_EQ(novo.PastaBackup(), " /tmp/copias");

    novo.SetNomeMetodo("NfeStatusServico2Soap12", false);
    EXPECT_EQ(novo.NomeMetodo, "NfeStatusServico2Soap12");
    novo.NomeComponente = "NFCE";
    novo.SetParametro("a", "1");
    // `Clear` empties what describes the next command but leaves the answers of the last one, so
    // they can still be read until another send replaces them.
    novo.Respostas = {"x"};
    novo.Clear();
    EXPECT_TRUE(novo.NomeMetodo.empty());
    EXPECT_TRUE(novo.NomeComponente.empty());
    EXPECT_TRUE(novo.Parametros().empty());
    EXPECT_EQ(novo.Respostas, std::vector<std::string>{"x"});
}

TEST_F(ZORiIntegradorTest, TheSessionQueryAsksForTheNumberWithoutASessionParameter) {
    ResponderCom("<retorno>consultada</retorno>");
    // Two numbers are in play: 4321 is the session being asked about, while the query itself
    // travels under 123456, the number in its file name.
    EXPECT_EQ(integrador.ConsultarNumeroSessaoIntegrador(4321), "consultada");
    ASSERT_EQ(falso.recebidos.size(), 1u);
    EXPECT_TRUE(falso.recebidos[0].arquivo.starts_with("numerosessao-20240517102030-123456"))
        << falso.recebidos[0].arquivo;
    // The pattern closes Parametros right after the one parameter. A second numeroSessao holding
    // the query's own session would break the match, and the integrator could not tell which
    // number was meant.
    EXPECT_NE(falso.recebidos[0].texto.find("<Componente Nome=\"ConsultaNumeroSessao\"><Metodo Nome=\"numeroSessao\">"
                                            "<Parametros><Parametro><Nome>numeroSessao</Nome><Valor>4321</Valor>"
                                            "</Parametro></Parametros>"),
              std::string::npos)
        << falso.recebidos[0].texto;
    EXPECT_TRUE(Registrado("ConsultarNumeroSessaoIntegrador( 4321 )"));
}

}  // namespace
}  // namespace zori
