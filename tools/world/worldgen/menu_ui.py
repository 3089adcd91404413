"""The main menu's screen (docs/main-menu.md): the title, the main panel, the game-mode panel, the
privacy-policy banner, the channel's buttons and the empty promotion slot, laid out for landscape
and, through PortraitPlacement, for portrait screens. Reference resolution 1280 x 720, scaled by
the short side, so a 2400 x 1080 phone gets 1600 x 720 UI units and a 720 x 1280 one 720 x 1280."""

ORANGE = "#F28C1A"
WHITE = "#FFFFFF"
GREY_TEXT = "#C9CED6"
DARK = [0.08, 0.09, 0.11, 0.86]
CARD = [0.10, 0.11, 0.14, 0.92]
SECONDARY = [0.16, 0.18, 0.22, 0.94]

# Entity ids the screen's components refer to (from 1000: the scene's other entities keep below).
ROOT, MAIN_PANEL, MODE_PANEL, BANNER, RATE, TITLE = 1001, 1100, 1200, 1300, 1110, 1010
MORE_GAMES, PRIVACY, LOGOUT = 1111, 1112, 1113

# The document viewer's ids (publisher/ShowInfo): the menu's link opens the first.
PERSONAL_INFO_DOC = "个人信息收集"


def _placement(anchor=None, position=None, size=None, pivot=None, anchor_min=None, anchor_max=None, max_size=None):
    f = {}
    if anchor:
        f["anchor"] = anchor
    if anchor_min is not None:
        f["anchorMin"] = list(anchor_min)
        f["anchorMax"] = list(anchor_max)
    if pivot is not None:
        f["pivot"] = list(pivot)
    if position is not None:
        f["position"] = list(position)
    if size is not None:
        f["size"] = list(size)
    if max_size is not None:
        f["maxSize"] = list(max_size)
    return f


def node(name, eid=None, components=(), children=(), active=None):
    e = {}
    if eid is not None:
        e["id"] = eid
    e["name"] = name
    e["layer"] = "UI"
    if active is not None:
        e["active"] = active
    if components:
        e["components"] = list(components)
    if children:
        e["children"] = list(children)
    return e


def sprite(name="white", color=None, atlas="Menu", sliced=False, target=False, depth=None, **place):
    f = {"atlas": atlas, "spriteName": name}
    if sliced:
        f["spriteType"] = "Sliced"
    if color is not None:
        f["color"] = color
    if target:
        f["raycastTarget"] = True
    if depth is not None:
        f["depth"] = depth
    f.update(_placement(**place))
    return {"type": "Sprite", "fields": f}


def label(key=None, text=None, fs=30, bold=False, color=WHITE, align=None, wrap=False, shrink=True, **place):
    f = {}
    if key is not None:
        f["key"] = key
    else:
        f["text"] = text
    f["fontSize"] = fs
    if bold:
        f["font"] = "Bold"
    f["color"] = color
    if align:
        f["alignment"] = align
    if wrap:
        f["wrap"] = True
    if shrink:
        f["shrinkToFit"] = True
    f.update(_placement(**place))
    return {"type": "Label", "fields": f}


def portrait(**place):
    return {"type": "PortraitPlacement", "fields": _placement(**place)}


def panel(**place):
    return {"type": "Panel", "fields": _placement(**place)}


BUTTON_LOOK = {"hoverColor": [0.92, 0.92, 0.92, 1], "pressedColor": [0.72, 0.72, 0.72, 1], "fadeDuration": 0.08}
PRIMARY = "primary"      # orange
SECONDARY_LOOK = "secondary"  # dark with a light rim


def _look(look):
    """The sprite and tint of a button look."""
    if look == PRIMARY:
        return "panel_light", ORANGE
    return "panel", [1, 1, 1, 0.94]


def button(name, eid, value, text_key, look, place, portrait_place=None, text_size=30, icon=None, active=None,
           extra_children=()):
    """A sliced button carrying its MainMenuButton value, with a label (and an optional icon on its left)."""
    sprite_name, tint = _look(look)
    comps = [sprite(sprite_name, tint, sliced=True, target=True, **place), {"type": "Button", "fields": BUTTON_LOOK},
             {"type": "GUI_MainMenuButtons", "fields": {"mainMenuButton": value}}]
    if portrait_place:
        comps.insert(1, portrait(**portrait_place))
    children = []
    text_inset = [-32, -12]
    text_pos = [0, 0]
    if icon:
        children.append(node("Icon", components=[sprite(icon, WHITE, anchor="Left", position=(22, 0), size=(52, 52))]))
        text_inset = [-104, -12]
        text_pos = [36, 0]
    children.append(node("Text", components=[label(text_key, fs=text_size, bold=True, anchor="Stretch",
                                                   position=text_pos, size=text_inset)]))
    children.extend(extra_children)
    return node(name, eid, comps, children, active=active)


def info_link(name, link_id, text_key, place, portrait_place, text_size=22):
    """A button that opens the privacy-document viewer at one document (InfoLink), not a menu button."""
    sprite_name, tint = _look(SECONDARY_LOOK)
    comps = [sprite(sprite_name, tint, sliced=True, target=True, **place), portrait(**portrait_place),
             {"type": "Button", "fields": BUTTON_LOOK}, {"type": "InfoLink", "fields": {"linkId": link_id}}]
    children = [node("Text", components=[label(text_key, fs=text_size, bold=True, anchor="Stretch",
                                               size=(-24, -12))])]
    return node(name, components=comps, children=children)


def mode_card(name, value, title_key, info_key, x_land, y_port, icon, accent):
    """A game-mode card: a large button with the mode's name and a line about it."""
    place = {"anchor": "Center", "position": (x_land, -10), "size": (340, 300)}
    port = {"anchor": "Center", "position": (0, y_port), "size": (600, 196)}
    comps = [sprite("panel", CARD, sliced=True, target=True, **place), portrait(**port),
             {"type": "Button", "fields": {"hoverColor": [0.9, 0.9, 0.9, 1], "pressedColor": [0.75, 0.75, 0.75, 1],
                                           "fadeDuration": 0.08}},
             {"type": "GUI_MainMenuButtons", "fields": {"mainMenuButton": value}}]
    children = [
        node("Stripe", components=[sprite("white", accent, anchor="StretchTop", position=(0, 0), size=(0, 8)),
                                   portrait(anchor="StretchLeft", position=(0, 0), size=(8, 0))]),
        node("Icon", components=[sprite(icon, accent, anchor="Top", position=(0, -36), size=(96, 96)),
                                 portrait(anchor="Left", position=(36, 0), size=(88, 88))]),
        node("Name", components=[label(title_key, fs=40, bold=True, anchor="StretchBottom", position=(0, 96),
                                       size=(-32, 52)),
                                 portrait(anchor_min=(0, 0.5), anchor_max=(1, 0.5), pivot=(0, 0), position=(150, -2),
                                          size=(-180, 52))]),
        node("Info", components=[label(info_key, fs=22, color=GREY_TEXT, wrap=True, anchor="StretchBottom",
                                       position=(0, 24), size=(-40, 64)),
                                 portrait(anchor_min=(0, 0.5), anchor_max=(1, 0.5), pivot=(0, 1), position=(150, -6),
                                          size=(-180, 60))]),
    ]
    return node(name, components=comps, children=children)


def _shade():
    """A shade on the left (on top in portrait) that keeps the texts readable over the city: twelve
    layers of the same faint tint, each a little narrower, so that it fades out towards the right
    (the bottom) instead of ending at an edge."""
    return [node(f"Shade{i}", components=[
        sprite("white", [0.03, 0.04, 0.06, 0.07], anchor="StretchLeft", position=(0, 0), size=(700 - 25 * i, 0)),
        portrait(anchor="StretchTop", position=(0, 0), size=(0, 470 - 20 * i))]) for i in range(12)]


def screen():
    """The menu screen's root entity: a UI root with GUI_MainMenu and the channel's ADEvent."""
    title = node("Title", TITLE, [
        label(text="drivesim", fs=84, bold=True, align="Left", anchor="TopLeft", position=(60, -36), size=(620, 100)),
        portrait(anchor="TopLeft", position=(36, -96), size=(620, 100))])
    # The main panel: the tagline under the title, drive, rate, more games, the channel's privacy
    # page, and in the top-right corner the game's privacy documents and the channel's logout.
    main = node("MainPanel", MAIN_PANEL, [panel(anchor="Stretch", size=(0, 0))], [
        node("Accent", components=[sprite("white", ORANGE, anchor="TopLeft", position=(64, -144), size=(140, 6)),
                                   portrait(anchor="TopLeft", position=(40, -204), size=(140, 6))]),
        node("Tagline", components=[label("menuTagline", fs=28, color=GREY_TEXT, align="Left", anchor="TopLeft",
                                          position=(64, -164), size=(620, 40)),
                                    portrait(anchor="TopLeft", position=(40, -222), size=(640, 40))]),
        button("Drive", 1101, "DRIVE", "drive", PRIMARY,
               {"anchor": "Left", "position": (64, 50), "size": (440, 124)},
               {"anchor": "Center", "position": (0, -60), "size": (560, 130)}, text_size=54, icon="icon_play"),
        button("Rate", RATE, "RATE", "rate", SECONDARY_LOOK,
               {"anchor": "Left", "position": (64, -78), "size": (212, 84)},
               {"anchor": "Center", "position": (-142, -200), "size": (276, 92)}),
        button("MoreGames", MORE_GAMES, "MORE_GAMES", "moreGames", SECONDARY_LOOK,
               {"anchor": "Left", "position": (292, -78), "size": (212, 84)},
               {"anchor": "Center", "position": (142, -200), "size": (276, 92)}, text_size=26, active=False),
        button("Privacy", PRIVACY, "PRIVACY", "privacyPolicy", SECONDARY_LOOK,
               {"anchor": "Left", "position": (64, -174), "size": (440, 64)},
               {"anchor": "Center", "position": (0, -304), "size": (560, 72)}, text_size=24, active=False),
        info_link("PrivacyDocuments", PERSONAL_INFO_DOC, "privacyDocs",
                  {"anchor": "TopRight", "position": (-24, -24), "size": (172, 56)},
                  {"anchor": "TopRight", "position": (-16, -16), "size": (160, 52)}),
        button("Logout", LOGOUT, "LOGOUT", "logout", SECONDARY_LOOK,
               {"anchor": "TopRight", "position": (-212, -24), "size": (172, 56)},
               {"anchor": "TopRight", "position": (-192, -16), "size": (160, 52)}, text_size=22, active=False),
        # The cross-promotion banner: it shows only while the remote configuration names a
        # promotion the player has not followed yet.
        node("PromotionSlot", components=[
            {"type": "Widget", "fields": _placement(anchor="Right", position=(-64, -20), size=(400, 250))},
            portrait(anchor="Top", position=(0, -350), size=(600, 240))],
            children=[{"template": "templates/PromotionSlotMenu.json"}]),
    ])
    mode = node("GameModePanel", MODE_PANEL, [panel(anchor="Stretch", size=(0, 0))], [
        node("Shade", components=[sprite("white", [0.04, 0.05, 0.07, 0.45], anchor="Stretch", size=(0, 0))]),
        node("Header", components=[label("chooseMode", fs=46, bold=True, anchor="Center", position=(0, 206),
                                         size=(900, 60)),
                                   portrait(anchor="Center", position=(0, 380), size=(660, 60))]),
        mode_card("FreeMode", "FREE_MODE", "freeMode", "freeModeVideo", -370, 230, "icon_play", ORANGE),
        mode_card("TrafficMode", "TRAFFIC_MODE", "trafficMode", "trafficModeInfo", 0, 0, "arrow_right", "#4FB3E8"),
        mode_card("CheckpointMode", "CHECKPOINT_MODE", "checkpointMode", "checkpointModeInfo", 370, -230,
                  "marker_ring", "#7BD56B"),
        button("Back", 1201, "SHOWMAINMENU", "back", SECONDARY_LOOK,
               {"anchor": "BottomLeft", "position": (40, 36), "size": (236, 84)},
               {"anchor": "Bottom", "position": (0, 100), "size": (320, 92)}, icon="icon_back"),
    ])
    banner = node("PolicyBanner", BANNER, [
        # No depth of its own: the pop-ups, added to the root later, must stay above it.
        sprite("white", [0.05, 0.06, 0.08, 0.93], target=True, anchor="StretchBottom", position=(0, 0),
               size=(0, 128)),
        portrait(anchor="StretchBottom", position=(0, 0), size=(0, 270))], [
        node("Accent", components=[sprite("white", ORANGE, anchor="StretchTop", position=(0, 0), size=(0, 4))]),
        node("Text", components=[
            label("policyBanner", fs=24, align="Left", wrap=True, anchor_min=(0, 0), anchor_max=(1, 1),
                  pivot=(0, 0.5), position=(40, 0), size=(-520, -24)),
            portrait(anchor_min=(0, 1), anchor_max=(1, 1), pivot=(0.5, 1), position=(0, -20), size=(-56, 120))]),
        button("Open", 1301, "OPEN_POLICY", "privacyPolicy", SECONDARY_LOOK,
               {"anchor": "Right", "position": (-200, 0), "size": (240, 76)},
               {"anchor": "Bottom", "position": (-150, 28), "size": (290, 84)}, text_size=24),
        button("Close", 1302, "CLOSE_POLICY", "ok", PRIMARY,
               {"anchor": "Right", "position": (-32, 0), "size": (152, 76)},
               {"anchor": "Bottom", "position": (160, 28), "size": (270, 84)}, text_size=28),
    ])
    return node("MainMenu", ROOT, [
        {"type": "UiRoot", "fields": {"referenceResolution": [1280, 720], "scaleMode": "MatchShortSide"}},
        {"type": "GUI_MainMenu", "fields": {"pnMainMenu": {"ref": MAIN_PANEL}, "pnGameMode": {"ref": MODE_PANEL},
                                            "wgPolicy": {"ref": BANNER}, "btRateUs": {"ref": RATE},
                                            "lbGameTitle": {"ref": TITLE}, "backgroundSong": "audio/MenuMusic.wav"}},
        {"type": "ADEvent", "fields": {"MoreGame": {"ref": MORE_GAMES},
                                       "YsclBtn": {"ref": PRIVACY}, "ShowLogout": {"ref": LOGOUT}}},
    ], [
        # A shade on the left (on top in portrait) keeps the texts readable over the city.
        *_shade(),
        title, main, mode, banner,
        # The promotion pop-up, over everything but the notification pop-ups added later.
        {"template": "templates/CrossPromoPopUp.json"},
    ])
