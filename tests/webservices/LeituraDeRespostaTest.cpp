// Every reply reader reads through the one shared step: an empty reply and a reply that is
// no XML are refused alike, each with its reason, and nothing else is thrown.
#include "webservices/eventos/RetEventoNFe.h"
#include "webservices/mensagens/InutNFe.h"
#include "webservices/mensagens/RetConsSitNFe.h"
#include "webservices/servicos/AdministrarCSCNFCe.h"
#include "webservices/servicos/NFeConsultaCadastro.h"
#include "webservices/servicos/NFeStatusServico.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

namespace zori {
namespace {

// Reads `texto` with one reader: whether it read, and its reason when it did not.
using TLeitura = std::pair<bool, std::string> (*)(const std::string& texto);

template <class TLeitor, auto Ler>
std::pair<bool, std::string> LerCom(const std::string& texto) {
    TLeitor leitor = [] {
        if constexpr (std::is_same_v<TLeitor, TRetConsSitNFe>)
            return TLeitor("4.00");  // the protocol query's reader is made for a service version
        else
            return TLeitor();
    }();
    leitor.XmlRetorno = texto;
    const bool lido = (leitor.*Ler)();
    return {lido, leitor.Erro()};
}

const std::pair<const char*, TLeitura> kLeitores[] = {
    {"status", &LerCom<TRetConsStatServ, &TRetConsStatServ::LerXml>},
    {"CSC", &LerCom<TRetAdmCSCNFCe, &TRetAdmCSCNFCe::LerXml>},
    {"cadastro", &LerCom<TRetConsCad, &TRetConsCad::LerXML>},
    {"evento", &LerCom<TRetEventoNFe, &TRetEventoNFe::LerXml>},
    {"inutilização", &LerCom<TRetInutNFe, &TRetInutNFe::LerXml>},
    {"protocolo", &LerCom<TRetConsSitNFe, &TRetConsSitNFe::LerXml>},
};

TEST(LeituraDeResposta, EveryReaderRefusesAnEmptyOrBrokenReplyWithItsReason) {
    for (const auto& [nome, ler] : kLeitores) {
        EXPECT_EQ(ler(""), std::make_pair(false, std::string("Resposta vazia"))) << nome;
        const auto [lido, erro] = ler("<retConsStatServ><cStat>107</cStat>");
        EXPECT_FALSE(lido) << nome;
        EXPECT_FALSE(erro.empty()) << nome;
    }
}

TEST(LeituraDeResposta, AReadingClearsTheReasonOfTheLastRefusal) {
    TRetConsStatServ leitor;
    EXPECT_FALSE(leitor.LerXml());
    leitor.XmlRetorno = "<retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ>";
    EXPECT_TRUE(leitor.LerXml());
    EXPECT_EQ(leitor.Erro(), "");
    EXPECT_EQ(leitor.cStat, 107);
}

}  // namespace
}  // namespace zori
