#pragma once
// The data of one certificate, as the cryptographic back ends read it: serial number,
// thumbprint, subject and issuer, the holder's name and CNPJ or CPF, the issuing
// authority, validity, type and the certificate itself (DER in Base64).
#include "platform/DateTime.h"
#include "security/SSLTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zori {

class TDadosCertificado {
public:
    TDadosCertificado() { Clear(); }

    // Empties the texts, zeroes the dates and sets the type to tpcDesconhecido.
    void Clear();

    const std::string& ThumbPrint() const { return FThumbPrint; }
    void SetThumbPrint(std::string_view v) { FThumbPrint = v; }
    // Issuing authority, derived from IssuerName.
    const std::string& Certificadora() const { return FCertificadora; }
    void SetCertificadora(std::string_view v) { FCertificadora = v; }
    // Holder's CNPJ (14 digits) or CPF (11 digits), derived from SubjectName; a back end
    // may fill it from a certificate extension when the subject yields none.
    const std::string& CNPJ() const { return FCNPJ; }
    void SetCNPJ(std::string_view v) { FCNPJ = v; }
    // End of validity, local time.
    TDateTime DataVenc() const { return FDataVenc; }
    void SetDataVenc(TDateTime v) { FDataVenc = v; }
    const std::string& IssuerName() const { return FIssuerName; }
    // Stores the name and derives Certificadora from it.
    void SetIssuerName(std::string_view v);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(std::string_view v) { FNumeroSerie = v; }
    const std::string& RazaoSocial() const { return FRazaoSocial; }
    void SetRazaoSocial(std::string_view v) { FRazaoSocial = v; }
    const std::string& SubjectName() const { return FSubjectName; }
    // Stores the name and derives RazaoSocial and CNPJ from it.
    void SetSubjectName(std::string_view v);
    TSSLTipoCertificado Tipo() const { return FTipo; }
    void SetTipo(TSSLTipoCertificado v) { FTipo = v; }
    const std::string& DERBase64() const { return FDER64base; }
    void SetDERBase64(std::string_view v) { FDER64base = v; }
    // Start of validity, local time.
    TDateTime DataInicioValidade() const { return FDataInicioValidade; }
    void SetDataInicioValidade(TDateTime v) { FDataInicioValidade = v; }

private:
    std::string FThumbPrint;
    std::string FCertificadora;
    std::string FCNPJ;
    TDateTime FDataVenc;
    std::string FIssuerName;
    std::string FNumeroSerie;
    std::string FRazaoSocial;
    std::string FSubjectName;
    TSSLTipoCertificado FTipo = TSSLTipoCertificado::tpcDesconhecido;
    std::string FDER64base;
    TDateTime FDataInicioValidade;
};

// The rules that derive the holder's and issuer's data from distinguished names printed
// as "C=BR, O=ICP-Brasil, ..., CN=EMPRESA LTDA:12345678000195". Positions count from the
// first "CN=" of the text.
namespace nomecertificado {
// The text after "CN=" up to the next ":", else the next ",", else the end (not trimmed).
std::string RazaoSocial(std::string_view SubjectName);
// The 14 characters after the ":" that follows "CN=", digits only, kept when they are a
// valid CNPJ or else a valid CPF; otherwise empty.
std::string CNPJ(std::string_view SubjectName);
// The issuer's text after "CN=" up to the next "RFB", else the next ",", else the end;
// trimmed.
std::string Certificadora(std::string_view IssuerName);
}  // namespace nomecertificado

// An owning list of certificate records, filled from a certificate store.
class TListaCertificados {
public:
    // Creates an empty record, appends it and returns it.
    TDadosCertificado& New();
    TDadosCertificado& Add() { return New(); }
    std::size_t Count() const { return FItems.size(); }
    TDadosCertificado& Items(std::size_t i) { return *FItems.at(i); }
    const TDadosCertificado& Items(std::size_t i) const { return *FItems.at(i); }
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TDadosCertificado>> FItems;
};

}  // namespace zori
