// The notification file (notifications.json in the data directory): parsed as the game reads it
// at start; what parses is written back and reads to the same notifications.

#include "FuzzSupport.h"
#include "platform/services/DesktopLocalNotifications.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    auto pending = services::DesktopLocalNotifications::parse(fuzz::text(data, size));
    if (!pending) return 0;
    fuzz::check(pending->size() <= services::NotificationSchedule::kMaxPending, "at most kMaxPending are read");
    const std::string written = services::DesktopLocalNotifications::serialise(*pending);
    auto again = services::DesktopLocalNotifications::parse(written);
    fuzz::check(again.has_value(), "what is written reads");
    fuzz::check(again->size() == pending->size(), "the same number of notifications");
    fuzz::check(services::DesktopLocalNotifications::serialise(*again) == written, "writing is stable");
    return 0;
}
