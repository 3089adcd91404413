// The channel bridge: commands and their log lines, the receiver's start, the channel
// configuration applied key by key, the video and bundle-path handlers, hostile messages.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PublisherFixture.h"
#include "publisher/AdvertisingSystem.h"
#include "publisher/ClientIde.h"
#include "publisher/ClientIdeSystem.h"
#include "support/HostileJson.h"

namespace {

// A copy of the nine channel values, so that the receiver and the ChannelObj given to handlers can
// be compared with one expected value. The default values are those of a receiver that has heard
// nothing.
struct Fields {
    Channel channel = Channel::Null;
    Platform platform = Platform::Null;
    std::string mail;
    bool moreGames = false, ysclBtn = false, showMail = false, showAdIcon = false, showLogout = false, showExit = false;
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(const ClientIdeMessage& r) {
    // The values are matched by position, so this order must follow the declaration in Fields; two
    // swapped flags would still compile.
    return {r.initChannel, r.platform, r.mail, r.moreGames, r.ysclBtn, r.showMail, r.showAdIcon, r.showLogout, r.showExit};
}
Fields fieldsOf(const ChannelObj& c) {
    return {c.initChannel(), c.platform(), c.mail(), c.moreGames(), c.ysclBtn(), c.showMail(), c.showAdIcon(), c.showLogout(), c.showExit()};
}

// Lets a failed comparison print readable values: names for the two enums, then the six flags as a
// row of 0 and 1.
std::ostream& operator<<(std::ostream& out, const Fields& f) {
    return out << engine::enumName(f.channel) << "/" << engine::enumName(f.platform) << "/" << f.mail << "/" << f.moreGames
               << f.ysclBtn << f.showMail << f.showAdIcon << f.showLogout << f.showExit;
}

// Each key holds a value other than its default, so a field that is reset or left alone can be
// told apart in the tests below.
const char* kFullChannel =
    R"({"channelName":"huawei","mail":"help@x.cn","moreGames":true,"ysclBtn":true,"showMail":true,"showAdIcon":true,)"
    R"("showExit":true,"showLogout":true,"platform":"Android"})";
// What kFullChannel must produce; the two have to be changed together.
const Fields kFullFields{Channel::huawei, Platform::Android, "help@x.cn", true, true, true, true, true, true};

}  // namespace

class ChannelBridgeTest : public PublisherFixture {};

TEST_F(ChannelBridgeTest, TheReceiverStartsWithDefaultsAndAnnouncesItselfOnce) {
    // The announcement was made while the fixture was set up, so the calls are read here without
    // clearing them first.
    EXPECT_EQ(shell->calls, (Calls{{"onReady", ""}}));
    EXPECT_EQ(fieldsOf(*receiver), Fields{});
    EXPECT_EQ(log().count("<color=#005aff> ============== Cell: onReady , parame:  ============ </color>"), 1u);
    EXPECT_EQ(ClientIdeMessage::Instance(), receiver);
    // Further frames must not send onReady again.
    frames(3);
    EXPECT_EQ(shell->calls.size(), 1u);
}

TEST_F(ChannelBridgeTest, EveryOverloadSendsItsCommandWithItsLogColour) {
    // Clears away the onReady call and its log line, so the lists and counts below start from
    // nothing.
    takeCalls();
    log().clear();
    bool videoHandled = false;
    ClientIdeSystem::Control("ADShowQuit");
    // In overload resolution a string literal converts to bool more readily than to std::string,
    // so without a fitting overload this text could end up as the flag.
    ClientIdeSystem::Control("ADShowTost", "数据已清除");  // a text is never taken for the test flag
    // With the flag set, "Test" is put in front of the command name; with false the name goes out
    // as it is.
    ClientIdeSystem::Control("ADInterstitial", true);
    ClientIdeSystem::Control("ADInterstitial", false);
    ClientIdeSystem::Control("ADShowNative", "105", true);
    ClientIdeSystem::Control("ADShowVideo", "slot", true, [&](bool) { videoHandled = true; });
    ClientIdeSystem::Control("ADShowAlert", "x", [](bool) {});
    ClientIdeSystem::Control("onChannelInfo", [](const ChannelObj&) {});
    ClientIdeSystem::Control("onChannelInfo", "p", [](const ChannelObj&) {});
    ClientIdeSystem::Control("onAbPath", [](const std::vector<std::string>&) {});
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowQuit", ""},
                                  {"ADShowTost", "数据已清除"},
                                  {"TestADInterstitial", ""},
                                  {"ADInterstitial", ""},
                                  {"TestADShowNative", "105"},
                                  {"TestADShowVideo", "slot"},
                                  {"ADShowAlert", "x"},
                                  {"onChannelInfo", ""},
                                  {"onChannelInfo", "p"},
                                  {"onAbPath", ""}}));
    // Both channel requests wait in the queue, while the path request has a single slot.
    EXPECT_EQ(receiver->ActionCh.size(), 2u);
    EXPECT_TRUE(receiver->ActionAb);
    // Only the video commands keep their handler in the receiver.
    ASSERT_TRUE(receiver->Action);
    // The alert was sent with a handler after the video; calling the stored one shows that the
    // video's is still in place.
    receiver->Action(true);
    EXPECT_TRUE(videoHandled);
    EXPECT_EQ(log().count("<color=#005aff> ============== Cell: ADShowTost , parame: 数据已清除 ============ </color>"), 1u);
    EXPECT_EQ(log().count("<color=#fbff00> ============== Cell: onChannelInfo , parame: p ============ </color>"), 1u);
    EXPECT_EQ(log().count("<color=#fbff00> ============== Cell: onAbPath , parame:  ============ </color>"), 1u);
    // The seven commands up to ADShowAlert log in this colour; the two channel requests and the
    // path request use the other one.
    EXPECT_EQ(log().count("<color=#005aff> ============== Cell: "), 7u);
}

TEST_F(ChannelBridgeTest, AdvertisingSystemCallsTheActivityMethodsWithoutAnArgument) {
    takeCalls();
    AdvertisingSystem::ADShowQuit();
    AdvertisingSystem::ADShowMoreExciting();
    AdvertisingSystem::ADShowAward("gold");
    // A nullopt stands for a call with no argument at all, unlike the empty text that Control
    // sends. The method name may also differ: ADShowMoreExciting calls ADMoreExciting.
    EXPECT_EQ(takeCalls(), (Calls{{"ADShowQuit", std::nullopt}, {"ADMoreExciting", std::nullopt}, {"ADShowAward", "gold"}}));
    EXPECT_TRUE(log().contains("ADShowAward:gold"));
}

TEST_F(ChannelBridgeTest, TwoChannelRequestsAreAnsweredInRequestOrderOneEach) {
    std::vector<std::string> heard;
    // Requests are queued and each answer takes one from the front, so a second request does not
    // replace the first.
    ClientIdeSystem::Control(ClientIde::ChannelInfo, [&](const ChannelObj& c) { heard.push_back("first " + c.mail()); });
    ClientIdeSystem::Control(ClientIde::ChannelInfo, [&](const ChannelObj& c) { heard.push_back("second " + c.mail()); });
    answer("callChannel", R"({"mail":"a"})");
    EXPECT_EQ(heard, (std::vector<std::string>{"first a"}));
    answer("callChannel", R"({"mail":"b"})");
    EXPECT_EQ(heard, (std::vector<std::string>{"first a", "second b"}));
    answer("callChannel", R"({"mail":"c"})");  // no request left: only the fields change
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(receiver->mail, "c");
}

TEST_F(ChannelBridgeTest, AnEmptyChannelMessageKeepsTheFieldsAndStillAnswersTheOldest) {
    answer("callChannel", kFullChannel);
    std::vector<Fields> heard;
    ClientIdeSystem::Control(ClientIde::ChannelInfo, [&](const ChannelObj& c) { heard.push_back(fieldsOf(c)); });
    ClientIdeSystem::Control(ClientIde::ChannelInfo, [&](const ChannelObj& c) { heard.push_back(fieldsOf(c)); });
    // An empty message is not parsed. The fields keep the values of the full message, and the
    // oldest request is answered with them.
    answer("callChannel", "");
    EXPECT_TRUE(log().contains("使用默认参数"));
    EXPECT_EQ(fieldsOf(*receiver), kFullFields);
    EXPECT_EQ(heard, (std::vector<Fields>{kFullFields}));
    // One answer uses up one request, so the second is still waiting.
    EXPECT_EQ(receiver->ActionCh.size(), 1u);
}

TEST_F(ChannelBridgeTest, AChannelMessageAppliesKeyByKeyAndStopsAtTheFirstBadOne) {
    struct Case {
        const char* json;
        Fields fields;  ///< after the message, starting from kFullFields
        bool answered;
    };
    // The keys are applied in a fixed order, with channelName first and platform last. For the
    // oppo row: channel, mail and moreGames are taken, the absent ysclBtn falls back to false,
    // then showMail is "yes" and stops it, so showMail and the values after it stay as the full
    // message left them. A stop also leaves the request unanswered.
    const Case cases[] = {
        // Absent keys go back to their defaults.
        {R"({})", Fields{}, true},
        {R"({"showLogout":true})", Fields{Channel::Null, Platform::Null, "", false, false, false, false, true, false}, true},
        {R"({"channelName":"xiaomi_o_rpk","platform":"Pc"})", Fields{Channel::xiaomi_o_rpk, Platform::Pc, "", false, false, false, false, false, false}, true},
        // A channel that names no value stops at once: nothing changes, nothing is answered.
        {R"({"channelName":"Huawei","mail":"m"})", kFullFields, false},
        {R"({"channelName":"nokia"})", kFullFields, false},
        {R"({"channelName":5})", kFullFields, false},
        // A bad value later keeps the keys before it (in the table's order, not the text's).
        {R"({"showMail":"yes","channelName":"oppo","mail":"m","moreGames":false})",
         Fields{Channel::oppo, Platform::Android, "m", false, false, true, true, true, true}, false},
        {R"({"platform":"Windows","channelName":"vivo"})",
         Fields{Channel::vivo, Platform::Android, "", false, false, false, false, false, false}, false},
        {R"({"mail":null})", Fields{Channel::Null, Platform::Android, "help@x.cn", true, true, true, true, true, true}, false},
        // Not a JSON object: nothing at all.
        {"not json", kFullFields, false},
        {R"(["showLogout"])", kFullFields, false},
        {"42", kFullFields, false},
        {R"({"mail":"x")", kFullFields, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Each case starts from the full message. It is sent before the request is made, so it
        // cannot use that request up.
        answer("callChannel", kFullChannel);
        bool answered = false;
        ClientIdeSystem::Control(ClientIde::ChannelInfo, [&](const ChannelObj&) { answered = true; });
        answer("callChannel", c.json);
        EXPECT_EQ(fieldsOf(*receiver), c.fields);
        EXPECT_EQ(answered, c.answered);
        // A refused message leaves its request in the queue. That handler refers to this round's
        // answered variable, so it must be gone before the next round sends the full message.
        receiver->ActionCh.clear();
    }
}

TEST_F(ChannelBridgeTest, ASecondVideoRequestReplacesThePendingHandler) {
    std::vector<std::string> heard;
    ClientIdeSystem::Control(ClientIde::Video, "a", [&](bool ok) { heard.push_back(std::string("first ") + (ok ? "yes" : "no")); });
    // There is one slot for the video handler, shared by the real and the test command, so the
    // first handler is dropped without ever being called.
    ClientIdeSystem::Control(ClientIde::TestVideo, "b", [&](bool ok) { heard.push_back(std::string("second ") + (ok ? "yes" : "no")); });
    answer("callMsg", "");  // an empty answer resolves nothing
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(receiver->Action);
    answer("callMsg", "ok");
    EXPECT_EQ(heard, (std::vector<std::string>{"second yes"}));
    // The slot is emptied by the answer, so one request cannot be resolved twice.
    EXPECT_FALSE(receiver->Action);
    answer("callMsg", "again");  // no pending request: nothing
    // A failure with nothing pending still writes its text to the log but calls no handler.
    answer("callFail", "late");
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(log().contains("err：late"));
    // One line for each callMsg so far: the empty one, "ok" and "again".
    EXPECT_EQ(log().count("接收成功"), 3u);
    // A request without a handler clears the pending one too.
    ClientIdeSystem::Control(ClientIde::Video, "c", [&](bool) { heard.push_back("dropped"); });
    // This overload stores an empty handler, so the failure that follows has nobody to tell.
    ClientIdeSystem::Control(ClientIde::Video);
    answer("callFail", "x");
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(ChannelBridgeTest, AVideoHandlerMayAskForTheNextVideo) {
    int answers = 0;
    // The handler is a named std::function because it passes itself on to the next request; the
    // counter makes it ask again only once.
    std::function<void(bool)> handler = [&](bool) {
        if (++answers == 1) ClientIdeSystem::Control(ClientIde::Video, "next", handler);
    };
    ClientIdeSystem::Control(ClientIde::Video, "first", handler);
    // The receiver has to empty its slot before it calls the handler; clearing it afterwards would
    // wipe the request made inside the call.
    answer("callMsg", "ok");
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(receiver->Action);  // the new request, not cleared after the old one ran
    answer("callFail", "no");
    EXPECT_EQ(answers, 2);
}

TEST_F(ChannelBridgeTest, BundlePathsGoToTheirOneHandlerAndLeaveChannelRequestsAlone) {
    ClientIdeSystem::Control(ClientIde::ChannelInfo, [](const ChannelObj&) {});
    // Bundle paths arrive as a list beside the text, so the answer is queued on the shell by hand
    // and delivered by the next frame.
    shell->answers.push_back({"callAbPath", "", {"a/b", "c"}});
    frames(1);  // nobody asked: nothing happens
    EXPECT_EQ(receiver->ActionCh.size(), 1u);
    std::vector<std::string> paths;
    ClientIdeSystem::Control(ClientIde::ABPath, [&](const std::vector<std::string>& p) { paths = p; });
    shell->answers.push_back({"callAbPath", "", {"a/b", "c"}});
    frames(1);
    EXPECT_EQ(paths, (std::vector<std::string>{"a/b", "c"}));
    // The path handler is used once and then cleared, while the channel request made at the start
    // is still waiting.
    EXPECT_FALSE(receiver->ActionAb);
    EXPECT_EQ(receiver->ActionCh.size(), 1u);
}

TEST_F(ChannelBridgeTest, NativeAdMessagesWithoutACanvasSaySoAndUnknownMethodsAreRefused) {
    answer("callNaviteData", "{broken");
    EXPECT_TRUE(log().contains("接受到调用命令================>"));
    EXPECT_TRUE(log().contains("原生加载失败"));
    answer("callNaviteData", R"({"code":200,"adList":[]})");
    // A count of one shows that the broken message before it stopped at parsing and never reached
    // the check for the ad prefab.
    EXPECT_EQ(log().count("请添加广告预制体"), 1u);
    answer("callIconNaviteData", "[]");
    EXPECT_TRUE(log().contains("原生ICON加载失败"));
    answer("hideIconNavite");
    EXPECT_TRUE(log().contains("请添加ICON广告预制体"));
    // A method name the receiver does not know ends in a log line, and the text sent with it is
    // not used.
    answer("dropTables", "x");
    EXPECT_TRUE(log().contains("ClientIdeMessage has no method dropTables"));
}

TEST_F(ChannelBridgeTest, CallbacksWithoutAReceiverAreDroppedWithAWarning) {
    // The receiver is destroyed at once, so the pointer must not be used after this line; the
    // answer must find nobody and say so.
    engine().destroyNow(&receiver->entity());
    answer("callMsg", "ok");
    EXPECT_TRUE(log().contains("The native shell called callMsg, but no receiver is there to hear it"));
}

TEST_F(ChannelBridgeTest, HostileChannelMessagesChangeNothingOrFollowTheRules) {
    // Past the size and depth limits: refused unread.
    answer("callChannel", kFullChannel);
    // The mail alone fills the limit, so the key and quotes around it push the message over.
    std::string huge = R"({"mail":")" + std::string(ClientIdeMessage::kMaxChannelBytes, 'x') + R"("})";
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The mail comes before the nested part, so a message applied halfway would show "m" in the
    // fields.
    std::string deepInside = R"({"mail":"m","x":)" + std::string(50, '{') + std::string(50, '}') + "}";
    for (const std::string* text : {&huge, &deep, &deepInside}) {
        answer("callChannel", *text);
        EXPECT_EQ(fieldsOf(*receiver), kFullFields);
    }
    // Mutations: whatever arrives, every field holds one of its values and the game goes on.
    std::size_t variants = hostile::forEachMutatedText(kFullChannel, hostile::rounds(300), 14, [&](const std::string& text, const std::string&) {
        receiver->callChannel(text);
    });
    variants += hostile::forEachWrongType(nlohmann::json::parse(kFullChannel), 16, [&](const nlohmann::json& doc, const std::string&) {
        receiver->callChannel(doc.dump());
    });
    // Makes sure that the generators really produced messages, as the checks below would also pass
    // with none.
    EXPECT_GT(variants, 600u);
    // Going from value to name and back succeeds only for a value that has a name, so a number
    // outside the enum would be caught.
    EXPECT_TRUE(engine::enumFromName<Channel>(engine::enumName(receiver->initChannel)).has_value());
    EXPECT_TRUE(engine::enumFromName<Platform>(engine::enumName(receiver->platform)).has_value());
}
