// The checks every request passes before a transport sends it, and what a response must be to
// count, the same in both builds (HttpTransport.h): the schemes allowed, a cancelled request not
// started, and no body over the cap handed on as a response (libcurl stops at the cap; the
// browser tells a page the size only once the body is in).
#include "platform/services/HttpClient.h"

#include <algorithm>
#include <cctype>

#include "platform/services/HttpTransport.h"

namespace services {

namespace http_transport {

std::string schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

HttpResponse overCap(std::size_t cap) {
    HttpResponse response;
    response.overCap = true;
    response.error = "the body is over the cap of " + std::to_string(cap) + " bytes";
    return response;
}

}  // namespace http_transport

HttpResponse HttpClient::perform(const HttpRequest& request, const std::atomic<bool>* cancel) const {
    const std::string scheme = http_transport::schemeOf(request.url);
    if (std::find(limits_.allowedSchemes.begin(), limits_.allowedSchemes.end(), scheme) == limits_.allowedSchemes.end()) {
        HttpResponse response;
        response.error = "the scheme \"" + scheme + "\" is not allowed";
        return response;
    }
    if (cancel && cancel->load()) {
        HttpResponse response;
        response.error = "cancelled";
        return response;
    }
    HttpResponse response = http_transport::send(request, limits_, cancel);
    if (response.completed && response.body.size() > limits_.maxBodyBytes) {
        const long status = response.status;
        response = http_transport::overCap(limits_.maxBodyBytes);
        response.status = status;
    }
    return response;
}

}  // namespace services
