/*
 * Turns the shell's native-ad JSON text into a record and back into text. Parse tests size and
 * nesting first, then parses and reads each object through a Reader, whose ok flag gathers type
 * errors until the caller tests it. A failure at any level returns nothing, so no partly filled
 * record gets out. The writing side repeats the key names Parse reads, so a renamed or added field
 * has to change in both.
 */
#include "publisher/VluNaviteAdData.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/engine/JsonFile.h"

using Json = nlohmann::json;

namespace {

/// Reads the fields of one object; `ok` falls on the first value of the wrong type.
struct Reader {
    // Borrowed, not copied: the parsed document has to outlive the reader and the pointers that
    // find and child return.
    const Json& object;
    // Never set back to true, so a caller can make all its reads and test the flag once
    // afterwards.
    bool ok = true;

    // A JSON null counts as a missing key: "title": null keeps the default and does not fail the
    // message.
    const Json* find(const char* key) const {
        auto it = object.find(key);
        return it == object.end() || it->is_null() ? nullptr : &*it;
    }
    void text(const char* key, std::string& out) {
        if (const Json* v = find(key)) {
            if (v->is_string()) out = v->get<std::string>();
            else ok = false;
        }
    }
    void flag(const char* key, bool& out) {
        if (const Json* v = find(key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else ok = false;
        }
    }
    void number(const char* key, int& out) {
        if (const Json* v = find(key)) {
            // A value such as 320.0 is a float to the parser and is refused; 3000000000 is an
            // integer but exceeds the 2147483647 an int can hold, so it is refused too.
            if (v->is_number_integer() && v->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                v->get<std::int64_t>() <= std::numeric_limits<int>::max()) {
                out = static_cast<int>(v->get<std::int64_t>());
            } else {
                ok = false;
            }
        }
    }
    void texts(const char* key, std::vector<std::string>& out) {
        const Json* v = find(key);
        if (!v) return;
        if (!v->is_array() || v->size() > VluNaviteAdData::kMaxListItems) {
            ok = false;
            return;
        }
        // Items are appended as they pass, so a bad third item leaves two behind in `out`; this
        // does no harm because Parse drops the whole record once ok is false.
        for (const Json& item : *v) {
            if (!item.is_string()) {
                ok = false;
                return;
            }
            out.push_back(item.get<std::string>());
        }
    }
    // Null means either a missing key or a value of the wrong type; only the second clears ok, so
    // the caller still has to test the flag.
    const Json* child(const char* key) {
        const Json* v = find(key);
        if (v && !v->is_object()) {
            ok = false;
            return nullptr;
        }
        return v;
    }
};

Json configJson(const VluADConfig& c) {
    return Json{{"closeBgBtn", c.closeBgBtn},       {"isTest", c.isTest},          {"isTextBtn", c.isTextBtn},
                {"closeBtnWidth", c.closeBtnWidth}, {"closeBtnHeight", c.closeBtnHeight}, {"closePosX", c.closePosX},
                {"closePosY", c.closePosY}};
}

}  // namespace

std::optional<VluNaviteAdData> VluNaviteAdData::Parse(const std::string& json) {
    // Both limits are tested on the raw text, before the parser builds anything from it. Exactly
    // 65536 bytes still pass.
    if (json.size() > kMaxBytes || engine::jsonNestingDepth(json, kMaxDepth) > kMaxDepth) return std::nullopt;
    // The false turns exceptions off: malformed text yields a discarded value, which the next line
    // catches.
    const Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    VluNaviteAdData data;
    Reader top{doc};
    top.number("code", data.code);
    if (const Json* list = top.find("adList")) {
        // Tested here directly because find, unlike child, does not clear ok on a wrong type.
        if (!list->is_array() || list->size() > kMaxListItems) return std::nullopt;
        for (const Json& entry : *list) {
            if (!entry.is_object()) return std::nullopt;
            VluNaviteAdItem item;
            Reader r{entry};
            r.text("adId", item.adId);
            r.text("title", item.title);
            r.text("desc", item.desc);
            r.text("source", item.source);
            r.text("icon", item.icon);
            r.texts("imgUrlList", item.imgUrlList);
            r.texts("videoUrlList", item.videoUrlList);
            r.texts("videoRatio", item.videoRatio);
            r.text("logoUrl", item.logoUrl);
            r.text("clickBtnTxt", item.clickBtnTxt);
            r.number("creativeType", item.creativeType);
            r.number("interactionType", item.interactionType);
            // One wrong field in one entry rejects the message, not just that entry.
            if (!r.ok) return std::nullopt;
            data.adList.push_back(std::move(item));
        }
    }
    if (const Json* config = top.child("config")) {
        Reader r{*config};
        r.flag("closeBgBtn", data.config.closeBgBtn);
        r.flag("isTest", data.config.isTest);
        r.flag("isTextBtn", data.config.isTextBtn);
        r.number("closeBtnWidth", data.config.closeBtnWidth);
        r.number("closeBtnHeight", data.config.closeBtnHeight);
        r.number("closePosX", data.config.closePosX);
        r.number("closePosY", data.config.closePosY);
        if (!r.ok) return std::nullopt;
    }
    if (const Json* icon = top.child("icon")) {
        Reader r{*icon};
        r.number("type", data.icon.type);
        r.text("horizontal", data.icon.horizontal);
        r.text("vertical", data.icon.vertical);
        r.number("horizontal_num", data.icon.horizontal_num);
        r.number("vertical_num", data.icon.vertical_num);
        if (!r.ok) return std::nullopt;
    }
    // Catches what the top-level reads left behind: a `code` of the wrong type, or a `config` or
    // `icon` that is not an object and whose block was therefore skipped.
    if (!top.ok) return std::nullopt;
    return data;
}

// The default dump throws on invalid UTF-8, which cannot occur here since the configuration holds
// only flags and integers.
std::string ToJson(const VluADConfig& config) { return configJson(config).dump(); }

std::string VluNaviteAdData::ToJson() const {
    Json list = Json::array();
    for (const VluNaviteAdItem& i : adList) {
        list.push_back(Json{{"adId", i.adId},
                            {"title", i.title},
                            {"desc", i.desc},
                            {"source", i.source},
                            {"icon", i.icon},
                            {"imgUrlList", i.imgUrlList},
                            {"videoUrlList", i.videoUrlList},
                            {"videoRatio", i.videoRatio},
                            {"logoUrl", i.logoUrl},
                            {"clickBtnTxt", i.clickBtnTxt},
                            {"creativeType", i.creativeType},
                            {"interactionType", i.interactionType}});
    }
    const Json iconJson{{"type", icon.type},
                        {"horizontal", icon.horizontal},
                        {"vertical", icon.vertical},
                        {"horizontal_num", icon.horizontal_num},
                        {"vertical_num", icon.vertical_num}};
    // The ad texts may hold broken UTF-8; the replace handler writes a substitute character where
    // the default one would throw. The -1 keeps the output on one line.
    return Json{{"adList", list}, {"code", code}, {"config", configJson(config)}, {"icon", iconJson}}.dump(
        -1, ' ', false, Json::error_handler_t::replace);
}
