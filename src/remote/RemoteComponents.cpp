/*
 * Ties the remote-configuration, analytics and promotion component classes to the names under
 * which scene files may refer to them. One function passes each class and its name to the engine's
 * registry.
 */
#include "remote/RemoteComponents.h"

#include "platform/engine/ComponentRegistry.h"
#include "remote/Config_Analytics.h"
#include "remote/Config_CrossPromotion.h"
#include "remote/Config_RemoteConfiguration.h"
#include "remote/CrossPromoActivator.h"
#include "remote/CrossPromoContents.h"
#include "remote/CrossPromotionButton.h"
#include "remote/Data_CrossPromotion.h"
#include "remote/FirebaseRemoteConfigManager.h"
#include "remote/GUI_CrossPromotion.h"
#include "remote/Manager_Analytics.h"
#include "remote/Manager_CrossPromotion.h"
#include "remote/Manager_RemoteConfiguration.h"

void registerRemoteComponents(engine::ComponentRegistry& registry) {
    // The string is what a scene file has to spell, and the template argument is the class it
    // stands for. Renaming a class leaves the string alone; changing a string breaks the scene
    // files that still use the old name.
    registry.add<Config_Analytics>("Config_Analytics");
    registry.add<Manager_Analytics>("Manager_Analytics");
    registry.add<Config_CrossPromotion>("Config_CrossPromotion");
    registry.add<Data_CrossPromotion>("Data_CrossPromotion");
    registry.add<Manager_CrossPromotion>("Manager_CrossPromotion");
    registry.add<GUI_CrossPromotion>("GUI_CrossPromotion");
    registry.add<CrossPromoActivator>("CrossPromoActivator");
    registry.add<CrossPromoContents>("CrossPromoContents");
    registry.add<CrossPromotionButton>("CrossPromotionButton");
    registry.add<FirebaseRemoteConfigManager>("FirebaseRemoteConfigManager");
    registry.add<Config_RemoteConfiguration>("Config_RemoteConfiguration");
    registry.add<Manager_RemoteConfiguration>("Manager_RemoteConfiguration");
}
