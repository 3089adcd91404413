// The channel configuration the shell sends (callChannel): read into the receiver's fields as the
// bridge delivers it.

#include "FuzzSupport.h"
#include "publisher/ClientIdeMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ClientIdeMessage* receiver = fuzz::gameEngine().createEntity("ClientIdeMessage")->addComponent<ClientIdeMessage>();
    int answered = 0;
    receiver->ActionCh.clear();
    receiver->ActionCh.push_back([&](const ChannelObj&) { ++answered; });
    receiver->callChannel(fuzz::text(data, size));
    fuzz::check(answered <= 1, "one request is answered at most once");
    return 0;
}
