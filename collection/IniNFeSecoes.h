/*
 * Binds the members of the document model to their INI keys, one constexpr array per group of
 * values. A row names its member as a template argument and carries the key to write, the names to
 * read and, where there is one, a default given as text. Enumerations also pass a pair of
 * converters, one for each direction. Wrappers narrow a row to one direction or to a condition on
 * writing, and the PIS and COFINS conditions go through one classifier of the CST text. The tables
 * are constants and hold no state, so a walk needs only the table and an object of its group type.
 */
#pragma once
// The keys of every section of a document's INI form, one table per section (rows as in
// collection/IniNFeCampos.h), in the order the writer writes them. The writer
// (collection/IniNFeEscrita.h) and the reader (collection/IniNFeLeitura.h) walk the same
// tables; what decides whether a section exists, how lists are numbered and which
// defaults come from the configuration lives with each of them.
//
// The first name read is the current one; the others are the names of older producers,
// which the reader still accepts.
#include <array>
#include <string_view>

#include "collection/IniNFeCampos.h"
#include "model/NFe.h"

namespace zori::ini {

// ---- Frame, identification and parties ------------------------------------------------------

// The version is read with the configured one as its default, by the reader itself.
inline constexpr std::array cCamposInfNFe = std::to_array<TCampo<TInfNFe>>({
    SoEscrita(Texto<&TInfNFe::ID>("ID")),
    SoEscrita(Decimal<&TInfNFe::Versao>("Versao")),
});

// The environment and the emission type are read with the configured ones as defaults, by
// the reader itself; cUF is taken from the issuer's state instead.
inline constexpr std::array cCamposIde = std::to_array<TCampo<TIde>>({
    SoEscrita(Inteiro<&TIde::cUF>("cUF")),
    Inteiro<&TIde::cNF>("cNF", "cNF|Codigo"),
    Texto<&TIde::natOp>("natOp", "natOp|NaturezaOperacao"),
    Codigo<IndpagToStr, StrToIndpag, &TIde::indPag>("indPag", "indPag|FormaPag", "0"),
    Inteiro<&TIde::modelo>("Modelo", "mod|Modelo", "65"),
    Inteiro<&TIde::serie>("Serie", "", "1"),
    Inteiro<&TIde::nNF>("nNF", "nNF|Numero"),
    DataHora<&TIde::dEmi>("dhEmi", "dhEmi|dEmi|Emissao"),
    DataHora<&TIde::dSaiEnt>("dhSaiEnt", "dhSaiEnt|dSaiEnt|Saida"),
    SoLeitura(DataHora<&TIde::hSaiEnt>("hSaiEnt")),
    Codigo<tpNFToStr, StrToTpNF, &TIde::tpNF>("tpNF", "tpNF|Tipo", "1"),
    Codigo<DestinoOperacaoToStr, StrToDestinoOperacao, &TIde::idDest>("idDest", "", "1"),
    Inteiro<&TIde::cMunFG>("cMunFG"),
    SoEscrita(Codigo<TpAmbToStr, StrToTpAmb, &TIde::tpAmb>("tpAmb")),
    Codigo<TpImpToStr, StrToTpImp, &TIde::tpImp>("tpImp", "", "1"),
    SoEscrita(Codigo<TpEmisToStr, StrToTpEmis, &TIde::tpEmis>("tpemis")),
    Codigo<FinNFeToStr, StrToFinNFe, &TIde::finNFe>("finNFe", "finNFe|Finalidade", "0"),
    Codigo<ConsumidorFinalToStr, StrToConsumidorFinal, &TIde::indFinal>("indFinal", "", "0"),
    Codigo<PresencaCompradorToStr, StrToPresencaComprador, &TIde::indPres>("indPres", "", "0"),
    Codigo<IndIntermedToStr, StrToIndIntermed, &TIde::indIntermed>("indIntermed"),
    Codigo<procEmiToStr, StrToprocEmi, &TIde::procEmi>("procEmi", "", "0"),
    Texto<&TIde::verProc>("verProc", "", "ZORiNFe"),
    DataHora<&TIde::dhCont>("dhCont"),
    Texto<&TIde::xJust>("xJust"),
});

// A referenced document, by its kind (the Tipo key names it).
inline constexpr std::array cCamposRefNFe = std::to_array<TCampo<TNFrefCollectionItem>>({
    Texto<&TNFrefCollectionItem::refNFe>("refNFe"),
});
// Same item type as cCamposRefNFe and cCamposRefCTe but another member. The three single keys stay
// in separate tables because a reference is of one kind; in one merged table a reference of one
// kind would also get the keys of the other two.
inline constexpr std::array cCamposRefNFeSig = std::to_array<TCampo<TNFrefCollectionItem>>({
    Texto<&TNFrefCollectionItem::refNFeSig>("refNFeSig"),
});
// The rows take the TRefNF group and not the collection item that the neighbouring tables take, so
// the walk has to be handed that group. The model is written as Modelo, while mod comes first on
// reading: a form with both mod=1 and Modelo=4 gives 1.
inline constexpr std::array cCamposRefNF = std::to_array<TCampo<TRefNF>>({
    Inteiro<&TRefNF::cUF>("cUF"),
    Texto<&TRefNF::AAMM>("AAMM"),
    Texto<&TRefNF::CNPJ>("CNPJ"),
    Inteiro<&TRefNF::modelo>("Modelo", "mod|Modelo"),
    Inteiro<&TRefNF::serie>("Serie"),
    Inteiro<&TRefNF::nNF>("nNF"),
});
// Close to cCamposRefNF but not interchangeable with it. The model is a text here, so "04" stays
// "04", where the integer row of cCamposRefNF would hold 4. The taxpayer's number has one member
// for either kind and is written under CNPJ, whichever it holds; reading tries CNPJ, then CNPJCPF,
// then CPF.
inline constexpr std::array cCamposRefNFP = std::to_array<TCampo<TRefNFP>>({
    Inteiro<&TRefNFP::cUF>("cUF"),
    Texto<&TRefNFP::AAMM>("AAMM"),
    Texto<&TRefNFP::CNPJCPF>("CNPJ", "CNPJ|CNPJCPF|CPF"),
    Texto<&TRefNFP::IE>("IE"),
    Texto<&TRefNFP::modelo>("Modelo", "mod|Modelo"),
    Inteiro<&TRefNFP::serie>("Serie"),
    Inteiro<&TRefNFP::nNF>("nNF"),
});
// Takes the collection item itself, like cCamposRefNFe, since the key is a plain text of the item
// and not a group of its own.
inline constexpr std::array cCamposRefCTe = std::to_array<TCampo<TNFrefCollectionItem>>({
    Texto<&TNFrefCollectionItem::refCTe>("refCTe"),
});
// The writer's own "modelo" is read too, so the model of a coupon it wrote comes back.
inline constexpr std::array cCamposRefECF = std::to_array<TCampo<TRefECF>>({
    Codigo<ECFModRefToStr, StrToECFModRef, &TRefECF::modelo>("modelo", "mod|ModECF|modelo"),
    Texto<&TRefECF::nECF>("nECF"),
    Texto<&TRefECF::nCOO>("nCOO"),
});

// The number is written as CNPJCPF but looked up first as CNPJ, so someone who adds a CNPJ key to
// a written form overrides the CNPJCPF already there. The default of CRT is the code's text, "3",
// and not an enumeration member, so it has to be a text that StrToCRT knows. The issuer's address
// is not here: its rows are in cCamposEndereco.
inline constexpr std::array cCamposEmit = std::to_array<TCampo<TEmit>>({
    Texto<&TEmit::CNPJCPF>("CNPJCPF", "CNPJ|CNPJCPF|CPF"),
    Texto<&TEmit::xNome>("xNome", "xNome|Razao"),
    Texto<&TEmit::xFant>("xFant", "xFant|Fantasia"),
    Texto<&TEmit::IE>("IE"),
    Texto<&TEmit::IEST>("IEST"),
    Texto<&TEmit::IM>("IM"),
    Texto<&TEmit::CNAE>("CNAE"),
    Codigo<CRTToStr, StrToCRT, &TEmit::CRT>("CRT", "", "3"),
});

// The address of the issuer and of the recipient; the street number and complement keep
// the document's default unless a value is given.
inline constexpr std::array cCamposEndereco = std::to_array<TCampo<TEnderecoNFe>>({
    Texto<&TEnderecoNFe::xLgr>("xLgr", "xLgr|Logradouro"),
    MantendoPadrao(Texto<&TEnderecoNFe::nro>("nro", "nro|Numero")),
    MantendoPadrao(Texto<&TEnderecoNFe::xCpl>("xCpl", "xCpl|Complemento")),
    Texto<&TEnderecoNFe::xBairro>("xBairro", "xBairro|Bairro"),
    Inteiro<&TEnderecoNFe::cMun>("cMun", "cMun|CidadeCod"),
    Texto<&TEnderecoNFe::xMun>("xMun", "xMun|Cidade"),
    Texto<&TEnderecoNFe::UF>("UF"),
    Inteiro<&TEnderecoNFe::CEP>("CEP"),
    Inteiro<&TEnderecoNFe::cPais>("cPais", "cPais|PaisCod", "1058"),
    Texto<&TEnderecoNFe::xPais>("xPais", "xPais|Pais", "BRASIL"),
    Texto<&TEnderecoNFe::fone>("Fone"),
});

// No row has an older name or a default, so the key written is also the one looked up. Both dates
// use the Data row and not the DataHora row that cCamposIde has for its own dEmi; copying a row
// between the two tables would change the format of the value.
inline constexpr std::array cCamposAvulsa = std::to_array<TCampo<TAvulsa>>({
    Texto<&TAvulsa::CNPJ>("CNPJ"),
    Texto<&TAvulsa::xOrgao>("xOrgao"),
    Texto<&TAvulsa::matr>("matr"),
    Texto<&TAvulsa::xAgente>("xAgente"),
    Texto<&TAvulsa::fone>("fone"),
    Texto<&TAvulsa::UF>("UF"),
    Texto<&TAvulsa::nDAR>("nDAR"),
    Data<&TAvulsa::dEmi>("dEmi"),
    Decimal<&TAvulsa::vDAR>("vDAR"),
    Texto<&TAvulsa::repEmi>("repEmi"),
    Data<&TAvulsa::dPag>("dPag"),
});

// idEstrangeiro is written only when it has a value, so an ordinary recipient's section does not
// show the key at all. The condition looks at the object being written and does not limit reading.
// CNPJCPF has no such condition and is written beside it, even when empty. An absent indIEDest is
// read as code "1".
inline constexpr std::array cCamposDest = std::to_array<TCampo<TDest>>({
    EscritoSe(Texto<&TDest::idEstrangeiro>("idEstrangeiro"), [](const TDest& d) { return !d.idEstrangeiro.empty(); }),
    Texto<&TDest::CNPJCPF>("CNPJCPF", "CNPJ|CNPJCPF|CPF"),
    Texto<&TDest::xNome>("xNome", "xNome|NomeRazao"),
    Codigo<indIEDestToStr, StrToindIEDest, &TDest::indIEDest>("indIEDest", "", "1"),
    Texto<&TDest::IE>("IE"),
    Texto<&TDest::ISUF>("ISUF"),
    Texto<&TDest::IM>("IM"),
    Texto<&TDest::Email>("Email"),
});

// A pick-up or delivery place, every field of it (the reader finds each one).
inline constexpr std::array cCamposLocal = std::to_array<TCampo<TLocalNFe>>({
    Texto<&TLocalNFe::CNPJCPF>("CNPJCPF", "CNPJ|CNPJCPF|CPF"),
    Texto<&TLocalNFe::xLgr>("xLgr"),
    Texto<&TLocalNFe::nro>("nro"),
    Texto<&TLocalNFe::xCpl>("xCpl"),
    Texto<&TLocalNFe::xBairro>("xBairro"),
    Inteiro<&TLocalNFe::cMun>("cMun"),
    Texto<&TLocalNFe::xMun>("xMun"),
    Texto<&TLocalNFe::UF>("UF"),
    Texto<&TLocalNFe::xNome>("xNome"),
    Inteiro<&TLocalNFe::CEP>("CEP"),
    Inteiro<&TLocalNFe::cPais>("cPais", "cPais|PaisCod", "1058"),
    Texto<&TLocalNFe::xPais>("xPais", "xPais|Pais", "BRASIL"),
    Texto<&TLocalNFe::fone>("Fone"),
    Texto<&TLocalNFe::Email>("Email"),
    Texto<&TLocalNFe::IE>("IE"),
});

// ---- The item ---------------------------------------------------------------------------------

// The tributary unit, quantity and price default to the commercial ones: the reader reads
// them itself.
inline constexpr std::array cCamposProduto = std::to_array<TCampo<TDetCollectionItem>>({
    SoEscrita(Inteiro<&TDetCollectionItem::Prod, &TProd::nItem>("nItem")),
    Texto<&TDetCollectionItem::infAdProd>("infAdProd"),
    Texto<&TDetCollectionItem::Prod, &TProd::cProd>("cProd", "cProd|Codigo"),
    MantendoPadrao(Texto<&TDetCollectionItem::Prod, &TProd::cEAN>("cEAN", "cEAN|EAN")),
    Texto<&TDetCollectionItem::Prod, &TProd::cBarra>("cBarra"),
    Texto<&TDetCollectionItem::Prod, &TProd::xProd>("xProd", "xProd|Descricao"),
    Texto<&TDetCollectionItem::Prod, &TProd::NCM>("NCM"),
    Texto<&TDetCollectionItem::Prod, &TProd::CEST>("CEST"),
    Codigo<IndEscalaToStr, StrToIndEscala, &TDetCollectionItem::Prod, &TProd::indEscala>("indEscala"),
    Texto<&TDetCollectionItem::Prod, &TProd::CNPJFab>("CNPJFab"),
    Texto<&TDetCollectionItem::Prod, &TProd::cBenef>("cBenef"),
    Texto<&TDetCollectionItem::Prod, &TProd::EXTIPI>("EXTIPI"),
    Texto<&TDetCollectionItem::Prod, &TProd::CFOP>("CFOP"),
    Texto<&TDetCollectionItem::Prod, &TProd::uCom>("uCom", "uCom|Unidade"),
    Decimal<&TDetCollectionItem::Prod, &TProd::qCom>("qCom", "qCom|Quantidade"),
    Decimal<&TDetCollectionItem::Prod, &TProd::vUnCom>("vUnCom", "vUnCom|ValorUnitario"),
    Decimal<&TDetCollectionItem::Prod, &TProd::vProd>("vProd", "vProd|ValorTotal"),
    MantendoPadrao(Texto<&TDetCollectionItem::Prod, &TProd::cEANTrib>("cEANTrib")),
    Texto<&TDetCollectionItem::Prod, &TProd::cBarraTrib>("cBarraTrib"),
    SoEscrita(Texto<&TDetCollectionItem::Prod, &TProd::uTrib>("uTrib")),
    SoEscrita(Decimal<&TDetCollectionItem::Prod, &TProd::qTrib>("qTrib")),
    SoEscrita(Decimal<&TDetCollectionItem::Prod, &TProd::vUnTrib>("vUnTrib")),
    Decimal<&TDetCollectionItem::Prod, &TProd::vFrete>("vFrete"),
    Decimal<&TDetCollectionItem::Prod, &TProd::vSeg>("vSeg"),
    Decimal<&TDetCollectionItem::Prod, &TProd::vDesc>("vDesc", "vDesc|ValorDesconto"),
    Decimal<&TDetCollectionItem::Prod, &TProd::vOutro>("vOutro"),
    Codigo<indTotToStr, StrToindTot, &TDetCollectionItem::Prod, &TProd::IndTot>("IndTot", "", "1"),
    Texto<&TDetCollectionItem::Prod, &TProd::xPed>("xPed"),
    Texto<&TDetCollectionItem::Prod, &TProd::nItemPed>("nItemPed"),
    Texto<&TDetCollectionItem::Prod, &TProd::nFCI>("nFCI"),
    Texto<&TDetCollectionItem::Prod, &TProd::nRECOPI>("nRECOPI"),
    Decimal<&TDetCollectionItem::pDevol>("pDevol"),
    Decimal<&TDetCollectionItem::vIPIDevol>("vIPIDevol"),
    Decimal<&TDetCollectionItem::Imposto, &TImposto::vTotTrib>("vTotTrib"),
});

// A single row, so that a list whose items hold just one text goes through the same walk as the
// larger sections.
inline constexpr std::array cCamposNVE = std::to_array<TCampo<TNVECollectionItem>>({
    Texto<&TNVECollectionItem::NVE>("NVE"),
});

// Both dates are DataHora rows, while the keys of the same names in cCamposMedicamentoAnterior are
// Data rows. The two tables look alike in their batch, quantity and dates, but sharing rows
// between them would change how one of them writes its dates.
inline constexpr std::array cCamposRastro = std::to_array<TCampo<TRastroCollectionItem>>({
    Texto<&TRastroCollectionItem::nLote>("nLote"),
    Decimal<&TRastroCollectionItem::qLote>("qLote"),
    DataHora<&TRastroCollectionItem::dFab>("dFab"),
    DataHora<&TRastroCollectionItem::dVal>("dVal"),
    Texto<&TRastroCollectionItem::cAgreg>("cAgreg"),
});

// The declaration's number is the list's sentinel, read by the reader itself (an older
// NumeroDI wins over nDi).
inline constexpr std::array cCamposDI = std::to_array<TCampo<TDICollectionItem>>({
    SoEscrita(Texto<&TDICollectionItem::nDi>("nDi")),
    Data<&TDICollectionItem::dDi>("dDi", "dDi|DataRegistroDI"),
    Texto<&TDICollectionItem::xLocDesemb>("xLocDesemb", "xLocDesemb|LocalDesembaraco"),
    Texto<&TDICollectionItem::UFDesemb>("UFDesemb", "UFDesemb|UFDesembaraco"),
    Data<&TDICollectionItem::dDesemb>("dDesemb", "dDesemb|DataDesembaraco"),
    Texto<&TDICollectionItem::cExportador>("cExportador", "cExportador|CodigoExportador"),
    EscritoSe(Codigo<TipoViaTranspToStr, StrToTipoViaTransp, &TDICollectionItem::tpViaTransp>("tpViaTransp"),
              [](const TDICollectionItem& di) { return !TipoViaTranspToStr(di.tpViaTransp).empty(); }),
    EscritoSe(Decimal<&TDICollectionItem::vAFRMM>("vAFRMM"),
              [](const TDICollectionItem& di) { return TipoViaTranspToStr(di.tpViaTransp) == "1"; }),
    EscritoSe(Codigo<TipoIntermedioToStr, StrToTipoIntermedio, &TDICollectionItem::tpIntermedio>("tpIntermedio"),
              [](const TDICollectionItem& di) { return !TipoIntermedioToStr(di.tpIntermedio).empty(); }),
    EscritoSe(Texto<&TDICollectionItem::CNPJ>("CNPJ"),
              [](const TDICollectionItem& di) { return TipoIntermedioToStr(di.tpIntermedio) != "1"; }),
    EscritoSe(Texto<&TDICollectionItem::UFTerceiro>("UFTerceiro"),
              [](const TDICollectionItem& di) { return TipoIntermedioToStr(di.tpIntermedio) != "1"; }),
});

// The addition's number is the list's sentinel and its sequence defaults to the section's
// counter: the reader reads both itself.
inline constexpr std::array cCamposAdicao = std::to_array<TCampo<TAdiCollectionItem>>({
    SoEscrita(Inteiro<&TAdiCollectionItem::nAdicao>("nAdicao")),
    SoEscrita(Inteiro<&TAdiCollectionItem::nSeqAdi>("nSeqAdi")),
    Texto<&TAdiCollectionItem::cFabricante>("cFabricante", "cFabricante|CodigoFabricante"),
    Decimal<&TAdiCollectionItem::vDescDI>("vDescDI", "vDescDI|DescontoADI"),
    Texto<&TAdiCollectionItem::nDraw>("nDraw"),
});

// The key is written as nRe and looked up as nRE. The spellings differ only in letter case, so a
// written form gives the value back only as long as the lookup of keys ignores case.
inline constexpr std::array cCamposDetExport = std::to_array<TCampo<TdetExportCollectionItem>>({
    Texto<&TdetExportCollectionItem::nDraw>("nDraw"),
    Texto<&TdetExportCollectionItem::nRE>("nRe", "nRE"),
    Texto<&TdetExportCollectionItem::chNFe>("chNFe"),
    Decimal<&TdetExportCollectionItem::qExport>("qExport"),
});

// These are the same two members, under the same keys, as the pDevol and vIPIDevol rows of
// cCamposProduto. The values can therefore come from the item's section or from one of their own,
// and renaming a key here without renaming it there would make the two sections disagree.
inline constexpr std::array cCamposImpostoDevol = std::to_array<TCampo<TDetCollectionItem>>({
    Decimal<&TDetCollectionItem::pDevol>("pDevol"),
    Decimal<&TDetCollectionItem::vIPIDevol>("vIPIDevol"),
});

// Weights, power and displacement are texts here, so a value such as "0150" keeps its leading zero
// and is not reformatted; compare pesoL and pesoB in cCamposVolume, which are decimals. tpVeic and
// espVeic are integers, so "06" is held as 6. CM3 and CMKG are older names for Cilin and CMT. The
// defaults "0" for tpOP and "1" for condVeic are code texts that pass through their converters.
inline constexpr std::array cCamposVeiculo = std::to_array<TCampo<TveicProd>>({
    Codigo<tpOPToStr, StrTotpOP, &TveicProd::tpOP>("tpOP", "", "0"),
    Texto<&TveicProd::chassi>("Chassi"),
    Texto<&TveicProd::cCor>("cCor"),
    Texto<&TveicProd::xCor>("xCor"),
    Texto<&TveicProd::pot>("pot"),
    Texto<&TveicProd::Cilin>("Cilin", "Cilin|CM3"),
    Texto<&TveicProd::pesoL>("pesoL"),
    Texto<&TveicProd::pesoB>("pesoB"),
    Texto<&TveicProd::nSerie>("nSerie"),
    Texto<&TveicProd::tpComb>("tpComb"),
    Texto<&TveicProd::nMotor>("nMotor"),
    Texto<&TveicProd::CMT>("CMT", "CMT|CMKG"),
    Texto<&TveicProd::dist>("dist"),
    Inteiro<&TveicProd::anoMod>("anoMod"),
    Inteiro<&TveicProd::anoFab>("anoFab"),
    Texto<&TveicProd::tpPint>("tpPint"),
    Inteiro<&TveicProd::tpVeic>("tpVeic"),
    Inteiro<&TveicProd::espVeic>("espVeic"),
    Texto<&TveicProd::VIN>("VIN"),
    Codigo<condVeicToStr, StrTocondVeic, &TveicProd::condVeic>("condVeic", "", "1"),
    Texto<&TveicProd::cMod>("cMod"),
    Texto<&TveicProd::cCorDENATRAN>("cCorDENATRAN"),
    Inteiro<&TveicProd::lota>("lota"),
    Inteiro<&TveicProd::tpRest>("tpRest"),
});

// A medicine carries its ANVISA code from layout 4.00 on and its batch before it; the
// reader reads both sets whatever the version.
inline constexpr std::array cCamposMedicamento400 = std::to_array<TCampo<TmedCollectionItem>>({
    Texto<&TmedCollectionItem::cProdANVISA>("cProdANVISA"),
    Texto<&TmedCollectionItem::xMotivoIsencao>("xMotivoIsencao"),
});
// Shares no member with cCamposMedicamento400, which is why reading both sets one after the other
// cannot make one overwrite the other. A row added to both tables for the same member would end
// that.
inline constexpr std::array cCamposMedicamentoAnterior = std::to_array<TCampo<TmedCollectionItem>>({
    Texto<&TmedCollectionItem::nLote>("nLote"),
    Decimal<&TmedCollectionItem::qLote>("qLote"),
    Data<&TmedCollectionItem::dFab>("dFab"),
    Data<&TmedCollectionItem::dVal>("dVal"),
});
// Kept out of both version sets because the price depends on neither. It can follow whichever set
// was written without being repeated in each, which would also have it read twice.
inline constexpr std::array cCamposMedicamentoPreco = std::to_array<TCampo<TmedCollectionItem>>({
    Decimal<&TmedCollectionItem::vPMC>("vPMC"),
});

// An absent tpArma is read as code "0"; the other rows are plain texts, so serial and barrel
// numbers keep leading zeros and letters.
inline constexpr std::array cCamposArma = std::to_array<TCampo<TarmaCollectionItem>>({
    Codigo<tpArmaToStr, StrTotpArma, &TarmaCollectionItem::tpArma>("tpArma", "", "0"),
    Texto<&TarmaCollectionItem::nSerie>("nSerie"),
    Texto<&TarmaCollectionItem::nCano>("nCano"),
    Texto<&TarmaCollectionItem::descr>("descr"),
});

// Covers only the values that sit directly in TComb. The tables after it, from cCamposOrigComb to
// cCamposICMSCons, have row types of their own and so need their own objects to walk. The key
// UFCons appears here and again in cCamposICMSCons for a different member, which works only while
// the two are separate sections.
inline constexpr std::array cCamposCombustivel = std::to_array<TCampo<TComb>>({
    Inteiro<&TComb::cProdANP>("cProdANP"),
    Decimal<&TComb::pMixGN>("pMixGN"),
    Texto<&TComb::descANP>("descANP"),
    Decimal<&TComb::pGLP>("pGLP"),
    Decimal<&TComb::pGNn>("pGNn"),
    Decimal<&TComb::pGNi>("pGNi"),
    Decimal<&TComb::vPart>("vPart"),
    Texto<&TComb::CODIF>("CODIF"),
    Decimal<&TComb::qTemp>("qTemp"),
    Texto<&TComb::UFcons>("UFCons"),
    Decimal<&TComb::pBio>("pBio"),
});

// One entry of a list, with its own counter kept by whoever walks it. An absent indImport is read
// as code "0", while the state code and the percentage have no default of their own.
inline constexpr std::array cCamposOrigComb = std::to_array<TCampo<TorigCombCollectionItem>>({
    Codigo<indImportToStr, StrToindImport, &TorigCombCollectionItem::indImport>("indImport", "", "0"),
    Inteiro<&TorigCombCollectionItem::cUFOrig>("cUFOrig"),
    Decimal<&TorigCombCollectionItem::pOrig>("pOrig"),
});

// The quantity's key is spelled qBCprod, with a small p, unlike the qBCProd key of the PIS and
// COFINS tables. It is part of the text that gets written, so aligning the spelling would change
// the forms produced.
inline constexpr std::array cCamposCIDE = std::to_array<TCampo<TCIDE>>({
    Decimal<&TCIDE::qBCProd>("qBCprod"),
    Decimal<&TCIDE::vAliqProd>("vAliqProd"),
    Decimal<&TCIDE::vCIDE>("vCIDE"),
});

// The three identifying numbers are integers, so leading zeros are not kept: "007" is held as 7.
// The two readings are decimals.
inline constexpr std::array cCamposEncerrante = std::to_array<TCampo<Tencerrante>>({
    Inteiro<&Tencerrante::nBico>("nBico"),
    Inteiro<&Tencerrante::nBomba>("nBomba"),
    Inteiro<&Tencerrante::nTanque>("nTanque"),
    Decimal<&Tencerrante::vEncIni>("vEncIni"),
    Decimal<&Tencerrante::vEncFin>("vEncFin"),
});

// Its keys carry the tax in their names (vBCICMS, vBCICMSST), so they do not match the vBC and
// vBCST of cCamposICMS. Of the four, only vICMS and vICMSST occur in both tables, and there they
// stand for members of different groups.
inline constexpr std::array cCamposICMSComb = std::to_array<TCampo<TICMSComb>>({
    Decimal<&TICMSComb::vBCICMS>("vBCICMS"),
    Decimal<&TICMSComb::vICMS>("vICMS"),
    Decimal<&TICMSComb::vBCICMSST>("vBCICMSST"),
    Decimal<&TICMSComb::vICMSST>("vICMSST"),
});

// vICMSSTDest is also a key of cCamposICMS, bound there to a member of TICMS. The row type keeps
// them apart: a TICMSInter row cannot be put in a TICMS table.
inline constexpr std::array cCamposICMSInter = std::to_array<TCampo<TICMSInter>>({
    Decimal<&TICMSInter::vBCICMSSTDest>("vBCICMSSTDest"),
    Decimal<&TICMSInter::vICMSSTDest>("vICMSSTDest"),
});

// Its UFCons belongs to TICMSCons and is separate from the one in cCamposCombustivel; setting one
// leaves the other as it was.
inline constexpr std::array cCamposICMSCons = std::to_array<TCampo<TICMSCons>>({
    Decimal<&TICMSCons::vBCICMSSTCons>("vBCICMSSTCons"),
    Decimal<&TICMSCons::vICMSSTCons>("vICMSSTCons"),
    Texto<&TICMSCons::UFcons>("UFCons"),
});

// One entry of a list. The code is a text, so its leading zeros survive; the rate and the value
// are independent rows, and nothing here derives one from the other.
inline constexpr std::array cCamposCredPresumido = std::to_array<TCampo<TCredPresumidoCollectionItem>>({
    Texto<&TCredPresumidoCollectionItem::cCredPresumido>("cCredPresumido"),
    Decimal<&TCredPresumidoCollectionItem::pCredPresumido>("pCredPresumido"),
    Decimal<&TCredPresumidoCollectionItem::vCredPresumido>("vCredPresumido"),
});

// ---- The item's taxes ---------------------------------------------------------------------------

// The CST is written with the code that reads back as the same member, so a sharing or
// substitution situation does not come back as the plain CST of its group. An unknown CST
// or CSOSN is an error: read as another situation, it would change the tax of the item.
inline constexpr std::array cCamposICMS = std::to_array<TCampo<TICMS>>({
    Codigo<OrigToStr, StrToOrig, &TICMS::orig>("orig", "orig|Origem", "0"),
    CodigoEstrito<CSTICMSToStrLeitura, StrToCSTICMS, &TICMS::CST>("CST", "", "00"),
    CodigoEstrito<CSOSNIcmsToStr, StrToCSOSNIcms, &TICMS::CSOSN>("CSOSN"),
    Codigo<modBCToStr, StrTomodBC, &TICMS::modBC>("modBC", "modBC|Modalidade", "0"),
    Decimal<&TICMS::pRedBC>("pRedBC", "pRedBC|PercentualReducao"),
    Texto<&TICMS::cBenefRBC>("cBenefRBC"),
    Decimal<&TICMS::vBC>("vBC", "vBC|ValorBase"),
    Decimal<&TICMS::pICMS>("pICMS", "pICMS|Aliquota"),
    Decimal<&TICMS::vICMS>("vICMS", "vICMS|Valor"),
    Decimal<&TICMS::vBCFCP>("vBCFCP", "vBCFCP|ValorBaseFCP"),
    Decimal<&TICMS::pFCP>("pFCP", "pFCP|PercentualFCP"),
    Decimal<&TICMS::vFCP>("vFCP", "vFCP|ValorFCP"),
    Codigo<modBCSTToStr, StrTomodBCST, &TICMS::modBCST>("modBCST", "modBCST|ModalidadeST", "0"),
    Decimal<&TICMS::pMVAST>("pMVAST", "pMVAST|PercentualMargemST"),
    Decimal<&TICMS::pRedBCST>("pRedBCST", "pRedBCST|PercentualReducaoST"),
    Decimal<&TICMS::vBCST>("vBCST", "vBCST|ValorBaseST"),
    Decimal<&TICMS::pICMSST>("pICMSST", "pICMSST|AliquotaST"),
    Decimal<&TICMS::vICMSST>("vICMSST", "vICMSST|ValorST"),
    Decimal<&TICMS::vBCFCPST>("vBCFCPST", "vBCFCPST|ValorBaseFCPST"),
    Decimal<&TICMS::pFCPST>("pFCPST", "pFCPST|PercentualFCPST"),
    Decimal<&TICMS::vFCPST>("vFCPST", "vFCPST|ValorFCPST"),
    Texto<&TICMS::UFST>("UFST"),
    Decimal<&TICMS::pBCOp>("pBCOp"),
    Decimal<&TICMS::vBCSTRet>("vBCSTRet"),
    Decimal<&TICMS::pST>("pST"),
    Decimal<&TICMS::vICMSSTRet>("vICMSSTRet"),
    Decimal<&TICMS::vBCFCPSTRet>("vBCFCPSTRet", "vBCFCPSTRet|ValorBaseFCPSTRes"),
    Decimal<&TICMS::pFCPSTRet>("pFCPSTRet", "pFCPSTRet|PercentualFCPSTRet"),
    Decimal<&TICMS::vFCPSTRet>("vFCPSTRet", "vFCPSTRet|ValorFCPSTRet"),
    Codigo<motDesICMSToStr, StrTomotDesICMS, &TICMS::motDesICMS>("motDesICMS", "", "0"),
    Decimal<&TICMS::pCredSN>("pCredSN"),
    Decimal<&TICMS::vCredICMSSN>("vCredICMSSN"),
    Decimal<&TICMS::vBCSTDest>("vBCSTDest"),
    Decimal<&TICMS::vICMSSTDest>("vICMSSTDest"),
    Decimal<&TICMS::vICMSDeson>("vICMSDeson"),
    Decimal<&TICMS::vICMSOp>("vICMSOp"),
    Decimal<&TICMS::pDif>("pDif"),
    Decimal<&TICMS::vICMSDif>("vICMSDif"),
    Decimal<&TICMS::pRedBCEfet>("pRedBCEfet"),
    Decimal<&TICMS::vBCEfet>("vBCEfet"),
    Decimal<&TICMS::pICMSEfet>("pICMSEfet"),
    Decimal<&TICMS::vICMSEfet>("vICMSEfet"),
    Decimal<&TICMS::vICMSSubstituto>("vICMSSubstituto"),
    Decimal<&TICMS::vICMSSTDeson>("vICMSSTDeson"),
    Codigo<motDesICMSToStr, StrTomotDesICMS, &TICMS::motDesICMSST>("motDesICMSST", "", "0"),
    Decimal<&TICMS::pFCPDif>("pFCPDif"),
    Decimal<&TICMS::vFCPDif>("vFCPDif"),
    Decimal<&TICMS::vFCPEfet>("vFCPEfet"),
    Decimal<&TICMS::adRemICMS>("adRemICMS"),
    Decimal<&TICMS::vICMSMono>("vICMSMono"),
    Decimal<&TICMS::adRemICMSReten>("adRemICMSReten"),
    Decimal<&TICMS::vICMSMonoReten>("vICMSMonoReten"),
    Decimal<&TICMS::vICMSMonoDif>("vICMSMonoDif"),
    Decimal<&TICMS::adRemICMSRet>("adRemICMSRet"),
    Decimal<&TICMS::vICMSMonoRet>("vICMSMonoRet"),
    Decimal<&TICMS::qBCMono>("qBCMono"),
    Decimal<&TICMS::qBCMonoReten>("qBCMonoReten"),
    Decimal<&TICMS::pRedAdRem>("pRedAdRem"),
    Codigo<motRedAdRemToStr, StrTomotRedAdRem, &TICMS::motRedAdRem>("motRedAdRem", "", "0"),
    Decimal<&TICMS::qBCMonoRet>("qBCMonoRet"),
    Decimal<&TICMS::vICMSMonoOp>("vICMSMonoOp"),
    Codigo<TIndicadorExToStr, StrToTIndicadorEx, &TICMS::indDeduzDeson>("indDeduzDeson"),
});

// Every row is a decimal without a default or an older name. vICMSUFDest, vICMSUFRemet and
// vFCPUFDest are keys of cCamposTotal as well, where they bind the members of the document's
// totals; here they are the amounts of a single item.
inline constexpr std::array cCamposICMSUFDest = std::to_array<TCampo<TICMSUFDest>>({
    Decimal<&TICMSUFDest::vBCUFDest>("vBCUFDest"),
    Decimal<&TICMSUFDest::vBCFCPUFDest>("vBCFCPUFDest"),
    Decimal<&TICMSUFDest::pICMSUFDest>("pICMSUFDest"),
    Decimal<&TICMSUFDest::pICMSInter>("pICMSInter"),
    Decimal<&TICMSUFDest::pICMSInterPart>("pICMSInterPart"),
    Decimal<&TICMSUFDest::vICMSUFDest>("vICMSUFDest"),
    Decimal<&TICMSUFDest::vICMSUFRemet>("vICMSUFRemet"),
    Decimal<&TICMSUFDest::pFCPUFDest>("pFCPUFDest"),
    Decimal<&TICMSUFDest::vFCPUFDest>("vFCPUFDest"),
});

// The CST comes first and is the section's sentinel; the reader reads the other keys only
// when it knows the code.
inline constexpr std::array cCamposIPI = std::to_array<TCampo<TIPI>>({
    SoEscrita(Codigo<CSTIPIToStr, StrToCSTIPI, &TIPI::CST>("CST")),
    Texto<&TIPI::cEnq>("cEnq", "cEnq|CodigoEnquadramento"),
    Texto<&TIPI::clEnq>("clEnq", "clEnq|ClasseEnquadramento"),
    Texto<&TIPI::CNPJProd>("CNPJProd", "CNPJProd|CNPJProdutor"),
    Texto<&TIPI::cSelo>("cSelo", "cSelo|CodigoSeloIPI"),
    Inteiro<&TIPI::qSelo>("qSelo", "qSelo|QuantidadeSelos"),
    Decimal<&TIPI::vBC>("vBC", "vBC|ValorBase"),
    Decimal<&TIPI::qUnid>("qUnid", "qUnid|Quantidade"),
    Decimal<&TIPI::vUnid>("vUnid", "vUnid|ValorUnidade"),
    Decimal<&TIPI::pIPI>("pIPI", "pIPI|Aliquota"),
    Decimal<&TIPI::vIPI>("vIPI", "vIPI|Valor"),
});

// The base is written as vBc and looked up as vBC and then ValorBase, so reading back what was
// written depends on keys matching whatever their letter case. The key follows the member's own
// spelling, which differs from the vBC of the other tax groups.
inline constexpr std::array cCamposII = std::to_array<TCampo<TII>>({
    Decimal<&TII::vBc>("vBc", "vBC|ValorBase"),
    Decimal<&TII::vDespAdu>("vDespAdu", "vDespAdu|ValorDespAduaneiras"),
    Decimal<&TII::vII>("vII", "vII|ValorII"),
    Decimal<&TII::vIOF>("vIOF", "vIOF|ValorIOF"),
});

// How the layout taxes a PIS or COFINS situation, which says what its group carries: a
// base and rate (01, 02), a quantity and value per unit (03), nothing (04 to 09), or either
// (49 and above).
enum class TFormaContribuicao { Aliquota, Quantidade, NaoTributada, Outras };
// Works on the code's text and not on the enumeration, so that PIS and COFINS, which have separate
// CST types, share one classification. The text is expected to be two decimal digits. The view is
// used only during the call and the result is a plain enumeration, so a temporary text returned by
// a converter can be passed directly.
constexpr TFormaContribuicao FormaDaContribuicao(std::string_view cst) {
    // Subtracting '0' turns each character into its digit, so "49" gives 4 * 10 + 9 = 49 and "03"
    // gives 3. The size is tested first, which keeps cst[0] and cst[1] from being read on an empty
    // or one-character text; such a text becomes -1.
    const int codigo = cst.size() == 2 ? (cst[0] - '0') * 10 + (cst[1] - '0') : -1;
    // Only these two codes are limited to a base and a rate; 3 must not be added here, because its
    // values are a quantity and an amount per unit.
    if (codigo == 1 || codigo == 2) return TFormaContribuicao::Aliquota;
    if (codigo == 3) return TFormaContribuicao::Quantidade;
    // There is no upper limit, so "49", "75" and "99" all end here and satisfy both
    // TemBaseEAliquota and TemQuantidade.
    if (codigo >= 49) return TFormaContribuicao::Outras;
    // Reached by 4 to 9, and also by 0, by 10 to 48 and by the -1 of a text of the wrong length. A
    // group with such a code is written with its CST alone, so a new taxed code below 49 needs a
    // test of its own above this line, or its values will not be written.
    return TFormaContribuicao::NaoTributada;
}
// Condition for the base and rate rows. ParaTexto is the group's CST-to-text converter, passed as
// a template argument so that each instantiation is a plain function of the group, such as
// TemBaseEAliquota<TPIS, CSTPISToStr>, that a row can hold. Grupo needs a CST member that the
// converter accepts.
template <class Grupo, auto ParaTexto>
bool TemBaseEAliquota(const Grupo& g) {
    // The situation is worked out anew from the group's current CST at each call, so changing the
    // CST before writing also changes which keys appear.
    const TFormaContribuicao forma = FormaDaContribuicao(ParaTexto(g.CST));
    // Outras counts as well because such a situation may carry either pair: "01" and "99" give
    // true, "03" and "07" give false.
    return forma == TFormaContribuicao::Aliquota || forma == TFormaContribuicao::Outras;
}
// Condition for the quantity and value-per-unit rows, the counterpart of TemBaseEAliquota. The two
// are not opposites: both are true for "99" and both are false for "07", so neither can be
// replaced by the negation of the other.
template <class Grupo, auto ParaTexto>
bool TemQuantidade(const Grupo& g) {
    const TFormaContribuicao forma = FormaDaContribuicao(ParaTexto(g.CST));
    // "03" and "99" give true, "01" and "07" give false.
    return forma == TFormaContribuicao::Quantidade || forma == TFormaContribuicao::Outras;
}
// Condition for the row of the tax amount, which accompanies either pair of values. It is true
// exactly when TemBaseEAliquota or TemQuantidade is true, so an amount is never written without at
// least one of the pairs.
template <class Grupo, auto ParaTexto>
bool Tributada(const Grupo& g) {
    // Tested as "not untaxed" and not as a list of the taxed forms, so a form added to
    // TFormaContribuicao would count as taxed here, while the other two conditions would have to
    // be extended for it.
    return FormaDaContribuicao(ParaTexto(g.CST)) != TFormaContribuicao::NaoTributada;
}

// The CST is the sentinel, read by the reader itself; the values are those its situation
// carries, and the reader reads all of them when it knows the code.
inline constexpr std::array cCamposPIS = std::to_array<TCampo<TPIS>>({
    SoEscrita(Codigo<CSTPISToStr, StrToCSTPIS, &TPIS::CST>("CST")),
    EscritoSe(Decimal<&TPIS::vBC>("vBC", "vBC|ValorBase"), TemBaseEAliquota<TPIS, CSTPISToStr>),
    EscritoSe(Decimal<&TPIS::pPIS>("pPIS", "pPIS|Aliquota"), TemBaseEAliquota<TPIS, CSTPISToStr>),
    EscritoSe(Decimal<&TPIS::qBCProd>("qBCProd", "qBCProd|Quantidade"), TemQuantidade<TPIS, CSTPISToStr>),
    EscritoSe(Decimal<&TPIS::vAliqProd>("vAliqProd", "vAliqProd|ValorAliquota"), TemQuantidade<TPIS, CSTPISToStr>),
    EscritoSe(Decimal<&TPIS::vPIS>("vPIS", "vPIS|Valor"), Tributada<TPIS, CSTPISToStr>),
});

// This group has no CST row and so none of the conditions of cCamposPIS: both the base and rate
// and the quantity and value are written. The older names differ too: AliquotaPerc is the
// percentage and AliquotaValor the amount per unit, where cCamposPIS has Aliquota and
// ValorAliquota. The base is written as vBc and looked up as vBC.
inline constexpr std::array cCamposPISST = std::to_array<TCampo<TPISST>>({
    Decimal<&TPISST::vBc>("vBc", "vBC|ValorBase"),
    Decimal<&TPISST::pPis>("pPis", "pPis|AliquotaPerc"),
    Decimal<&TPISST::qBCProd>("qBCProd", "qBCProd|Quantidade"),
    Decimal<&TPISST::vAliqProd>("vAliqProd", "vAliqProd|AliquotaValor"),
    Decimal<&TPISST::vPIS>("vPIS", "vPIS|ValorPISST"),
    Codigo<indSomaPISSTToStr, StrToindSomaPISST, &TPISST::indSomaPISST>("indSomaPISST"),
});

// Mirrors cCamposPIS row by row with the COFINS types, and a change to one usually belongs in the
// other. Code "01" writes CST, vBC, pCOFINS and vCOFINS; "03" writes CST, qBCProd, vAliqProd and
// vCOFINS; "07" writes only the CST; "99" writes all six. The conditions apply to writing only.
inline constexpr std::array cCamposCOFINS = std::to_array<TCampo<TCOFINS>>({
    SoEscrita(Codigo<CSTCOFINSToStr, StrToCSTCOFINS, &TCOFINS::CST>("CST")),
    EscritoSe(Decimal<&TCOFINS::vBC>("vBC", "vBC|ValorBase"), TemBaseEAliquota<TCOFINS, CSTCOFINSToStr>),
    EscritoSe(Decimal<&TCOFINS::pCOFINS>("pCOFINS", "pCOFINS|Aliquota"), TemBaseEAliquota<TCOFINS, CSTCOFINSToStr>),
    EscritoSe(Decimal<&TCOFINS::qBCProd>("qBCProd", "qBCProd|Quantidade"), TemQuantidade<TCOFINS, CSTCOFINSToStr>),
    EscritoSe(Decimal<&TCOFINS::vAliqProd>("vAliqProd", "vAliqProd|ValorAliquota"),
              TemQuantidade<TCOFINS, CSTCOFINSToStr>),
    EscritoSe(Decimal<&TCOFINS::vCOFINS>("vCOFINS", "vCOFINS|Valor"), Tributada<TCOFINS, CSTCOFINSToStr>),
});

// Mirrors cCamposPISST, with values that are written whatever the situation of the item's own
// COFINS. The difference is the base, which is written and looked up as vBC in the same letter
// case.
inline constexpr std::array cCamposCOFINSST = std::to_array<TCampo<TCOFINSST>>({
    Decimal<&TCOFINSST::vBC>("vBC", "vBC|ValorBase"),
    Decimal<&TCOFINSST::pCOFINS>("pCOFINS", "pCOFINS|AliquotaPerc"),
    Decimal<&TCOFINSST::qBCProd>("qBCProd", "qBCProd|Quantidade"),
    Decimal<&TCOFINSST::vAliqProd>("vAliqProd", "vAliqProd|AliquotaValor"),
    Decimal<&TCOFINSST::vCOFINS>("vCOFINS", "vCOFINS|ValorCOFINSST"),
    Codigo<indSomaCOFINSSTToStr, StrToindSomaCOFINSST, &TCOFINSST::indSomaCOFINSST>("indSomaCOFINSST"),
});

// The base is the section's sentinel, read by the reader itself (an older ValorBase wins
// over vBC).
inline constexpr std::array cCamposISSQN = std::to_array<TCampo<TISSQN>>({
    SoEscrita(Decimal<&TISSQN::vBC>("vBC")),
    Decimal<&TISSQN::vAliq>("vAliq", "vAliq|Aliquota"),
    Decimal<&TISSQN::vISSQN>("vISSQN", "vISSQN|ValorISSQN"),
    InteiroEstrito<&TISSQN::cMunFG>("cMunFG", "cMunFG|MunicipioFatoGerador"),
    Texto<&TISSQN::cListServ>("cListServ", "cListServ|CodigoServico"),
    Codigo<ISSQNcSitTribToStr, StrToISSQNcSitTrib, &TISSQN::cSitTrib>("cSitTrib"),
    Decimal<&TISSQN::vDeducao>("vDeducao", "vDeducao|ValorDeducao"),
    Decimal<&TISSQN::vOutro>("vOutro", "vOutro|ValorOutro"),
    Decimal<&TISSQN::vDescIncond>("vDescIncond", "vDescIncond|ValorDescontoIncondicional"),
    Decimal<&TISSQN::vDescCond>("vDescCond", "vDescCond|vDescontoCondicional"),
    Decimal<&TISSQN::vISSRet>("vISSRet", "vISSRet|ValorISSRetido"),
    Codigo<indISSToStr, StrToindISS, &TISSQN::indISS>("indISS"),
    Texto<&TISSQN::cServico>("cServico"),
    Inteiro<&TISSQN::cMun>("cMun"),
    Inteiro<&TISSQN::cPais>("cPais", "", "1058"),
    Texto<&TISSQN::nProcesso>("nProcesso"),
    Codigo<indIncentivoToStr, StrToindIncentivo, &TISSQN::indIncentivo>("indIncentivo"),
});

// Holds the same two keys as cCamposObservacao but for another type, and without the older names
// Campo and Texto: here only xCampo and xTexto are looked up.
inline constexpr std::array cCamposObsItem = std::to_array<TCampo<TobsItem>>({
    Texto<&TobsItem::xCampo>("xCampo"),
    Texto<&TobsItem::xTexto>("xTexto"),
});

// ---- Totals to the end --------------------------------------------------------------------------

inline constexpr std::array cCamposTotal = std::to_array<TCampo<TICMSTot>>({
    Decimal<&TICMSTot::vBC>("vBC", "vBC|BaseICMS"),
    Decimal<&TICMSTot::vICMS>("vICMS", "vICMS|ValorICMS"),
    Decimal<&TICMSTot::vICMSDeson>("vICMSDeson"),
    Decimal<&TICMSTot::vFCP>("vFCP", "vFCP|ValorFCP"),
    Decimal<&TICMSTot::vICMSUFDest>("vICMSUFDest"),
    Decimal<&TICMSTot::vICMSUFRemet>("vICMSUFRemet"),
    Decimal<&TICMSTot::vFCPUFDest>("vFCPUFDest"),
    Decimal<&TICMSTot::vBCST>("vBCST", "vBCST|BaseICMSSubstituicao"),
    Decimal<&TICMSTot::vST>("vST", "vST|ValorICMSSubstituicao"),
    Decimal<&TICMSTot::vFCPST>("vFCPST", "vFCPST|ValorFCPST"),
    Decimal<&TICMSTot::vFCPSTRet>("vFCPSTRet", "vFCPSTRet|ValorFCPSTRet"),
    Decimal<&TICMSTot::qBCMono>("qBCMono"),
    Decimal<&TICMSTot::vICMSMono>("vICMSMono"),
    Decimal<&TICMSTot::qBCMonoReten>("qBCMonoReten"),
    Decimal<&TICMSTot::vICMSMonoReten>("vICMSMonoReten"),
    Decimal<&TICMSTot::qBCMonoRet>("qBCMonoRet"),
    Decimal<&TICMSTot::vICMSMonoRet>("vICMSMonoRet"),
    Decimal<&TICMSTot::vProd>("vProd", "vProd|ValorProduto"),
    Decimal<&TICMSTot::vFrete>("vFrete", "vFrete|ValorFrete"),
    Decimal<&TICMSTot::vSeg>("vSeg", "vSeg|ValorSeguro"),
    Decimal<&TICMSTot::vDesc>("vDesc", "vDesc|ValorDesconto"),
    Decimal<&TICMSTot::vII>("vII", "vII|ValorII"),
    Decimal<&TICMSTot::vIPI>("vIPI", "vIPI|ValorIPI"),
    Decimal<&TICMSTot::vIPIDevol>("vIPIDevol", "vIPIDevol|ValorIPIDevol"),
    Decimal<&TICMSTot::vPIS>("vPIS", "vPIS|ValorPIS"),
    Decimal<&TICMSTot::vCOFINS>("vCOFINS", "vCOFINS|ValorCOFINS"),
    Decimal<&TICMSTot::vOutro>("vOutro", "vOutro|ValorOutrasDespesas"),
    Decimal<&TICMSTot::vNF>("vNF", "vNF|ValorNota"),
    Decimal<&TICMSTot::vTotTrib>("vTotTrib"),
});

// vBC, vPIS, vCOFINS and vOutro are also keys of cCamposTotal, so the two groups cannot be written
// into one section. The older names do not collide: ValorPISISS here, ValorPIS there. Names are
// matched as spelled, ValorCONFINSISS included, so respelling one would leave the forms that carry
// it unread. dCompet is a DataHora row, and an absent cRegTrib is read as code "0".
inline constexpr std::array cCamposISSQNtot = std::to_array<TCampo<TISSQNtot>>({
    Decimal<&TISSQNtot::vServ>("vServ", "vServ|ValorServicos"),
    Decimal<&TISSQNtot::vBC>("vBC", "vBC|ValorBaseISS"),
    Decimal<&TISSQNtot::vISS>("vISS", "vISS|ValorISSQN"),
    Decimal<&TISSQNtot::vPIS>("vPIS", "vPIS|ValorPISISS"),
    Decimal<&TISSQNtot::vCOFINS>("vCOFINS", "vCOFINS|ValorCONFINSISS"),
    DataHora<&TISSQNtot::dCompet>("dCompet"),
    Decimal<&TISSQNtot::vDeducao>("vDeducao"),
    Decimal<&TISSQNtot::vOutro>("vOutro"),
    Decimal<&TISSQNtot::vDescIncond>("vDescIncond"),
    Decimal<&TISSQNtot::vDescCond>("vDescCond"),
    Decimal<&TISSQNtot::vISSRet>("vISSRet"),
    Codigo<RegTribISSQNToStr, StrToRegTribISSQN, &TISSQNtot::cRegTrib>("cRegTrib", "", "0"),
});

// Federal taxes withheld on the whole document. The bases vBCIRRF and vBCRetPrev are rows of their
// own, and nothing here computes a withheld amount from them.
inline constexpr std::array cCamposRetTrib = std::to_array<TCampo<TretTrib>>({
    Decimal<&TretTrib::vRetPIS>("vRetPIS"),
    Decimal<&TretTrib::vRetCOFINS>("vRetCOFINS"),
    Decimal<&TretTrib::vRetCSLL>("vRetCSLL"),
    Decimal<&TretTrib::vBCIRRF>("vBCIRRF"),
    Decimal<&TretTrib::vIRRF>("vIRRF"),
    Decimal<&TretTrib::vBCRetPrev>("vBCRetPrev"),
    Decimal<&TretTrib::vRetPrev>("vRetPrev"),
});

// One section gathers four places of the model: TTransp itself and its Transporta, retTransp and
// veicTransp groups, the last three reached through a second member pointer. Because they share a
// section, their keys must differ: the carrier's state is UF and the vehicle's is UFPlaca. CNPJCPF
// has no other accepted name here, unlike the issuer and the recipient. An absent modFrete is read
// as code "0".
inline constexpr std::array cCamposTransportador = std::to_array<TCampo<TTransp>>({
    Codigo<modFreteToStr, StrTomodFrete, &TTransp::modFrete>("modFrete", "modFrete|FretePorConta", "0"),
    Texto<&TTransp::Transporta, &TTransporta::CNPJCPF>("CNPJCPF"),
    Texto<&TTransp::Transporta, &TTransporta::xNome>("xNome", "xNome|NomeRazao"),
    Texto<&TTransp::Transporta, &TTransporta::IE>("IE"),
    Texto<&TTransp::Transporta, &TTransporta::xEnder>("xEnder", "xEnder|Endereco"),
    Texto<&TTransp::Transporta, &TTransporta::xMun>("xMun", "xMun|Cidade"),
    Texto<&TTransp::Transporta, &TTransporta::UF>("UF"),
    Decimal<&TTransp::retTransp, &TretTransp::vServ>("vServ", "vServ|ValorServico"),
    Decimal<&TTransp::retTransp, &TretTransp::vBCRet>("vBCRet", "vBCRet|ValorBase"),
    Decimal<&TTransp::retTransp, &TretTransp::pICMSRet>("pICMSRet", "pICMSRet|Aliquota"),
    Decimal<&TTransp::retTransp, &TretTransp::vICMSRet>("vICMSRet", "vICMSRet|Valor"),
    Texto<&TTransp::retTransp, &TretTransp::CFOP>("CFOP"),
    Inteiro<&TTransp::retTransp, &TretTransp::cMunFG>("cMunFG", "cMunFG|CidadeCod"),
    Texto<&TTransp::veicTransp, &TVeiculoTransporte::placa>("Placa"),
    Texto<&TTransp::veicTransp, &TVeiculoTransporte::UF>("UFPlaca"),
    Texto<&TTransp::veicTransp, &TVeiculoTransporte::RNTC>("RNTC"),
    Texto<&TTransp::vagao>("vagao"),
    Texto<&TTransp::balsa>("balsa"),
});

// Uses the same type as the vehicle in cCamposTransportador, but each trailer has a section to
// itself, so its state can be plain UF and not UFPlaca. The vehicle's rows cannot be reused here,
// since they start from TTransp.
inline constexpr std::array cCamposReboque = std::to_array<TCampo<TVeiculoTransporte>>({
    Texto<&TVeiculoTransporte::placa>("placa"),
    Texto<&TVeiculoTransporte::UF>("UF"),
    Texto<&TVeiculoTransporte::RNTC>("RNTC"),
});

// The count is an integer and the weights are decimals, while nVol is a text, so a numbering such
// as "1/10" is kept as it is. The seals of a volume are a list of their own and are written
// through cCamposLacre.
inline constexpr std::array cCamposVolume = std::to_array<TCampo<TVolCollectionItem>>({
    Inteiro<&TVolCollectionItem::qVol>("qVol", "qVol|Quantidade"),
    Texto<&TVolCollectionItem::esp>("esp", "esp|Especie"),
    Texto<&TVolCollectionItem::marca>("marca"),
    Texto<&TVolCollectionItem::nVol>("nVol", "nVol|Numeracao"),
    Decimal<&TVolCollectionItem::pesoL>("pesoL", "pesoL|PesoLiquido"),
    Decimal<&TVolCollectionItem::pesoB>("pesoB", "pesoB|PesoBruto"),
});

// One seal per section. The number is a text, so letters and leading zeros are kept.
inline constexpr std::array cCamposLacre = std::to_array<TCampo<TLacresCollectionItem>>({
    Texto<&TLacresCollectionItem::nLacre>("nLacre"),
});

// The older names Numero and ValorDesconto are reused by other tables for other members (Numero is
// the document's number in cCamposIde and the street number in cCamposEndereco). That is harmless
// only because a name is looked up inside one section. vLiq is stored as given and is not worked
// out from vOrig and vDesc.
inline constexpr std::array cCamposFatura = std::to_array<TCampo<TFat>>({
    Texto<&TFat::nFat>("nFat", "nFat|Numero"),
    Decimal<&TFat::vOrig>("vOrig", "vOrig|ValorOriginal"),
    Decimal<&TFat::vDesc>("vDesc", "vDesc|ValorDesconto"),
    Decimal<&TFat::vLiq>("vLiq", "vLiq|ValorLiquido"),
});

// The number is a text, so "001" comes back as "001" and not as 1. The due date is a Data row, in
// line with the payment date of cCamposPagamento.
inline constexpr std::array cCamposDuplicata = std::to_array<TCampo<TDupCollectionItem>>({
    Texto<&TDupCollectionItem::nDup>("nDup", "nDup|Numero"),
    Data<&TDupCollectionItem::dVenc>("dVenc", "dVenc|DataVencimento"),
    Decimal<&TDupCollectionItem::vDup>("vDup", "vDup|Valor"),
});

// The coded rows have no default, unlike the indPag of cCamposIde, which uses the same converters
// but falls back to "0". CNPJPag, CNPJ and CNPJReceb are three separate members, so none of them
// may be listed as another accepted name of the others: a missing one would then take a different
// party's number.
inline constexpr std::array cCamposPagamento = std::to_array<TCampo<TpagCollectionItem>>({
    Codigo<FormaPagamentoToStr, StrToFormaPagamento, &TpagCollectionItem::tPag>("tPag"),
    Texto<&TpagCollectionItem::xPag>("xPag"),
    Decimal<&TpagCollectionItem::vPag>("vPag"),
    Data<&TpagCollectionItem::dPag>("dPag"),
    Texto<&TpagCollectionItem::CNPJPag>("CNPJPag"),
    Texto<&TpagCollectionItem::UFPag>("UFPag"),
    Codigo<IndpagToStr, StrToIndpag, &TpagCollectionItem::indPag>("indPag"),
    Codigo<tpIntegraToStr, StrTotpIntegra, &TpagCollectionItem::tpIntegra>("tpIntegra"),
    Texto<&TpagCollectionItem::CNPJ>("CNPJ"),
    Codigo<BandeiraCartaoToStr, StrToBandeiraCartao, &TpagCollectionItem::tBand>("tBand"),
    Texto<&TpagCollectionItem::cAut>("cAut"),
    Texto<&TpagCollectionItem::CNPJReceb>("CNPJReceb"),
    Texto<&TpagCollectionItem::idTermPag>("idTermPag"),
});

// Both values are texts, which keeps leading zeros in the registration number. The CNPJ key is the
// same as in several other tables and is told apart only by its section.
inline constexpr std::array cCamposInfIntermed = std::to_array<TCampo<TinfIntermed>>({
    Texto<&TinfIntermed::CNPJ>("CNPJ"),
    Texto<&TinfIntermed::idCadIntTran>("idCadIntTran"),
});

// Holds the two free texts of the group. The observations and the referenced processes are lists
// and have tables of their own, cCamposObservacao and cCamposProcRef.
inline constexpr std::array cCamposDadosAdicionais = std::to_array<TCampo<TInfAdic>>({
    Texto<&TInfAdic::infAdFisco>("infAdFisco", "infAdFisco|Fisco"),
    Texto<&TInfAdic::infCpl>("infCpl", "infCpl|Complemento"),
});

// An observation for the taxpayer or for the tax office.
inline constexpr std::array cCamposObservacao = std::to_array<TCampo<TObservacaoNFe>>({
    Texto<&TObservacaoNFe::xCampo>("xCampo", "xCampo|Campo"),
    Texto<&TObservacaoNFe::xTexto>("xTexto", "xTexto|Texto"),
});

// An absent indProc is read as code "0", while tpAto has no default text, so a form that leaves it
// out does not state a kind of act.
inline constexpr std::array cCamposProcRef = std::to_array<TCampo<TprocRefCollectionItem>>({
    Texto<&TprocRefCollectionItem::nProc>("nProc"),
    Codigo<indProcToStr, StrToindProc, &TprocRefCollectionItem::indProc>("indProc", "", "0"),
    Codigo<tpAtoToStr, StrTotpAto, &TprocRefCollectionItem::tpAto>("tpAto"),
});

// UFembarq with xLocEmbarq and UFSaidaPais with xLocExporta are separate members; the table writes
// both pairs and copies neither into the other.
inline constexpr std::array cCamposExporta = std::to_array<TCampo<TExporta>>({
    Texto<&TExporta::UFembarq>("UFembarq"),
    Texto<&TExporta::xLocEmbarq>("xLocEmbarq"),
    Texto<&TExporta::UFSaidaPais>("UFSaidaPais"),
    Texto<&TExporta::xLocExporta>("xLocExporta"),
    Texto<&TExporta::xLocDespacho>("xLocDespacho"),
});

// xPed is also a key of cCamposProduto, where it belongs to a single item; this one belongs to the
// whole document, and neither fills in for the other.
inline constexpr std::array cCamposCompra = std::to_array<TCampo<TCompra>>({
    Texto<&TCompra::xNEmp>("xNEmp"),
    Texto<&TCompra::xPed>("xPed"),
    Texto<&TCompra::xCont>("xCont"),
});

// Only the single values of the group. The daily supplies and the deductions are lists, handled by
// cCamposForDia and cCamposDeduc. The totals are stored as given: nothing here adds up the days or
// subtracts vTotDed from vFor to get vLiqFor.
inline constexpr std::array cCamposCana = std::to_array<TCampo<TCana>>({
    Texto<&TCana::safra>("safra"),
    Texto<&TCana::ref>("ref"),
    Decimal<&TCana::qTotMes>("qTotMes"),
    Decimal<&TCana::qTotAnt>("qTotAnt"),
    Decimal<&TCana::qTotGer>("qTotGer"),
    Decimal<&TCana::vFor>("vFor"),
    Decimal<&TCana::vTotDed>("vTotDed"),
    Decimal<&TCana::vLiqFor>("vLiqFor"),
});

// The day is a strict integer, as cMunFG is in cCamposISSQN: a text that is not a number stops the
// reading and is not replaced by a default. With a plain Inteiro row, a wrong day would no longer
// be reported.
inline constexpr std::array cCamposForDia = std::to_array<TCampo<TForDiaCollectionItem>>({
    InteiroEstrito<&TForDiaCollectionItem::dia>("dia"),
    Decimal<&TForDiaCollectionItem::qtde>("qtde"),
});

// One deduction per section, with its description and amount. vTotDed in cCamposCana is a separate
// value, so changing an amount here does not change that total.
inline constexpr std::array cCamposDeduc = std::to_array<TCampo<TDeducCollectionItem>>({
    Texto<&TDeducCollectionItem::xDed>("xDed"),
    Decimal<&TDeducCollectionItem::vDed>("vDed"),
});

// All four are texts, so a phone number or CNPJ that starts with zero keeps it. The keys email and
// fone are written in small letters here, while cCamposDest writes Email and cCamposEndereco
// writes Fone.
inline constexpr std::array cCamposInfRespTec = std::to_array<TCampo<TinfRespTec>>({
    Texto<&TinfRespTec::CNPJ>("CNPJ"),
    Texto<&TinfRespTec::xContato>("xContato"),
    Texto<&TinfRespTec::email>("email"),
    Texto<&TinfRespTec::fone>("fone"),
});

// The authorisation protocol: written for whoever inspects the form, never read back.
inline constexpr std::array cCamposProcNFe = std::to_array<TCampo<TProcNFe>>({
    SoEscrita(Codigo<TpAmbToStr, StrToTpAmb, &TProcNFe::tpAmb>("tpAmb")),
    SoEscrita(Texto<&TProcNFe::verAplic>("verAplic")),
    SoEscrita(Texto<&TProcNFe::chNFe>("chNFe")),
    SoEscrita(DataHora<&TProcNFe::dhRecbto>("dhRecbto")),
    SoEscrita(Texto<&TProcNFe::nProt>("nProt")),
    SoEscrita(Texto<&TProcNFe::digVal>("digVal")),
    SoEscrita(Inteiro<&TProcNFe::cStat>("cStat")),
    SoEscrita(Texto<&TProcNFe::xMotivo>("xMotivo")),
});

}  // namespace zori::ini
