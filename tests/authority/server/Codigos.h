/*
 * Pairs numeric result codes with their Portuguese reason texts in a table fixed at compile time,
 * and turns a code into a text through one lookup function. The lookup walks the table from the
 * start and returns a copy of the matching text, or builds a text around the number when no row
 * matches, so a caller gets a non-empty reason for any integer. Nothing here changes at run time,
 * so there is no set-up and no order of calls to respect. Both the table and the function are
 * inline, which lets several source files include the header without duplicate definitions at link
 * time.
 */
#pragma once
// The authority's result codes the double answers with, and their reason texts. A test that
// names a code without a reason gets the text of this table.
#include <array>
#include <string>
#include <string_view>

namespace zori::autoridade {

// A row of the table, filled by position, so swapping the two fields would break the initialisers
// below. The text is a view that owns nothing: the rows point at string literals, which live as
// long as the program. A row made from a temporary string would be left pointing at freed memory.
struct TCodigo {
    int cStat;
    std::string_view xMotivo;
};

// The array's size is deduced from the rows, so one can be added without updating a count. Rows
// stand in ascending order of code for the reader's sake; the lookup does not depend on it. Each
// code should appear once, because a second row with the same number would never be reached. A
// long text may be split into adjacent literals, as in 572, and the compiler joins them with
// nothing between, so the space before the break has to stay inside the quotes. The accented
// letters make the file's encoding part of the data.
inline constexpr auto kCodigos = std::to_array<TCodigo>({
    {100, "Autorizado o uso da NF-e"},
    {101, "Cancelamento de NF-e homologado"},
    {102, "Inutilização de número homologado"},
    {103, "Lote recebido com sucesso"},
    {104, "Lote processado"},
    {105, "Lote em processamento"},
    {106, "Lote não localizado"},
    {107, "Serviço em Operação"},
    {108, "Serviço Paralisado Momentaneamente (curto prazo)"},
    {109, "Serviço Paralisado sem Previsão"},
    {110, "Uso Denegado"},
    {111, "Consulta cadastro com uma ocorrência"},
    {112, "Consulta cadastro com mais de uma ocorrência"},
    {128, "Lote de Evento Processado"},
    {135, "Evento registrado e vinculado a NF-e"},
    {136, "Evento registrado, mas não vinculado a NF-e"},
    {137, "Nenhum documento localizado"},
    {138, "Documento localizado"},
    {150, "Autorizado o uso da NF-e, autorização fora de prazo"},
    {151, "Cancelamento de NF-e homologado fora de prazo"},
    {155, "Cancelamento homologado fora de prazo"},
    {201, "Rejeição: Número máximo de numeração a inutilizar ultrapassou o limite"},
    {204, "Rejeição: Duplicidade de NF-e"},
    {206, "Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ"},
    {207, "Rejeição: CNPJ do emitente inválido"},
    {213, "Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"},
    {214, "Rejeição: Tamanho da mensagem excedeu o limite estabelecido"},
    {215, "Rejeição: Falha no schema XML"},
    {217, "Rejeição: NF-e não consta na base de dados da SEFAZ"},
    {218, "Rejeição: NF-e já está cancelada na base de dados da SEFAZ"},
    {222, "Rejeição: Protocolo de Autorização de Uso difere do cadastrado"},
    {224, "Rejeição: A faixa inicial é maior que a faixa final"},
    {225, "Rejeição: Falha no Schema XML do lote de NFe"},
    {226, "Rejeição: Código da UF do Emitente diverge da UF autorizadora"},
    {228, "Rejeição: Data de Emissão muito atrasada"},
    {236, "Rejeição: Chave de Acesso com dígito verificador inválido"},
    {239, "Rejeição: Cabeçalho - Versão do arquivo XML não suportada"},
    {241, "Rejeição: Um número da faixa já foi utilizado"},
    {243, "Rejeição: XML Mal Formado"},
    {245, "Rejeição: CNPJ Emitente não cadastrado"},
    {252, "Rejeição: Ambiente informado diverge do Ambiente de recebimento"},
    {253, "Rejeição: Digito Verificador da chave de acesso composta inválida"},
    {256, "Rejeição: Uma NF-e da faixa já está inutilizada na Base de dados da SEFAZ"},
    {259, "Rejeição: CNPJ da consulta não cadastrado como contribuinte na UF"},
    {261, "Rejeição: IE da consulta não cadastrada como contribuinte na UF"},
    {264, "Rejeição: CPF da consulta não cadastrado como contribuinte na UF"},
    {271, "Rejeição: Código Município do Fato Gerador: difere da UF do emitente"},
    {282, "Rejeição: Certificado Transmissor sem CNPJ"},
    {290, "Rejeição: Certificado Assinatura inválido"},
    {291, "Rejeição: Certificado Assinatura Data Validade"},
    {292, "Rejeição: Certificado Assinatura sem CNPJ"},
    {293, "Rejeição: Certificado Assinatura - erro Cadeia de Certificação"},
    {294, "Rejeição: Certificado Assinatura revogado"},
    {297, "Rejeição: Assinatura difere do calculado"},
    {298, "Rejeição: Assinatura difere do padrão do Sistema"},
    {373,
     "Rejeição: Descrição do primeiro item diferente de NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"},
    {391, "Rejeição: Não informados os dados do cartão de crédito / débito nas Formas de Pagamento da Nota Fiscal"},
    {402, "Rejeição: XML da área de dados com codificação diferente de UTF-8"},
    {404, "Rejeição: Uso de prefixo de namespace não permitido"},
    {410, "Rejeição: UF informada no campo cUF não é atendida pelo Web Service"},
    {420, "Rejeição: Cancelamento para NF-e já cancelada"},
    {441, "Rejeição: Forma de pagamento Outros sem a descrição do meio de pagamento"},
    {453, "Rejeição: Ano de inutilização não pode ser superior ao Ano atual"},
    {454, "Rejeição: Ano de inutilização não pode ser inferior a 2006"},
    {464, "Rejeição: Código de Hash no QR-Code difere do calculado"},
    {491, "Rejeição: O tpEvento informado inválido"},
    {493, "Rejeição: Evento não atende o Schema XML específico"},
    {494, "Rejeição: Chave de Acesso inexistente"},
    {501, "Rejeição: Pedido de Cancelamento intempestivo (NF-e autorizada a mais de 7 dias)"},
    {502, "Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos correspondentes"},
    {531, "Rejeição: Total da BC ICMS difere do somatório dos itens"},
    {532, "Rejeição: Total do ICMS difere do somatório dos itens"},
    {533, "Rejeição: Total da BC ICMS-ST difere do somatório dos itens"},
    {534, "Rejeição: Total do ICMS-ST difere do somatório dos itens"},
    {535, "Rejeição: Total do Frete difere do somatório dos itens"},
    {539, "Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"},
    {563, "Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização"},
    {564, "Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
    {569, "Rejeição: Data de entrada em contingência muito atrasada"},
    {572,
     "Rejeição: Erro Atributo ID do evento não corresponde a concatenação dos campos (ID + tpEvento + chNFe + "
     "nSeqEvento)"},
    {573, "Rejeição: Duplicidade de Evento"},
    {574, "Rejeição: O autor do evento diverge do emissor da NF-e"},
    {575, "Rejeição: Evento do destinatário não é recebido pelo Web Service da UF"},
    {577, "Rejeição: A data do evento não pode ser menor que a data de emissão da NF-e"},
    {578, "Rejeição: A data do evento não pode ser maior que a data do processamento"},
    {580, "Rejeição: O evento exige uma NF-e autorizada"},
    {593, "Rejeição: CNPJ-Base consultado difere do CNPJ-Base do Certificado Digital"},
    {610, "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."},
    {656, "Rejeição: Consumo Indevido"},
    {657, "Rejeição: Código do Órgão diverge do órgão autorizador"},
    {703, "Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"},
    {704, "Rejeição: NFC-e com Data-Hora de emissão atrasada"},
    {764, "Rejeição: Solicitada resposta síncrona para Lote com mais de uma NF-e (indSinc=1)"},
    {767, "Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal"},
    {770, "Rejeição: NFC-e autorizada há mais de 24 horas."},
    {784, "Rejeição: NFC-e não permite o evento de Carta de Correção"},
    {972, "Rejeição: Obrigatória as informações do responsável técnico"},
    {999, "Rejeição: Erro não catalogado"},
});

// Codes outside the table get a text that names them.
inline std::string MotivoPadrao(int cStat) {
    // A linear scan that stops at the first match, which is enough for a table this small. The
    // view is copied into a new string, so the caller owns the result and may change or extend it
    // without touching the table. For example, 441 passes over the rows before it and returns the
    // text about a payment form lacking its description.
    for (const auto& c : kCodigos)
        if (c.cStat == cStat) return std::string(c.xMotivo);
    // Reached only after every row has been compared. The number is kept in the text so that a
    // failing test still shows which code was answered: 542, which has no row, gives "Rejeição:
    // código 542". The prefix is the same whatever the number, so a code that is not a rejection
    // needs its own row to read properly. The entry for 999 is an ordinary row and is not used as
    // the fallback.
    return "Rejeição: código " + std::to_string(cStat);
}

}  // namespace zori::autoridade
