// The rules of a document's identification (the table's group B, with the emitter, its
// registry and who may issue it), each beside its control.
#include "tests/authority/regras/RegrasTeste.h"

#include <gtest/gtest.h>

namespace zori::test {
namespace {

// The group of the tax office's own issue ("nota fiscal avulsa").
constexpr const char* kAvulsa =
    "<avulsa><CNPJ>11222333000181</CNPJ><xOrgao>SECRETARIA DA FAZENDA</xOrgao><matr>12345</matr>"
    "<xAgente>AGENTE FISCAL</xAgente><UF>SP</UF><repEmi>SAO PAULO</repEmi></avulsa>";

// The NFC-e of a series issued by the process given (procEmi), with the tax office's group or
// without, of the emission type given.
std::string EmitidaPor(int numero, int serie, const std::string& procEmi, bool avulsa, int tipoEmissao = 1) {
    const std::string xml = Trocar(NfceDaSerie(numero, serie, 65, tipoEmissao), "<procEmi>0</procEmi>",
                                   "<procEmi>" + procEmi + "</procEmi>");
    return avulsa ? Trocar(xml, "</emit>", std::string("</emit>") + kAvulsa) : xml;
}

// A sale away from the store (indPres 2) as an NF-e, with the ide's fields given after its
// presence.
std::string NfePelaInternet(int numero, const std::string& depois = {}) {
    return ComoNfe(Trocar(Nfce(numero), "<indPres>1</indPres>", "<indPres>2</indPres>" + depois));
}

TEST_F(RegrasDaTabela, EachRuleOfTheIdentificationAnswersItsCode) {
    // The NFC-e sent while the state's registry holds the emitters given (CNPJ:IE).
    const auto noCadastro = [](std::vector<std::string> cadastro) {
        return [=](int n) {
            autoridade_->DefinirCadastro(cadastro);
            return Nfce(n);
        };
    };
    const std::string emitente = "11222333000181:111111110110", outraIe = "11222333000181:110042490114";
    Conferir({
        // The emitter's IE is the registry's own for it; one IE may be several CNPJs' own.
        {"1C17-10", "230", noCadastro({outraIe}), noCadastro({emitente})},
        {"1C17-20", "231", noCadastro({outraIe, "11444777000161:111111110110"}),
         noCadastro({emitente, "11444777000161:111111110110"})},
        SoNaNfe("B10-10", "705", "</dhEmi>", "<dhSaiEnt>" + DataHoraSP() + "</dhSaiEnt>"),
        {"B22-30", "570", [](int n) { return NfceDaSerie(n, 1, 65, 6); }, Nfce},
        Troca("B25-20", "715", "<finNFe>1", "<finNFe>2", "<finNFe>1"),
        // Only a normal sale, and not of energy or communication, calls for the indicator.
        {"B25c-10", "434", [](int n) { return NfePelaInternet(n); },
         [](int n) { return Trocar(NfePelaInternet(n), "<finNFe>1", "<finNFe>2"); }},
        {"B25c-10", "434", [](int n) { return NfePelaInternet(n); },
         [](int n) { return Trocar(NfePelaInternet(n), "<CFOP>5102", "<CFOP>5251"); }},
        {"B25c-20", "435",
         [](int n) {
             return ComoNfe(
                 Trocar(Nfce(n), "<indPres>1</indPres>", "<indPres>5</indPres><indIntermed>1</indIntermed>"));
         },
         [](int n) {
             return ComoNfe(
                 Trocar(Nfce(n), "<indPres>1</indPres>", "<indPres>5</indPres><indIntermed>0</indIntermed>"));
         }},
        {"B26-10", "244", [](int n) { return NfceDaSerie(n, 890); }, [](int n) { return NfceDaSerie(n, 889); }},
        // The series over 909 are a CPF's (those up to 919 the tax office's).
        {"C02-30", "503", [](int n) { return NfceDaSerie(n, 920); }, [](int n) { return NfceDaSerie(n, 889); }},
        {"B26-20", "451", [](int n) { return EmitidaPor(n, 1, "1", true); },
         [](int n) { return EmitidaPor(n, 890, "1", true); }},
        {"B26-30", "370", [](int n) { return EmitidaPor(n, 890, "1", true, 9); },
         [](int n) { return EmitidaPor(n, 890, "1", true); }},
        {"D01-10", "403", [](int n) { return EmitidaPor(n, 1, "0", true); }, Nfce},
        {"D01-20", "369", [](int n) { return EmitidaPor(n, 890, "1", false); },
         [](int n) { return EmitidaPor(n, 890, "1", true); }},
    });
}

}  // namespace
}  // namespace zori::test
