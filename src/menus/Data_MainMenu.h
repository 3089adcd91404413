#pragma once
// The main menu's stored state, on the persistent manager object beside Manager_MainMenu: whether
// the player has acted on the privacy-policy banner. Read from and written to the protected store
// on each use; nothing is cached.

#include "platform/engine/Component.h"

class Data_MainMenu : public engine::Component {
public:
    static constexpr const char* kPolicyViewed = "keyPolicyViewed";

    /// The player has closed or opened the policy, or gone on past the banner; default false.
    bool policyViewed() const;
    void setPolicyViewed(bool value);
};
