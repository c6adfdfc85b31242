/*
 * Looks up one product by its code and copies the columns into a plain structure, leaving the
 * query closed whether or not a row was found.
 */
#include "app/CadastroProduto.h"

#include "platform/Charset.h"

namespace quiravel {
namespace {

// NULLIF turns an empty CEST into null so that COALESCE moves on: '' in P.CEST and '0100100' in
// P.IMENDES_CEST give '0100100'. The LEFT JOIN keeps a product whose NCM has no match, with
// NCMVALIDO null.
constexpr std::string_view kSqlProduto =
    "SELECT P.TRIBUTACAO, P.NCM, N.NCM AS NCMVALIDO, P.IMENDES_CST_CSOSN, "
    "COALESCE(NULLIF(P.CEST, ''), NULLIF(P.IMENDES_CEST, ''), N.CEST) AS CEST,\n"
    "COALESCE(P.SATCODIGOBARRASINVALIDO, 'N') AS SATCODIGOBARRASINVALIDO FROM PRODUTOS P\n"
    "LEFT JOIN NCM_VALIDO N ON P.NCM = N.NCM\n"
    "WHERE P.CODIGO = :CODIGO";

// No product code is longer than the column that holds it; a longer GTIN names no product.
constexpr std::size_t kTamanhoCodigoProduto = 20;

}  // namespace

TProdutoCadastro BuscarProduto(zori::db::TFDQuery& Query, std::string_view GTIN) {
    TProdutoCadastro produto;
    // Counted in characters, not bytes: 20 pass, 21 return the empty product before Query is
    // touched.
    if (zori::CodePointCount(GTIN) > kTamanhoCodigoProduto) return produto;
    Query.Close();
    Query.SQL = kSqlProduto;
    Query.ParamByName("CODIGO").SetString(std::string(GTIN));
    Query.Open();
    if (!Query.Eof()) {
        produto.TRIBUTACAO = Query.FieldByName("TRIBUTACAO").AsString();
        produto.NCM = Query.FieldByName("NCM").AsString();
        produto.NCMVALIDO = Query.FieldByName("NCMVALIDO").AsString();
        produto.CEST = Query.FieldByName("CEST").AsString();
        produto.SATCODIGOBARRASINVALIDO = Query.FieldByName("SATCODIGOBARRASINVALIDO").AsString();
    }
    Query.Close();
    return produto;
}

}  // namespace quiravel
