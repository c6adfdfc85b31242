/*
 * Finds the environment a coupon's document names, compares it with the monitor's, and words the
 * log line for a coupon left alone. A missing environment travels as an empty optional: the
 * comparison then accepts only a production monitor, and the text says the document names none.
 */
#include "app/cupom/contexto/AmbienteDoDocumento.h"

#include <exception>

#include "collection/Leitor.h"

namespace quiravel {
namespace {

std::string NomeDoAmbiente(zori::TpcnTipoAmbiente Ambiente) {
    return (Ambiente == zori::TpcnTipoAmbiente::taProducao ? "produção" : "homologação") + std::string(" (tpAmb ") +
           zori::TpAmbToStr(Ambiente) + ")";
}

}  // namespace

std::optional<zori::TpcnTipoAmbiente> AmbienteDoDocumento(std::string_view XML) {
    try {
        zori::TLeitor leitor;
        leitor.Arquivo = std::string(XML);
        // Both groups must be found, the outer one first, before tpAmb is read; otherwise the
        // result is empty, not a default environment.
        if (leitor.rExtrai(1, "infNFe").empty() || leitor.rExtrai(2, "ide").empty()) return std::nullopt;
        bool conhecido = false;
        const zori::TpcnTipoAmbiente ambiente =
            zori::StrToTpAmb(conhecido, leitor.rCampo(zori::TpcnTipoCampo::tcStr, "tpAmb").Texto());
        // The conversion returns a value even for an unknown code, so only the flag tells whether
        // it counts.
        if (conhecido) return ambiente;
    } catch (const std::exception&) {
        // A text the reader refuses names no environment.
    }
    return std::nullopt;
}

bool DoAmbiente(std::optional<zori::TpcnTipoAmbiente> Documento, zori::TpcnTipoAmbiente Monitor) {
    if (!Documento) return Monitor == zori::TpcnTipoAmbiente::taProducao;
    return *Documento == Monitor;
}

std::string TextoDeOutroAmbiente(std::optional<zori::TpcnTipoAmbiente> Documento, zori::TpcnTipoAmbiente Monitor) {
    const std::string documento = Documento ? "O documento do cupom é do ambiente de " + NomeDoAmbiente(*Documento)
                                            : std::string("O cupom não tem documento que diga o seu ambiente");
    return documento + " e este monitor trabalha em " + NomeDoAmbiente(Monitor) +
           ": o cupom não é consultado, cancelado nem inutilizado por ele.";
}

}  // namespace quiravel
