#pragma once
// The services of the platform: plain and protected preferences and the pending local
// notifications, kept in the data directory; the advertising identifier and the analytics client.

#include "platform/services/AdvertisingId.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/AtomicFile.h"
#include "platform/services/ads/SimulatedAdNetworks.h"
#include "platform/services/DataDirectory.h"
#include "platform/services/DesktopLocalNotifications.h"
#include "platform/services/DirectoryLock.h"
#include "platform/services/KeyValueStore.h"
#include "platform/services/LocalNotificationService.h"
#include "platform/services/NotificationsCommand.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/services/Prefs.h"
#include "platform/services/PrefsCommand.h"
#include "platform/services/ProtectedPrefs.h"
#include "platform/services/ProtectedString.h"
#include "platform/services/ServiceComponents.h"
#include "platform/services/SnapshotWriter.h"
#include "platform/services/StoreKey.h"
#include "platform/services/Stores.h"
