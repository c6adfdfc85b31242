// The transport codes libcurl's failures are reported under. The monitor goes offline when
// it finds "12002 - ", "12029 - ", "12031", "12007 - " or "12057 - " in an error text, so
// these are the numbers the Windows stacks give for the same failures.
#include "platform/http/CurlTransfer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace zori::http {
namespace {

TEST(CodigoDoCurl, EachFailureBecomesTheWindowsInternetCodeOfTheSameCause) {
    const std::pair<CURLcode, winnet::DWORD> casos[] = {
        {CURLE_OPERATION_TIMEDOUT, 12002},
        {CURLE_COULDNT_RESOLVE_HOST, 12007},
        {CURLE_COULDNT_RESOLVE_PROXY, 12007},
        {CURLE_COULDNT_CONNECT, 12029},
        // Closed by the server before or in the middle of the reply.
        {CURLE_GOT_NOTHING, 12030},
        {CURLE_PARTIAL_FILE, 12030},
        // Reset while sending or receiving.
        {CURLE_SEND_ERROR, 12031},
        {CURLE_RECV_ERROR, 12031},
        {CURLE_SSL_CONNECT_ERROR, 12157},
        {CURLE_PEER_FAILED_VERIFICATION, 12175},
        {CURLE_SSL_INVALIDCERTSTATUS, 12057},
        {CURLE_ABORTED_BY_CALLBACK, 12017},
        // Nothing closer: an internal error, never a success.
        {CURLE_OUT_OF_MEMORY, 12004},
    };
    for (const auto& [curl, codigo] : casos) EXPECT_EQ(CodigoDoCurl(curl), codigo) << curl_easy_strerror(curl);
}

}  // namespace
}  // namespace zori::http
