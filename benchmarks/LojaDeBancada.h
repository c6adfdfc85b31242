#pragma once
// A store of one till in SP wired to the local double of the tax authority, with a monitor
// over it, as the benchmarks that run whole cycles need it: the store's row holds the double's
// company certificate, the till's row the OpenSSL back ends and a security code, the program
// folder the official schemas, the trusted test authority and the services table pointing at
// the double; "Veldrix.ini" asks for the test environment.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/MonitorView.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "platform/HexText.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"

namespace quiravel::bench {

class TLojaDeBancada {
public:
    TLojaDeBancada() {
        const std::filesystem::path pasta = programa.Path();
        autoridade.InstalarConfianca(pasta);
        autoridade.EscreverTabelaServicos(pasta / "ZORiNFeServicos.ini");
        std::filesystem::create_directory_symlink(QUIRAVEL_BENCH_SCHEMA_DIR, pasta / "Schemas");
        std::ofstream(pasta / "Veldrix.ini") << "[Veldrix]\r\nServidor=" << db.Server().host
                                             << "\r\nCaminho=" << db.Path() << "\r\nNFCeHomologacao=1\r\n";
        std::ofstream(pasta / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=1\r\n";
        const zori::test::TCertificadoTeste& certificado = autoridade.Certificado();
        db.Execute(
            "INSERT INTO PADRAO (CODIGO, ESTADO, CGC, CERTIFICADOA1, SENHACERTIFICADO, PASTASCHEMAS, "
            "INFORMARRESPTECNICA) VALUES (1, 'SP', '11.222.333/0001-81', x'" +
            zori::BytesToHex(certificado.pfx) + "', '" + certificado.senha +
            "', 'Schemas', 'N');\n"
            "INSERT INTO MSAUT (CAIXA, NFCEIDTOKEN, NFCETOKEN, CRYPTLIB_NFCE, HTTPLIB_NFCE, XMLSIGNLIB_NFCE, "
            "SSLTYPE_NFCE, EMITIRCONTIGENCIA) VALUES (1, '000001', '0123456789ABCDEF0123456789ABCDEF', "
            "'cryOpenSSL', 'httpOpenSSL', 'xsLibXml2', 'LT_TLSv1_2', 'N');\n");
        TDMSettings settings;
        settings.ProgramFolder = pasta;
        settings.RootFolder = pasta;
        dm = std::make_unique<TDM>(settings);
        form = std::make_unique<TFrmQuiravel>(*dm, view);
    }

    test::TestDatabase db;
    zori::test::TAutoridadeLocal autoridade;
    test::TempFolder programa;
    TRecordingView view;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFrmQuiravel> form;
};

}  // namespace quiravel::bench
