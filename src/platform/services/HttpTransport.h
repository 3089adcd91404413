#pragma once
// What HttpClient::perform (HttpClient.cpp) hands a request to once it has checked it against
// the limits: one transport per build, libcurl natively (HttpClientCurl.cpp), the browser's fetch
// in the browser build (web/HttpClientFetch.cpp). The checks and the texts of the failures they
// share live in HttpClient.cpp, so both builds refuse and report alike.

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/services/HttpClient.h"

namespace services::http_transport {

/// Performs an allowed request within `limits`; returns early, not completed, once `cancel`
/// turns true.
HttpResponse send(const HttpRequest& request, const HttpLimits& limits, const std::atomic<bool>* cancel);

/// The lower-case scheme of an address ("https"), empty when it has none or a malformed one.
std::string schemeOf(const std::string& url);

/// A response that stopped at the body cap.
HttpResponse overCap(std::size_t cap);

}  // namespace services::http_transport
