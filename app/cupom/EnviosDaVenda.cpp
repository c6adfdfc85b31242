#include "app/cupom/EnviosDaVenda.h"

#include <algorithm>
#include <exception>

#include "app/cupom/AutoridadeNFCe.h"
#include "app/cupom/DecisoesCupom.h"

namespace quiravel {
namespace {

// The sale a copy's document holds, with the till's instant the copy files. An earlier
// version's copy files none: its document's own instant stands, unless the store dates each
// send anew, when the till's instant is not known.
std::optional<TVenda> VendaDoEnvio(const TEnvioGuardado& Envio, const TVenda& DaLinha) {
    std::optional<TVenda> venda = LerVenda(Envio.XML);
    if (!venda) return venda;
    if (!Envio.Emissao.empty())
        venda->Emissao = Envio.Emissao;
    else if (DaLinha.EnviosRedatados)
        venda->Emissao.clear();
    return venda;
}

// Issuer, model, series, environment and content: all of the sale but the number and the
// instant, which a monitor's own document of it may carry otherwise.
bool MesmaVendaSalvoNumeroEInstante(const TVenda& A, const TVenda& B) {
    return A.CNPJ == B.CNPJ && A.Modelo == B.Modelo && A.Serie == B.Serie && A.Ambiente == B.Ambiente &&
           A.Conteudo == B.Conteudo;
}

}  // namespace

std::optional<TVenda> VendaDaLinha(IAmbienteDoCupom& Ambiente, std::string_view XMLNFE, bool LojaRedataEnvios) {
    std::optional<TVenda> venda = LerVenda(XMLNFE);
    if (!venda) return venda;
    venda->EnviosRedatados = LojaRedataEnvios;
    if (venda->Digest.empty()) return venda;
    for (const TEnvioGuardado& envio : Ambiente.EnviosGuardados(*venda)) {
        if (envio.Emissao.empty()) continue;
        const std::optional<TVenda> enviada = LerVenda(envio.XML);
        if (enviada && enviada->Digest == venda->Digest && MesmaVendaSalvoNumeroEInstante(*enviada, *venda)) {
            venda->Emissao = envio.Emissao;
            return venda;
        }
    }
    if (!LojaRedataEnvios || !(venda->Processada || venda->Renumerada())) return venda;
    const std::optional<std::string> guardada = venda->Chave ? Ambiente.EmissaoAutorizada(*venda->Chave) : std::nullopt;
    venda->Emissao = guardada.value_or(std::string());
    return venda;
}

std::vector<TEnvioDaVenda> EnviosDaVenda(IAmbienteDoCupom& Ambiente, const TVenda& Venda) {
    std::vector<TEnvioDaVenda> envios;
    for (TEnvioGuardado& envio : Ambiente.EnviosGuardados(Venda)) {
        const std::optional<TVenda> enviada = VendaDoEnvio(envio, Venda);
        if (enviada && enviada->Chave && MesmaVenda(Venda, *enviada)) envios.push_back({std::move(envio), *enviada});
    }
    return envios;
}

std::string EnviadoComDigest(IAmbienteDoCupom& Ambiente, const TVenda& Venda, const zori::TChaveAcesso& Chave,
                             const std::string& Digest) {
    if (Digest.empty()) return {};
    for (const TEnvioDaVenda& envio : EnviosDaVenda(Ambiente, Venda))
        if (envio.Venda.Chave == Chave && envio.Venda.Digest == Digest) return envio.Guardado.XML;
    return {};
}

std::vector<zori::TChaveAcesso> ChavesEnviadas(IAmbienteDoCupom& Ambiente, const TVenda& Venda) {
    std::vector<zori::TChaveAcesso> chaves;
    for (const TEnvioDaVenda& envio : EnviosDaVenda(Ambiente, Venda)) chaves.push_back(*envio.Venda.Chave);
    std::sort(chaves.begin(), chaves.end());
    chaves.erase(std::unique(chaves.begin(), chaves.end()), chaves.end());
    return chaves;
}

void DescartarEnviados(IAmbienteDoCupom& Ambiente, const TVenda& Venda, const zori::TChaveAcesso& Chave) {
    if (!Venda.Emissao.empty()) {
        try {
            Ambiente.GuardarEmissaoAutorizada(Chave, Venda.Emissao);
        } catch (const std::exception& e) {
            Ambiente.DoSaveLog("O instante de emissão da venda autorizada sob a chave " + Chave.Digitos() +
                               " não pôde ser guardado: " + e.what());
        }
    }
    for (const TEnvioDaVenda& envio : EnviosDaVenda(Ambiente, Venda))
        if (envio.Venda.Chave == Chave) Ambiente.DescartarEnvio(envio.Guardado);
}

void AfastarEnviosDeOutrasVendas(IAmbienteDoCupom& Ambiente, IAutoridadeNFCe& Autoridade,
                                 const std::optional<TVenda>& Venda) {
    if (!Venda) return;
    for (const TEnvioGuardado& envio : Ambiente.EnviosGuardados(*Venda)) {
        if (!envio.DaLinha) continue;
        // A copy not shown to be another sale (SP and CE date each send, and an earlier version
        // filed no till's instant) may be this sale's: it is neither used nor moved.
        const std::optional<TVenda> enviada = VendaDoEnvio(envio, *Venda);
        if (enviada && !OutraVenda(*Venda, *enviada)) continue;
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
        Ambiente.DoSaveLog("O envio guardado " + envio.Arquivo.string() +
                           " não é da venda deste cupom, e nenhum cupom o tem (" + sobre +
                           "): foi afastado para SEM_CUPOM, e nada foi feito com ele.");
        Ambiente.AfastarEnvio(envio);
    }
}

}  // namespace quiravel
