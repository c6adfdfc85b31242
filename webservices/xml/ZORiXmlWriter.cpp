/*
 * Turns typed field values into unattached XML elements and collects text alerts about values that
 * break their limits. A field takes one path: the helpers at the top format it by type into text
 * plus an emptiness flag, then AddNode zero-fills and measures that text, reports through wAlerta
 * and builds the element through CreateElement. AddNodeCNPJCPF picks the tag by digit count and
 * then takes the same path, while GerarSignature builds its tree directly on the document. The
 * alert list grows from call to call, since nothing here clears it.
 */
#include "webservices/xml/ZORiXmlWriter.h"

#include "collection/Leitor.h"
#include "model/ConferenciaCampos.h"
#include "model/FiltroTextoXML.h"
#include "model/Gerador.h"
#include "platform/Charset.h"
#include "platform/StrUtils.h"
#include "security/SignatureTemplate.h"

namespace zori {
namespace {

using enum TZORiTipoCampo;

// What a field type makes of a value before the checks.
struct TCampo {
    std::string texto;
    // Kept apart from texto because the two can disagree: an optional zero has the text "0.00" and
    // still counts as empty, so later steps must ask this flag and not texto.empty().
    bool vazio = false;
};

// The date and time types: their text form and what counts as no value.
struct TFormatoData {
    TZORiTipoCampo tipo;
    std::string_view padrao;
    bool vazioPelaHora;  // empty when the time is midnight, rather than when the date is day 0
};
// AddNode looks a type up here before its switch, so a type with a row never reaches the switch.
constexpr TFormatoData cFormatosData[] = {
    {tcDat, "YYYY-MM-DD", false},     {tcDatCFe, "YYYYMMDD", false}, {tcDatHor, "YYYY-MM-DDThh:nn:ss", false},
    {tcDatVcto, "DD/MM/YYYY", false}, {tcHor, "hh:nn:ss", true},     {tcHorCFe, "hhnnss", true},
};

TCampo FormatarData(const TFormatoData& formato, const TValorCampo& valor) {
    TDateParts p = valor.ComoDataHora().Decode();
    // Unlike the number formats, this ignores ocorrencias: midnight in a tcHor field is empty even
    // when the field is mandatory. The text is still formatted, so the length checks in AddNode
    // see "00:00:00".
    const bool vazio = formato.vazioPelaHora ? p.hour == 0 && p.minute == 0 && p.second == 0
                                             : p.year == 1899 && p.month == 12 && p.day == 30;
    p.millisecond = 0;  // a time a hair below the second is still that second
    return {TDateTime::FromParts(p).Format(formato.padrao), vazio};
}

TCampo FormatarDecimal(int casas, int ocorrencias, const TValorCampo& valor, const TZORiXmlWriterOptions& opcoes) {
    const std::string decimal = valor.ComoDecimal().value_or("0");
    // True when no digit from 1 to 9 occurs, so "0.00", "-0" and an empty string all pass.
    const auto semDigitoAlem = [](std::string_view digitos) {
        return digitos.find_first_not_of("0.-+") == std::string_view::npos;
    };
    const auto ponto = decimal.find('.');
    // With SuprimirDecimais and two places, "12.00" becomes "12", but "12.30" has a digit after
    // the point and keeps both places.
    const bool inteiro = ponto == std::string::npos || semDigitoAlem(std::string_view(decimal).substr(ponto + 1));
    std::string texto = opcoes.SuprimirDecimais && inteiro ? ArredondarDecimal(decimal, 0)
                                                           : ArredondarDecimal(decimal, casas, opcoes.DecimalChar);
    // Emptiness is judged on the unrounded value: an optional 0.001 with two places is written as
    // "0.00", while an optional 0 is dropped. A mandatory zero is a real value and is written.
    return {std::move(texto), semDigitoAlem(decimal) && ocorrencias == 0};
}

TCampo TextoDoCampo(std::string texto) {
    const bool vazio = texto.empty();
    return {std::move(texto), vazio};
}

TCampo FormatarInteiro(bool largo, int ocorrencias, const TValorCampo& valor) {
    // A value that yields no integer counts as 0, so an optional field leaves it out and a
    // mandatory one writes "0".
    const std::int64_t numero = largo ? valor.ComoInteiro64().value_or(0) : valor.ComoInteiro32().value_or(0);
    return {std::to_string(numero), numero == 0 && ocorrencias == 0};
}

void PreencherComZeros(std::string& texto, int tamanho) {
    // Counted in code points, the same measure AddNode uses for its limits; a text already long
    // enough is left alone.
    const auto atual = static_cast<int>(CodePointCount(texto));
    if (atual < tamanho) texto.insert(0, static_cast<std::size_t>(tamanho - atual), '0');
}

// The element's text: through the content filter, whose escaping is undone at once, since
// the document escapes the text when it is serialised (escaping twice would write "&amp;amp;").
std::string TextoFiltrado(std::string_view texto, const TZORiXmlWriterOptions& opcoes) {
    return DecodificarTextoXML(
        auxiliar::FiltrarTextoXML(opcoes.RetirarEspacos, texto, opcoes.RetirarAcentos, true, opcoes.QuebraLinha));
}

}  // namespace

TZORiXmlWriter::TZORiXmlWriter(std::unique_ptr<TZORiXmlWriterOptions> AOpcoes)
    : FOpcoes(std::move(AOpcoes)), FDocument(std::make_unique<TZORiXmlDocument>()) {
    // AOpcoes must not be null, because wAlerta and AddNode dereference it without a test.
    FDocument->SetSaveOptions({TSaveOption::xmlNoDecl, TSaveOption::xmlNoEmpty});
}

TZORiXmlWriter::~TZORiXmlWriter() = default;

std::string TZORiXmlWriter::ObterNomeArquivo() const { return {}; }

std::unique_ptr<TZORiXmlNode> TZORiXmlWriter::CreateElement(std::string_view AName, std::string_view ANamespace,
                                                            std::string_view APrefixNamespace) {
    const std::string nome = FPrefixoPadrao.empty() ? std::string(AName) : FPrefixoPadrao + ":" + std::string(AName);
    return FDocument->CreateElement(nome, ANamespace, APrefixNamespace);
}

void TZORiXmlWriter::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                             std::string_view Alerta) {
    if (Trim(Alerta).empty()) return;
    // With the default format, ID "E03", TAG "CPF" and Descricao "CPF" give "TAG:%TAGNIVEL%
    // ID:E03/CPF(CPF) - " followed by the message and a full stop.
    std::string texto = ReplaceAll(FOpcoes->FormatoAlerta, "%TAG%", TAG);
    texto = ReplaceAll(texto, "%ID%", ID);
    texto = ReplaceAll(texto, "%MSG%", Alerta);
    texto = ReplaceAll(texto, "%DESCRICAO%", Trim(Descricao));
    FListaDeAlertas.push_back(std::move(texto));
}

std::unique_ptr<TZORiXmlNode> TZORiXmlWriter::AddNode(TZORiTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                                                      int min, int max, int ocorrencias, const TValorCampo& valor,
                                                      std::string_view Descricao, bool ParseTextoXML,
                                                      std::string_view Atributo) {
    if (ocorrencias < 0) return nullptr;
    const std::string id = Trim(ID);
    const std::string tag = Trim(TAG);
    const std::string atributo = Trim(Atributo);
    int tamMin = min;
    int tamMax = max;

    TCampo campo;
    bool preencherComZeros = false;
    const TFormatoData* formatoData = nullptr;
    for (const TFormatoData& f : cFormatosData)
        if (f.tipo == Tipo) formatoData = &f;
    if (const int casas = CasasDecimais(Tipo); casas > 0) {
        if (!FOpcoes->SuprimirDecimais) {
            // Limits of 4 and 15 become 5 and 16, so 1.5 with two places is "1.50" and is then
            // filled to "01.50".
            ++tamMin;  // room for the separator
            ++tamMax;
        }
        campo = FormatarDecimal(casas, ocorrencias, valor, *FOpcoes);
        preencherComZeros = true;
    } else if (formatoData != nullptr) {
        campo = FormatarData(*formatoData, valor);
    } else {
        switch (Tipo) {
            case tcInt:
            case tcInt64:
                campo = FormatarInteiro(Tipo == tcInt64, ocorrencias, valor);
                preencherComZeros = true;
                break;
            // Untrimmed, so a value made only of blanks is not empty here, although it is for the
            // trimmed types.
            case tcStrOrig: campo = TextoDoCampo(valor.Texto()); break;
            case tcNumStr:
                campo = TextoDoCampo(Trim(valor.Texto()));
                preencherComZeros = true;
                break;
            case tcEsp:
                campo = TextoDoCampo(Trim(valor.Texto()));
                // Recorded at once and apart from the length alert below, so one field can give
                // two alerts; the value is still written.
                if (!IsAllDigits(campo.texto)) wAlerta(id, tag, Descricao, ERR_MSG_INVALIDO);
                break;
            // Never empty, so an optional false is written as well.
            case tcBool: campo = {valor.ComoFlag() ? "true" : "false", false}; break;
            case tcDatHorCFe:
            case tcDatUSA: break;                                       // not formatted by the writer
            default: campo = TextoDoCampo(Trim(valor.Texto())); break;  // tcStr
        }
    }
    // Filling comes before measuring, so a short number raises no too-short alert. An empty
    // tcNumStr becomes zeros here too, but its flag was set earlier and still marks it as empty.
    if (preencherComZeros) PreencherComZeros(campo.texto, tamMin);

    const auto tamanho = static_cast<int>(CodePointCount(campo.texto));
    std::string alerta;
    if (ocorrencias == 1 && campo.vazio && tamMin > 0) alerta = ERR_MSG_VAZIO;
    if (alerta.empty() && tamanho < tamMin && tamanho >= 2) alerta = ERR_MSG_MENOR;
    // Tested last and without looking at alerta, so it replaces an earlier message; these three
    // checks give at most one alert.
    if (tamanho > tamMax) alerta = ERR_MSG_MAIOR;
    // Adds the value as it was given, not the formatted text; an empty field has nothing to show.
    if (!alerta.empty() && alerta.find(ERR_MSG_VAZIO) == std::string::npos && !campo.vazio)
        alerta += " [" + valor.Texto() + "]";
    wAlerta(id, tag, Descricao, alerta);

    // Must stay below wAlerta, so that a validation run records the same alerts as a real one.
    if (FOpcoes->SomenteValidar) return nullptr;
    if (campo.vazio && ocorrencias != 1) return nullptr;
    std::unique_ptr<TZORiXmlNode> elemento = CreateElement(tag);
    // An empty mandatory field goes back with neither text nor attribute.
    if (campo.vazio) return elemento;
    // The limits were checked on the text before filtering, so the text written can differ in
    // length from the one measured.
    elemento->AddText(ParseTextoXML ? TextoFiltrado(campo.texto, *FOpcoes) : campo.texto);
    if (!atributo.empty()) {
        // Split at the first "=", so "a=b=c" gives the name "a" and the value "b=c"; without "="
        // the whole text is the name and the value is empty.
        const auto igual = atributo.find('=');
        elemento->SetAttribute(Trim(atributo.substr(0, igual)),
                               igual == std::string::npos ? std::string() : Trim(atributo.substr(igual + 1)));
    }
    return elemento;
}

std::unique_ptr<TZORiXmlNode> TZORiXmlWriter::AddNodeCNPJCPF(std::string_view ID1, std::string_view ID2,
                                                             std::string_view CNPJCPF, bool obrigatorio,
                                                             bool PreencheZeros) {
    std::string numero = OnlyNumber(Trim(CNPJCPF));
    std::size_t tamanho = numero.size();
    const int ocorrencia = obrigatorio ? 1 : 0;
    std::unique_ptr<TZORiXmlNode> elemento;
    // An empty number fails this test and takes the CNPJ branch.
    if (tamanho >= 1 && tamanho <= 11) {
        if (PreencheZeros && tamanho != 11) {
            // "123" becomes "00000000123" before it is written and checked; tamanho follows, so
            // the final length test sees the filled number.
            numero = PadLeft(numero, 11, '0');
            tamanho = 11;
        }
        elemento = AddNode(tcStr, ID2, "CPF", 0, 11, ocorrencia, numero);
        if (!auxiliar::ValidarCPF(numero)) wAlerta(ID2, "CPF", "CPF", ERR_MSG_INVALIDO);
    } else {
        // An empty optional number stays unfilled, so AddNode returns null for it; an empty
        // mandatory one becomes fourteen zeros.
        if (PreencheZeros && tamanho != 14 && (obrigatorio || tamanho > 0)) {
            numero = PadLeft(numero, 14, '0');
            tamanho = 14;
        }
        // The minimum of 0 keeps AddNode from raising empty or too-short alerts; wrong lengths are
        // left to the test at the end.
        elemento = AddNode(tcStr, ID1, "CNPJ", 0, 14, ocorrencia, numero);
        if (tamanho > 0 && !auxiliar::ValidarCNPJ(numero)) wAlerta(ID1, "CNPJ", "CNPJ", ERR_MSG_INVALIDO);
    }
    // Reached mainly when PreencheZeros is off. It comes on top of any alert from the check above
    // and names both IDs, because the length does not tell which kind was meant.
    if (tamanho != 0 && tamanho != 11 && tamanho != 14)
        wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", ERR_MSG_INVALIDO);
    return elemento;
}

std::unique_ptr<TZORiXmlNode> TZORiXmlWriter::GerarSignature(const TSignature& Signature) {
    const std::string xmldsig(kXmlDSigNamespace);
    // Adds a child to pai with its Algorithm attribute; the reference returned points to a node
    // that pai owns.
    const auto algoritmo = [](TZORiXmlNode& pai, std::string_view nome, std::string_view uri) -> TZORiXmlNode& {
        TZORiXmlNode& no = pai.AddChild(nome);
        no.SetAttribute("Algorithm", uri);
        return no;
    };
    // SomenteValidar is not consulted here, so the element is built even in a validation run.
    std::unique_ptr<TZORiXmlNode> assinatura = FDocument->CreateElement("Signature", xmldsig);
    TZORiXmlNode& signedInfo = assinatura->AddChild("SignedInfo");
    algoritmo(signedInfo, "CanonicalizationMethod", kC14NAlgorithm);
    algoritmo(signedInfo, "SignatureMethod", xmldsig + "rsa-sha1");
    TZORiXmlNode& referencia = signedInfo.AddChild("Reference");
    referencia.SetAttribute("URI", Signature.URI);
    TZORiXmlNode& transforms = referencia.AddChild("Transforms");
    // Transforms apply in document order: the signature is taken out of the content first, and
    // what remains is then canonicalised for the digest. Swapping the two would describe a
    // different computation.
    algoritmo(transforms, "Transform", kEnvelopedSignatureAlgorithm);
    algoritmo(transforms, "Transform", kC14NAlgorithm);
    algoritmo(referencia, "DigestMethod", xmldsig + "sha1");
    referencia.AddChild("DigestValue").AddText(Signature.DigestValue);
    assinatura->AddChild("SignatureValue").AddText(Signature.SignatureValue);
    assinatura->AddChild("KeyInfo").AddChild("X509Data").AddChild("X509Certificate").AddText(Signature.X509Certificate);
    return assinatura;
}

}  // namespace zori
