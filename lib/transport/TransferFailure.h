// Why a transfer that libcurl ended with an error failed, in words a tester can act on.
#pragma once

#include <curl/curl.h>

#include <string>

#include "transport/TransportSettings.h"

namespace velt {

// `overLimit`: the receive callbacks stopped the transfer at the reply size cap.
std::string TransferFailure(CURL* handle, CURLcode result, bool overLimit, const TransportSettings& settings);

}  // namespace velt
