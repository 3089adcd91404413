#pragma once
// Reading one object from an S3-compatible store with an anonymous identity.
//
// `CloudObjectStorage` does what the mobile SDKs do for an unauthenticated identity pool: it asks
// the identity service for an identity (`GetId`) and for its temporary credentials
// (`GetCredentialsForIdentity`), both plain JSON posts, then reads the object with a GET signed
// with AWS signature version 4 (libcurl's signer; the session token is sent, and signed, as
// `x-amz-security-token`, and the payload hash as `x-amz-content-sha256`, which libcurl does not
// add). The object is addressed path-style, `<storage endpoint>/<bucket>/<key>`, which the cloud's
// regional endpoint and self-hosted stores both serve. All of it runs on a worker thread; the
// result is posted to the main-thread queue. With no endpoints configured there is no store:
// every read answers "no response" on the next drain, without touching the network.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/Result.h"
#include "platform/services/HttpClient.h"

namespace services {

class MainThreadQueue;

struct ObjectStorageSettings {
    std::string region = "eu-west-1";
    /// The identity service, e.g. "https://cognito-identity.eu-west-1.amazonaws.com/".
    std::string identityEndpoint;
    /// The store's base for path-style addresses, e.g. "https://s3.eu-west-1.amazonaws.com".
    std::string storageEndpoint;
    /// Per call: time-outs, the body cap, redirects and the allowed schemes.
    HttpLimits limits;

    bool configured() const { return !identityEndpoint.empty() && !storageEndpoint.empty(); }
    /// The cloud's own endpoints for `region`.
    static ObjectStorageSettings cloud(std::string region);
};

struct ObjectReadRequest {
    std::string identityPoolId;  ///< "<region>:<guid>"
    std::string bucket;
    std::string key;
};

struct ObjectReadResult {
    /// The store answered with the object (a 2xx status). False for every failure: unreachable,
    /// timed out, refused credentials, a missing object (404), a body over the cap.
    bool hasResponse = false;
    /// The object's bytes; absent when a response came without a body stream.
    std::optional<std::string> content;
    long status = 0;    ///< the last HTTP status seen, 0 when none
    std::string error;  ///< why there is no response, for the log
};

class ObjectStorage {
public:
    using Callback = std::function<void(const ObjectReadResult&)>;
    virtual ~ObjectStorage() = default;
    /// Whether a store is configured at all.
    virtual bool configured() const = 0;
    /// Starts reading the object; `done` is called once, later, on the main thread.
    virtual void read(ObjectReadRequest request, Callback done) = 0;
};

class CloudObjectStorage final : public ObjectStorage {
public:
    /// The SHA-256 of an empty payload, sent as `x-amz-content-sha256` with a GET.
    static constexpr const char* kEmptyPayloadHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

    CloudObjectStorage(ObjectStorageSettings settings, std::shared_ptr<MainThreadQueue> mainThread);
    /// Cancels the transfers still running and waits for their workers.
    ~CloudObjectStorage() override;
    CloudObjectStorage(const CloudObjectStorage&) = delete;
    CloudObjectStorage& operator=(const CloudObjectStorage&) = delete;

    bool configured() const override { return settings_.configured(); }
    void read(ObjectReadRequest request, Callback done) override;

    /// The three calls, blocking (the worker's body; tests call it directly).
    static ObjectReadResult fetch(const ObjectStorageSettings& settings, const ObjectReadRequest& request,
                                  const std::atomic<bool>* cancel = nullptr);
    /// `<endpoint>/<bucket>/<key>` with the key's bytes percent-encoded except unreserved ones and
    /// '/'; an error for a bucket name that is not 3–63 of [a-z0-9.-].
    static engine::Result<std::string> objectUrl(std::string_view endpoint, std::string_view bucket, std::string_view key);

    const ObjectStorageSettings& settings() const { return settings_; }

private:
    ObjectStorageSettings settings_;
    std::shared_ptr<MainThreadQueue> mainThread_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

/// For tests: keeps the reads until `answer` delivers them.
class RecordingObjectStorage final : public ObjectStorage {
public:
    bool configured() const override { return isConfigured; }
    void read(ObjectReadRequest request, Callback done) override {
        requests.push_back(request);
        pending_.push_back(std::move(done));
    }
    /// Calls every pending read's callback with `result`; returns how many there were.
    std::size_t answer(const ObjectReadResult& result);
    std::size_t pending() const { return pending_.size(); }

    bool isConfigured = true;
    std::vector<ObjectReadRequest> requests;

private:
    std::vector<Callback> pending_;
};

}  // namespace services
