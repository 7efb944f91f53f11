// Interface templates ("prefabs"): a parsed tree of objects (TemplateData.h) made into scene
// objects by instantiate. Components are made by name through the ComponentRegistry, so the game
// registers its panel classes next to the engine's widgets; a component that implements
// IBindable gets its scene references (fields such as m_OkBtn) bound from the template's "refs"
// before any awake runs. TEMPLATES.md describes the file format.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TemplateData.h"

namespace engine::render {
class IAssetSource;
}

namespace engine::ui {

// The objects of one instantiation, by path from its root ("" is the root itself).
class InstantiateContext {
public:
    InstantiateContext(std::string templatePath, GameObject* root)
        : path_(std::move(templatePath)), root_(root) {}

    const std::string& templatePath() const { return path_; }
    GameObject* root() const { return root_; }
    // The object at a path of names from the root, or null.
    GameObject* find(std::string_view path) const;
    // Runs once the whole tree exists (for keys that name other objects).
    void defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
    // Finds `path` for a component key, logging a clear error when it is missing.
    GameObject* require(std::string_view path, std::string_view what) const;

    void runDeferred();

private:
    std::string path_;
    GameObject* root_;
    std::vector<std::function<void()>> deferred_;
};

using ComponentFactory =
    std::function<Component*(GameObject& go, const nlohmann::json& props, InstantiateContext& ctx)>;

// Components that read their own keys from the template.
class ITemplateReadable {
public:
    virtual ~ITemplateReadable() = default;
    virtual void readTemplate(const nlohmann::json& props, InstantiateContext& ctx) = 0;
};

class RefBinder;

// Components whose fields are bound to objects of the template by path.
class IBindable {
public:
    virtual ~IBindable() = default;
    virtual void describeRefs(RefBinder& binder) = 0;
};

class ComponentRegistry {
public:
    static void registerType(std::string name, ComponentFactory factory);
    // addComponent<T>(), then readTemplate when T reads its own keys.
    template <class T>
    static void registerType(std::string name) {
        registerType(
            std::move(name),
            [](GameObject& go, const nlohmann::json& props, InstantiateContext& ctx) -> Component* {
                T* c = go.addComponent<T>();
                if constexpr (std::is_base_of_v<ITemplateReadable, T>) c->readTemplate(props, ctx);
                (void)props;
                (void)ctx;
                return c;
            });
    }
    static const ComponentFactory* find(std::string_view name);
    static bool has(std::string_view name) { return find(name) != nullptr; }

private:
    static std::unordered_map<std::string, ComponentFactory>& table();
};

// Binds the fields a class lists to the objects its template's "refs" name.
class RefBinder {
public:
    RefBinder(const nlohmann::json& refs, InstantiateContext& ctx, std::string_view className)
        : refs_(refs), ctx_(ctx), className_(className) {}

    // GameObject* and Transform* fields get the object; other component pointers that component
    // of it. A field the template does not mention stays as it is.
    template <class T>
    void bind(std::string_view field, T*& slot) {
        bool mentioned = false;
        GameObject* go = resolve(field, mentioned);
        if (!mentioned) return;
        if constexpr (std::is_same_v<T, GameObject>) {
            slot = go;
        } else if constexpr (std::is_same_v<T, Transform>) {
            slot = go ? &go->transform() : nullptr;
        } else {
            slot = go ? go->getComponent<T>() : nullptr;
            if (go && !slot) missingComponent(field);
        }
    }
    template <class T>
    void bind(std::string_view field, Handle<T>& slot) {
        T* raw = nullptr;
        bind(field, raw);
        slot = Handle<T>(raw);
    }
    // Fields holding several objects: "refs": {"m_Items": ["A", "B"]}.
    template <class T>
    void bindList(std::string_view field, std::vector<T*>& slot) {
        auto it = refs_.find(std::string(field));
        if (it == refs_.end() || !it->is_array()) return;
        slot.clear();
        for (const auto& p : *it) {
            GameObject* go = p.is_string() ? ctx_.require(p.get<std::string>(), field) : nullptr;
            if constexpr (std::is_same_v<T, GameObject>)
                slot.push_back(go);
            else if constexpr (std::is_same_v<T, Transform>)
                slot.push_back(go ? &go->transform() : nullptr);
            else
                slot.push_back(go ? go->getComponent<T>() : nullptr);
        }
    }

    // The fields of ENGINE_UI_REFS: `names` is the list as written ("m_A, m_B"), one name per
    // slot, each slot bound (or bound as a list) under its own member's name.
    template <class... Slots>
    void fields(std::string_view names, Slots&... slots) {
        (bindOne(nextName(names), slots), ...);
    }

    InstantiateContext& context() const { return ctx_; }

private:
    template <class T>
    void bindOne(std::string_view name, T*& slot) {
        bind(name, slot);
    }
    template <class T>
    void bindOne(std::string_view name, Handle<T>& slot) {
        bind(name, slot);
    }
    template <class T>
    void bindOne(std::string_view name, std::vector<T*>& slot) {
        bindList(name, slot);
    }
    // Takes the first name off a comma-separated list.
    static std::string_view nextName(std::string_view& names);

    GameObject* resolve(std::string_view field, bool& mentioned);
    void missingComponent(std::string_view field);

    const nlohmann::json& refs_;
    InstantiateContext& ctx_;
    std::string_view className_;
};

// Defines Class::describeRefs (declared in the class as usual) from the list of the fields it
// binds, each under its own name ("m_OkBtn" binds m_OkBtn). Written where the field types are
// complete, in the class's .cpp. The _DERIVED form binds the base class's fields first.
#define ENGINE_UI_REFS(Class, ...)                              \
    void Class::describeRefs(::engine::ui::RefBinder& binder) { \
        binder.fields(#__VA_ARGS__, __VA_ARGS__);               \
    }                                                           \
    static_assert(true)
#define ENGINE_UI_REFS_DERIVED(Class, Base, ...)                \
    void Class::describeRefs(::engine::ui::RefBinder& binder) { \
        Base::describeRefs(binder);                             \
        binder.fields(#__VA_ARGS__, __VA_ARGS__);               \
    }                                                           \
    static_assert(true)

class Template {
public:
    Template(std::string path, TemplateNode root)
        : path_(std::move(path)), root_(std::move(root)) {}

    // The template, or why the file is broken.
    static Result<std::shared_ptr<Template>> parse(std::string path, std::string_view json);

    const std::string& path() const { return path_; }
    const TemplateNode& root() const { return root_; }
    // The root's local scale as the file gives it.
    Vec3 rootScale() const { return {root_.scale[0], root_.scale[1], root_.scale[2]}; }

    // Builds the tree under `parent` (null: a scene root), binds references, then activates it.
    GameObject* instantiate(Transform* parent) const;

private:
    std::string path_;
    TemplateNode root_;
};

// Templates by name, parsed once, read through an asset source ("<name>.json").
class TemplateLibrary {
public:
    // `source` must outlive the library; null uses render::defaultAssetSource() at each load.
    explicit TemplateLibrary(const render::IAssetSource* source = nullptr) : source_(source) {}
    static TemplateLibrary& instance();

    // Null (logged once per name) when missing or broken.
    std::shared_ptr<const Template> load(std::string_view path);
    GameObject* instantiate(std::string_view path, Transform* parent);
    // A template made in code or received otherwise; replaces one of the same name.
    std::shared_ptr<const Template> add(std::string_view path, std::string_view json);
    void clear() { cache_.clear(); }
    void setSource(const render::IAssetSource* source) {
        source_ = source;
        clear();
    }

private:
    const render::IAssetSource* source_;
    std::unordered_map<std::string, std::shared_ptr<const Template>> cache_;
};

// Instantiates under `parent` and puts the copy at the parent's pivot with scale 1 and no
// rotation: how the game attaches shared interface pieces to their roots.
GameObject* addChildUI(const Template& tpl, Transform* parent);
GameObject* addChildUI(std::string_view templatePath, Transform* parent);

// Registers the engine's own component types (done by the registry on first use).
void registerEngineComponents();

}  // namespace engine::ui
