/*
 * Derives the holder's and issuer's fields of a certificate record from its distinguished names.
 * The two name setters run the parsing functions below and overwrite what was derived before, so a
 * value a back end puts in by hand has to come after the name it belongs to. Parsing is plain text
 * search, and a name without "CN=" yields empty results.
 */
#include "security/DadosCertificado.h"

#include "model/ConferenciaCampos.h"
#include "platform/StrUtils.h"

namespace zori {

void TDadosCertificado::Clear() {
    FThumbPrint.clear();
    FCertificadora.clear();
    FCNPJ.clear();
    FDataVenc = TDateTime();
    FIssuerName.clear();
    FNumeroSerie.clear();
    FRazaoSocial.clear();
    FSubjectName.clear();
    FTipo = TSSLTipoCertificado::tpcDesconhecido;
    FDER64base.clear();
    FDataInicioValidade = TDateTime();
}

void TDadosCertificado::SetSubjectName(std::string_view v) {
    // The same name again changes nothing, so a CNPJ filled in through SetCNPJ survives a repeated
    // call.
    if (v == FSubjectName) return;
    FSubjectName = v;
    FRazaoSocial = nomecertificado::RazaoSocial(v);
    FCNPJ = nomecertificado::CNPJ(v);
}

void TDadosCertificado::SetIssuerName(std::string_view v) {
    if (v == FIssuerName) return;
    FIssuerName = v;
    FCertificadora = nomecertificado::Certificadora(v);
}

namespace nomecertificado {
namespace {

constexpr std::string_view kCN = "CN=";

// The text from `start` up to the first of the terminators that occurs (tried in order),
// or to the end.
std::string_view AteOPrimeiro(std::string_view text, std::size_t start, std::initializer_list<std::string_view> fins) {
    // The order of the list decides, not the position: an earlier terminator wins even when a
    // later one stands closer to start.
    for (std::string_view fim : fins) {
        const std::size_t p = text.find(fim, start);
        if (p != std::string_view::npos) return text.substr(start, p - start);
    }
    return text.substr(start);
}

}  // namespace

std::string RazaoSocial(std::string_view SubjectName) {
    const std::size_t cn = SubjectName.find(kCN);
    if (cn == std::string_view::npos) return {};
    return std::string(AteOPrimeiro(SubjectName, cn + kCN.size(), {":", ","}));
}

std::string CNPJ(std::string_view SubjectName) {
    const std::size_t cn = SubjectName.find(kCN);
    if (cn == std::string_view::npos) return {};
    const std::size_t colon = SubjectName.find(':', cn + kCN.size());
    if (colon == std::string_view::npos) return {};
    // A CPF is shorter than the 14 characters taken: "12345678909, OU=X" is cut to "12345678909,
    // O", and dropping the non-digits leaves 11 digits to validate.
    const std::string numero = OnlyNumber(SubjectName.substr(colon + 1, 14));
    if (auxiliar::ValidarCNPJ(numero) || auxiliar::ValidarCPF(numero)) return numero;
    return {};
}

std::string Certificadora(std::string_view IssuerName) {
    const std::size_t cn = IssuerName.find(kCN);
    if (cn == std::string_view::npos) return {};
    return Trim(AteOPrimeiro(IssuerName, cn + kCN.size(), {"RFB", ","}));
}

}  // namespace nomecertificado

TDadosCertificado& TListaCertificados::New() {
    // Records are held by pointer, so references handed out earlier stay valid when the vector
    // grows.
    FItems.push_back(std::make_unique<TDadosCertificado>());
    return *FItems.back();
}

}  // namespace zori
