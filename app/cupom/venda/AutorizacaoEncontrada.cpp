/*
 * Matches a consultation's answer to a document of the sale, then writes that authorisation into
 * the row. DocumentoDoProtocolo tries the loaded document first and a kept send second, and on
 * success leaves the processed document loaded in C.Notas. GravarAutorizacaoEncontrada relies on
 * that: it saves what C.Documento() gives, so the collection must not change between the two
 * calls. Without C.Venda no kept send is searched or forgotten.
 */
#include "app/cupom/venda/AutorizacaoEncontrada.h"

#include <exception>

#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/venda/EnviosDaVenda.h"

namespace quiravel {
namespace {

bool Contem(const std::string& Texto, const std::string& Parte) { return Texto.find(Parte) != std::string::npos; }

bool ProcessadoComProtocolo(zori::NotaFiscal& Nota, const zori::TChaveAcesso& Chave,
                            const TRespostaConsulta& Consulta) {
    // Key and digest alone would also fit a copy signed but not yet answered; the nProt tag shows
    // that this protocol is already attached.
    return zori::TChaveAcesso::Ler(Nota.NFe().infNFe.ID) == Chave &&
           Nota.NFe().signature.DigestValue == Consulta.digVal &&
           Contem(Nota.XMLOriginal(), "<nProt>" + Consulta.nProt + "</nProt>");
}

TAutorizacaoEncontrada Encontrada(zori::NotaFiscal& Nota, const zori::TChaveAcesso& Chave,
                                  const std::string& Protocolo) {
    return {Chave, Protocolo, Nota.XMLOriginal(), static_cast<int>(Nota.NFe().Ide.nNF)};
}

}  // namespace

std::string TextoSemRespostaConclusiva(std::string_view Chave, const TRespostaConsulta& Consulta) {
    return "Consulta da chave " + std::string(Chave) + " sem resposta conclusiva: " + std::to_string(Consulta.cStat) +
           " - " + Consulta.xMotivo;
}

std::optional<TAutorizacaoEncontrada> DocumentoDoProtocolo(TContextoCupom& C, const zori::TChaveAcesso& Chave,
                                                           const TRespostaConsulta& Consulta) {
    // An empty digest could equal that of an unsigned document, so an answer without digest or
    // protocol proves nothing.
    if (Consulta.digVal.empty() || Consulta.nProt.empty()) return std::nullopt;
    const bool comDocumento = C.Notas.Count() > 0;
    if (comDocumento && ProcessadoComProtocolo(C.Documento(), Chave, Consulta))
        return Encontrada(C.Documento(), Chave, Consulta.nProt);
    if (!C.Venda) return std::nullopt;
    const std::string enviado = EnviadoComDigest(C.Envios, *C.Venda, Chave, Consulta.digVal);
    if (enviado.empty()) return std::nullopt;
    // Taken before Clear, which drops the document; restaurar reloads it, or leaves the collection
    // empty when it started empty.
    const std::string documentoAntes = comDocumento ? C.Documento().XMLAssinado() : std::string();
    const auto restaurar = [&] {
        C.Notas.Clear();
        if (comDocumento) C.Notas.LoadFromString(documentoAntes);
    };
    C.Notas.Clear();
    C.Notas.LoadFromString(enviado);
    // The answer already given is the protocol: the key is not asked about again.
    try {
        C.Autoridade.AnexarProtocolo(Consulta);
    } catch (const std::exception& e) {
        C.Ambiente.DoSaveLog("O envio guardado da chave " + Chave.Digitos() + " não pôde receber o protocolo " +
                             Consulta.nProt + ": " + e.what());
        restaurar();
        return std::nullopt;
    }
    // Attaching without an exception is not enough: the result must pass the same three checks, or
    // the former document comes back.
    if (ProcessadoComProtocolo(C.Documento(), Chave, Consulta)) return Encontrada(C.Documento(), Chave, Consulta.nProt);
    restaurar();
    return std::nullopt;
}

std::optional<std::string> GravarAutorizacaoEncontrada(TContextoCupom& C, const TAutorizacaoEncontrada& Encontrada) {
    try {
        C.Documento().GravarXML();
    } catch (const std::exception& e) {
        // The row still takes the document; only the copy beside the program is missing.
        C.Ambiente.DoSaveLog(e.what());
    }
    if (!C.Ambiente.ReabrirCupom(C.Lido.Sequencial)) {
        C.Ambiente.DoSaveLog("Cupom " + std::to_string(C.Lido.Sequencial) +
                             " não existe mais: a venda autorizada (chave " + Encontrada.Chave.Digitos() +
                             ", protocolo " + Encontrada.Protocolo +
                             ") não foi gravada em nenhum cupom; o documento autorizado ficou salvo em disco.");
        return std::nullopt;
    }
    TGravacaoAutorizacao gravacao{.Protocolo = Encontrada.Protocolo, .Chave = Encontrada.Chave, .XML = Encontrada.XML};
    // With 120 in the row and 121 in the document, the write carries 121 and the present moment;
    // with equal numbers neither field is filled in.
    if (Encontrada.Numero != C.ColunaInteira("NUMERONOTAFISCAL")) {
        gravacao.Numero = Encontrada.Numero;
        gravacao.Data = C.Ambiente.Agora();
    }
    const std::string status = C.Ambiente.GravarAutorizacao(C.Lido, gravacao);
    // Comes after the write: if that throws, the kept sends remain and a later search can still
    // match the protocol to its document.
    if (C.Venda) DescartarEnviados(C.Envios, *C.Venda, Encontrada.Chave);
    return status;
}

}  // namespace quiravel
