/*
 * Reports two message lists, the toasts already shown and the local notifications still to come,
 * reading each from its owner when the section is asked for.
 */
#include "headless/NotificationReport.h"

#include "platform/engine/Engine.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/ui/Toasts.h"

void addToastReport(Report& report, engine::Engine& engine) {
    report.addSection("toasts", [&engine]() -> nlohmann::json {
        nlohmann::json shown = nlohmann::json::array();
        // Without a toast component the list is empty, not null, so a reader can always treat it
        // as an array.
        if (const ui::Toasts* toasts = ui::Toasts::find(engine)) {
            for (const std::string& text : toasts->history()) shown.push_back(text);
        }
        return shown;
    });
}

void addNotificationReport(Report& report, engine::Engine& engine) {
    report.addSection("notifications", [&engine]() -> nlohmann::json {
        nlohmann::json pending = nlohmann::json::array();
        // A missing service likewise gives an empty list, the same answer as a service with
        // nothing pending.
        if (const auto* service = engine.service<services::LocalNotificationService>()) {
            for (const services::PendingNotification& p : service->pending()) {
                pending.push_back({{"id", p.notification.id},
                                   {"title", p.notification.title},
                                   {"due", services::formatLocalDateTime(p.due)}});
            }
        }
        return pending;
    });
}
