// The test program's entry: before OpenSSL is first used, it reads a configuration that
// allows every protocol version and every cipher (the distribution's own configuration
// sets a minimum of TLS 1.2), so that a refusal of TLS 1.0 or 1.1 can only come from the
// senders themselves.
#include <gtest/gtest.h>

#include <openssl/conf.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const auto configuracao =
        std::filesystem::temp_directory_path() / ("quiravel-openssl-permissivo-" + std::to_string(::getpid()) + ".cnf");
    std::ofstream(configuracao) << "openssl_conf = padrao\n"
                                   "[padrao]\n"
                                   "ssl_conf = ssl\n"
                                   "[ssl]\n"
                                   "system_default = sistema\n"
                                   "[sistema]\n"
                                   "MinProtocol = None\n"
                                   "CipherString = DEFAULT:@SECLEVEL=0\n";
    ::setenv("OPENSSL_CONF", configuracao.c_str(), 1);
    // Loaded here too, in case a library of the program started OpenSSL before main.
    if (CONF_modules_load_file(configuracao.c_str(), nullptr, 0) != 1) return 2;
    ::testing::InitGoogleTest(&argc, argv);
    const int resultado = RUN_ALL_TESTS();
    std::filesystem::remove(configuracao);
    return resultado;
}
