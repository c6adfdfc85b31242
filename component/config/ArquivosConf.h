#pragma once
// The file settings: the save, schema and document folders, the file that replaces the
// embedded services table, the save switches, and the rule that divides save folders into
// levels (taxpayer, state registration, model, date, a literal). The folder operations
// create the folder they return when it is missing.
#include "component/config/DownloadConf.h"
#include "model/ConversaoEventos.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace zori {

class TConfiguracoes;

enum class TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct TOrdenacaoPathItem {
    TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
    // "(nenhum)", "CNPJ", "Modelo", "Data", "Literal", "IE".
    std::string DisplayName() const;
};

// The order of the folder levels.
class TOrdenacaoPath {
public:
    TOrdenacaoPathItem& Add() { return FItems.emplace_back(); }
    TOrdenacaoPathItem& Items(std::size_t Index) { return FItems.at(Index); }
    const TOrdenacaoPathItem& Items(std::size_t Index) const { return FItems.at(Index); }
    std::size_t Count() const { return FItems.size(); }
    void Clear() { FItems.clear(); }

private:
    std::vector<TOrdenacaoPathItem> FItems;
};

class TArquivosConf {
public:
    explicit TArquivosConf(TConfiguracoes& AOwner);
    virtual ~TArquivosConf() = default;
    TArquivosConf(const TArquivosConf&) = delete;
    TArquivosConf& operator=(const TArquivosConf&) = delete;

    // General save folder, also the base of every empty folder setting. Read back trimmed
    // and with a trailing separator; empty in a root with an owner it becomes the program's
    // folder + "Docs".
    std::string PathSalvar() const;
    void SetPathSalvar(std::string_view Value) { FPathSalvar = Value; }
    // Folder of the XML schema files, read back like PathSalvar; default program's folder
    // + "Schemas".
    std::string PathSchemas() const;
    void SetPathSchemas(std::string_view Value) { FPathSchemas = Value; }
    // The file that replaces the embedded services table when it exists and is not empty;
    // default the program's folder + WebServices.ResourceName + ".ini".
    std::string IniServicos() const;
    void SetIniServicos(std::string_view Value) { FIniServicos = Value; }

    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    // Month off also switches the day level off; day on also switches the month level on.
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool Value);
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool Value);

    // Filled from the flags at the first GetPath that finds it empty, then kept.
    TOrdenacaoPath OrdenacaoPath;
    TDownloadConf DownloadDFe;

    // The folder for a file: APath (PathSalvar when empty) with the levels of OrdenacaoPath
    // added; created when missing. Data 0 means now. No trailing separator unless nothing
    // was added to a base that had one.
    virtual std::string GetPath(std::string_view APath, std::string_view ALiteral, std::string_view CNPJ = {},
                                std::string_view IE = {}, TDateTime Data = {}, std::string_view ModeloDescr = {});
    // Downloads: DownloadDFe.PathDownload (PathSalvar when empty), with a level named by the
    // party's letters and digits when SepararPorNome is on, then the levels, literal "Down".
    std::string GetPathDownload(std::string_view xNome, std::string_view CNPJ = {}, std::string_view IE = {},
                                TDateTime Data = {});
    // Downloaded events: the same base, literal "Evento", and the event's description as a
    // last level when AdicionarLiteral is on.
    std::string GetPathDownloadEvento(TpcnTpEvento tipoEvento, std::string_view xNome, std::string_view CNPJ = {},
                                      std::string_view IE = {}, TDateTime Data = {});

    // Copies every setting (OrdenacaoPath and DownloadDFe included).
    virtual void Assign(const TArquivosConf& Source);
    virtual void GravarIni(TMemIniFile& AIni) const;
    virtual void LerIni(const TMemIniFile& AIni);

protected:
    TConfiguracoes& FConfiguracoes;
    // Base folder followed by the event description level when AdicionarLiteral is on.
    std::string ComNivelEvento(std::string Pasta, TpcnTpEvento tipoEvento) const;

private:
    std::string BaseDownload(std::string_view xNome);
    void PreencherOrdenacaoPelasFlags();

    mutable std::string FPathSalvar;
    mutable std::string FPathSchemas;
    mutable std::string FIniServicos;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    using TArquivosConf::TArquivosConf;

    // The document folder follows the emission date rather than today.
    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    // Base folders of documents, voidings and events; empty means PathSalvar.
    std::string PathNFe;
    std::string PathInu;
    std::string PathEvento;
    std::string PathArquivoMunicipios;

    // Documents of model 55 ("NFe"), 65 ("NFCe") or 0 (the component's model).
    std::string GetPathNFe(TDateTime Data = {}, std::string_view CNPJ = {}, std::string_view IE = {}, int Modelo = 0);
    // Voidings: literal "Inu", dated today.
    std::string GetPathInu(std::string_view CNPJ = {}, std::string_view IE = {});
    // Events: literal "Evento", and the event's description as a last level when
    // AdicionarLiteral is on.
    std::string GetPathEvento(TpcnTpEvento tipoEvento, std::string_view CNPJ = {}, std::string_view IE = {},
                              TDateTime Data = {});

    // Copies the NF-e settings too when Source is an NF-e group.
    void Assign(const TArquivosConf& Source) override;
    void GravarIni(TMemIniFile& AIni) const override;
    void LerIni(const TMemIniFile& AIni) override;
};

}  // namespace zori
