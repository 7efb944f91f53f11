#include "src/core/Utility.h"

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"

engine::Handle<UtilityRunner> Utility::runner_;

void Utility::Create() {
    // A handle rather than a pointer: a new engine (tests, a restart) starts without a runner.
    if (runner_.alive()) return;
    engine::GameObject* go = engine::GameObject::create(kRunnerName);
    engine::dontDestroyOnLoad(go);
    runner_ = engine::Handle<UtilityRunner>(go->addComponent<UtilityRunner>());
}

bool Utility::hasRunner() {
    return runner_.alive();
}

UtilityRunner& Utility::runner() {
    Create();
    return *runner_.get();
}

engine::RoutineHandle Utility::startRoutine(engine::Routine routine) {
    return runner().startRoutine(std::move(routine));
}

std::string Utility::version() {
    return engine::Device::appVersion();
}
