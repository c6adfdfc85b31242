// The component base: saving files with one UTF-8 declaration, the error convention with
// its log hook, and sending an e-mail through a linked sender.
#include "component/ZORiNFe.h"
#include "platform/FileReading.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace zori {
namespace {

namespace fs = std::filesystem;

// Exercises the component through its public calls and judges it from outside: bytes on disk,
// exception texts, log lines and the calls a recording sender receives. Failures take one road in
// the saving and the GerarException tests alike: the text goes to OnGerarLog with a prefix, and
// the flag the hook sets decides between an exception and a quiet return.
constexpr std::string_view kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

class Gravacao : public ::testing::Test {
protected:
    // The folder "salvar" is named but not created here, so the first test can show that saving
    // makes it.
    void SetUp() override { nfe.Configuracoes().Arquivos().SetPathSalvar((pasta.Path() / "salvar").string()); }
    std::string Ler(const fs::path& arquivo) { return ReadFileBytes(arquivo); }

    quiravel::test::TempFolder pasta;
    TZORiNFe nfe;
};

TEST_F(Gravacao, ABareNameGoesToPathSalvarWhichIsCreated) {
    ASSERT_TRUE(nfe.Gravar("a.xml", "<a/>"));
    EXPECT_EQ(Ler(pasta.Path() / "salvar" / "a.xml"), std::string(kDeclaracao) + "<a/>");
    ASSERT_TRUE(nfe.Gravar("b.xml", "<b/>", (pasta.Path() / "outra" / "sub").string()));
    EXPECT_TRUE(fs::is_regular_file(pasta.Path() / "outra" / "sub" / "b.xml"));
    // A name with a folder of its own wins over the path argument, which is why /ignorada plays no
    // part.
    ASSERT_TRUE(nfe.Gravar((pasta.Path() / "propria" / "c.xml").string(), "<c/>", "/ignorada"));
    EXPECT_TRUE(fs::is_regular_file(pasta.Path() / "propria" / "c.xml"));
}

TEST_F(Gravacao, TheFileStartsWithExactlyOneUTF8Declaration) {
    struct Caso {
        std::string entrada;
        bool ehUTF8;
        std::string gravado;
    };
    const std::string d(kDeclaracao);
    // In the second case the marks <-> vanish from the text before it is written. In the fourth
    // the single byte E7, passed with the flag false, becomes the two UTF-8 bytes of ç.
    const std::vector<Caso> casos{
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>ç</a>", true,
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>ç</a>"},
        {"<a><-><->x</a>", true, d + "<a>x</a>"},
        // A declaration of another encoding, or of none, is replaced, never doubled.
        {"<?xml version=\"1.0\"?><a/>", true, d + "<a/>"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7</a>", false, d + "<a>ç</a>"},
        {"<a>ç</a>", false, d + "<a>ç</a>"},  // already UTF-8 in memory: not converted twice
    };
    int n = 0;
    for (const auto& caso : casos) {
        const std::string nome = "caso" + std::to_string(n++) + ".xml";
        ASSERT_TRUE(nfe.Gravar(nome, caso.entrada, {}, caso.ehUTF8));
        EXPECT_EQ(Ler(pasta.Path() / "salvar" / nome), caso.gravado) << caso.entrada;
    }
}

TEST_F(Gravacao, FailuresRaiseUnlessTheLogHookHandlesThem) {
    std::vector<std::string> log;
    // This hook leaves its flag alone, so the line is logged and the exception still follows.
    nfe.OnGerarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
    try {
        // The closing slash leaves a folder with no file name after it.
        nfe.Gravar(pasta.Path().string() + "/", "<a/>");
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        EXPECT_STREQ(e.what(), "Erro ao salvar.\r\nNome de arquivo não informado");
    }
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "ERRO: Erro ao salvar.\r\nNome de arquivo não informado");

    // A folder that is a file cannot be written into: handled, the result is false.
    std::ofstream(pasta.Path() / "arquivo") << "x";
    nfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
        log.push_back(linha);
        tratado = true;
    };
    EXPECT_FALSE(nfe.Gravar("d.xml", "<d/>", (pasta.Path() / "arquivo").string()));
    EXPECT_TRUE(log.back().starts_with("ERRO: Erro ao salvar.\r\n"));
}

TEST(GerarExceptionDoComponente, GoesThroughTheComponentsLogHook) {
    TZORiDFe dfe;
    std::string logado;
    bool tratar = false;
    // tratar is captured by reference, so the same hook first lets the exception through and then,
    // once it is true, suppresses it.
    dfe.OnGerarLog = [&](const std::string& linha, bool& tratado) {
        logado = linha;
        tratado = tratar;
    };
    EXPECT_THROW(dfe.GerarException("ERRO: Nenhuma NF-e adicionada ao Lote"), EZORiDFeException);
    EXPECT_EQ(logado, "ERRO: ERRO: Nenhuma NF-e adicionada ao Lote");
    tratar = true;
    EXPECT_NO_THROW(dfe.GerarException("x"));
    // Starts as true, so that the false checked below must come from FazerLog itself, with no hook
    // to set it.
    bool tratado = true;
    dfe.OnGerarLog = nullptr;
    dfe.FazerLog("linha", tratado);
    EXPECT_FALSE(tratado);
}

// A sender that sends nothing: it appends calls to one string, so a single comparison checks
// calls, arguments and order together. The two bodies are kept apart from that string.
class CartaoPostal : public TZORiMail {
public:
    void Clear() override { chamadas += "Clear;"; }
    void AddAddress(std::string_view e) override { chamadas += "To:" + std::string(e) + ";"; }
    void AddCC(std::string_view e) override { chamadas += "CC:" + std::string(e) + ";"; }
    void AddBCC(std::string_view e) override { chamadas += "BCC:" + std::string(e) + ";"; }
    void AddReplyTo(std::string_view e) override { chamadas += "Reply:" + std::string(e) + ";"; }
    void SetSubject(std::string_view a) override { chamadas += "Subject:" + std::string(a) + ";"; }
    void SetBody(std::string_view c) override { corpo = c; }
    void SetAltBody(std::string_view c) override { corpoTexto = c; }
    void ClearAttachments() override { chamadas += "ClearAtt;"; }
    void AddAttachmentFile(std::string_view c) override { chamadas += "File:" + std::string(c) + ";"; }
    void AddAttachmentData(std::string_view d, std::string_view n) override {
        chamadas += "Data:" + std::string(n) + "=" + std::string(d) + ";";
    }
    void Send() override { chamadas += "Send;"; }
    std::string chamadas, corpo, corpoTexto;
};

TEST(EnviarEmail, BuildsTheMessageThroughTheLinkedSenderAndForgetsADestroyedOne) {
    TZORiNFe nfe;
    try {
        nfe.EnviarEmail("a@b", "assunto");
        FAIL() << "no exception";
    } catch (const EZORiDFeException& e) {
        EXPECT_STREQ(e.what(), "Componente ZORiMail não associado");
    }
    auto mail = std::make_shared<CartaoPostal>();
    nfe.SetMAIL(mail);
    // The eighth argument is the reply address and the ninth the blind copy, yet BCC is issued
    // before Reply. The XML text goes out as an attachment ahead of the listed file.
    nfe.EnviarEmail("a@b", "NF-e", {"<b>Olá</b>"}, {"c@d"}, {"/x.pdf"}, "<nfe/>", "1-nfe.xml", {"r@s"}, {"e@f"});
    EXPECT_EQ(mail->chamadas,
              "Clear;To:a@b;Subject:NF-e;ClearAtt;Data:1-nfe.xml=<nfe/>;File:/x.pdf;CC:c@d;BCC:e@f;Reply:r@s;Send;");
    EXPECT_EQ(mail->corpoTexto, "Olá\r\n");
    // The test held the one owning pointer, so MAIL() turning null shows that the component does
    // not keep the sender alive.
    mail.reset();
    EXPECT_EQ(nfe.MAIL(), nullptr);
}

}  // namespace
}  // namespace zori
