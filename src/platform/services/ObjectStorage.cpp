/*
 * Fetches one object with three blocking HTTP calls in a fixed order, since each needs the answer
 * before it: an identity, its temporary credentials, then the signed GET. `read` runs that chain
 * on a new worker thread and hands the outcome to the main-thread queue, where the callback runs.
 * Failures travel as text in the result. The workers share the settings and an atomic cancel flag
 * with their owner, whose destructor raises the flag and joins them before those members go away.
 * The recording store does no transfer: it holds callbacks until `answer` is called.
 */
#include "platform/services/ObjectStorage.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"
#include "platform/services/MainThreadQueue.h"

namespace services {

namespace {

/// The identity service's answers are small objects; anything deeper is not one of them.
constexpr int kMaxAnswerDepth = 8;

/// Posts one identity-service call and returns the answer's object, or the reason it has none.
engine::Result<nlohmann::json> identityCall(const HttpClient& http, const std::string& endpoint, std::string_view operation,
                                            const nlohmann::json& body, const std::atomic<bool>* cancel) {
    HttpRequest request;
    request.method = "POST";
    request.url = endpoint;
    // The target header names the operation, not the address, so both calls post to the same
    // endpoint: `GetId` goes out as `AWSCognitoIdentityService.GetId`.
    request.headers = {{"Content-Type", "application/x-amz-json-1.1"},
                       {"X-Amz-Target", "AWSCognitoIdentityService." + std::string(operation)}};
    request.body = body.dump();
    const HttpResponse response = http.perform(request, cancel);
    const std::string what = "the identity service's " + std::string(operation);
    if (!response.completed) return engine::makeError(what + " failed: " + response.error);
    // Measured on the raw text, before a tree is built from it. Depth 8 still passes, 9 is
    // refused.
    if (engine::jsonNestingDepth(response.body, kMaxAnswerDepth) > kMaxAnswerDepth) {
        return engine::makeError(what + " answered with JSON nested too deep");
    }
    // With exceptions off, malformed text gives a discarded value, for which `is_object()` is
    // false. The refusal branch and the last check both rely on that, so an HTML error page with
    // status 503 still reports "HTTP 503".
    const nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
    if (response.status != 200) {
        std::string reason = "HTTP " + std::to_string(response.status);
        if (answer.is_object() && answer.contains("__type") && answer["__type"].is_string()) {
            reason += " " + answer["__type"].get<std::string>();
        }
        return engine::makeError(what + " refused: " + reason);
    }
    if (!answer.is_object()) return engine::makeError(what + " answered with something that is not a JSON object");
    return answer;
}

// A missing member and one that is not a string both give an empty string, so callers need only
// test for empty.
std::string textAt(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Spelled out as ASCII ranges, so the result does not depend on the locale as `isalnum` would;
// bytes from 0x80 up are escaped.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
           c == '~';
}

}  // namespace

ObjectStorageSettings ObjectStorageSettings::cloud(std::string region) {
    ObjectStorageSettings settings;
    settings.identityEndpoint = "https://cognito-identity." + region + ".amazonaws.com/";
    settings.storageEndpoint = "https://s3." + region + ".amazonaws.com";
    // Moved from last, because both addresses above are built from `region`.
    settings.region = std::move(region);
    return settings;
}

engine::Result<std::string> CloudObjectStorage::objectUrl(std::string_view endpoint, std::string_view bucket,
                                                          std::string_view key) {
    // The bucket goes into the address unescaped, so this check is what keeps '/', '?' and '%' out
    // of it.
    bool validBucket = bucket.size() >= 3 && bucket.size() <= 63;
    for (char c : bucket) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) validBucket = false;
    }
    if (!validBucket) return engine::makeError("the bucket name is not 3 to 63 of a-z, 0-9, '.' and '-'");
    if (key.empty()) return engine::makeError("the object name is empty");
    std::string url(endpoint);
    while (!url.empty() && url.back() == '/') url.pop_back();
    url += '/';
    url += bucket;
    url += '/';
    // The byte must be unsigned: 0xC3 prints as `%C3`, while a negative `char` would widen to
    // eight hex digits and be cut off by the four-byte buffer.
    for (unsigned char c : key) {
        if (unreserved(c) || c == '/') {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

// Each failing step returns at once with `hasResponse` false and the reason in `error`. `status`
// is taken from the GET alone; a refusal by the identity service leaves it 0 and shows its status
// in the text.
ObjectReadResult CloudObjectStorage::fetch(const ObjectStorageSettings& settings, const ObjectReadRequest& request,
                                           const std::atomic<bool>* cancel) {
    ObjectReadResult result;
    if (!settings.configured()) {
        result.error = "no object store is configured";
        return result;
    }
    // Built before the first call, so a bad bucket name or an empty key costs no network traffic.
    auto url = objectUrl(settings.storageEndpoint, request.bucket, request.key);
    if (!url) {
        result.error = url.error().message;
        return result;
    }
    const HttpClient http(settings.limits);

    auto identity = identityCall(http, settings.identityEndpoint, "GetId", {{"IdentityPoolId", request.identityPoolId}}, cancel);
    if (!identity) {
        result.error = identity.error().message;
        return result;
    }
    const std::string identityId = textAt(*identity, "IdentityId");
    if (identityId.empty()) {
        result.error = "the identity service's GetId answered without an IdentityId";
        return result;
    }
    auto answer = identityCall(http, settings.identityEndpoint, "GetCredentialsForIdentity", {{"IdentityId", identityId}}, cancel);
    if (!answer) {
        result.error = answer.error().message;
        return result;
    }
    const auto credentials = answer->find("Credentials");
    if (credentials == answer->end() || !credentials->is_object()) {
        result.error = "the identity service's GetCredentialsForIdentity answered without Credentials";
        return result;
    }
    const std::string accessKey = textAt(*credentials, "AccessKeyId");
    const std::string secret = textAt(*credentials, "SecretKey");
    const std::string token = textAt(*credentials, "SessionToken");
    // The key and secret are joined with ':' below, so a colon inside the key would move the
    // split. The session token may be empty; its header is then left out.
    if (accessKey.empty() || secret.empty() || accessKey.find(':') != std::string::npos) {
        result.error = "the identity service's credentials lack an access key or a secret";
        return result;
    }

    HttpRequest get;
    get.url = *url;
    get.headers.emplace_back("x-amz-content-sha256", kEmptyPayloadHash);
    if (!token.empty()) get.headers.emplace_back("x-amz-security-token", token);
    // libcurl reads this as two provider names, region and service, e.g. `aws:amz:eu-west-1:s3`.
    get.awsSigV4 = "aws:amz:" + settings.region + ":s3";
    get.awsUser = accessKey + ":" + secret;
    HttpResponse response = http.perform(get, cancel);
    result.status = response.status;
    if (!response.completed) {
        result.error = "the object's GET failed: " + response.error;
        return result;
    }
    if (response.status < 200 || response.status > 299) {
        result.error = "the store answered HTTP " + std::to_string(response.status);
        // A plain text search of the error body, enough to tell a missing object from another 404
        // in the log.
        if (response.body.find("<Code>NoSuchKey</Code>") != std::string::npos) result.error += " NoSuchKey";
        return result;
    }
    result.hasResponse = true;
    result.content = std::move(response.body);
    return result;
}

CloudObjectStorage::CloudObjectStorage(ObjectStorageSettings settings, std::shared_ptr<MainThreadQueue> mainThread)
    : settings_(std::move(settings)), mainThread_(std::move(mainThread)) {}

CloudObjectStorage::~CloudObjectStorage() {
    // Raised before joining, so that running transfers can stop early instead of being waited for
    // to their end. Workers use this object's members and must be joined here; they never take
    // `mutex_`, so holding it while joining cannot deadlock.
    cancel_ = true;
    std::lock_guard guard(mutex_);
    for (std::thread& worker : workers_) worker.join();
}

void CloudObjectStorage::read(ObjectReadRequest request, Callback done) {
    std::lock_guard guard(mutex_);
    // One thread for each read, kept in the list until the destructor joins it. An unconfigured
    // store takes the same path, so `done` is never called from inside `read`.
    workers_.emplace_back([this, request = std::move(request), done = std::move(done)]() mutable {
        ObjectReadResult result = fetch(settings_, request, &cancel_);
        if (cancel_) return;  // shutting down: nobody is left to hear it
        // The posted function owns its result and callback and does not refer to this object, so
        // it may run after the store is destroyed.
        mainThread_->post([result = std::move(result), done = std::move(done)] { done(result); });
    });
}

std::size_t RecordingObjectStorage::answer(const ObjectReadResult& result) {
    std::vector<Callback> pending;
    // Swapped out first: a callback that starts another read adds to the fresh list and waits for
    // the next `answer`, and the list being walked does not change.
    pending.swap(pending_);
    for (Callback& done : pending) done(result);
    return pending.size();
}

}  // namespace services
