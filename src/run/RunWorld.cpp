// The world of a run (see RunWorld.h).
#include "src/run/RunWorld.h"

#include "engine/core/GameObject.h"
#include "engine/tilemap/Camera.h"
#include "engine/tilemap/CameraFollow.h"
#include "engine/tilemap/Grid.h"
#include "engine/tilemap/TileLayer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Effects.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "src/run/RunArt.h"
#include "src/tables/TableWrapper.h"
#include "src/tables/backgroundData.h"

using engine::GameObject;
using engine::tilemap::Cell;

namespace {

// Goes to the gem layer's collider and to the tiles drawn on that layer, in drawRun and in its
// change listener alike, so change it for all of them together.
constexpr int kOverlayKind = 1;

Cell toCell(RunCell c) {
    return {c.x, c.y};
}

GameObject* worldCanvas(const char* name, engine::Transform* parent, int order) {
    GameObject* go = GameObject::create(name, parent);
    go->addComponent<engine::ui::Canvas>(true)->setSortingOrder(order);
    return go;
}

}  // namespace

engine::ui::Image* RunWorld::worldImage(const char* name, engine::Transform* parent, float w,
                                        float h) {
    GameObject* go = GameObject::create(name, parent);
    engine::ui::ensureRect(*go).setSize(w, h);
    auto* img = go->addComponent<engine::ui::Image>();
    img->setRaycastTarget(false);
    return img;
}

void RunCat::onContactBegin(const engine::tilemap::Contact& c) {
    // The collider is compared as well as the cell, so touching any other collider takes nothing
    // from the overlay.
    if (!c.hasCell || !m_GemTilemap ||
        c.other != m_GemTilemap->gameObject().getComponent<engine::tilemap::TileCollider>())
        return;
    // The touched cell lies just behind the contact points, against the normal.
    for (int i = 0; i < c.pointCount; ++i) {
        // A contact point can lie right on a cell border, where rounding could pick the neighbour;
        // the 0.01 step settles it. Two points may give the same cell, which is then handled
        // twice.
        const engine::Vec2 p = c.points[i] - c.normal * 0.01f;
        const Cell cell = m_GemTilemap->grid()->worldToCell({p.x, p.y, 0});
        // With a run bound, the cell goes to the run, and the picture follows through
        // overlay.onChange. Without one, the tile is just cleared from the layer.
        if (run_)
            run_->touchCell({cell.x, cell.y});
        else
            m_GemTilemap->clear(cell);
    }
}

// Builds the whole hierarchy once and leaves it hidden until Show. Sorting orders stack it:
// backdrop -10, decorations -5, gems 1, cat 5.
void RunWorld::Build(const char* name) {
    using namespace engine::tilemap;
    world_ = GameObject::create(name);
    root_ = engine::Handle<GameObject>(world_);
    m_Bg = worldCanvas("Bg", &world_->transform(), -10);
    // 12 x 16 units for a view 10 high. The picture is centred on the cat while the camera starts
    // 2.2 ahead, so an upright view reaches 5 + 2.2 = 7.2 units to one side, within the 8 there
    // are.
    bgImage_ = worldImage("Picture", &m_Bg->transform(), 2 * kViewHalfHeight * 0.75f * 1.6f,
                          2 * kViewHalfHeight * 1.6f);
    m_DecoratePos = worldCanvas("Decorations", &world_->transform(), -5);
    m_MapPanelObj = GameObject::create("Map", &world_->transform());
    m_MapPanelObj->addComponent<Grid>();
    m_Tilemap = GameObject::create("Road", &m_MapPanelObj->transform())->addComponent<TileLayer>();
    GameObject* gems = GameObject::create("Gems", &m_MapPanelObj->transform());
    m_GemTilemap = gems->addComponent<TileLayer>();
    m_GemTilemap->setSortingOrder(1);
    gems->addComponent<TileCollider>()->setKind(kOverlayKind);

    m_RunCat = GameObject::create("RunCat", &world_->transform());
    m_RunCat->addComponent<BoxCollider>()->setSize(
        {2 * MapRun::kCatHalfSize, 2 * MapRun::kCatHalfSize});
    m_RunCat->addComponent<RunCat>()->m_GemTilemap = m_GemTilemap;
    m_RunCatPos = worldCanvas("RunCatPos", &m_RunCat->transform(), 5);
    GameObject* model = GameObject::create("Model", &m_RunCatPos->transform());
    engine::ui::ensureRect(*model).setSize(1.15f, 1.15f);
    m_Model = model->addComponent<engine::ui::SkeletonAnimation>();
    m_Model->setRaycastTarget(false);

    m_CameraObj = GameObject::create("Camera", &world_->transform());
    m_Camera = m_CameraObj->addComponent<Camera>();
    m_Camera->setOrthographicSize(kViewHalfHeight);
    m_Camera->setClearColor(engine::render::Rgba{200, 232, 250, 255});
    follow_ = m_CameraObj->addComponent<CameraFollow>();
    follow_->setTarget(m_RunCat);
    world_->setActive(false);
}

void RunWorld::Destroy() {
    // The handle tells whether the world still exists; world_ alone could dangle after the
    // engine's teardown. Once world_ is null, Show does nothing and isShown is false.
    if (GameObject* world = root_.get()) engine::destroy(world);
    world_ = nullptr;
}

void RunWorld::Show(bool on) {
    if (world_) world_->setActive(on);
}

bool RunWorld::isShown() const {
    return world_ && world_->activeInHierarchy();
}

void RunWorld::drawRun(MapRun& run, int32_t catId, int32_t background) {
    // The cat keeps the address of `run`, so the run must stay in place as long as contacts can
    // arrive.
    if (auto* cat = m_RunCat ? m_RunCat->getComponent<RunCat>() : nullptr) cat->run_ = &run;
    cats::run::art::setRunModel(m_Model, catId);
    const float s = run.cellSize();
    // Scaling the grid by the cell size puts cell (x, y) at (x * s, y * s) in the world, matching
    // the run's own coordinates.
    m_MapPanelObj->transform().setLocalScale({s, s, 1});
    const auto* bgs = TableWrapper<backgroundData>::Instance;
    if (const backgroundData* bg = bgs ? bgs->GetData(background) : nullptr)
        bgImage_->setSprite(bg->BGColour);
    run.path.road.each([&](RunCell c, const RunTile& t) {
        m_Tilemap->set(toCell(c), cats::run::art::Picture(t.picture), t.rotation);
    });
    run.path.overlay.each([&](RunCell c, const RunTile& t) {
        m_GemTilemap->set(toCell(c), cats::run::art::Picture(t.picture), t.rotation, kOverlayKind);
    });
    // From here on the layer follows the run's edits: a null tile is a removed cell, any other is
    // drawn in place. The listener holds `this`, so Clear has to drop it.
    run.path.overlay.onChange = [this](RunCell c, const RunTile* t) {
        if (t)
            m_GemTilemap->set(toCell(c), cats::run::art::Picture(t->picture), t->rotation,
                              kOverlayKind);
        else
            m_GemTilemap->clear(toCell(c));
    };
    syncCat(run);
    // The camera starts 2.2 above a climbing cat and 2.2 below a descending one. The follow offset
    // is the cat as seen from the camera, hence the opposite sign.
    const float ahead = run.climbing() ? kLookAhead : -kLookAhead;
    m_CameraObj->transform().setPosition({run.pos1.x, run.pos1.y + ahead, 0});
    m_CameraObj->transform().setLocalRotationZ(0);
    follow_->setOffset({0, -ahead, 0});
    follow_->setTilt(0);
    if (m_Model) m_Model->setTimeScale(run.speed * 2 * 0.25f);
}

void RunWorld::syncCat(const MapRun& run) {
    const engine::Vec3 at{run.pos1.x, run.pos1.y, 0};
    m_RunCat->transform().setPosition(at);
    m_RunCat->transform().setLocalRotationZ(run.rotationZ);
    // World canvas pictures are placed by their own world position.
    if (m_Model) {
        m_Model->gameObject().transform().setPosition(at);
        m_Model->gameObject().transform().setRotationZ(run.rotationZ);
    }
    // The backdrop takes the cat's place but not its heading, so it stays upright when the cat
    // turns.
    m_Bg->transform().setPosition(at);
    if (bgImage_) bgImage_->gameObject().transform().setPosition(at);
}

void RunWorld::Frame(const MapRun& run) {
    syncCat(run);
    if (follow_) {
        follow_->setTilt(run.Rotationangle);
        // The view leans at rate 3 while the run asks for a tilt and levels out at rate 8 once the
        // angle is back to 0.
        follow_->setRotationRate(run.Rotationangle != 0 ? 3.0f : 8.0f);
    }
    if (!m_Model) return;
    if (run.events.jumped) {
        m_Model->play("Jump");
        // The jump is paced by cells per second: speed 3 with cells of 0.5 gives 3 * 2 * 0.15 =
        // 0.9. If a frame holds both events, landing is handled last and its animation stays.
        m_Model->setTimeScale(run.speed * (1 / run.cellSize()) * 0.15f);
    }
    if (run.events.landed) {
        m_Model->play("run");
        m_Model->setTimeScale(run.speed * 2 * 0.25f);
    }
}

void RunWorld::Die() {
    if (!m_Model) return;
    m_Model->play("Die");
    // Drops the pace set from the run's speed, so the death plays at the same rate on every map.
    m_Model->setTimeScale(1);
}

// Empties the drawing only: the run's path keeps its tiles. The pointers are tested, so it also
// works before Build.
void RunWorld::Clear(MapRun& run) {
    if (m_Tilemap) m_Tilemap->clearAll();
    if (m_GemTilemap) m_GemTilemap->clearAll();
    run.path.overlay.onChange = nullptr;
    if (follow_) {
        follow_->setTilt(0);
        follow_->resetOffset();
    }
    if (m_Model) {
        m_Model->setFlipY(false);
        m_Model->setPaused(false);
        m_Model->setTimeScale(1);
    }
}
