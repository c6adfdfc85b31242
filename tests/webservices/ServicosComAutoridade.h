#pragma once
// The services against the local tax-authority double: one double for the test program,
// forgotten and cleared before each test, and a component set up as the monitor sets it (NFC-e
// of a São Paulo pharmacy, layout 4.00, test environment) that signs with the company's
// certificate, talks HTTPS to the double and saves into a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "collection/NotasFiscais.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/TimeZoneConf.h"
#include "platform/http/ServerTrust.h"
#include "security/XmlSupport.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/webservices/ComponenteDeTeste.h"

namespace zori::test {

// Whether a text is valid against a schema of the schema folder; the validator's message
// otherwise.
inline ::testing::AssertionResult ValidoContra(const std::string& xml, const std::string& schema) {
    const xml::TSchemaCompilado compilado = xml::ObterSchema((PastaDeSchemas() / schema).string());
    if (!compilado.schema) return ::testing::AssertionFailure() << schema << ": " << compilado.erro.mensagem;
    xml::TXmlErro erro;
    const xml::TXmlDoc doc = xml::ParseSeguro(xml, erro);
    if (!doc) return ::testing::AssertionFailure() << "não é XML: " << erro.mensagem;
    bool contextoFalhou = false;
    if (!xml::ValidarContraSchema(doc.get(), compilado.schema.get(), erro, contextoFalhou))
        return ::testing::AssertionFailure() << schema << ": " << erro.mensagem;
    return ::testing::AssertionSuccess();
}

// TComponente is TZORiNFe or a component built on it.
template <class TComponente>
class ServicosComAutoridadeDe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        autoridade_ = std::make_unique<TAutoridadeLocal>();
        confianca_ = std::make_unique<quiravel::test::TempFolder>();
        autoridade_->InstalarConfianca(confianca_->Path());
        http::TConfiancaServidor confianca;
        confianca.ArquivoCAs = confianca_->Path() / "ICPBrasil.pem";
        http::DefinirConfiancaServidor(confianca);
    }
    static void TearDownTestSuite() {
        http::DefinirConfiancaServidor({});
        autoridade_.reset();
        confianca_.reset();
    }

    ServicosComAutoridadeDe() {
        autoridade_->Zerar();
        autoridade_->LimparFalhas();
        autoridade_->DefinirEmProcessamento(0);
        TConfiguracoesNFe& conf = c.nfe.Configuracoes();
        conf.Geral().VersaoQRCode = TpcnVersaoQrCode::veqr200;
        conf.Geral().SetIdCSC("000001");
        conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
        conf.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        conf.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        conf.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        conf.Certificados().SetDadosPFX(autoridade_->Certificado().pfx);
        conf.Certificados().SetSenha(autoridade_->Certificado().senha);
        conf.Arquivos().Salvar = true;
        // The documents are dated in their state's zone whatever the machine's zone is.
        conf.WebServices().TimeZoneConf.SetModo(TTimeZoneModoDeteccao::tzPorUF);
        autoridade_->EscreverTabelaServicos(conf.Arquivos().IniServicos());
        conf.WebServices().Params.clear();
        c.nfe.LerParamsIni(false);
    }

    ~ServicosComAutoridadeDe() override { TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzSistema); }

    // Loads the coupon into the collection and signs it.
    NotaFiscal& CarregarNfce(const TOpcoesNfce& o) { return CarregarNfce(notas, o); }
    static NotaFiscal& CarregarNfce(TNotasFiscais& colecao, const TOpcoesNfce& o) {
        colecao.LoadFromString(NfceDeTeste(o));
        NotaFiscal& nota = colecao[colecao.Count() - 1];
        nota.Assinar();
        return nota;
    }

    // How many requests of a service the double has received.
    static int PedidosDe(TServico servico) {
        int n = 0;
        for (const TPedidoRecebido& p : autoridade_->Pedidos()) n += p.servico == autoridade::Descricao(servico).nome;
        return n;
    }

    // Whether the independent xmlsec1 verifies the signature of the element (by its Id
    // attribute) in the text, trusting only the double's authority.
    bool Xmlsec1Verifica(const std::string& xml, const std::string& elemento) const {
        const std::filesystem::path pasta = c.pasta.Path();
        const std::string ca = (pasta / "ca-xmlsec1.pem").string();
        const std::string arquivo = (pasta / "verificar.xml").string();
        std::ofstream(ca) << autoridade_->CaPem();
        std::ofstream(arquivo, std::ios::binary) << xml;
        const std::string comando = "xmlsec1 --verify --trusted-pem " + ca + " --id-attr:Id " + elemento + " " +
                                    arquivo + " > " + arquivo + ".log 2>&1";
        return std::system(comando.c_str()) == 0;
    }

    // Registers at the double the cancellation of an authorised document, as the event
    // service sends one; returns the double's answer.
    std::string Cancelar(const std::string& chave, const std::string& nProt) {
        const std::string evento =
            "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID110111" + chave +
            "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + chave +
            "</chNFe><dhEvento>" + DataHoraSP() +
            "</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento>"
            "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>" +
            nProt + "</nProt><xJust>PROBLEMAS TECNICOS DURANTE O ENVIO</xJust></detEvento></infEvento></evento>";
        TDFeSSL& ssl = c.nfe.SSL();
        ssl.SetUseCertificateHTTP(true);
        const std::string assinado = RemoverDeclaracaoXML(ssl.Assinar(evento, "evento", "infEvento"));
        const std::string ns = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4";
        const std::string envelope =
            "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
            "xmlns=\"" +
            ns +
            "\"><envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1"
            "</idLote>" +
            assinado + "</envEvento></nfeDadosMsg></soap12:Body></soap12:Envelope>";
        return ssl.Enviar(envelope, autoridade_->Url(TServico::Evento), ns + "/nfeRecepcaoEvento");
    }

    TComponenteDeTesteDe<TComponente> c;
    TNotasFiscais notas{c.nfe};
    static inline std::unique_ptr<TAutoridadeLocal> autoridade_;
    static inline std::unique_ptr<quiravel::test::TempFolder> confianca_;
};

using ServicosComAutoridade = ServicosComAutoridadeDe<TZORiNFe>;

}  // namespace zori::test
