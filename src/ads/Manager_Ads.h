#pragma once
// The ads facade. So far it carries the event screens listen to when an ad has closed.

#include "core/Event.h"
#include "core/Singleton.h"

class Manager_Ads : public Singleton<Manager_Ads> {
public:
    /// An ad has closed and the game resumes. Nothing raises it yet; screens subscribe all the same.
    Event<> OnAdEnded;
};
