/*
 * Joins the protocol sent by the authority to the loaded document it belongs to.
 * AnexarProtocoloDaConsulta first calls MontarNFeProc, which builds the wrapped text in a local
 * TProcNFe and hands it to the document after generation succeeds, and then CopiarProtocolo, which
 * fills the document's record. SalvarNFeProcessada belongs after them, as it writes whatever text
 * the document holds by then.
 */
#include "webservices/mensagens/ProtocoloDocumento.h"

#include <filesystem>

#include "collection/NotasFiscais.h"
#include "collection/ProcNFeW.h"
#include "component/ZORiNFe.h"
#include "model/ProcNFe.h"
#include "platform/StrUtils.h"
#include "platform/TextoXMLDocumento.h"
#include "platform/ZORiDFeException.h"

namespace zori {

NotaFiscal* NotaDaChave(TNotasFiscais& Notas, std::string_view AChave) {
    // Just AChave is reduced to digits, so "NFe3524" is sought as "3524"; NumID is compared as it
    // stands.
    const std::string chave = OnlyNumber(AChave);
    if (chave.empty()) return nullptr;
    for (std::size_t i = 0; i < Notas.Count(); ++i)
        if (Notas[i].NumID() == chave) return &Notas[i];
    return nullptr;
}

void ConferirDigest(const NotaFiscal& Nota, std::string_view digVal, bool IgnorarCaixa) {
    if (digVal.empty()) return;
    const std::string& doDocumento = Nota.NFe().signature.DigestValue;
    // With IgnorarCaixa "aB=" matches "AB="; without it they differ, as letter case carries
    // meaning in Base64.
    const bool confere = IgnorarCaixa ? SameText(doDocumento, digVal) : doDocumento == digVal;
    if (!confere) throw EZORiNFeException("DigestValue do documento " + Nota.NumID() + " não confere.");
}

void CopiarProtocolo(const TDadosProtocolo& Protocolo, TProcNFe& Registro) {
    Registro.tpAmb = Protocolo.tpAmb;
    Registro.verAplic = Protocolo.verAplic;
    Registro.chNFe = Protocolo.chDFe;
    Registro.dhRecbto = Protocolo.dhRecbto;
    Registro.nProt = Protocolo.nProt;
    Registro.digVal = Protocolo.digVal;
    Registro.cStat = Protocolo.cStat;
    Registro.xMotivo = Protocolo.xMotivo;
    Registro.cMsg = Protocolo.cMsg;
    Registro.xMsg = Protocolo.xMsg;
}

void MontarNFeProc(NotaFiscal& Nota, std::string_view XMLNFe, std::string_view XMLprot, std::string_view Versao,
                   const TGeradorOpcoes& Opcoes) {
    TProcNFe processado;
    // An XML declaration may stand only at the start of a text, and this one goes inside nfeProc.
    processado.XML_NFe = RemoverDeclaracaoXML(XMLNFe);
    processado.XML_prot = XMLprot;
    processado.Versao = Versao;
    processado.Gerador.Opcoes = Opcoes;
    // The empty checks come first, so GerarXMLProcNFe does not run on half a pair.
    if (processado.XML_NFe.empty() || processado.XML_prot.empty() || !GerarXMLProcNFe(processado)) {
        std::string alertas;
        for (const std::string& alerta : processado.Gerador.ListaDeAlertas) alertas += "\r\n" + alerta;
        throw EZORiNFeException("Não foi possível montar o XML processado do documento " + Nota.NumID() + alertas);
    }
    Nota.SetXMLOriginal(processado.Gerador.ArquivoFormatoXML);
}

void AnexarProtocoloDaConsulta(NotaFiscal& Nota, const TDadosProtocolo& Protocolo, std::string_view XMLprot,
                               std::string_view VersaoDaResposta, std::string_view VersaoDoServico,
                               const TGeradorOpcoes& Opcoes) {
    MontarNFeProc(Nota, Nota.XMLOriginal(), XMLprot, VersaoDaResposta.empty() ? VersaoDoServico : VersaoDaResposta,
                  Opcoes);
    // The record is touched after MontarNFeProc returns, so an exception there leaves it unchanged
    // too.
    TProcNFe& registro = Nota.NFe().procNFe;
    CopiarProtocolo(Protocolo, registro);
    registro.Versao = std::string(VersaoDaResposta);
}

void SalvarNFeProcessada(TZORiNFe& Componente, NotaFiscal& Nota) {
    const TArquivosConfNFe& arquivos = Componente.Configuracoes().Arquivos();
    if (!arquivos.Salvar || (arquivos.SalvarApenasNFeProcessadas && !Nota.Processada())) return;
    // With an error_code, is_regular_file answers false for an unreadable path instead of
    // throwing.
    std::error_code erro;
    if (!Nota.NomeArq.empty() && std::filesystem::is_regular_file(Nota.NomeArq, erro))
        Componente.Gravar(Nota.NomeArq, Nota.XMLOriginal(), {}, true);
    if (Nota.NomeArq != Nota.CalcularNomeArquivoCompleto()) Nota.GravarXML();
}

bool NomeSeguroDaResposta(std::string_view Texto, std::size_t Digitos) {
    // With Digitos 4, "12/4" fails the digit test and "123" the length test.
    return Texto.size() == Digitos && IsAllDigits(Texto);
}

}  // namespace zori
