// Hostile content files: nesting past the cap, files that are not regular or too large, values
// of the wrong type or past every range, and mutated copies of real files. Each is one load
// error that names the file, never a crash, a hang or an exception.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/JsonFile.h"
#include "platform/engine/Material.h"
#include "platform/engine/Mesh.h"
#include "platform/engine/ProjectSettings.h"
#include "platform/engine/RenderComponents.h"
#include "platform/engine/Scene.h"
#include "support/EngineFixture.h"
#include "support/HostileJson.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::filesystem::path scratch() { return std::filesystem::path(DRIVESIM_TEST_CONTENT_DIR) / "generated"; }

/// `{"name": "E", KEY: [` … `]}` nested `depth` times around `core`.
std::string nested(int depth, const std::string& open, const std::string& core, const std::string& close) {
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * (open.size() + close.size()) + core.size());
    for (int i = 0; i < depth; ++i) text += open;
    text += core;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// ----- nesting -----

TEST_F(EngineFixture, NestingPastTheCapIsOneErrorNamingTheFile) {
    const std::string children = nested(20000, R"({"name": "E", "children": [)", R"({"name": "Leaf"})", "]}");
    const std::string scene = writeContentFile("deep/Children.json", R"({"entities": [)" + children + "]}");
    const std::string templ = writeContentFile("deep/Template.json", children);
    const std::string field = writeContentFile(
        "deep/Field.json", R"({"entities": [{"name": "E", "components": [{"type": "Probe", "fields": {"label": )" +
                               nested(200000, "[", "", "]") + "}}]}]}");
    for (const auto& [path, result] :
         {std::pair{scene, engine().templates().loadScene(scene).has_value() ? std::string() : engine().templates().loadScene(scene).error().message},
          std::pair{templ, engine().templates().get(templ).has_value() ? std::string() : engine().templates().get(templ).error().message},
          std::pair{field, engine().templates().loadScene(field).has_value() ? std::string() : engine().templates().loadScene(field).error().message}}) {
        EXPECT_TRUE(contains(result, path + ": nests deeper than 128 levels")) << path << ": " << result;
    }
    // A mesh file is refused the same way, through the reader every content file shares.
    std::ofstream(scratch() / "deep/Deep.mesh.json") << nested(200000, R"({"format": "drivesim-mesh-1", "name": )", "1", "}");
    auto mesh = engine::loadMeshFile(scratch() / "deep/Deep.mesh.json");
    ASSERT_FALSE(mesh);
    EXPECT_TRUE(contains(mesh.error().message, "Deep.mesh.json: nests deeper than 128 levels")) << mesh.error();
}

TEST_F(EngineFixture, NestingUpToTheCapLoads) {
    // 63 entities, each two levels deeper than its parent, under the scene's object and list.
    const std::string children = nested(62, R"({"name": "E", "children": [)", R"({"name": "Leaf"})", "]}");
    ASSERT_EQ(engine::jsonNestingDepth(R"({"entities": [)" + children + "]}", 1000), 127);
    auto scene = engine().templates().parseScene(R"({"entities": [)" + children + "]}", "Deep.json");
    ASSERT_TRUE(scene) << scene.error();
    EXPECT_EQ(scene->entityCount, 63u);
    // Brackets inside texts are not nesting.
    EXPECT_EQ(engine::jsonNestingDepth(R"({"a": "[[[[{{{{\"[[[", "b": [1]})", 1000), 2);
}

// ----- templates that multiply -----

TEST_F(EngineFixture, TemplateInstancesThatMultiplyPastTheCapAreOneError) {
    // Two small files: Mid makes 501 objects (itself and 500 leaves); 500 Mids would make 250,501.
    writeContentFile("fanout/Leaf.json", R"({"name": "Leaf"})");
    std::string mid = R"({"name": "Mid", "children": [)";
    for (int i = 0; i < 500; ++i) mid += std::string(i ? "," : "") + R"({"template": "generated/fanout/Leaf.json"})";
    writeContentFile("fanout/Mid.json", mid + "]}");
    const auto instances = [](int count, const char* open, const char* close) {
        std::string text = open;
        for (int i = 0; i < count; ++i) text += std::string(i ? "," : "") + R"({"template": "generated/fanout/Mid.json"})";
        return text + close;
    };
    const std::string top = writeContentFile("fanout/Top.json", instances(500, R"({"name": "Top", "children": [)", "]}"));

    auto templ = engine().templates().get(top);
    ASSERT_FALSE(templ);
    EXPECT_TRUE(contains(templ.error().message, "makes more than 200000 entities and components")) << templ.error();
    auto over = engine().templates().parseScene(instances(400, R"({"entities": [)", "]}"), "Many.json");
    ASSERT_FALSE(over);
    EXPECT_TRUE(contains(over.error().message, "Many.json: /entities/399: makes more than 200000")) << over.error();
    // Just under the cap, the scene is read (and knows how many objects it makes).
    auto under = engine().templates().parseScene(instances(399, R"({"entities": [)", "]}"), "Many.json");
    ASSERT_TRUE(under) << under.error();
    EXPECT_EQ(under->roots.front().objectCount, 501u);
}

// ----- files that are not content -----

TEST_F(EngineFixture, FilesThatAreNotRegularOrTooLargeAreRefusedWithoutReadingThem) {
    const auto dir = scratch() / "special";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "Fifo.json").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "Zero.json");
    std::filesystem::create_directories(dir / "Folder.json");
    {
        std::ofstream(dir / "Huge.json") << "{}";
        std::filesystem::resize_file(dir / "Huge.json", engine::kMaxContentFileBytes + 1);  // sparse: costs no disk
    }
    const std::pair<const char*, const char*> cases[] = {{"Fifo.json", "it is not a regular file"},
                                                         {"Zero.json", "it is not a regular file"},
                                                         {"Folder.json", "it is a folder"},
                                                         {"Huge.json", "it is larger than 64 MiB"}};
    for (const auto& [name, reason] : cases) {
        const std::string path = std::string("generated/special/") + name;
        auto scene = engine().templates().loadScene(path);
        ASSERT_FALSE(scene) << name;
        EXPECT_TRUE(contains(scene.error().message, path + ": cannot read the scene (" + reason)) << scene.error();
        auto templ = engine().templates().get(path);
        ASSERT_FALSE(templ) << name;
        EXPECT_TRUE(contains(templ.error().message, path + ": cannot read the template (" + reason)) << templ.error();
        auto material = engine::loadMaterialFile(dir / name);
        ASSERT_FALSE(material) << name;
        EXPECT_TRUE(contains(material.error().message, "cannot read the material file (" + std::string(reason))) << material.error();
    }
    std::filesystem::remove_all(dir);
}

// ----- wrong types and absurd numbers -----

TEST(MeshFile, ANameThatIsNotATextAndAbsurdCoordinatesAreLoadErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"format": "drivesim-mesh-1", "name": 7})", "/name must be a text"},
        {R"({"format": "drivesim-mesh-1", "name": ["a"]})", "/name must be a text"},
        {R"({"format": "drivesim-mesh-1", "positions": [1e37, 0, 0, 0, 1e37, 0, 0, 0, 1e37], "submeshes": [[0, 1, 2]]})",
         "/positions item 0 is 1e+37; vertex values lie within ±1e6"},
        {R"({"format": "drivesim-mesh-1", "positions": [0, 0, -1000001]})", "/positions item 2 is -1000001"},
        {R"({"format": "drivesim-mesh-1", "positions": [0, 0, 0], "normals": [0, 1e300, 0]})", "/normals item 1 is 1e+300"},
    };
    for (const auto& [json, expected] : cases) {
        auto mesh = engine::meshFromJson(nlohmann::json::parse(json), "meshes/Bad.mesh.json");
        ASSERT_FALSE(mesh) << json;
        EXPECT_TRUE(contains(mesh.error().message, std::string("meshes/Bad.mesh.json: ") + expected)) << mesh.error();
    }
    // At the bound, normals stay finite.
    auto big = engine::meshFromJson(
        nlohmann::json::parse(R"({"format": "drivesim-mesh-1", "positions": [1e6, 0, 0, -1e6, 1e6, 0, 0, -1e6, 1e6], "submeshes": [[0, 1, 2]]})"),
        "Big");
    ASSERT_TRUE(big) << big.error();
    for (const glm::vec3& n : (*big)->normals()) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
}

class HostileRenderData : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::registerRenderComponents(engine().registry());
    }
};

TEST_F(HostileRenderData, ABadMeshFileFailsTheSceneNamingBothFiles) {
    writeContentFile("hostile/NameIsNumber.mesh.json", R"({"format": "drivesim-mesh-1", "name": 12, "positions": []})");
    const std::string scene = writeContentFile(
        "hostile/UsesMesh.json",
        R"({"entities": [{"name": "Road", "components": [{"type": "MeshRenderer", "fields": {"mesh": "generated/hostile/NameIsNumber.mesh.json"}}]}]})");
    auto result = engine().templates().loadScene(scene);
    ASSERT_FALSE(result);
    EXPECT_TRUE(contains(result.error().message, scene)) << result.error();
    EXPECT_TRUE(contains(result.error().message, "NameIsNumber.mesh.json: /name must be a text")) << result.error();
}

/// A content reader under test: reads `text` as the file `file` and returns its error, or "" on success.
struct Reader {
    const char* name;
    const char* file;
    std::function<std::string(EngineFixture&, const std::string& text)> read;
};

class ContentReaders : public HostileRenderData {
protected:
    std::vector<Reader> readers() {
        auto viaFile = [](auto load) {
            return [load](EngineFixture&, const std::string& text) {
                // One file per test: ctest runs the tests of this file side by side.
                const auto file = scratch() / "hostile" / ::testing::UnitTest::GetInstance()->current_test_info()->name() / "Reader.json";
                std::filesystem::create_directories(file.parent_path());
                std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
                auto r = load(file);
                return r ? std::string() : r.error().message;
            };
        };
        auto fromDoc = [](auto parse, std::string where) {
            return [parse, where](EngineFixture&, const std::string& text) {
                auto doc = engine::parseJsonText(text, where);
                if (!doc) return doc.error().message;
                auto r = parse(*doc, where);
                return r ? std::string() : r.error().message;
            };
        };
        return {
            {"scene", "Hostile.json",
             [this](EngineFixture&, const std::string& text) {
                 auto r = engine().templates().parseScene(text, "Hostile.json");
                 return r ? std::string() : r.error().message;
             }},
            {"mesh", "Hostile.mesh.json", fromDoc(engine::meshFromJson, "Hostile.mesh.json")},
            {"material", "Hostile.material.json", fromDoc(engine::materialFromJson, "Hostile.material.json")},
            {"project settings", "Reader.json", viaFile([](const std::filesystem::path& f) { return engine::ProjectSettings::load(f); })},
            {"build list", "Reader.json", viaFile([](const std::filesystem::path& f) { return engine::BuildList::load(f); })},
        };
    }
    /// A small valid document for each reader, touching every key it knows.
    static std::string seed(const std::string& reader) {
        if (reader == "scene") {
            return R"({"entities": [{"id": 1, "name": "A", "tag": "Player", "layer": "UI", "active": true,
                       "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [1, 1, 1]},
                       "components": [{"type": "Probe", "id": 2, "fields": {"label": "a", "value": 3, "other": {"ref": 3}}},
                                      {"type": "MeshRenderer", "fields": {"mesh": "Cube", "materials": [{"color": [1, 0, 0]}]}}],
                       "children": [{"id": 3, "name": "B"}]},
                      {"name": "W", "template": "templates/Widget.json", "transform": {"position": [0, 0, 1]}}]})";
        }
        if (reader == "mesh") {
            return R"({"format": "drivesim-mesh-1", "name": "M", "positions": [0, 0, 0, 1, 0, 0, 0, 1, 0],
                       "normals": [0, 0, 1, 0, 0, 1, 0, 0, 1], "uvs": [0, 0, 1, 0, 0, 1],
                       "colors": [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1], "submeshes": [[0, 1, 2]]})";
        }
        if (reader == "material") {
            return R"({"name": "M", "color": "#FF0000", "emission": [0, 0, 0], "texture": "t.png", "textureScale": [1, 1],
                       "textureOffset": [0, 0], "unlit": false, "transparent": false, "smoothness": 0.5, "colors": {"_Tint": [1, 1, 1]}})";
        }
        if (reader == "project settings") {
            return R"({"layers": {"0": "Default", "8": "Car"}, "tags": ["Untagged", "Player"], "ignoreCollisions": [["Default", "Car"]],
                       "onlyCollideWith": {"Car": ["Default"]}})";
        }
        return R"({"scenes": [{"name": "Boot", "path": "scenes/Boot.json"}, {"name": "Alpha", "path": "scenes/Alpha.json"}]})";
    }
};

TEST_F(ContentReaders, EveryWrongTypedValueIsALoadErrorNamingTheFile) {
    for (const Reader& reader : readers()) {
        const std::string text = seed(reader.name);
        ASSERT_EQ(reader.read(*this, text), "") << reader.name << " refuses its own seed";
        std::size_t refused = 0;
        const std::size_t variants = hostile::forEachWrongType(nlohmann::json::parse(text), 1000, [&](const nlohmann::json& doc, const std::string& what) {
            std::string error;
            ASSERT_NO_THROW(error = reader.read(*this, doc.dump())) << reader.name << ": " << what;
            if (!error.empty()) {
                ++refused;
                EXPECT_TRUE(contains(error, reader.file)) << reader.name << ": " << what << " → " << error;
            }
        });
        EXPECT_GT(refused, variants / 2) << reader.name << ": most wrong values are errors";
    }
}

TEST_F(ContentReaders, MutatedCopiesOfRealFilesFailCleanly) {
    // The engine's own scenes and the shipped meshes, materials, project settings and build list.
    const std::filesystem::path content = DRIVESIM_CONTENT_DIR;
    std::vector<std::pair<std::string, std::filesystem::path>> files;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(DRIVESIM_TEST_CONTENT_DIR) / "scenes")) {
        files.emplace_back("scene", e.path());
    }
    for (const char* mesh : {"CheckpointArch_7m.mesh.json", "CheckpointArch_14m.mesh.json"}) files.emplace_back("mesh", content / "meshes" / mesh);
    for (const auto& e : std::filesystem::directory_iterator(content / "materials")) files.emplace_back("material", e.path());
    files.emplace_back("project settings", content / "project.json");
    files.emplace_back("build list", content / "build.json");
    std::size_t total = 0;
    for (const Reader& reader : readers()) {
        unsigned seed = 1;
        for (const auto& entry : files) {
            // Named references rather than a structured binding, which clang 14's lambdas
            // cannot capture.
            const auto& kind = entry.first;
            const auto& path = entry.second;
            if (kind != reader.name) continue;
            total += hostile::forEachMutatedText(readText(path), hostile::rounds(40), seed++, [&](const std::string& text, const std::string& what) {
                std::string error;
                ASSERT_NO_THROW(error = reader.read(*this, text)) << path << ": " << what;
                if (!error.empty()) {
                    EXPECT_TRUE(contains(error, reader.file)) << path << ": " << what << " → " << error;
                }
            });
        }
    }
    EXPECT_GT(total, 1000u);
    RecordProperty("variants", static_cast<int>(total));
}
