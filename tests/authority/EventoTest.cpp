// The event service against the double: each event checked and answered on its own inside
// a processed batch (128); a cancellation of a document the double authorised is registered
// (in time, late, or refused when too late), remembered, and seen by the protocol query and
// by a new authorisation of the same key.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace zori::test {
namespace {

using namespace std::chrono_literals;

// Wraps the three services the tests combine: authorise a document, send events about it, then
// query what the double remembers. Resultado is given the schema of each reply.
class Eventos : public ComAutoridade {
protected:
    // What a later cancellation has to quote: the document's key and the protocol of its
    // authorisation.
    struct TAutorizada {
        std::string chave, nProt;
    };
    // The key is computed from the same options that were signed, so it names the document sent. A
    // code other than 100 is only recorded as a failure, and the caller still gets the key and
    // whatever protocol the reply held.
    TAutorizada Autorizar(int numero) {
        const TOpcoesNfce o = NfceDeAgora(numero);
        const std::string ret = Resultado(TServico::Autorizacao, EnviNFe({NfceAssinada(o)}), "retEnviNFe_v4.00.xsd");
        EXPECT_EQ(Campo(Elementos(ret, "protNFe").at(0), "cStat"), "100");
        return {ChaveNfceDeTeste(o), Campo(ret, "nProt")};
    }
    std::string Enviar(const std::vector<std::string>& eventos) {
        return Resultado(TServico::Evento, EnvEvento(eventos), "retEnvEvento_v1.00.xsd");
    }
    // The code of each event's answer, in order.
    static std::vector<std::string> Codigos(const std::string& ret) {
        // One code per retEvento, without the batch's own cStat, so a batch refused whole gives an
        // empty list.
        std::vector<std::string> codigos;
        for (const std::string& r : Elementos(ret, "retEvento")) codigos.push_back(Campo(r, "cStat"));
        return codigos;
    }
    std::string Consultar(const std::string& chave) {
        return Resultado(TServico::Consulta, ConsSitNFe(chave), "retConsSitNFe_v4.00.xsd");
    }
};

TEST_F(Eventos, ACancellationInTimeIsRegisteredRememberedAndSeenByTheQueries) {
    const TAutorizada nota = Autorizar(11);
    // Kept as text because the same signed event is used three times: sent, wrapped in
    // procEventoNFe, and sent again as a duplicate.
    const std::string evento = Evento(Cancelamento(nota.chave, nota.nProt));
    const std::string ret = Enviar({evento});
    EXPECT_EQ(Campo(ret, "cStat"), "128");
    EXPECT_EQ(Campo(ret, "xMotivo"), "Lote de Evento Processado");
    EXPECT_EQ(Codigos(ret), std::vector<std::string>{"135"});
    const std::string resposta = Elementos(ret, "retEvento").at(0);
    const std::string protocolo = Campo(resposta, "nProt");
    // regex_match has to cover the whole text, so the protocol is exactly 15 digits: 135 and
    // twelve more.
    EXPECT_TRUE(std::regex_match(protocolo, std::regex(R"(135\d{12})")));
    EXPECT_EQ(Campo(resposta, "chNFe"), nota.chave);
    EXPECT_EQ(Campo(resposta, "tpEvento"), "110111");
    EXPECT_EQ(Campo(resposta, "xEvento"), "Cancelamento");
    EXPECT_TRUE(std::regex_match(Campo(resposta, "dhRegEvento"), std::regex(R"(.*-03:00)")));

    // The processed event the client builds from the request and the answer is valid.
    const std::string procEvento = std::string("<procEventoNFe versao=\"1.00\" xmlns=\"") + kNsNFe + "\">" + evento +
                                   resposta + "</procEventoNFe>";
    EXPECT_EQ(ErroDeSchema(procEvento, "procEventoCancNFe_v1.00.xsd"), "");

    const std::string consulta = Consultar(nota.chave);
    EXPECT_EQ(Campo(consulta, "cStat"), "101");
    // The query answers 101 for the document but still carries its original authorisation, with
    // the protocol given then.
    EXPECT_EQ(Campo(Elementos(consulta, "protNFe").at(0), "nProt"), nota.nProt);
    const std::vector<std::string> eventos = Elementos(consulta, "procEventoNFe");
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(ErroDeSchema(eventos[0], "procEventoCancNFe_v1.00.xsd"), "");
    EXPECT_EQ(Campo(Elementos(eventos[0], "retEvento").at(0), "nProt"), protocolo);

    // The document keeps its code 100 and is marked cancelled; the event has a line of its own
    // with its type, sequence, protocol and code.
    EXPECT_EQ(autoridade_->Situacao(),
              (std::vector<std::string>{"nfe " + nota.chave + " " + nota.nProt + " 100 cancelada",
                                        "evento " + nota.chave + " 110111 1 " + protocolo + " 135"}));
    // Sent again: the same event is a duplicate; a cancellation by substitution finds it
    // cancelled; a new authorisation of the key finds it cancelled too.
    const TEventoTeste segundo = Substituicao(nota.chave, nota.nProt, ChaveNfceDeTeste(NfceOfflineDeAgora(12)));
    // Both go in one batch, and the answers follow the order sent: 573 for the repeated event, 580
    // for the substitution.
    EXPECT_EQ(Codigos(Enviar({evento, Evento(segundo)})), (std::vector<std::string>{"573", "580"}));
    const std::string reenvio =
        Resultado(TServico::Autorizacao, EnviNFe({NfceAssinada(NfceDeAgora(11))}), "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Campo(Elementos(reenvio, "protNFe").at(0), "cStat"), "218");
}

TEST_F(Eventos, ACancellationAfterSaoPaulosThirtyMinutesIsRefused) {
    // Authorised before the clock moves, so that 31 minutes pass between the authorisation and the
    // cancellation, one more than the limit.
    const TAutorizada tarde = Autorizar(21);
    autoridade_->AvancarRelogio(31min);
    TEventoTeste e = Cancelamento(tarde.chave, tarde.nProt);
    // The event's own time moves along with the double's clock.
    e.dhEvento = DataHoraSP(31min);
    EXPECT_EQ(Codigos(Enviar({Evento(e)})), std::vector<std::string>{"501"});
    const std::string consulta = Consultar(tarde.chave);
    EXPECT_EQ(Campo(consulta, "cStat"), "100");
    EXPECT_EQ(Campo(consulta, "xMotivo"), "Autorizado o uso da NF-e");
}

TEST_F(Eventos, ACancellationBySubstitutionCancelsARefusedEventDoesNot) {
    const TAutorizada corrigida = Autorizar(30);
    // Built field by field, since it is neither a Cancelamento nor a Substituicao.
    TEventoTeste correcao;
    correcao.chave = corrigida.chave;
    correcao.tpEvento = 110110;
    correcao.descricao = "Carta de Correcao";
    correcao.detalhe =
        "<xCorrecao>Descrição do produto corrigida</xCorrecao><xCondUso>A Carta de Correcao e disciplinada pelo paragrafo "
        "1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e pode ser utilizada para regularizacao de erro "
        "ocorrido na emissao de documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que "
        "determinam o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, quantidade, valor da "
        "operacao ou da prestacao; II - a correcao de dados cadastrais que implique mudanca do remetente ou do "
        "destinatario; III - a data de emissao ou de saida.</xCondUso>";
    // An NFC-e takes no correction letter.
    EXPECT_EQ(Codigos(Enviar({Evento(correcao)})), std::vector<std::string>{"784"});
    // A refused event leaves no trace: the document is still authorised and the query lists no
    // event.
    const std::string consultaCorrigida = Consultar(corrigida.chave);
    EXPECT_EQ(Campo(consultaCorrigida, "cStat"), "100");
    EXPECT_TRUE(Elementos(consultaCorrigida, "procEventoNFe").empty());

    // The substitute: the same sale issued offline, authorised.
    const TAutorizada nota = Autorizar(31);
    // Sent without Autorizar, which only builds documents from NfceDeAgora. It is authorised
    // before the event that names its key.
    const TOpcoesNfce substituta = NfceOfflineDeAgora(32);
    const std::string ret =
        Resultado(TServico::Autorizacao, EnviNFe({NfceAssinada(substituta)}), "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Campo(Elementos(ret, "protNFe").at(0), "cStat"), "100");
    EXPECT_EQ(Codigos(Enviar({Evento(Substituicao(nota.chave, nota.nProt, ChaveNfceDeTeste(substituta)))})),
              std::vector<std::string>{"135"});
    EXPECT_EQ(Campo(Consultar(nota.chave), "cStat"), "101");
}

// Each rule an event can break, each event in the same batch answered on its own.
TEST_F(Eventos, EachBrokenRuleAnswersItsCodeForItsEventOnly) {
    // This document is the target of the broken events and must still be authorised at the end.
    // The second one lends its protocol to a wrong event and then takes the only good
    // cancellation.
    const TAutorizada nota = Autorizar(41);
    const TAutorizada outra = Autorizar(42);
    // The certificate carries the CNPJ in two places, the common name and an otherName, and both
    // change together so that it is consistent in itself.
    TOpcoesCertificado outroCnpj = OpcoesEmpresa();
    outroCnpj.commonName = "OUTRA EMPRESA LTDA:11444777000161";
    outroCnpj.otherNames = {{"2.16.76.1.3.3", "11444777000161"}};
    const TCertificadoTeste certificadoOutro = Pki().Emitir(outroCnpj);
    // Ids are unique in a message (the schema says so): each event has a sequence of its own.
    int sequencia = 0;
    // The list of cases is evaluated in order, so the events made here get sequences 1 to 10. From
    // 2 on they also break the first-event rule (594), so a case added with this base must break a
    // rule that is answered before that one.
    const auto base = [&] {
        TEventoTeste e = Cancelamento(nota.chave, nota.nProt);
        e.nSeqEvento = ++sequencia;
        return e;
    };
    // The change is made before Evento writes the event, so the Id and the signature are those of
    // the changed event and do not add a fault of their own.
    const auto cancelamento = [&](std::function<void(TEventoTeste&)> ajustar) {
        TEventoTeste e = base();
        ajustar(e);
        return Evento(e);
    };
    struct TCaso {
        const char* nome;
        std::string evento;
        std::string cStat;
    };
    // clang-format off
    const TCaso casos[] = {
        {"chave desconhecida", cancelamento([](TEventoTeste& e) { e.chave = ChaveNfceDeTeste(NfceDeAgora(49)); }), "494"},
        // A cancellation is its type's first event (594 otherwise): this one is of the other type.
        {"protocolo de outra nota",
         Evento(Substituicao(nota.chave, outra.nProt, ChaveNfceDeTeste(NfceOfflineDeAgora(43)))), "222"},
        {"alterado depois de assinado",
         [&] {
             // Changes the finished text, after the signature, and keeps its length. If the
             // justification in Cancelamento no longer held this word, find would give npos and
             // replace would throw.
             std::string x = cancelamento([](TEventoTeste&) {});
             x.replace(x.find("PROBLEMAS"), 9, "PROBLEMOS");
             return x;
         }(),
         "297"},
        {"Id que não confere",
         [&] {
             // The fields keep the sequence from base while the Id is made for sequence 90, which
             // no other event here uses, so the Ids in the batch stay unique.
             const TEventoTeste e = base();
             TEventoTeste outro = e;
             outro.nSeqEvento = 90;
             return Evento(e, IdDoEvento(outro));
         }(),
         "572"},
        {"autor que não emitiu a nota",
         [&] {
             // Author, Id and certificate agree with each other, so the one thing wrong is that
             // this author did not issue the document.
             TEventoTeste e = base();
             e.cnpj = "11444777000161";
             return Evento(e, IdDoEvento(e), certificadoOutro);
         }(),
         "574"},
        {"certificado de outro CNPJ",
         [&] {
             // The event itself is right, author included; only the certificate that signs it
             // belongs to another CNPJ.
             const TEventoTeste e = base();
             return Evento(e, IdDoEvento(e), certificadoOutro);
         }(),
         "213"},
        {"detalhe fora do schema",
         cancelamento([](TEventoTeste& e) { e.detalhe = e.detalhe.substr(0, e.detalhe.find("<xJust>")) + "<xJust>CURTA</xJust>"; }),
         "493"},
        {"tipo desconhecido", cancelamento([](TEventoTeste& e) { e.tpEvento = 999999; }), "491"},
        {"outro ambiente", cancelamento([](TEventoTeste& e) { e.tpAmb = 1; }), "252"},
        {"data no futuro", cancelamento([](TEventoTeste& e) { e.dhEvento = DataHoraSP(1h); }), "578"},
        {"data antes da emissão", cancelamento([](TEventoTeste& e) { e.dhEvento = DataHoraSP(-1h); }), "577"},
    };
    // clang-format on
    std::vector<std::string> eventos, esperados;
    // Events and expected codes are filled in step, so position i in the answer belongs to
    // casos[i]. With the good one added below there are 12 events; a batch of 21 is refused whole.
    for (const TCaso& c : casos) {
        eventos.push_back(c.evento);
        esperados.push_back(c.cStat);
    }
    // The last one in the batch is fine and is registered.
    eventos.push_back(Evento(Cancelamento(outra.chave, outra.nProt)));
    esperados.push_back("135");
    const std::string ret = Enviar(eventos);
    EXPECT_EQ(Campo(ret, "cStat"), "128") << Campo(ret, "xMotivo");
    EXPECT_EQ(Codigos(ret), esperados);
    // Stops before the last answer, which is the registered event and has a protocol, and also at
    // the number of answers received, so a short reply is not read past its end.
    for (std::size_t i = 0; i < std::size(casos) && i < Elementos(ret, "retEvento").size(); ++i)
        EXPECT_TRUE(Campo(Elementos(ret, "retEvento")[i], "nProt").empty()) << casos[i].nome;
    EXPECT_EQ(Campo(Consultar(nota.chave), "cStat"), "100");
    EXPECT_EQ(Campo(Consultar(outra.chave), "cStat"), "101");
}

TEST_F(Eventos, ABatchOutsideTheSchemaIsRefusedWhole) {
    const TAutorizada nota = Autorizar(51);
    // The event inside is an ordinary cancellation, so the refusal is for the batch around it.
    std::vector<std::string> vinteEUm(21, Evento(Cancelamento(nota.chave, nota.nProt)));
    const std::string semLote = EnvEvento({Evento(Cancelamento(nota.chave, nota.nProt))}, "");
    for (const std::string& pedido : {EnvEvento(vinteEUm), semLote}) {
        // Calls Resultado directly because Enviar would build the batch itself, and these are
        // already built.
        const std::string ret = Resultado(TServico::Evento, pedido, "retEnvEvento_v1.00.xsd");
        EXPECT_EQ(Campo(ret, "cStat"), "215");
        // The 215 is the batch's own code, and no event gets an answer. The query below shows that
        // none of them took effect either.
        EXPECT_TRUE(Elementos(ret, "retEvento").empty());
    }
    EXPECT_EQ(Campo(Consultar(nota.chave), "cStat"), "100");
}

TEST_F(Eventos, TheTestNamesTheEventsCode) {
    const TAutorizada nota = Autorizar(61);
    // The order matters: a code of 999 registers nothing, so the same cancellation can be sent
    // again without being a duplicate. The 155 that follows does cancel the document, and the
    // query then answers 151, not the 101 of a cancellation in time.
    autoridade_->Injetar({.servico = TServico::Evento, .tipo = TTipoFalha::CStatItem, .cStat = 999});
    EXPECT_EQ(Codigos(Enviar({Evento(Cancelamento(nota.chave, nota.nProt))})), std::vector<std::string>{"999"});
    EXPECT_EQ(Campo(Consultar(nota.chave), "cStat"), "100");
    autoridade_->Injetar({.servico = TServico::Evento, .tipo = TTipoFalha::CStatItem, .cStat = 155});
    EXPECT_EQ(Codigos(Enviar({Evento(Cancelamento(nota.chave, nota.nProt))})), std::vector<std::string>{"155"});
    EXPECT_EQ(Campo(Consultar(nota.chave), "cStat"), "151");
}

}  // namespace
}  // namespace zori::test
