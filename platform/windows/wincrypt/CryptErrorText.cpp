/*
 * Turns an error code into a fixed Portuguese message by searching a constant table from its
 * start. It keeps no state and does not read or change the last error; the caller passes the code
 * in.
 */
#include "platform/windows/wincrypt/CryptErrorText.h"

#include <utility>

namespace zori::wincrypt {
namespace {

// The search stops at the first match, so a second row for a code would never be used. The texts
// end without a full stop.
constexpr std::pair<DWORD, const char*> kMensagens[] = {
    {ERROR_FILE_NOT_FOUND, "O sistema não pode encontrar o arquivo especificado"},
    {ERROR_ACCESS_DENIED, "Acesso negado"},
    {ERROR_INVALID_PASSWORD, "A senha de rede especificada não está correta"},
    {ERROR_CANCELLED, "A operação foi cancelada pelo usuário"},
    {NTE_BAD_DATA, "Dados inválidos"},
    {NTE_BAD_SIGNATURE, "Assinatura inválida"},
    {NTE_BAD_ALGID, "Algoritmo inválido especificado"},
    {NTE_BAD_KEY_STATE, "Chave não é válida para uso no estado especificado"},
    {NTE_BAD_HASH_STATE, "Hash não é válido para uso no estado especificado"},
    {NTE_NO_KEY, "A chave não existe"},
    {NTE_BAD_TYPE, "Tipo especificado inválido"},
    {NTE_BAD_KEYSET, "Conjunto de chaves não existe"},
    {NTE_PROV_TYPE_NOT_DEF, "Tipo de provedor não definido"},
    {NTE_KEYSET_NOT_DEF, "O provedor solicitado não existe"},
    {NTE_NOT_SUPPORTED, "A operação solicitada não tem suporte"},
    {CRYPT_E_NOT_FOUND, "Não foi possível encontrar o objeto ou a propriedade"},
    {CRYPT_E_NO_KEY_PROPERTY, "Não é possível encontrar a chave privada do certificado"},
    {CRYPT_E_BAD_ENCODE, "Erro durante a codificação ou decodificação"},
    {E_INVALIDARG, "O parâmetro está incorreto"},
    {SCARD_W_WRONG_CHV, "O cartão não pode ser acessado porque o PIN errado foi apresentado"},
    {SCARD_W_CHV_BLOCKED, "O cartão não pode ser acessado porque o número máximo de tentativas de PIN foi atingido"},
    {SCARD_W_CANCELLED_BY_USER, "A ação foi cancelada pelo usuário"},
};

}  // namespace

// For example, NTE_NO_KEY gives "A chave não existe". A code outside the table, 0 included unless
// a row has that value, gives an empty text, which the caller must be ready to handle.
std::string MensagemDoErroCrypt(DWORD Codigo) {
    for (const auto& [codigo, texto] : kMensagens)
        if (codigo == Codigo) return texto;
    return {};
}

}  // namespace zori::wincrypt
