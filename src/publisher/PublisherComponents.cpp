/*
 * Lists the publisher layer's component types for the registry, each under the name that scene
 * files give it. It has to run before a scene that uses one of these names is loaded.
 */
#include "publisher/PublisherComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "publisher/ADCanvasIconInfo.h"
#include "publisher/ADCanvasInfo.h"
#include "publisher/ADEvent.h"
#include "publisher/ClientIdeMessage.h"
#include "publisher/GrantNativePermission.h"
#include "publisher/InfoLink.h"
#include "publisher/JADMask.h"
#include "publisher/JPPDetails.h"
#include "publisher/JPrivacyPolicy.h"
#include "publisher/LoadFromFileExample.h"
#include "publisher/MyADEvent.h"
#include "publisher/NativeAdButton.h"
#include "publisher/PrivacyButton.h"
#include "publisher/ShowInfo.h"
#include "publisher/ShowInfoBtn.h"

void registerPublisherComponents(engine::ComponentRegistry& registry) {
    // The text is the key and is not derived from the class: renaming a class leaves existing
    // scenes working as long as its text stays. A new component needs its include and a line here;
    // plain helpers such as DownloadNativeAdImage need none.
    registry.add<ClientIdeMessage>("ClientIdeMessage");
    registry.add<ADEvent>("ADEvent");
    registry.add<MyADEvent>("MyADEvent");
    registry.add<JPrivacyPolicy>("JPrivacyPolicy");
    registry.add<ShowInfo>("ShowInfo");
    registry.add<InfoLink>("InfoLink");
    registry.add<JPPDetails>("JPPDetails");
    registry.add<JADMask>("JADMask");
    registry.add<ShowInfoBtn>("ShowInfoBtn");
    registry.add<LoadFromFileExample>("LoadFromFileExample");
    registry.add<GrantNativePermission>("GrantNativePermission");
    registry.add<PrivacyButton>("PrivacyButton");
    registry.add<ADCanvasInfo>("ADCanvasInfo");
    registry.add<ADCanvasIconInfo>("ADCanvasIconInfo");
    registry.add<NativeAdButton>("NativeAdButton");
}
