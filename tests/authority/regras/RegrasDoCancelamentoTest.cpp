// The rules of a cancellation and of a cancellation by substitution, each beside its
// control.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

using namespace std::chrono_literals;

// The key with the digits from the place given replaced, and its check digit made again.
std::string ChaveAlterada(const std::string& chave, std::size_t inicio, const std::string& digitos) {
    // The last digit of the 44 is dropped and computed afresh, so the changed part is the fault
    // left to find and not a broken check digit. The replacement must end within the first 43
    // digits: a longer one would lengthen the key, and a start past 43 makes replace throw.
    return ChaveComDigito(chave.substr(0, 43).replace(inicio, digitos.size(), digitos));
}

// A row holds the rule, the code the fault must get, the code its control must get ("135", the
// event registered), and two functions from a document number to the code answered. The control
// differs from its fault in the one thing the rule looks at.
TEST_F(RegrasEnviadas, EachRuleOfACancellationAnswersItsCode) {
    // A cancellation of the NFC-e authorised now, of the key it names and the change given.
    const auto cancelada = [&](
                               int n, const std::function<std::string(const std::string&)>& chave,
                               const std::function<void(TEventoTeste&)>& mudar = [](TEventoTeste&) {}) {
        const std::string xml = Nfce(n);
        // The document is authorised before the event is changed, so the protocol is a real one
        // and a change made through mudar, such as another registry, meets the event alone and not
        // the authorisation.
        TEventoTeste e = Cancelamento(chave(ChaveDoDocumento(xml)), Autorizar(xml));
        mudar(e);
        return CodigoDoEvento(e);
    };
    // The digits arrive by reference, often to a temporary; the inner lambda copies them because
    // it runs later, when the table is checked.
    const auto chaveCom = [](std::size_t inicio, const std::string& digitos) {
        return [=](const std::string& chave) { return ChaveAlterada(chave, inicio, digitos); };
    };
    const auto propria = [](const std::string& chave) { return chave; };
    // A person's document and its cancellation, signed by the person.
    const auto daPessoa = [&](int n, int modelo, const std::string& cpf) {
        const std::string xml = DaPessoa(n, modelo);
        // A model 55 document is sent, signed by the person, and its protocol read from the
        // answer. The model 65 one is not sent: its row gives a literal protocol and expects 408
        // for the model all the same.
        const std::string nProt =
            modelo == 55
                ? Campo(Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(xml, "infNFe", CertificadoDaPessoa())}),
                                  "retEnviNFe_v4.00.xsd"),
                        "nProt")
                : "135000000000001";
        TEventoTeste e = Cancelamento(ChaveDoDocumento(xml), nProt);
        // The author's field carries a CPF here. In row P11-10 the faulty CPF differs from the
        // control's in its last check digit, while the certificate and the document stay the same.
        e.cnpj = cpf;
        return CodigoDoEvento(e, CertificadoDaPessoa());
    };
    // A vector rather than a list given straight to Conferir, since the rows for the parts of the
    // key are added in a loop below.
    std::vector<TCodigoComControle> casos = {
        {"P11-10", "490", "135", [&](int n) { return daPessoa(n, 55, "11144477736"); },
         [&](int n) { return daPessoa(n, 55, "11144477735"); }},
        {"P11-20", "408", "135", [&](int n) { return daPessoa(n, 65, "11144477735"); },
         [&](int n) { return daPessoa(n, 55, "11144477735"); }},
        {"1P10-10", "203", "135",
         [&](int n) {
             // The issuer, 11222333000181, leaves the registry after its document was authorised,
             // so 203 is the answer to the event.
             return cancelada(n, propria, [&](TEventoTeste&) { autoridade_->DefinirCadastro({"11444777000161"}); });
         },
         [&](int n) {
             // The control replaces the registry too, but keeps the issuer in it, which shows that
             // the issuer's absence, and not the replacing, brings the 203.
             return cancelada(n, propria, [&](TEventoTeste&) {
                 autoridade_->DefinirCadastro({"11444777000161", "11222333000181"});
             });
         }},
        {"MSG-492", "492", "135",
         [&](int n) { return cancelada(n, propria, [](TEventoTeste& e) { e.verEvento = "2.00"; }); },
         [&](int n) { return cancelada(n, propria); }},
    };
    // The parts of the key cancelled: a state, a year from 2006, a month, a valid CNPJ, model 55
    // or 65, a number.
    struct TParte {
        const char* regra;
        const char* codigo;
        std::size_t inicio;
        const char* digitos;
    };
    // The offsets follow the layout of the access key: state at 0, year at 2, month at 4, CNPJ at
    // 6 (14 digits), model at 20, series at 22, number at 25 (9 digits). So "05" at 2 reads as
    // 2005 and "13" at 4 as a thirteenth month, and the CNPJ ending in 82 has a wrong check digit.
    constexpr TParte kPartes[] = {{"P12-14", "614", 0, "00"},  {"P12-18", "615", 2, "05"},
                                  {"P12-22", "616", 4, "13"},  {"P12-26", "617", 6, "11222333000182"},
                                  {"P12-30", "618", 20, "57"}, {"P12-34", "619", 25, "000000000"}};
    // The row's lambdas copy p, because they run in Conferir after the loop has moved on.
    for (const TParte& p : kPartes)
        casos.push_back({p.regra, p.codigo, "135", [=](int n) { return cancelada(n, chaveCom(p.inicio, p.digitos)); },
                         [=](int n) { return cancelada(n, propria); }});
    Conferir(casos);
}

// What the cancellation by substitution of an NFC-e asks: a substitute of the same state,
// issuer and model, issued offline (the cancelled one normally), authorised and not
// cancelled, of the same sale (total, ICMS, recipient, items) within two hours.
TEST_F(RegrasEnviadas, EachRuleOfACancellationBySubstitutionAnswersItsCode) {
    // The defaults let a plain row give just its two documents: the event then names the
    // substitute's key and goes out unchanged. The order of the members matters, as the rows fill
    // them by position.
    struct TSubstituicao {
        std::string cancelada;
        // The substitute the double authorises first (none when empty).
        std::string substituta;
        // The key the event names, from the cancelled one's and the substitute's.
        std::function<std::string(const std::string& cancelada, const std::string& substituta)> chNFeRef =
            [](const std::string&, const std::string& substituta) { return substituta; };
        std::function<void(TEventoTeste&)> mudar = [](TEventoTeste&) {};
    };
    const auto substituir = [&](const TSubstituicao& s) {
        // Both documents are authorised before the event is built, the cancelled one first. With
        // no substitute, its key stays empty and chNFeRef has to supply one by itself.
        const std::string nProt = Autorizar(s.cancelada);
        const std::string substituta = s.substituta.empty() ? std::string() : ChaveDoDocumento(s.substituta);
        if (!s.substituta.empty()) Autorizar(s.substituta);
        TEventoTeste e =
            Substituicao(ChaveDoDocumento(s.cancelada), nProt, s.chNFeRef(ChaveDoDocumento(s.cancelada), substituta));
        s.mudar(e);
        return CodigoDoEvento(e);
    };
    // The options are changed before the document is made, not its text afterwards. The rows give
    // the substitute the number n + 1, so the number after n must be free as well.
    const auto offline = [](
                             int n, const std::function<void(TOpcoesNfce&)>& mudar = [](TOpcoesNfce&) {}) {
        TOpcoesNfce o = NfceOfflineDeAgora(n);
        mudar(o);
        return NfceDeTeste(o);
    };
    // The sound substitution, and the same with the substitute's key or document changed.
    const auto sa = [&](int n) { return substituir({Nfce(n), offline(n + 1)}); };
    const auto comChave = [&](const std::function<std::string(const std::string&, const std::string&)>& chNFeRef) {
        return [=](int n) { return substituir({Nfce(n), offline(n + 1), chNFeRef}); };
    };
    // Alters the key named in the event, not the substitute, which is still authorised under its
    // own key.
    const auto naSubstituta = [&](std::size_t inicio, const std::string& digitos) {
        return comChave([=](const std::string&, const std::string& s) { return ChaveAlterada(s, inicio, digitos); });
    };
    const auto outraVenda = [&](const std::function<void(TOpcoesNfce&)>& mudar) {
        return [=](int n) { return substituir({Nfce(n), offline(n + 1, mudar)}); };
    };
    // A malformed key (check digit, state, year, month, CNPJ, model or number) is answered 910. A
    // well-formed one that is the cancelled document's own, or of another state, issuer or model,
    // is answered 911.
    std::vector<TCodigoComControle> casos = {
        {"P31-10", "910", "135", comChave([](const std::string&, const std::string& s) {
             // The check digit is moved on by one, 3 to 4 or 9 to 0, so it is always wrong.
             // ChaveAlterada cannot serve here, as it would make the digit right again.
             return s.substr(0, 43) + std::to_string((s[43] - '0' + 1) % 10);
         }),
         sa},
        {"P31-14", "910", "135", naSubstituta(0, "00"), sa},
        {"P31-18", "910", "135", naSubstituta(2, "05"), sa},
        {"P31-22", "910", "135", naSubstituta(4, "00"), sa},
        {"P31-26", "910", "135", naSubstituta(6, "11222333000182"), sa},
        {"P31-30", "910", "135", naSubstituta(20, "57"), sa},
        {"P31-34", "910", "135", naSubstituta(25, "000000000"), sa},
        {"P31-38", "911", "135", comChave([](const std::string& c, const std::string&) { return c; }), sa},
        {"P31-42", "911", "135", naSubstituta(0, "31"), sa},
        {"P31-46", "911", "135", naSubstituta(6, "11444777000161"), sa},
        {"P31-52", "911", "135", naSubstituta(20, "55"), sa},
        {"P12-48", "920", "135",
         [&](int n) {
             // The substitute is issued normally, like the document it replaces.
             return substituir({Nfce(n), Nfce(n + 1)});
         },
         sa},
        {"P12-48", "920", "135",
         [&](int n) {
             // Here the substitute is sound and the cancelled document is the one at fault, being
             // offline itself.
             return substituir({offline(n), offline(n + 1)});
         },
         sa},
        {"P20-10", "455", "135",
         [&](int n) {
             // The members are filled by position, so reaching mudar means giving chNFeRef first;
             // its default is taken from a fresh TSubstituicao.
             return substituir({Nfce(n), offline(n + 1), TSubstituicao{}.chNFeRef, [](TEventoTeste& e) {
                                    e.detalhe = Trocar(e.detalhe, "<cOrgaoAutor>35", "<cOrgaoAutor>31");
                                }});
         },
         sa},
        {"5P31-10", "912", "135",
         [&](int n) {
             // The key is well formed and of an offline NFC-e of the same issuer, but its document
             // is not sent, so it passes the checks on the key and fails for not being found.
             return substituir({Nfce(n), {}, [&](const std::string&, const std::string&) {
                                    return ChaveNfceDeTeste(NfceOfflineDeAgora(n + 1));
                                }});
         },
         sa},
        {"5P31-14", "913", "135",
         [&](int n) {
             const std::string substituta = offline(n + 1);
             const std::string nProt = Autorizar(substituta);
             EXPECT_EQ(CodigoDoEvento(Cancelamento(ChaveDoDocumento(substituta), nProt)), "135");
             // The substitute is left out of the structure because it is already authorised and
             // cancelled; giving it would send it a second time. The event gets its key through
             // the lambda.
             return substituir(
                 {Nfce(n), {}, [=](const std::string&, const std::string&) { return ChaveDoDocumento(substituta); }});
         },
         sa},
        {"5P31-20", "914", "135",
         [&](int n) {
             const std::string cancelada = Nfce(n);
             const std::string nProt = Autorizar(cancelada);
             // The clock has to move between the two authorisations, which substituir has no place
             // for, so the steps are written out. Three hours pass the limit of two, and the
             // substitute's issue and the event's date are shifted by the same 3h to keep up with
             // the clock.
             autoridade_->AvancarRelogio(3h);
             const std::string substituta = NfceDeTeste(NfceOfflineDeAgora(n + 1, 3h));
             Autorizar(substituta);
             TEventoTeste e = Substituicao(ChaveDoDocumento(cancelada), nProt, ChaveDoDocumento(substituta));
             e.dhEvento = DataHoraSP(3h);
             return CodigoDoEvento(e);
         },
         sa},
        {"5P31-24", "915", "135", outraVenda([](TOpcoesNfce& o) { o.CentavosPorItem = 1001; }), sa},
        {"5P31-28", "916", "135",
         [&](int n) {
             // The substitute carries an ICMS of 1.80, 18% of 10.00, which the cancelled sale does
             // not have.
             const std::string substituta =
                 ComIcmsNormal(offline(n + 1), std::string(kIcms00) + "<vICMS>1.80</vICMS></ICMS00>", "10.00", "1.80");
             return substituir({Nfce(n), substituta});
         },
         sa},
        {"5P31-32", "917", "135",
         [&](int n) {
             // Both documents name a recipient, so the answer is for two different CPFs and not
             // for a missing one.
             TOpcoesNfce o = NfceDeAgora(n);
             o.CpfDestinatario = "11144477735";
             return substituir(
                 {NfceDeTeste(o), offline(n + 1, [](TOpcoesNfce& s) { s.CpfDestinatario = "52998224725"; })});
         },
         sa},
        {"5P31-36", "918", "135", outraVenda([](TOpcoesNfce& o) {
             // Four items at 500 centavos make 20.00, the total of two at 10.00, so the number of
             // items differs without the total giving the sale away as 915.
             o.Itens = 4;
             o.CentavosPorItem = 500;
         }),
         sa},
        {"5P31-40", "919", "135",
         [&](int n) {
             // The number of items and their values stay; the description of one product is what
             // tells the sales apart.
             return substituir({Nfce(n), Trocar(offline(n + 1), "MEDICAMENTO 2 500MG", "MEDICAMENTO 2 250MG")});
         },
         sa},
        // Once cancelled by substitution, a document takes no other cancellation.
        {"2P12-22", "580", "135",
         [&](int n) {
             const std::string cancelada = Nfce(n);
             const std::string nProt = Autorizar(cancelada);
             const std::string substituta = offline(n + 1);
             Autorizar(substituta);
             EXPECT_EQ(CodigoDoEvento(Substituicao(ChaveDoDocumento(cancelada), nProt, ChaveDoDocumento(substituta))),
                       "135");
             return CodigoDoEvento(Cancelamento(ChaveDoDocumento(cancelada), nProt));
         },
         [&](int n) { return CodigoDoEvento(Cancelamento(ChaveDoDocumento(Nfce(n)), Autorizar(Nfce(n)))); }},
        // Nor does a denied one, which holds a protocol all the same.
        {"2P12-22", "580", "135",
         [&](int n) {
             // The failure is set before the document is sent, so that the double denies it with
             // 301 while still giving a protocol.
             autoridade_->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 301});
             const std::string denegada = Nfce(n);
             const std::string ret =
                 Resultado(TServico::Autorizacao, EnviNFe({AssinarTeste(denegada, "infNFe")}), "retEnviNFe_v4.00.xsd");
             EXPECT_EQ(Campo(ret, "cStat"), "104");
             // The answer holds two statuses: the batch's own, 104, and the document's inside
             // protNFe. The denial shows in the second alone.
             EXPECT_EQ(Campo(Elementos(ret, "protNFe").at(0), "cStat"), "301");
             // Without a protocol the cancellation below could be refused for that instead of for
             // the denial.
             EXPECT_FALSE(Campo(ret, "nProt").empty()) << ret;
             return CodigoDoEvento(Cancelamento(ChaveDoDocumento(denegada), Campo(ret, "nProt")));
         },
         [&](int n) { return CodigoDoEvento(Cancelamento(ChaveDoDocumento(Nfce(n)), Autorizar(Nfce(n)))); }},
    };
    // The rows refer to lambdas local to this test, so they have to run before it returns.
    Conferir(casos);
}

}  // namespace
}  // namespace zori::test
