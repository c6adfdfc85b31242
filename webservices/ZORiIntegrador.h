#pragma once
// TZORiIntegrador: the client of a local fiscal integrator program, through which the web
// services send their envelopes instead of HTTPS when one is attached to the component.
// This is the part the web services use; the exchange with the integrator program itself
// (command files, sessions, time-outs) belongs to the descendant that implements Enviar.
#include <string>
#include <string_view>
#include <vector>

namespace zori {

class TZORiIntegrador {
public:
    virtual ~TZORiIntegrador() = default;

    // Empties NomeMetodo, NomeComponente and Parametros (not Respostas).
    virtual void Clear();
    // NomeMetodo becomes the name, with "H" in front for the test environment.
    virtual void SetNomeMetodo(std::string_view ANomeMetodo, bool Homologacao);
    // Runs one command with the parameters set and returns the integrator's answer, leaving
    // it split at each "|" in Respostas.
    virtual std::string Enviar(bool AdicionarNumeroSessao) = 0;

    // Sets a parameter (name=value, in order of first setting); setting a name again
    // replaces its value in place.
    void SetParametro(std::string_view Nome, std::string_view Valor);
    // The value of a parameter, or empty.
    std::string Parametro(std::string_view Nome) const;
    const std::vector<std::string>& Parametros() const { return FParametros; }

    std::string NomeComponente;
    std::string NomeMetodo;
    std::vector<std::string> Respostas;

private:
    std::vector<std::string> FParametros;
};

}  // namespace zori
