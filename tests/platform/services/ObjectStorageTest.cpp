// The remote configuration's transport against a loopback HTTP peer: the identity service's two
// calls, the signed GET (its version-4 signature recomputed here independently, from the request
// the peer received), and every way a fetch fails: a missing object, refused credentials, a peer
// that never answers, a body over the cap, redirects to another scheme or in a loop, a store
// that is down, http where only https is allowed. No request leaves the loopback interface.

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LoopbackHttpServer.h"
#include "platform/services/HttpClient.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/ObjectStorage.h"

namespace {

using services::CloudObjectStorage;
using services::HttpClient;
using services::HttpLimits;
using services::HttpRequest;
using services::ObjectStorageSettings;

// The peer hands out these credentials and `expectedSignature` signs with the same secret, so a
// signature matches only if the client used what the identity service gave it.
constexpr const char* kAccessKey = "ASIAEXAMPLEKEY";
constexpr const char* kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
// The slashes, plus and equals sign are there on purpose: the token must reach the peer in its
// header unescaped, since its exact text is also part of what is signed.
constexpr const char* kToken = "IQoJb3JpZ2luX2VjEXAMPLETOKEN//+=";
// The part before the colon is the region, the same one that the signature's scope is checked
// against below.
constexpr const char* kPool = "eu-west-1:0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";

// Limits small enough to be reached in a test: a silent peer costs 1.5 s, and a body of 5000 bytes
// is over the cap. Plain http is allowed because the loopback peer speaks nothing else.
HttpLimits quickLimits() {
    HttpLimits limits;
    limits.connectTimeoutMs = 1000;
    limits.totalTimeoutMs = 1500;
    limits.maxBodyBytes = 4096;
    limits.maxRedirects = 2;
    limits.allowedSchemes = {"http", "https"};
    return limits;
}

// Gives lower-case digits, two for each byte. The case matters, because version 4 hashes and
// compares the hex text and not the bytes.
std::string hex(const unsigned char* bytes, std::size_t n) {
    std::string out;
    char two[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}
std::string sha256Hex(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return hex(digest, sizeof digest);
}
// Returns the raw digest, not hex, because key derivation feeds one result in as the key of the
// next. The length is passed along since a digest may contain zero bytes.
std::string hmac(const std::string& key, const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
         out, &n);
    return std::string(reinterpret_cast<char*>(out), n);
}

/// The version-4 signature of a GET as the peer received it, for the headers it says it signed.
std::string expectedSignature(const LoopbackRequest& request, const std::string& signedHeaders, const std::string& region) {
    // `at` throws when the header is missing, so a request that was sent without a date fails the
    // test here and is not signed with an empty one.
    const std::string date = request.headers.at("x-amz-date");  // 20261226T042419Z
    std::string canonicalHeaders;
    std::stringstream names(signedHeaders);
    // The headers are taken in the order of the signed list, one "name:value" line each. Taking
    // the names from the request lets the client sign more headers than the test knows of.
    for (std::string name; std::getline(names, name, ';');) canonicalHeaders += name + ":" + request.headers.at(name) + "\n";
    // The query is cut off here, and the canonical text below has an empty line in its place. The
    // function therefore fits only requests without a query, such as a plain object read.
    const std::string path = request.target.substr(0, request.target.find('?'));
    const std::string canonical = "GET\n" + path + "\n\n" + canonicalHeaders + "\n" + signedHeaders + "\n" +
                                  request.headers.at("x-amz-content-sha256");
    // For the date 20261226T042419Z and region eu-west-1 the scope is
    // 20261226/eu-west-1/s3/aws4_request: the day alone, not the time.
    const std::string scope = date.substr(0, 8) + "/" + region + "/s3/aws4_request";
    const std::string toSign = "AWS4-HMAC-SHA256\n" + date + "\n" + scope + "\n" + sha256Hex(canonical);
    // The key is narrowed step by step, by day, region, service and the closing word, in the same
    // order as the scope. Changing the order gives another key and so another signature.
    std::string key = hmac(std::string("AWS4") + kSecret, date.substr(0, 8));
    key = hmac(key, region);
    key = hmac(key, "s3");
    key = hmac(key, "aws4_request");
    const std::string signature = hmac(key, toSign);
    return hex(reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
}

/// Identity service and store in one peer: POST / answers the two identity calls, GET the object.
struct Peer {
    // The fields are what a test changes to make the peer misbehave. The server answers with them
    // while a fetch runs, so they are set before the server is started.
    std::string object = R"({"rp": 24, "promoMenu": 2, "promoPause": -1, "adsTime": 0})";
    int objectStatus = 200;
    int identityStatus = 200;

    std::string answer(const LoopbackRequest& r) const {
        if (r.method == "POST") {
            if (identityStatus != 200) {
                return LoopbackHttpServer::response(identityStatus, R"({"__type": "ResourceNotFoundException", "message": "no pool"})");
            }
            // A request without the target header gets an empty target, matches neither call and
            // ends in the 400 below, where `at` would throw inside the server's handler.
            const std::string target = r.headers.count("x-amz-target") ? r.headers.at("x-amz-target") : "";
            if (target == "AWSCognitoIdentityService.GetId") {
                return LoopbackHttpServer::response(200, R"({"IdentityId": "eu-west-1:11111111-2222-3333-4444-555555555555"})");
            }
            if (target == "AWSCognitoIdentityService.GetCredentialsForIdentity") {
                return LoopbackHttpServer::response(
                    200, nlohmann::json{{"IdentityId", "eu-west-1:11111111-2222-3333-4444-555555555555"},
                                        {"Credentials", {{"AccessKeyId", kAccessKey}, {"SecretKey", kSecret},
                                                         {"SessionToken", kToken}, {"Expiration", 1.8e9}}}}
                             .dump());
            }
            return LoopbackHttpServer::response(400, R"({"__type": "UnknownOperationException"})");
        }
        // The store reports a missing object as XML, with the code inside the body. The failure
        // test expects that code in the reason, next to the status.
        if (objectStatus == 404) {
            return LoopbackHttpServer::response(404, "<?xml version=\"1.0\"?><Error><Code>NoSuchKey</Code></Error>",
                                                "Content-Type: application/xml\r\n");
        }
        // Other statuses come with the normal object as the body. A 503 therefore carries valid
        // JSON, and the client must refuse it by its status and not by its content.
        return LoopbackHttpServer::response(objectStatus, object);
    }
};

// Both services are played by the same peer and told apart by the method. The storage endpoint has
// no path of its own, as bucket and key are appended to it.
ObjectStorageSettings settingsFor(const LoopbackHttpServer& server) {
    ObjectStorageSettings settings;
    settings.identityEndpoint = server.url("/");
    settings.storageEndpoint = server.url("");
    settings.limits = quickLimits();
    return settings;
}

const services::ObjectReadRequest kRead{kPool, "drivesim-config", "gameconfig_DEV.json"};

// The reference signer above, held to a known answer: a GET with these credentials, token and
// date, signed by a third implementation (Python's botocore, S3SigV4Auth, clock fixed at
// 2026-12-26 04:24:19 UTC). The live test below compares libcurl's signature with the reference.
TEST(ObjectStorage, TheReferenceSignerGivesTheKnownAnswer) {
    // Built by hand as the peer would have received it. The header names are in lower case because
    // the signer looks them up by the names in the signed list.
    LoopbackRequest get;
    get.method = "GET";
    get.target = "/drivesim-config/gameconfig_DEV.json";
    get.headers = {{"host", "127.0.0.1:4568"},
                   {"x-amz-content-sha256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                   {"x-amz-date", "20261226T042419Z"},
                   {"x-amz-security-token", kToken}};
    EXPECT_EQ(expectedSignature(get, "host;x-amz-content-sha256;x-amz-date;x-amz-security-token", "eu-west-1"),
              "88503b7eb2359ad356d70d2268bf1b11fba62f20e1039b7124f6427c0b9d63f2");
}

TEST(ObjectStorage, FetchesWithAnonymousCredentialsAndASignedGet) {
    Peer peer;
    // The handler refers to `peer`, which is declared first so that it is still there when the
    // server is destroyed.
    LoopbackHttpServer server([&](const LoopbackRequest& r) { return peer.answer(r); });
    const auto result = CloudObjectStorage::fetch(settingsFor(server), kRead);
    ASSERT_TRUE(result.hasResponse) << result.error;
    ASSERT_TRUE(result.content);
    EXPECT_EQ(*result.content, peer.object);

    const auto requests = server.requests();
    // The count matters as much as the contents: an identity, credentials for it, then the object,
    // with no retry or extra request in between.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].headers.at("x-amz-target"), "AWSCognitoIdentityService.GetId");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-amz-json-1.1");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body), (nlohmann::json{{"IdentityPoolId", kPool}}));
    EXPECT_EQ(requests[1].headers.at("x-amz-target"), "AWSCognitoIdentityService.GetCredentialsForIdentity");
    // The identity must be the one from the first answer, which ties the two calls together.
    EXPECT_EQ(nlohmann::json::parse(requests[1].body)["IdentityId"], "eu-west-1:11111111-2222-3333-4444-555555555555");
    // Leaving out "Logins" is what makes the identity an anonymous one: no sign-in of the player
    // is claimed.
    EXPECT_FALSE(nlohmann::json::parse(requests[1].body).contains("Logins"));

    const LoopbackRequest& get = requests[2];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.target, "/drivesim-config/gameconfig_DEV.json");
    EXPECT_EQ(get.headers.at("x-amz-security-token"), kToken);
    EXPECT_EQ(get.headers.at("x-amz-content-sha256"), sha256Hex(""));
    const std::string authorization = get.headers.at("authorization");
    const std::string date = get.headers.at("x-amz-date");
    const std::string credential = std::string("AWS4-HMAC-SHA256 Credential=") + kAccessKey + "/" + date.substr(0, 8) +
                                   "/eu-west-1/s3/aws4_request, SignedHeaders=";
    // `rfind` with position 0 tests whether the header starts with this text. The day comes from
    // the request's own date header, so the test does not depend on the clock or on passing
    // midnight.
    ASSERT_EQ(authorization.rfind(credential, 0), 0u) << authorization;
    // 14 is the length of "SignedHeaders=", so the list starts right behind it and runs to the
    // next comma.
    const std::size_t signedAt = authorization.find("SignedHeaders=") + 14;
    const std::string signedHeaders = authorization.substr(signedAt, authorization.find(',', signedAt) - signedAt);
    for (const char* name : {"host", "x-amz-content-sha256", "x-amz-date", "x-amz-security-token"}) {
        // The semicolons put around both sides make the search match whole names, so a header
        // whose name merely contains "host" would not count as the host being signed.
        EXPECT_NE((";" + signedHeaders + ";").find(std::string(";") + name + ";"), std::string::npos) << name << " is signed";
    }
    const std::string signature = authorization.substr(authorization.find("Signature=") + 10);
    // The signature is recomputed from the headers as they arrived, so a header changed after
    // signing would show up as a mismatch.
    EXPECT_EQ(signature, expectedSignature(get, signedHeaders, "eu-west-1"));
}

TEST(ObjectStorage, EveryFailureGivesNoResponseAndSaysWhy) {
    struct Case {
        const char* what;
        std::function<void(Peer&)> setUp;
        const char* reason;
    } cases[] = {
        {"a missing object", [](Peer& p) { p.objectStatus = 404; }, "HTTP 404 NoSuchKey"},
        {"refused credentials", [](Peer& p) { p.identityStatus = 400; }, "ResourceNotFoundException"},
        {"a server error", [](Peer& p) { p.objectStatus = 503; }, "HTTP 503"},
        {"a body over the cap", [](Peer& p) { p.object = std::string(5000, ' ') + "{}"; }, "over the cap of 4096 bytes"},
    };
    for (const Case& c : cases) {
        Peer peer;
        // The change is made before the server exists, so its handler sees the peer in its final
        // state.
        c.setUp(peer);
        LoopbackHttpServer server([&](const LoopbackRequest& r) { return peer.answer(r); });
        const auto result = CloudObjectStorage::fetch(settingsFor(server), kRead);
        EXPECT_FALSE(result.hasResponse) << c.what;
        // The reason is searched for inside the error, which may say more around it. The last case
        // sends 5002 bytes against a cap of 4096, and the error must name that cap.
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.what << ": " << result.error;
    }
}

TEST(HttpClient, TimeOutsRedirectsAndSchemesAreBounded) {
    {
        // An empty answer makes the loopback peer keep the connection open without a word, so
        // nothing but the total time-out can end this request.
        LoopbackHttpServer silent([](const LoopbackRequest&) { return std::string(); });
        const auto started = std::chrono::steady_clock::now();
        const auto response = HttpClient(quickLimits()).perform({"GET", silent.url("/x"), {}, {}, {}, {}});
        EXPECT_FALSE(response.completed);
        EXPECT_TRUE(response.timedOut) << response.error;
        // The limit is 1.5 s. The check allows 10 so that a slow machine does not fail it, while a
        // request that ignored the time-out still would.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "the total time-out holds";
    }
    {
        LoopbackHttpServer toFtp([](const LoopbackRequest&) {
            return LoopbackHttpServer::response(302, "", "Location: ftp://127.0.0.1/secret\r\n");
        });
        const auto response = HttpClient(quickLimits()).perform({"GET", toFtp.url("/x"), {}, {}, {}, {}});
        EXPECT_FALSE(response.completed);
        EXPECT_NE(response.error.find("not allowed"), std::string::npos) << response.error;
        // One request means that the redirect was refused on reading its address, before any
        // further transfer was tried.
        EXPECT_EQ(toFtp.requests().size(), 1u);
    }
    {
        // The peer learns its own address only once it listens; handed over atomically.
        std::atomic<int> port{0};
        // Each answer points back to this same server, so only the limit of two redirects ends the
        // chain.
        LoopbackHttpServer loop([&](const LoopbackRequest&) {
            return LoopbackHttpServer::response(302, "", "Location: http://127.0.0.1:" + std::to_string(port.load()) + "/again\r\n");
        });
        // Must be set before the request below: until then the handler would redirect to port 0.
        port = loop.port();
        const auto response = HttpClient(quickLimits()).perform({"GET", loop.url("/x"), {}, {}, {}, {}});
        EXPECT_FALSE(response.completed);
        EXPECT_NE(response.error.find("redirects"), std::string::npos) << response.error;
    }
    {
        LoopbackHttpServer fine([](const LoopbackRequest&) { return LoopbackHttpServer::response(200, "ok"); });
        HttpLimits httpsOnly = quickLimits();
        httpsOnly.allowedSchemes = {"https"};
        const auto refused = HttpClient(httpsOnly).perform({"GET", fine.url("/x"), {}, {}, {}, {}});
        EXPECT_FALSE(refused.completed);
        EXPECT_NE(refused.error.find("\"http\" is not allowed"), std::string::npos) << refused.error;
        // The scheme is checked before a connection is made. A refusal after sending would already
        // have carried the request over plain http.
        EXPECT_TRUE(fine.requests().empty()) << "nothing is sent";
        // These are refused even with both http and https allowed. The last one has no scheme at
        // all, and must not be completed by guessing one.
        for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x", "no scheme"}) {
            EXPECT_FALSE(HttpClient(quickLimits()).perform({"GET", url, {}, {}, {}, {}}).completed) << url;
        }
    }
    {
        // The inner server is started only to obtain a port that was free, and is gone at the end
        // of the block, so that the request meets a port where nothing listens any more.
        int closedPort = 0;
        {
            LoopbackHttpServer gone([](const LoopbackRequest&) { return std::string(); });
            closedPort = gone.port();
        }
        const auto response =
            HttpClient(quickLimits()).perform({"GET", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", {}, {}, {}, {}});
        EXPECT_FALSE(response.completed) << "a store that is down";
        EXPECT_FALSE(response.error.empty());
    }
}

// Peers that go wrong in the middle of an answer, from a fault-injecting loopback server: each
// request ends within the limits, not completed, with a reason a log line can carry.
TEST(HttpClient, AnswersCutShortDrawnOutOrMislabelledEndWithinTheLimitsAndSayWhy) {
    // Stops short of the blank line that ends the headers, so each case can add its own length
    // header and then close them itself.
    const std::string head = "HTTP/1.1 200 X\r\nConnection: close\r\n";
    const std::string body(200, 'x');
    struct Case {
        const char* what;
        std::string raw;
        std::chrono::milliseconds pace;
        // An empty reason is found in any text. Those cases therefore ask only for some error,
        // because the wording for them is not fixed here.
        const char* reason;
    } cases[] = {
        {"the connection dropped mid-body", head + "Content-Length: 400\r\n\r\n" + body, {}, "cut off"},
        {"dropped before the headers end", "HTTP/1.1 200 X\r\nContent-Len", {}, "cut off in its headers"},
        {"closed without a word", "", {}, ""},
        {"a byte a second", head + "Content-Length: 200\r\n\r\n" + body, std::chrono::milliseconds(1000), "timed out"},
        {"a length over the cap, before any body", head + "Content-Length: 99999999999\r\n\r\n" + body, {}, "over the cap"},
        {"a length that is no number", head + "Content-Length: lots\r\n\r\n" + body, {}, ""},
        {"a negative length", head + "Content-Length: -5\r\n\r\n" + body, {}, ""},
        {"two lengths that disagree", head + "Content-Length: 200\r\nContent-Length: 100\r\n\r\n" + body, {}, "two different lengths"},
    };
    for (const Case& c : cases) {
        // An empty answer would mean silence to the loopback server, and the case would become a
        // time-out. A bare line break is sent in its place, which is not a response either.
        const bool silentClose = c.raw.empty();
        // With a pace, the answer trickles out in real time: well over 200 bytes at one a second
        // would take minutes, so the time-out of 1.5 s has to cut in although data keeps coming.
        LoopbackHttpServer peer(
            [&](const LoopbackRequest&) { return silentClose ? std::string("\r\n") : c.raw; }, c.pace);
        const auto started = std::chrono::steady_clock::now();
        const auto response = HttpClient(quickLimits()).perform({"GET", peer.url("/x"), {}, {}, {}, {}});
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(response.completed) << c.what << ": " << response.body.size() << " bytes";
        EXPECT_FALSE(response.error.empty()) << c.what;
        EXPECT_NE(response.error.find(c.reason), std::string::npos) << c.what << ": " << response.error;
        EXPECT_LT(took, std::chrono::seconds(10)) << c.what << ": the total time-out bounds it";
    }
    // A length short of the body is a complete answer as far as HTTP goes: the body ends where
    // the peer said, and what reads it (JSON, a picture) finds it cut off.
    LoopbackHttpServer shortLength([&](const LoopbackRequest&) { return head + "Content-Length: 5\r\n\r\n{\"rp\": 24}"; });
    const auto response = HttpClient(quickLimits()).perform({"GET", shortLength.url("/x"), {}, {}, {}, {}});
    EXPECT_TRUE(response.completed) << response.error;
    // The five bytes are the brace, the quote, r, p and the closing quote. The rest of what the
    // peer sent must not leak into the body.
    EXPECT_EQ(response.body, "{\"rp\"");
}

// Mutated answers (bytes flipped, line breaks and length headers inserted, cut anywhere): each
// request completes with a body within the cap, or fails with a reason; none hangs or crashes.
TEST(HttpClient, MutatedAnswersCompleteWithinTheCapOrFailWithAReason) {
    const std::string good = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 58\r\nConnection: close\r\n\r\n"
                             "{\"rp\": 24, \"promoMenu\": 2, \"promoPause\": 9, \"adsTime\": 0}";
    const char* inserts[] = {"\r\n", "\n", "\r", ":", " ", "\0", "Content-Length: 3\r\n", "Content-Length: 999999\r\n",
                             "Transfer-Encoding: chunked\r\n", "HTTP/1.1 100 Continue\r\n\r\n", "0\r\n\r\n"};
    // A fixed seed, used through plain remainders and not through a distribution, gives the same
    // answers on any standard library, so a failing index can be run again.
    std::mt19937 random(20261226);
    std::vector<std::string> answers;
    for (int i = 0; i < 300; ++i) {
        std::string text = good;
        for (int edit = 0, edits = 1 + static_cast<int>(random() % 4); edit < edits; ++edit) {
            // The position may equal the length, which lets an insertion land at the very end and
            // keeps the remainder defined after a cut has left the text empty. The bit flip has to
            // check for it.
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
                case 0:
                    if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8)));
                    break;
                case 1: {
                    const char* insert = inserts[random() % std::size(inserts)];
                    // The length of "\0" counts as zero, so one is added for that entry; without
                    // it the zero byte would never be inserted.
                    text.insert(at, insert, std::char_traits<char>::length(insert) + (*insert == '\0' ? 1 : 0));
                    break;
                }
                default:
                    text.resize(at);
            }
        }
        answers.push_back(text.empty() ? std::string("\r\n") : text);  // empty would keep the peer silent
    }
    std::atomic<std::size_t> next{0};
    // The answers go out one after the other, one for each connection that asks. The remainder
    // keeps the index in range should a request come in more often than expected.
    LoopbackHttpServer peer([&](const LoopbackRequest&) { return answers[next++ % answers.size()]; });
    HttpLimits limits = quickLimits();
    limits.totalTimeoutMs = 500;  // a mutated length may promise more than comes: the time-out ends it
    int completed = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const auto response = HttpClient(limits).perform({"GET", peer.url("/x"), {}, {}, {}, {}});
        if (response.completed) {
            ++completed;
            EXPECT_LE(response.body.size(), limits.maxBodyBytes) << i;
            EXPECT_TRUE(response.error.empty()) << i;
        } else {
            EXPECT_FALSE(response.error.empty()) << i << ": " << answers[i];
        }
    }
    // Guards the test itself: if no mutated answer got through, the checks on completed bodies
    // above would not have run at all.
    EXPECT_GT(completed, 0);
    RecordProperty("completed", completed);
}

TEST(ObjectStorage, TheWorkerHandsTheResultToTheMainThread) {
    Peer peer;
    LoopbackHttpServer server([&](const LoopbackRequest& r) { return peer.answer(r); });
    // The queue is shared between the store, whose worker puts results in, and the test, which
    // drains it on the main thread.
    auto queue = std::make_shared<services::MainThreadQueue>();
    const std::thread::id mainThread = std::this_thread::get_id();
    int answers = 0;
    {
        CloudObjectStorage storage(settingsFor(server), queue);
        EXPECT_TRUE(storage.configured());
        storage.read(kRead, [&](const services::ObjectReadResult& result) {
            // The callback must run inside `drain`, on the thread that calls it. Game code can
            // then use the result without locking.
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_TRUE(result.hasResponse) << result.error;
            ++answers;
        });
        // Waits up to five seconds, 500 rounds of 10 ms, but stops at the first answer, so the
        // usual run is short.
        for (int i = 0; i < 500 && answers == 0; ++i) {
            queue->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(answers, 1);
    }
    // A store going away mid-transfer cancels it instead of waiting out the time-out.
    LoopbackHttpServer silent([](const LoopbackRequest&) { return std::string(); });
    ObjectStorageSettings slow = settingsFor(silent);
    // A minute is far above the five seconds allowed below, so finishing in time can only come
    // from cancelling and not from the time-out.
    slow.limits.totalTimeoutMs = 60000;
    const auto started = std::chrono::steady_clock::now();
    {
        CloudObjectStorage storage(slow, queue);
        storage.read(kRead, [&](const services::ObjectReadResult&) { ++answers; });
        // Gives the worker time to get into the transfer, so that leaving the block interrupts a
        // request under way and not one still waiting to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // Drained once more after the store has gone: a callback left in the queue would run here and
    // raise the count to 2.
    queue->drain();
    EXPECT_EQ(answers, 1) << "nobody hears a cancelled read";

    CloudObjectStorage none(ObjectStorageSettings{}, queue);
    EXPECT_FALSE(none.configured());
    // Without settings the fetch comes back with no response, so a caller can treat an
    // unconfigured store like one that cannot be reached.
    EXPECT_FALSE(CloudObjectStorage::fetch(ObjectStorageSettings{}, kRead).hasResponse);
}

TEST(ObjectStorage, HostileIdentityAnswersNeverBreakTheFetch) {
    // The identity service's answers are outside input too: mutated, mistyped, nested deep.
    const std::string credentials = nlohmann::json{{"IdentityId", "eu-west-1:1"},
                                                   {"Credentials", {{"AccessKeyId", "AK"}, {"SecretKey", "SK"}, {"SessionToken", "T"}}}}
                                        .dump();
    std::vector<std::string> answers;
    std::mt19937 random(5);
    for (int i = 0; i < 120; ++i) {
        std::string copy = credentials;
        // Every third copy is cut at a random place, always losing at least its last character.
        // The others get one character replaced, mostly by JSON punctuation, which is more likely
        // to upset a parser than a random letter.
        if (i % 3 == 0) copy = copy.substr(0, random() % copy.size());
        else copy[random() % copy.size()] = "{}[]\":,0x\\"[random() % 11];
        answers.push_back(copy);
    }
    // Answers that are valid JSON of the wrong shape, plus an empty one. They test the checks made
    // after parsing, such as credentials that are a list or a key that is a number.
    for (const char* odd : {"", "null", "[]", "5", R"({"Credentials": []})", R"({"Credentials": {"AccessKeyId": 7}})",
                            R"({"Credentials": {"AccessKeyId": "A:B", "SecretKey": "S"}})"}) {
        answers.push_back(odd);
    }
    answers.push_back(std::string(3000, '[') + std::string(3000, ']'));
    std::atomic<std::size_t> next{0};
    LoopbackHttpServer server([&](const LoopbackRequest& r) {
        // The object itself is served without fault, so a failed fetch can be traced to the
        // credentials answer and to nothing else.
        if (r.method == "GET") return LoopbackHttpServer::response(200, "{}");
        if (r.headers.at("x-amz-target").find("GetId") != std::string::npos) {
            return LoopbackHttpServer::response(200, R"({"IdentityId": "eu-west-1:1"})");
        }
        return LoopbackHttpServer::response(200, answers[next.load() % answers.size()]);
    });
    std::size_t fetched = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // The test picks the answer and the handler does not advance it. A fetch makes several
        // requests, so a counter in the handler would drift away from the loop.
        next = i;
        const auto result = CloudObjectStorage::fetch(settingsFor(server), kRead);
        if (result.hasResponse) ++fetched;
        else EXPECT_FALSE(result.error.empty());
    }
    EXPECT_LT(fetched, answers.size()) << "most mutations are refused";
}

TEST(ObjectStorage, ObjectAddressesArePathStyleAndEscaped) {
    // The endpoint ends in a slash here and not in the next case; either way exactly one slash
    // must stand before the bucket.
    EXPECT_EQ(CloudObjectStorage::objectUrl("https://s3.eu-west-1.amazonaws.com/", "my-bucket", "gameconfig.json").value(),
              "https://s3.eu-west-1.amazonaws.com/my-bucket/gameconfig.json");
    // Slashes in the key stay, as they separate its parts. The blank, the two UTF-8 bytes of é and
    // the question mark are escaped; a bare question mark would cut the key short and start a
    // query.
    EXPECT_EQ(CloudObjectStorage::objectUrl("http://127.0.0.1:9000", "b.1", "a dir/é?.json").value(),
              "http://127.0.0.1:9000/b.1/a%20dir/%C3%A9%3F.json");
    // Names that are too short or in upper case break the naming rules for buckets, and a slash or
    // question mark would change which address is asked, so no URL is made from them.
    for (const char* bucket : {"", "ab", "UPPER", "a/b", "x?y", "with space"}) {
        EXPECT_FALSE(CloudObjectStorage::objectUrl("http://h", bucket, "k")) << bucket;
    }
    // With an empty key the address would be that of the bucket and not of an object in it.
    EXPECT_FALSE(CloudObjectStorage::objectUrl("http://h", "bucket", ""));
    EXPECT_EQ(ObjectStorageSettings::cloud("eu-west-1").identityEndpoint, "https://cognito-identity.eu-west-1.amazonaws.com/");
}

}  // namespace
