#pragma once
// The 44-digit access key of an electronic fiscal document as a value: read once from the
// text it arrives in, refused there when it is no key, and taken apart by the one table of
// where each part lies. The fiscal utilities' extractors, which also read texts that are no
// whole key (short, with a prefix or with separators), read through the same table
// (model/VerificacaoChave.h).
//
//   positions  1-2 state code   3-6 YYMM     7-20 issuer CNPJ (or CPF, zero-filled)
//             21-22 model      23-25 series 26-34 number   35 emission type
//             36-43 numeric code (or site digit + 7-digit code)      44 check digit
//   model 59: 23-31 series (the equipment)   32-37 number   38-43 numeric code
#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace zori {

// A text that had to be a key and is none. what() is
//   Chave "<the text as given>" inválida.
class EChaveAcessoInvalida : public EZORiException {
public:
    using EZORiException::EZORiException;
};

// Where a part lies in the key: its first position (from 1) and its length.
struct TCampoChave {
    std::size_t Posicao;
    std::size_t Tamanho;
};

// The parts of a key. A part the digits do not hold, or that is no number, reads 0 (or
// empty); the model decides the widths of the series, number and numeric code.
struct TPartesChave {
    int cUF = 0;
    int Ano = 0;  // two digits
    int Mes = 0;
    std::string CNPJCPF;  // the issuer: 14-digit CNPJ or 11-digit CPF (see auxiliar::EmitenteDaChave)
    int Modelo = 0;
    int Serie = 0;
    int Numero = 0;
    int TipoEmissao = 0;  // 0 for model 59, which has none
    int Codigo = 0;       // the numeric code: 8 digits, 7 after a site digit (62, 66, 99), 6 for 59
    int Digito = 0;

    bool operator==(const TPartesChave&) const = default;
};

class TChaveAcesso {
public:
    static constexpr std::size_t kDigitos = 44;
    // What precedes the digits in the document's Id and in the store's CHAVENFE.
    static constexpr std::string_view kPrefixo = "NFe";

    // The places of the parts (see the table above).
    static constexpr TCampoChave kUF{1, 2};
    static constexpr TCampoChave kAnoMes{3, 4};
    static constexpr TCampoChave kCNPJ{7, 14};
    static constexpr TCampoChave kCPF{10, 11};
    static constexpr TCampoChave kModelo{21, 2};
    static constexpr TCampoChave kSerie{23, 3};
    static constexpr TCampoChave kNumero{26, 9};
    // The first digit of the number: 2 when a document the tax office issues (emission type
    // 3) has a person as its issuer.
    static constexpr TCampoChave kIndicadorNFF{30, 1};
    static constexpr TCampoChave kTipoEmissao{35, 1};
    static constexpr TCampoChave kCodigo{36, 8};
    // Models 62, 66 and 99, and a key built for an authoriser's site: a site digit, then a
    // 7-digit code.
    static constexpr TCampoChave kSiteAutorizador{36, 1};
    static constexpr TCampoChave kCodigoAposSite{37, 7};
    static constexpr TCampoChave kSerieSAT{23, 9};
    static constexpr TCampoChave kNumeroSAT{32, 6};
    static constexpr TCampoChave kCodigoSAT{38, 6};

    // Reads a key written as its 44 digits, with "NFe" before them or not, and with blanks,
    // dots, hyphens or slashes between them. Anything else is no key: fewer or more digits, a
    // letter or another sign, or a last digit that is not the check digit of the 43 before
    // it. Raises EChaveAcessoInvalida for a text that is no key.
    explicit TChaveAcesso(std::string_view Texto);
    // The same reading; nothing for a text that is no key. Never raises.
    static std::optional<TChaveAcesso> Ler(std::string_view Texto);

    // The two forms the store keeps a key in: the 44 digits (the record tables, the kept
    // copies' names, the authority's requests) and "NFe" followed by them (the document's
    // Id, CHAVENFE).
    const std::string& Digitos() const { return FDigitos; }
    std::string ComPrefixo() const { return std::string(kPrefixo) + FDigitos; }

    const TPartesChave& Partes() const { return FPartes; }

    // What the full key check asks beyond the reading: a state code of the table (the 27
    // states, 90 and 91), a month 01 to 12, and an issuer CNPJ or CPF that passes its check.
    // A key the authority refuses may still read (a key of state "00", say).
    bool Valida() const;

    friend bool operator==(const TChaveAcesso& a, const TChaveAcesso& b) { return a.FDigitos == b.FDigitos; }
    friend std::strong_ordering operator<=>(const TChaveAcesso& a, const TChaveAcesso& b) {
        return a.FDigitos <=> b.FDigitos;
    }

    // The series 910-969 of models 55 and 65: reserved for issuers that are persons, whose
    // key carries a CPF.
    static bool SerieDePessoaFisica(int Serie) { return Serie >= 910 && Serie <= 969; }

    // The check digit of the key's first 43 digits: modulus 11 with the weights 2 to 9
    // from the right, 0 for a remainder of 0 or 1.
    static int DigitoVerificador(std::string_view Corpo);

private:
    // Digitos: 44 digits whose check digit was verified.
    struct TDigitosLidos {
        std::string Digitos;
    };
    explicit TChaveAcesso(TDigitosLidos Lidos);

    std::string FDigitos;
    TPartesChave FPartes;
};

}  // namespace zori
