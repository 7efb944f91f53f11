#include "src/core/Utility.h"

#include "engine/core/GameObject.h"
#include "engine/device/Device.h"

engine::Handle<UtilityRunner> Utility::s_runner;

void Utility::Create() {
    // A handle rather than a pointer: a new engine (tests, a restart) starts without a runner.
    if (s_runner.alive()) return;
    engine::GameObject* go = engine::GameObject::create(kRunnerName);
    engine::dontDestroyOnLoad(go);
    s_runner = engine::Handle<UtilityRunner>(go->addComponent<UtilityRunner>());
}

bool Utility::hasRunner() {
    return s_runner.alive();
}

UtilityRunner& Utility::Runner() {
    Create();
    return *s_runner.get();
}

engine::RoutineHandle Utility::StartRoutine(engine::Routine routine) {
    return Runner().startRoutine(std::move(routine));
}

std::string Utility::version() {
    return engine::Device::appVersion();
}
