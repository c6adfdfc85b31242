#pragma once
// The command line of the double's program.
#include <filesystem>
#include <string>

namespace zori::autoridade {

struct TOpcoes {
    bool ajuda = false;
    std::filesystem::path schemas;
    std::filesystem::path pki;
    std::filesystem::path certificado, chave, ca;
    // Revocation lists (PEM) of the trusted authorities; empty: none.
    std::filesystem::path crl;
    int porta = 0;
    int portaControle = 0;
    std::filesystem::path arquivoPortas;
    int ambiente = 2;
    std::string uf = "SP";
    int emProcessamento = 0;
    int tMed = 1;
    int consumoIndevido = 0;
    // "ID:CODE", and CNPJs or CPFs separated by commas.
    std::string csc;
    std::string cadastro;
    // "aceita" or "recusada": what the state does with a late contingency.
    std::string contingenciaAtrasada = "aceita";
    // "587,588": the optional rules switched on.
    std::string regrasOpcionais;
    std::filesystem::path tabelaBase, tabelaSaida;
    bool nomesSoap = false;
    std::filesystem::path gerarPki;
    std::string titular = "FARMACIA DEMONSTRACAO LTDA:11222333000181";
    std::string senhaPfx = "1234";
};

extern const char* const kUso;

// Throws std::invalid_argument with the reason for a command line it cannot take.
TOpcoes LerOpcoes(int argc, const char* const* argv);

struct TConfiguracao;
// The settings the command line gives as texts (CSC, registry, late contingency, optional
// rules) into the configuration; throws std::invalid_argument for one it cannot take.
void DefinirAjustes(TConfiguracao& Configuracao, const TOpcoes& o);

}  // namespace zori::autoridade
