#pragma once
// A component configured for the NFC-e of a São Paulo pharmacy, signing with the test
// PKI's company certificate, validating with the official schema folder and saving into a
// temporary folder; and the canonical form of a document's infNFe for comparisons.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "platform/StrUtils.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TestPki.h"
#include "tests/support/TempFolder.h"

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

}  // namespace zori::teste
