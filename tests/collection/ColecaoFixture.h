#pragma once
// A component configured for the NFC-e of a São Paulo pharmacy, signing with the test
// PKI's company certificate, validating with the official schema folder and saving into a
// temporary folder; and the canonical form of a document's infNFe for comparisons.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"

namespace zori::teste {

inline std::string PastaSchemas() {
    const char* pasta = std::getenv("QUIRAVEL_SCHEMA_DIR");
    return pasta ? pasta : QUIRAVEL_TEST_SCHEMA_DIR;
}

inline void ConfigurarNFCe(TZORiNFe& componente, const std::string& pastaSalvar,
                           TSSLXmlSignLib assinador = TSSLXmlSignLib::xsLibXml2) {
    auto& conf = componente.Configuracoes();
    conf.Geral().ModeloDF = TpcnModeloDF::moNFCe;
    conf.Geral().VersaoDF = TpcnVersaoDF::ve400;
    conf.Geral().VersaoQRCode = TpcnVersaoQrCode::veqr200;
    conf.Geral().SetIdCSC("000001");
    conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    conf.Geral().SetSSLXmlSignLib(assinador);
    conf.WebServices().SetUF("SP");
    conf.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    conf.Certificados().SetDadosPFX(test::CertEmpresa().pfx);
    conf.Certificados().SetSenha(test::CertEmpresa().senha);
    conf.Arquivos().SetPathSchemas(PastaSchemas());
    conf.Arquivos().SetPathSalvar(pastaSalvar);
    conf.Arquivos().PathNFe = pastaSalvar;
    conf.Arquivos().Salvar = false;
}

// The infNFe element of a document in canonical XML 1.0, as a signature digests it; with
// SemBrancos, whitespace-only text between elements (indentation) is dropped first.
inline std::string InfNFeCanonico(const std::string& xml, bool SemBrancos = false) {
    const std::size_t inicio = xml.find("<infNFe");
    const std::size_t fim = xml.find("</infNFe>");
    if (inicio == std::string::npos || fim == std::string::npos) return {};
    std::string elemento = xml.substr(inicio, fim + 9 - inicio);
    if (elemento.find(" xmlns=") == std::string::npos || elemento.find(" xmlns=") > elemento.find('>'))
        elemento.insert(7, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    const int opcoes = XML_PARSE_NONET | (SemBrancos ? XML_PARSE_NOBLANKS : 0);
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(elemento.data(), static_cast<int>(elemento.size()), nullptr, "UTF-8", opcoes), xmlFreeDoc);
    if (!doc) return {};
    xmlChar* saida = nullptr;
    const int tamanho = xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_0, nullptr, 0, &saida);
    std::string canonico = tamanho > 0 ? std::string(reinterpret_cast<char*>(saida), tamanho) : std::string();
    xmlFree(saida);
    return canonico;
}

class ColecaoNFCe : public ::testing::Test {
protected:
    ColecaoNFCe() { ConfigurarNFCe(componente, pasta.Path().string()); }
    quiravel::test::TempFolder pasta;
    TZORiNFe componente;
    TNotasFiscais notas{componente};
};

// A consumer invoice generated and signed by the collection, with the protocol an
// authority would give it, for the writers of the processed document; the offset is fixed
// at -03:00 while the fixture lives.
class NFCeAssinadaComProtocolo : public ColecaoNFCe {
protected:
    static constexpr std::string_view kProtocolo = "135260000000001";

    NFCeAssinadaComProtocolo() {
        notas.LoadFromString(test::NfceDeTeste(1));
        notas[0].NFe().signature.Clear();
        notas[0].Assinar();
        assinada = notas[0].XMLAssinado();
        chave = notas[0].NumID();
        digest = notas[0].NFe().signature.DigestValue;
        TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzManual);
        TimeZoneConfProcesso().SetTimeZone("-03:00");
    }
    ~NFCeAssinadaComProtocolo() override { TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzSistema); }

    // Writes texto into the fixture's folder and returns its path.
    std::string Gravar(const std::string& nome, const std::string& texto) {
        const auto caminho = pasta.Path() / nome;
        std::ofstream(caminho, std::ios::binary) << texto;
        return caminho.string();
    }
    // The authorisation's protNFe for deChave, with this document's digest.
    std::string Protocolo(const std::string& deChave) const {
        return "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>" +
               deChave + "</chNFe><dhRecbto>2026-12-12T10:31:05-03:00</dhRecbto><nProt>" + std::string(kProtocolo) +
               "</nProt><digVal>" + digest +
               "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>";
    }

    std::string assinada, chave, digest;
};

}  // namespace zori::teste
