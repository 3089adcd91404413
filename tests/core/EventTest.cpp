// The game's events follow the engine's callback-list rule (tested in full beside the list):
// what a listener changes while an event is raised.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Event.h"

TEST(Event, ListenersChangingTheListDuringARaise) {
    Event<int> event;
    std::vector<std::string> heard;
    int self = 0, later = 0;
    self = event.subscribe([&](int v) {
        heard.push_back("once " + std::to_string(v));
        event.unsubscribe(self);
        event.unsubscribe(later);  // not yet called in this raise: it is not called
        event.subscribe([&](int w) { heard.push_back("added " + std::to_string(w)); });
    });
    later = event.subscribe([&](int v) { heard.push_back("later " + std::to_string(v)); });
    EXPECT_EQ(event.listenerCount(), 2u);
    event.raise(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"once 1"}));
    EXPECT_EQ(event.listenerCount(), 1u);
    event.raise(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"once 1", "added 2"}));
    event.unsubscribe(12345);  // unknown ids are ignored
    event.clear();
    EXPECT_FALSE(event.hasListeners());
    event.raise(3);
    EXPECT_EQ(heard.size(), 2u);
}
