// Tests src/content/LoadManager.h: package names from paths, the content name mapping, tables,
// sprites and materials on images, templates, scenes, and the whole built content.
#include "src/content/LoadManager.h"

#include <nlohmann/json.hpp>

#include "engine/ui/Graphic.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/catData.h"
#include "src/ui/UIPrefab.h"
#include "tests/src/content/ContentFixture.h"
#include "tools/catpack/CatPack.h"

using namespace contenttest;

// Checks the way from a name in the game's code to a usable object: path to package name, package
// to asset, asset to image, model, table or scene. The path tests are plain functions over strings
// and need no manager. The others write small packages, start the manager and step frames, because
// requests are answered over frames unless the package has already been handed out. The last test
// does the same with the content built from the real sources.
TEST(LoadManagerPathTest, PackagesFollowFromPaths) {
    // The file name and the leading "Assets/" or "Assets/ArtRes/" go, and spaces are taken out:
    // "Assets/ArtRes/UI/Run Map/Big Tree/a.png" gives "UI/RunMap/BigTree". Upper case is kept
    // here, while the packages written in the tests below have lower-case names.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Assets/" + std::string(UIPrefab::Login) + ".prefab", "Prefabs/UI"},
        {"Assets/Prefabs/Effect/HeCheng.prefab", "Prefabs/Effect"},
        {"Assets/Table/language_en.bytes", "Table"},
        {"Assets/ArtRes/Materials/GrayMatMask.mat", "Materials"},
        {"Assets/ArtRes/UI/" + std::string(UIImage::UnReadBg) + ".png", "UI/Sprites"},
        {"Assets/ArtRes/UI/Run Map/Big Tree/a.png", "UI/RunMap/BigTree"},
        {"Assets/Prefabs/My Cats/Cat01.prefab", "Prefabs/MyCats"},
        {"Assets/ArtRes/Scenes/Main.scene", "Scenes"},
    };
    for (const auto& [path, bundle] : cases)
        EXPECT_EQ(LoadManager::GetBundleName(path), bundle) << path;
    EXPECT_EQ(LoadManager::GetAssetName("Assets/Table/cat.bytes"), "Assets/Table/cat.bytes");
}

TEST(LoadManagerPathTest, SourceContentNamesMapToAssetPathsAndKinds) {
    // "tables/" becomes "Assets/Table/", templates and scenes change ".json" to ".prefab" and
    // ".scene", and the other content folders go under "Assets/ArtRes/". An empty path means the
    // file is not content.
    const std::vector<std::tuple<std::string, std::string, AssetKind>> cases = {
        {"tables/cat.bytes", "Assets/Table/cat.bytes", AssetKind::Text},
        {"Prefabs/UI/MainPanel.json", "Assets/Prefabs/UI/MainPanel.prefab", AssetKind::Template},
        {"Scenes/Main.json", "Assets/ArtRes/Scenes/Main.scene", AssetKind::Scene},
        {"ui/common/white.svg", "Assets/ArtRes/ui/common/white.svg", AssetKind::Sprite},
        {"sounds/click.wav", "Assets/ArtRes/sounds/click.wav", AssetKind::Audio},
        {"Materials/GrayMatMask.mat", "Assets/ArtRes/Materials/GrayMatMask.mat",
         AssetKind::Material},
        {"README.md", "", AssetKind::Text},
        {"tools/make_sounds.sh", "", AssetKind::Text},
        {"tables/notes.txt", "", AssetKind::Text},
    };
    for (const auto& [name, path, kind] : cases) {
        EXPECT_EQ(LoadManager::assetPathOf(name), path) << name;
        // The kind in the rows with an empty path is only a filler and is not compared.
        if (!path.empty()) {
            EXPECT_EQ(LoadManager::kindOf(path), kind) << name;
        }
    }
}

TEST(LoadManagerPathTest, ScramblingATableTwiceGivesItsBytesBack) {
    ContentKeys keys;
    keys.table = {9, 8, 7, 6, 5, 4, 3, 2};
    ContentKeys::Use(keys);
    // Eleven bytes, longer than the key of eight, so that the wrap is covered.
    const std::vector<uint8_t> original{'{', '"', 'a', '"', ':', '1', '}', ' ', 'x', 'y', 'z'};
    auto bytes = original;
    LoadManager::table_e(bytes);
    EXPECT_NE(bytes, original);
    // Byte 8 meets key byte 0 again: 'x' is 120, and 120 ^ 9 = 113, which is 'q'. XOR with the
    // same key undoes itself, so the second pass restores the text.
    EXPECT_EQ(bytes[8], 'x' ^ 9);  // the key wraps after 8 bytes
    LoadManager::table_d(bytes);
    EXPECT_EQ(bytes, original);
}

class LoadManagerTest : public ContentFixture {
protected:
    // Uses the table key that SetUp installed, so it has to be called from a test body.
    std::string scrambledTable(std::string text) {
        std::vector<uint8_t> b(text.begin(), text.end());
        LoadManager::table_e(b);
        return std::string(b.begin(), b.end());
    }
};

TEST_F(LoadManagerTest, TablesArriveUnscrambledAndAMissingTableCallsNothing) {
    // The three bytes before the brace are a UTF-8 byte order mark. They are scrambled with the
    // text and must be gone from what the callback gets, or a JSON parser may stumble over them.
    init(write(
        {{"table", {{"Assets/Table/cat.bytes", scrambledTable("\xEF\xBB\xBF{\"rows\": 1}")}}, {}}},
        builtin_));
    std::string got;
    int calls = 0;
    LoadManager::LoadTable("Table/cat", [&](std::string t) { got = std::move(t), ++calls; });
    LoadManager::LoadTable("Table/dog", [&](std::string) { ++calls; });
    frames(5);
    EXPECT_EQ(got, "{\"rows\": 1}");
    // Only "Table/cat" counts; an answer for "Table/dog" would make it 2.
    EXPECT_EQ(calls, 1);

    // The loader TableManager takes answers the same way.
    auto request = LoadManager::tableLoader().LoadTable("Table/cat");
    auto missing = LoadManager::tableLoader().LoadTable("Table/dog");
    frames(5);
    ASSERT_TRUE(request->isDone());
    EXPECT_EQ(request->result().valueOr(""), "{\"rows\": 1}");
    // Unlike the callback form, a request for a missing table does finish, with an error, so
    // whoever waits on it is not left waiting.
    ASSERT_TRUE(missing->isDone());
    EXPECT_NE(missing->result().error().find("not found"), std::string::npos)
        << missing->result().error();
}

TEST_F(LoadManagerTest, SpritesAndMaterialsReachImagesThatStillExist) {
    init(write(
        {{"ui/sprites",
          {{"Assets/ArtRes/UI/Sprites/button_nav_6.png", "png"},
           {"Assets/ArtRes/UI/Sprites/popup_base_2.svg", "<svg/>"}},
          {}},
         {"materials", {{"Assets/ArtRes/Materials/GrayMatMask.mat", R"({"gray": true})"}}, {}}},
        builtin_));
    auto* go = engine::GameObject::create("Icon");
    auto* image = go->addComponent<engine::ui::Image>();
    auto* gone = engine::GameObject::create("Gone")->addComponent<engine::ui::Image>();
    LoadManager::SetImageSprite(image, UIImage::SpinIcon, false);
    LoadManager::SetImageSprite(gone, UIImage::SpinIcon, false);
    // The image goes while its sprite is still loading, so the answer arrives for an object that
    // no longer exists and has to be dropped without touching it.
    engine::destroyImmediate(&gone->gameObject());
    frames(5);
    EXPECT_EQ(image->sprite(), "Assets/ArtRes/UI/Sprites/button_nav_6.png");

    // Our pictures are SVG: the ".png" name of the constant finds its SVG twin.
    LoadManager::SetImageSprite(image, UIImage::UnReadBg, false);
    frames(2);
    EXPECT_EQ(image->sprite(), "Assets/ArtRes/UI/Sprites/popup_base_2.svg");

    // The image still shows popup_base_2.svg at this point, so the empty name checked below proves
    // that the old sprite was replaced and not just left.
    LoadManager::SetImageSprite(image, "Assets/ArtRes/UI/Sprites/none.png", true);
    LoadManager::SetImageMaterial(image, MaterialsPath::GrayMatMask);
    frames(5);
    EXPECT_EQ(image->sprite(), "");  // a missing sprite is set all the same
    // Comes from the text of the material asset, which says "gray": true.
    EXPECT_TRUE(image->gray());
}

TEST_F(LoadManagerTest, ATemplateOfAHandedOutPackageIsThereAtOnce) {
    init(write({{"prefabs/ui", {{"Assets/Prefabs/UI/Login.prefab", R"({"name": "Login"})"}}, {}}},
               builtin_));
    auto first = LoadManager::LoadUIPrefab(UIPrefab::Login);
    // The package has not been loaded yet, so the first request needs frames.
    EXPECT_FALSE(first->isDone());
    frames(3);
    ASSERT_TRUE(first->isDone());
    ASSERT_TRUE(first->asset());
    auto second = LoadManager::LoadUIPrefab(UIPrefab::Login);
    // No frame has run since the request: with the package handed out, the template is there on
    // return.
    ASSERT_TRUE(second->isDone());
    ASSERT_TRUE(second->asset());
    EXPECT_TRUE(second->asset()->asTemplate());
    auto* parent = engine::GameObject::create("Parent");
    // LoadModel returns the object itself and not a request, so it relies on the package being
    // handed out by the calls above.
    auto* model = LoadManager::LoadModel(std::string(UIPrefab::Login), &parent->transform());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->transform().localScale().x, 100);
    EXPECT_EQ(parent->transform().child(0), &model->transform());
}

TEST_F(LoadManagerTest, CatModelsAndDecorationsArePlacedAsTheGameDrawsThem) {
    init(
        write({{"prefabs/cats", {{"Assets/Prefabs/Cats/Cat03.prefab", R"({"name": "Cat03"})"}}, {}},
               {"prefabs/deco",
                {{"Assets/Prefabs/Deco/Star.prefab",
                  R"({"name": "Star", "components": [{"type": "Image"}]})"}},
                {}}},
              builtin_));
    // The model calls below return at once and cannot wait for a package, so everything is loaded
    // first.
    run(ab().Preload());
    frames(3);
    auto table = TableWrapper<catData>::build(
        R"({"JsonUtility": [{"ID": 3, "Model": "Prefabs/Cats/Cat03", "RunModel": "Prefabs/Cats/Cat03"}]})");
    // Instance is a plain pointer to a table owned by this test.
    TableWrapper<catData>::Instance = table.get();
    auto* parent = engine::GameObject::create("Cell");
    // Gives the parent a child from the start, so that the check for the first place below means
    // something.
    engine::GameObject::create("Older", &parent->transform());

    struct Case {
        engine::GameObject* model;
        engine::Vec3 position;
        float scale;
    };
    // The type of the third argument picks the overload: true and false choose between two
    // placings, while the number 7 leaves the model at the origin with scale 100. The braces run
    // the calls from top to bottom, so the run model is created last.
    const std::vector<Case> cases = {
        {LoadManager::LoadModel(3, &parent->transform(), true), {0, -231, 0}, 100},
        {LoadManager::LoadModel(3, &parent->transform(), false), {4.3f, -58, 0}, 35},
        {LoadManager::LoadModel(3, &parent->transform(), 7), {0, 0, 0}, 100},
        {LoadManager::LoadBoxModel("Prefabs/Cats/Cat03", &parent->transform()), {4.3f, -58, 0}, 35},
        {LoadManager::LoadRunModel(3, &parent->transform(), true), {0, 0, 0}, 100},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.model, nullptr);
        const engine::Vec3 p = c.model->transform().localPosition();
        EXPECT_FLOAT_EQ(p.x, c.position.x);
        EXPECT_FLOAT_EQ(p.y, c.position.y);
        EXPECT_FLOAT_EQ(c.model->transform().localScale().x, c.scale);
    }
    // The run model was made last and yet comes before "Older" and the four other models, so it
    // was put in front and not appended.
    EXPECT_EQ(parent->transform().child(0), &cases.back().model->transform());  // first child
    // The table has no row with ID 99, and the answer is null rather than an empty object.
    EXPECT_EQ(LoadManager::LoadModel(99, &parent->transform(), true), nullptr);

    auto* deco = LoadManager::LoadUIImage(&parent->transform(), "Prefabs/Deco/Star", 10, 20, 0, 2,
                                          0.5f, 1, 30);
    ASSERT_NE(deco, nullptr);
    // Read before any frame has run, so alpha, scale and angle are the starting values from the
    // call.
    EXPECT_FLOAT_EQ(deco->getComponent<engine::ui::Image>()->color().a, 0.5f);
    EXPECT_FLOAT_EQ(deco->transform().localScale().x, 2);
    EXPECT_FLOAT_EQ(deco->transform().localRotationZ(), 30);
    frames(25);  // half of the 5 s turn of 390 degrees
    // 25 frames of 0.1 s are 2.5 s, and half of 390 is 195, so the angle should be 225. At an even
    // speed one frame is 7.8 degrees, so a tolerance of 1 still catches a frame too many or too
    // few.
    EXPECT_NEAR(deco->transform().rotationZ(), 30 + 195, 1.0f);
    // The table is destroyed when the test returns, and the static pointer must not outlive it.
    TableWrapper<catData>::Instance = nullptr;
}

TEST_F(LoadManagerTest, LoadScenePreloadsThenOpensTheSceneFromTheScenesPackage) {
    init(write({{"scenes",
                 {{"Assets/ArtRes/Scenes/Main.scene",
                   R"({"name": "Main", "children": [{"name": "MainRoot"}]})"}},
                 {}},
                {"ui/common", {{"Assets/ArtRes/ui/common/white.svg", "<svg/>"}}, {}}},
               builtin_));
    // No Preload is started here; LoadScene has to do that itself, which the check of m_preload
    // below confirms.
    auto load = run(LoadManager::LoadScene("Main", false));
    for (int i = 0; i < 10 && !load.isDone(); ++i) frame();
    ASSERT_TRUE(load.isDone());
    EXPECT_TRUE(ab().m_preload);
    EXPECT_EQ(engine_->scenes().activeScene().name(), "Main");
    EXPECT_NE(engine::GameObject::find("MainRoot"), nullptr);
    EXPECT_NE(ABManager::Active, nullptr);  // survives the scene change
}

// The real content, built by catpack: the manifest, a table and pictures and templates by
// their source names once the preload has run.
TEST_F(LoadManagerTest, TheBuiltContentLoadsThroughTheManager) {
    catpack::Options o;
    o.content = CATS_CONTENT_DIR;
    o.out = dir_ / "built";
    // The packages must be scrambled with the keys the manager will use to read them, the ones set
    // in SetUp.
    o.keys = ContentKeys::Active();
    catpack::build(o);
    // Init reads from these folders, so they have to be switched before it starts.
    ABManager::setFolders(o.out / "builtin", download_);
    // With no manifest passed in, the manager has to find the one catpack wrote; the next line
    // expects it without a frame in between.
    run(ABManager::Init(nullptr));
    ASSERT_TRUE(ab().Manifest());
    EXPECT_TRUE(ab().Manifest()->has("prefabs/ui"));

    std::string cat;
    // Asked for before the preload starts, so the table request and the preload run side by side.
    LoadManager::LoadTable("Table/cat", [&](std::string t) { cat = std::move(t); });
    run(ab().Preload());
    frames(10);
    ASSERT_TRUE(ab().m_preload);
    // With exceptions switched off, bad JSON gives a value that is not an object, and the check
    // below prints the first 40 characters instead of the test throwing.
    const auto doc = nlohmann::json::parse(cat, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << cat.substr(0, 40);
    EXPECT_TRUE(doc.contains("JsonUtility"));

    std::vector<uint8_t> bytes;
    // read takes the source names and answers on the spot, which works here because the preload
    // has finished. "Prefabs/UI/MainPanel.json" is stored as a ".prefab" asset, so the name
    // mapping is covered too.
    EXPECT_TRUE(LoadManager::AssetSource().read("ui/common/white.svg", bytes));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("<svg"), std::string::npos);
    EXPECT_TRUE(LoadManager::AssetSource().read("Prefabs/UI/MainPanel.json", bytes));
    EXPECT_TRUE(LoadManager::AssetSource().read("sounds/click.wav", bytes));
    // A name that climbs out of the content folder gets false and not a file from the disk.
    EXPECT_FALSE(LoadManager::AssetSource().read("../config/contentkeys.json", bytes));
}
