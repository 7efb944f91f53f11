// The currency burst: a handful of coin or diamond icons burst out of a point, pause, then fly
// to a counter.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Template.h"

namespace engine::ui {
class Image;
}

class UICurrencyCollect : public engine::Behaviour, public engine::ui::ITemplateReadable {
public:
    int32_t maxIcon = 10;
    int32_t minIcon = 5;
    int32_t maxCurrency = 5;
    float range = 150.0f;
    float timeToBoom = 0.3f;
    float timeToStop = 0.3f;
    float timeToCollect = 0.5f;

    engine::ui::Image* icon = nullptr;     // copied for each coin; hidden
    engine::GameObject* target = nullptr;  // the counter the icons fly to

    void BoombToCollectCurrency();
    void StopAni();
    bool isPlaying() const { return ani.valid() && !ani.isDone(); }
    std::string sprite() const;
    void setSprite(const std::string& path);
    // Where the coins' holder starts (under this object): its own local position until set.
    engine::Vec3 startPos() const { return startSet_ ? _startPos : transform().localPosition(); }
    void setStartPos(engine::Vec3 p) {
        _startPos = p;
        startSet_ = true;
    }
    // The holder of the burst in progress, or null.
    engine::GameObject* holder() const { return parentOfCurrency.get(); }
    // The icon count of one burst.
    int32_t iconCount() const;

    void readTemplate(const nlohmann::json& props, engine::ui::InstantiateContext& ctx) override;

protected:
    void start() override;

private:
    engine::Routine burst(int32_t count, engine::Vec3 to);

    engine::RoutineHandle ani;
    engine::Handle<engine::GameObject> parentOfCurrency;
    engine::Vec3 _startPos{};
    bool startSet_ = false;
};
