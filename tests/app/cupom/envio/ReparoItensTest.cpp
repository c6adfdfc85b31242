// The repair of a coupon's items from the store's product tables, against the real store
// database: the barcode check, a product found or not, the NCM and CEST rules.
#include "app/CadastroProduto.h"
#include "app/cupom/envio/ReparoItens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/UDM.h"
#include "tests/app/CupomFixture.h"

namespace quiravel::test {
namespace {

class ReparoItens : public CupomFixture {
protected:
    ReparoItens() {
        db.Execute(
            "INSERT INTO NCM_VALIDO (NCM, CEST) VALUES ('30049099', '1300200');\n"
            "INSERT INTO NCM_VALIDO (NCM, CEST) VALUES ('30042099', NULL);\n"
            // Found, valid NCM (with blanks around it), its own CEST.
            "INSERT INTO PRODUTOS (CODIGO, TRIBUTACAO, NCM, CEST) VALUES ('7891234567895', 'Tributado', "
            "'30049099  ', '1300301');\n"
            // Found, but its barcode is marked invalid.
            "INSERT INTO PRODUTOS (CODIGO, NCM, SATCODIGOBARRASINVALIDO) VALUES ('78910003', '30049099', 'Y');\n"
            // Found with a wrong check digit; NCM not among the valid ones.
            "INSERT INTO PRODUTOS (CODIGO, NCM, CEST) VALUES ('7891234567890', '99999999', '1300400');\n"
            // CEST from the tax-data column, then from the NCM table.
            "INSERT INTO PRODUTOS (CODIGO, NCM, CEST, IMENDES_CEST) VALUES ('036000291452', '30049099', '', '1300500');\n"
            "INSERT INTO PRODUTOS (CODIGO, NCM) VALUES ('17891234567892', '30049099');\n"
            // No CEST anywhere: tax substitution gets the default one, anything else keeps its own.
            "INSERT INTO PRODUTOS (CODIGO, TRIBUTACAO, NCM) VALUES ('7891000315507', 'Substituição Tributária', "
            "'30042099');\n"
            "INSERT INTO PRODUTOS (CODIGO, TRIBUTACAO, NCM) VALUES ('00000000000000', 'Isento', '30042099');\n"
            // A code with a quote in it.
            "INSERT INTO PRODUTOS (CODIGO, NCM, CEST) VALUES ('789''123', '30049099', '1300600');\n");
    }
};

struct Caso {
    std::string cEAN;
    std::string CEST;  // before
    std::string esperadoEAN, esperadoNCM, esperadoCEST;
};

TEST_F(ReparoItens, EachItemGetsItsGtinNcmAndCestByTheProductTables) {
    const std::vector<Caso> casos = {
        {"7891234567895", "", "7891234567895", "30049099", "1300301"},
        {"78910003", "", "SEM GTIN", "30049099", "1300200"},
        {"7891234567890", "", "SEM GTIN", "30045090", "1300400"},
        {"036000291452", "", "036000291452", "30049099", "1300500"},
        {"17891234567892", "", "17891234567892", "30049099", "1300200"},
        {"7891000315507", "", "7891000315507", "30042099", "1300100"},
        {"7891000315507", "2800100", "7891000315507", "30042099", "1300100"},
        {"00000000000000", "2800100", "00000000000000", "30042099", "2800100"},
        // Not found: the GTIN stays when valid, the NCM becomes the default, the CEST stays.
        {"78912345678", "2800100", "SEM GTIN", "30045090", "2800100"},
        {"7890000000000", "", "7890000000000", "30045090", ""},
        {"789'123", "", "SEM GTIN", "30049099", "1300600"},
        {std::string(30, '7'), "", "SEM GTIN", "30045090", ""},
        // No GTIN: nothing is looked up; only a missing CEST is filled.
        {"SEM GTIN", "", "SEM GTIN", "30031000", "1300100"},
        {"SEM GTIN", "2800100", "SEM GTIN", "30031000", "2800100"},
    };
    ASSERT_TRUE(dm->ConectarBanco());
    const TBuscaProduto buscar = [this](std::string_view gtin) { return BuscarProduto(dm->QExec, gtin); };
    for (const Caso& c : casos) {
        zori::TProd prod;
        prod.cEAN = c.cEAN;
        prod.cEANTrib = c.cEAN;
        prod.NCM = "30031000";
        prod.CEST = c.CEST;
        RepararItem(prod, buscar);
        EXPECT_EQ(prod.cEAN, c.esperadoEAN) << c.cEAN;
        EXPECT_EQ(prod.cEANTrib, c.esperadoEAN) << c.cEAN;
        EXPECT_EQ(prod.NCM, c.esperadoNCM) << c.cEAN;
        EXPECT_EQ(prod.CEST, c.esperadoCEST) << c.cEAN;
    }
}

}  // namespace
}  // namespace quiravel::test
