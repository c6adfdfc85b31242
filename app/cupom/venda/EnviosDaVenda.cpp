#include "app/cupom/venda/EnviosDaVenda.h"

#include <algorithm>
#include <exception>

#include "app/cupom/autoridade/AutoridadeNFCe.h"
#include "app/cupom/decisoes/DecisoesCupom.h"
#include "app/cupom/venda/NomeDoEnvio.h"

namespace quiravel {
namespace {

// The digits of the offset that ends an instant as TVenda::Emissao holds it.
constexpr std::size_t kDigitosDoFuso = 5;

// The sale a copy's document holds, with the till's instant the copy files. An earlier
// version's copy files none: its document's own instant stands, unless the store dates each
// send anew, when the till's instant is not known.
std::optional<TVenda> VendaDoEnvio(const TEnvioGuardado& Envio, std::optional<TVenda> Lida, const TVenda& DaLinha) {
    if (!Lida) return Lida;
    if (!Envio.Emissao.empty())
        Lida->Emissao = Envio.Emissao;
    else if (DaLinha.EnviosRedatados)
        Lida->Emissao.clear();
    return Lida;
}

// Two instants of one offset that differ as texts are two moments.
bool OutroInstante(std::string_view A, std::string_view B) {
    return A.size() > kDigitosDoFuso && B.size() > kDigitosDoFuso && A != B &&
           A.substr(A.size() - kDigitosDoFuso) == B.substr(B.size() - kDigitosDoFuso);
}

// What a copy's name alone shows, before its document is read: that it is another sale's
// (it files another till's instant, or its key cannot be the sale's). A copy under the row's
// SEQUENCIAL, and a name of another form, show nothing.
bool NomeDeOutraVenda(const TNomeDoEnvio& Nome, bool DaLinha, const TVenda& Venda) {
    if (DaLinha) return false;
    if (OutroInstante(Nome.Emissao, Venda.Emissao)) return true;
    const std::optional<zori::TChaveAcesso> chave = zori::TChaveAcesso::Ler(Nome.Chave);
    return chave && !ChavePodeSerDaVenda(Venda, *chave);
}

// The copy of the very document the row Sequencial holds, known by its digest, that files the
// till's instant (an earlier version's copy files none, and is not opened).
std::optional<std::string> EmissaoDoDocumento(TEnviosDoCupom& Envios, int Sequencial, const TVenda& Venda) {
    const std::string hash = HashDoDigest(Venda.Digest);
    const auto doDocumento = [&](const TNomeDoEnvio& Nome, bool DaLinha) {
        return !DaLinha && !Nome.Emissao.empty() && (Nome.Hash.empty() || Nome.Hash == hash);
    };
    for (TEnviosDoCupom::TCopia* copia : Envios.Copias(Sequencial, Venda, doDocumento)) {
        const std::optional<TVenda>& enviada = Envios.Documento(*copia);
        if (enviada && enviada->Digest == Venda.Digest && MesmaVendaSalvoNumeroEInstante(*enviada, Venda))
            return copia->Guardado.Emissao;
    }
    return std::nullopt;
}

// The sale the document of the row Sequencial holds, with the till's instant (VendaDaLinha).
std::optional<TVenda> VendaComInstante(TEnviosDoCupom& Envios, int Sequencial, std::string_view XMLNFE,
                                       bool LojaRedataEnvios) {
    std::optional<TVenda> venda = LerVenda(XMLNFE);
    if (!venda) return venda;
    venda->EnviosRedatados = LojaRedataEnvios;
    if (venda->Digest.empty()) return venda;
    if (std::optional<std::string> emissao = EmissaoDoDocumento(Envios, Sequencial, *venda)) {
        venda->Emissao = std::move(*emissao);
        return venda;
    }
    if (!LojaRedataEnvios || !(venda->Processada || venda->Renumerada())) return venda;
    const std::optional<std::string> guardada =
        venda->Chave ? Envios.Ambiente().EmissaoAutorizada(*venda->Chave) : std::nullopt;
    venda->Emissao = guardada.value_or(std::string());
    return venda;
}

}  // namespace

std::optional<TVenda> VendaDaLinha(TEnviosDoCupom& Envios, std::string_view XMLNFE, bool LojaRedataEnvios) {
    return VendaComInstante(Envios, Envios.Sequencial(), XMLNFE, LojaRedataEnvios);
}

std::optional<TVenda> VendaDoOutroCupom(TEnviosDoCupom& Envios, const TOutroCupom& Outro, bool LojaRedataEnvios) {
    return VendaComInstante(Envios, Outro.Sequencial, Outro.XMLNFE, LojaRedataEnvios);
}

std::vector<TEnvioDaVenda> EnviosDaVenda(TEnviosDoCupom& Envios, const TVenda& Venda) {
    std::vector<TEnvioDaVenda> envios;
    const auto podeSer = [&](const TNomeDoEnvio& Nome, bool DaLinha) {
        return !NomeDeOutraVenda(Nome, DaLinha, Venda);
    };
    for (TEnviosDoCupom::TCopia* copia : Envios.Copias(Venda, podeSer)) {
        const std::optional<TVenda> enviada = VendaDoEnvio(copia->Guardado, Envios.Documento(*copia), Venda);
        if (enviada && enviada->Chave && MesmaVenda(Venda, *enviada)) envios.push_back({copia->Guardado, *enviada});
    }
    return envios;
}

std::string EnviadoComDigest(TEnviosDoCupom& Envios, const TVenda& Venda, const zori::TChaveAcesso& Chave,
                             const std::string& Digest) {
    if (Digest.empty()) return {};
    for (const TEnvioDaVenda& envio : EnviosDaVenda(Envios, Venda))
        if (envio.Venda.Chave == Chave && envio.Venda.Digest == Digest) return envio.Guardado.XML;
    return {};
}

std::vector<zori::TChaveAcesso> ChavesEnviadas(TEnviosDoCupom& Envios, const TVenda& Venda) {
    std::vector<zori::TChaveAcesso> chaves;
    for (const TEnvioDaVenda& envio : EnviosDaVenda(Envios, Venda)) chaves.push_back(*envio.Venda.Chave);
    std::sort(chaves.begin(), chaves.end());
    chaves.erase(std::unique(chaves.begin(), chaves.end()), chaves.end());
    return chaves;
}

void DescartarEnviados(TEnviosDoCupom& Envios, const TVenda& Venda, const zori::TChaveAcesso& Chave) {
    if (!Venda.Emissao.empty()) {
        try {
            Envios.Ambiente().GuardarEmissaoAutorizada(Chave, Venda.Emissao);
        } catch (const std::exception& e) {
            Envios.Ambiente().DoSaveLog("O instante de emissão da venda autorizada sob a chave " + Chave.Digitos() +
                                        " não pôde ser guardado: " + e.what());
        }
    }
    for (const TEnvioDaVenda& envio : EnviosDaVenda(Envios, Venda))
        if (envio.Venda.Chave == Chave) Envios.Descartar(envio.Guardado);
}

void AfastarEnviosDeOutrasVendas(TEnviosDoCupom& Envios, IAutoridadeNFCe& Autoridade,
                                 const std::optional<TVenda>& Venda) {
    if (!Venda) return;
    IAmbienteDoCupom& ambiente = Envios.Ambiente();
    std::vector<std::pair<TEnvioGuardado, std::optional<TVenda>>> alheios;
    const auto daLinha = [](const TNomeDoEnvio&, bool DaLinha) { return DaLinha; };
    for (TEnviosDoCupom::TCopia* copia : Envios.Copias(*Venda, daLinha)) {
        // Told to the log already; it stays out of this sale's work where it is.
        if (ambiente.EnvioQueNaoSaiDoLugar(copia->Guardado)) continue;
        // A copy not shown to be another sale (SP and CE date each send, and an earlier version
        // filed no till's instant) may be this sale's: it is neither used nor moved.
        std::optional<TVenda> enviada = VendaDoEnvio(copia->Guardado, Envios.Documento(*copia), *Venda);
        if (!enviada || OutraVenda(*Venda, *enviada)) alheios.emplace_back(copia->Guardado, std::move(enviada));
    }
    for (const auto& [envio, enviada] : alheios) {
        std::string sobre = "o arquivo não contém um documento";
        if (enviada && enviada->Chave) {
            sobre = "chave " + enviada->Chave->Digitos();
            const TRespostaConsulta consulta = Autoridade.Consultar(enviada->Chave->Digitos());
            const TSituacaoConsulta situacao = SituacaoDaConsulta(consulta.cStat, consulta.cStatProtocolo);
            // Nothing known of the key yet: the copy stays for the next cycle's line.
            if (situacao == TSituacaoConsulta::NadaDiz) continue;
            if (situacao == TSituacaoConsulta::Autorizado || situacao == TSituacaoConsulta::JaCancelado ||
                situacao == TSituacaoConsulta::Denegado)
                sobre += ", protocolo " + consulta.nProt;
            else
                sobre +=
                    ", sem protocolo na autoridade (" + std::to_string(consulta.cStat) + " - " + consulta.xMotivo + ")";
        }
        const std::string texto = "O envio guardado " + envio.Arquivo.string() +
                                  " não é da venda deste cupom, e nenhum cupom o tem (" + sobre;
        try {
            Envios.Afastar(envio);
        } catch (const std::exception& e) {
            ambiente.DoSaveLog(texto +
                               "), mas não pôde ser afastado para SEM_CUPOM: fica onde está, fora do trabalho "
                               "desta venda, e nada é feito com ele (" +
                               e.what() + ").");
            continue;
        }
        ambiente.DoSaveLog(texto + "): foi afastado para SEM_CUPOM, e nada foi feito com ele.");
    }
}

}  // namespace quiravel
