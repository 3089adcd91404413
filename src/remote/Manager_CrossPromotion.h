#pragma once
// The cross-promotion manager: owns the two slots' stored ids and opens store links through the
// application's URL service (which refuses any scheme outside its allow-list).

#include "core/Companion.h"
#include "core/Event.h"
#include "core/Singleton.h"
#include "remote/Config_CrossPromotion.h"
#include "remote/Data_CrossPromotion.h"

class Manager_CrossPromotion : public Singleton<Manager_CrossPromotion> {
public:
    using Promo = Config_CrossPromotion::Promo;

    Config_CrossPromotion* configuration() { return _configuration.get(*this); }
    Data_CrossPromotion* data() { return _data.get(*this); }

    /// Opens the promotion's store link; an id without a row opens nothing.
    void LaunchPromo(Promo promo);
    /// The stored slot ids (an id outside the enumeration reads as it is stored).
    Promo GetPromoMenu();
    Promo GetPromoPause();
    /// Opens the maker's page in the store.
    void LaunchMoreGames();
    /// Stores the id and raises OnPromoIDChange, unless it equals the stored one.
    void SetPromoMenuID(int id);
    void SetPromoPauseID(int id);

    int subscribeOnPromoIDChange(Event<>::Handler handler) { return OnPromoIDChange.subscribe(std::move(handler)); }
    void unsubscribeOnPromoIDChange(int id) { OnPromoIDChange.unsubscribe(id); }

    /// Raised when a slot's id changes.
    Event<> OnPromoIDChange;

private:
    void open(const std::string& url);
    Companion<Config_CrossPromotion> _configuration;
    Companion<Data_CrossPromotion> _data;
};
