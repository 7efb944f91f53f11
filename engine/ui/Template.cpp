/*
 * Turns parsed templates into live scene objects and resolves the paths that link them. An
 * instantiation builds the tree parent first under an inactive root, with components made by
 * factories looked up by type name, then runs deferred work, binds references and activates the
 * root last. One InstantiateContext serves the whole build, so paths resolve against that copy's
 * root. Exceptions from factories, deferred work and binding are logged and the rest carries on.
 * The library keeps parse results under normalized paths, so repeated instantiations share one
 * parsed tree.
 */
#include "engine/ui/Template.h"

#include <fmt/format.h>

#include "engine/log/Log.h"
#include "engine/render/AssetSource.h"

namespace engine::ui {

// ---- Context and references ---------------------------------------------------------------------

GameObject* InstantiateContext::find(std::string_view path) const {
    if (!root_) return nullptr;
    if (path.empty() || path == ".") return root_;
    Transform* t = root_->transform().find(path);
    return t ? &t->gameObject() : nullptr;
}

GameObject* InstantiateContext::require(std::string_view path, std::string_view what) const {
    GameObject* go = find(path);
    if (!go) Log::errorf("template {}: {} names \"{}\", which does not exist", path_, what, path);
    return go;
}

void InstantiateContext::runDeferred() {
    // Deferred work may defer more.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        // Moved out of the vector first, because a call that defers more work may reallocate
        // deferred_ while the function is still running. With two entries queued, a third added by
        // the first runs in this same loop, after the second.
        auto fn = std::move(deferred_[i]);
        try {
            fn();
        } catch (const std::exception& e) {
            Log::errorf("template {}: {}", path_, e.what());
        }
    }
    deferred_.clear();
}

GameObject* RefBinder::resolve(std::string_view field, bool& mentioned) {
    auto it = refs_.find(std::string(field));
    // Stays true even when the value is not a string or the path is not found, so bind() then sets
    // the field to null. Only a key absent from refs leaves the field's present value alone.
    mentioned = it != refs_.end();
    if (!mentioned) return nullptr;
    if (!it->is_string()) {
        Log::errorf("template {}: {}.{} must be a path", ctx_.templatePath(), className_, field);
        return nullptr;
    }
    return ctx_.require(it->get<std::string>(), fmt::format("{}.{}", className_, field));
}

std::string_view RefBinder::nextName(std::string_view& names) {
    const size_t comma = names.find(',');
    // For "m_A, m_B" the first call finds the comma at 3, returns "m_A" and leaves " m_B"; the
    // second finds none, takes the rest, trims it to "m_B" and leaves the list empty.
    std::string_view name = names.substr(0, comma);
    names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

void RefBinder::missingComponent(std::string_view field) {
    Log::errorf("template {}: {}.{} names an object without the component the field needs",
                ctx_.templatePath(), className_, field);
}

// ---- Registry -----------------------------------------------------------------------------------

std::unordered_map<std::string, ComponentFactory>& ComponentRegistry::table() {
    // Built on first use, so types can be registered during static initialization, whatever the
    // order of the source files.
    static std::unordered_map<std::string, ComponentFactory> t;
    return t;
}

void ComponentRegistry::registerType(std::string name, ComponentFactory factory) {
    table()[std::move(name)] = std::move(factory);
}

const ComponentFactory* ComponentRegistry::find(std::string_view name) {
    // The engine's types are registered once, by the first lookup. registerEngineComponents must
    // not call find() or has() itself, since that would re-enter this initialization; registerType
    // is fine because it goes straight to table().
    static const bool builtins = (registerEngineComponents(), true);
    (void)builtins;
    auto it = table().find(std::string(name));
    return it == table().end() ? nullptr : &it->second;
}

// ---- Template -----------------------------------------------------------------------------------

Result<std::shared_ptr<Template>> Template::parse(std::string path, std::string_view json) {
    Result<TemplateNode> root = parseTemplate(json);
    ENGINE_TRY(root);
    return std::make_shared<Template>(std::move(path), std::move(root).value());
}

namespace {

// Held from build until binding. The refs point into the Template's own JSON or at a static empty
// object, so an entry must not outlive the instantiate call.
struct PendingBind {
    IBindable* target;
    const nlohmann::json* refs;
    std::string className;
};

// The context needs the root object, so the root's call creates it and hands it to the recursive
// calls through the ctx reference. The root's own active flag is left for instantiate to apply.
GameObject* build(const TemplateNode& n, Transform* parent, bool isRoot, InstantiateContext*& ctx,
                  const std::string& tplPath, std::unique_ptr<InstantiateContext>& owned,
                  std::vector<PendingBind>& binds) {
    GameObject* go = GameObject::create(n.name, parent);
    if (isRoot) {
        // Nothing wakes before the whole tree exists and its references are bound.
        go->setActive(false);
        owned = std::make_unique<InstantiateContext>(tplPath, go);
        ctx = owned.get();
    } else if (!n.active) {
        go->setActive(false);
    }
    if (!n.tag.empty()) go->setTag(n.tag);
    // The rect, scale and rotation are set before the components are made, so a factory can
    // already read them.
    RectTransform& rt = ensureRect(*go);
    rt.setData(n.hasRect ? n.rect : RectData{});
    go->transform().setLocalScale({n.scale[0], n.scale[1], n.scale[2]});
    go->transform().setLocalRotationZ(n.rotation);

    for (const ComponentSpec& spec : n.components) {
        const ComponentFactory* f = ComponentRegistry::find(spec.type);
        if (!f) {
            Log::errorf("template {}: unknown component \"{}\" on \"{}\"", tplPath, spec.type,
                        n.name);
            continue;
        }
        try {
            // Children and later siblings do not exist yet at this point, so a factory whose keys
            // name other objects has to use ctx.defer.
            Component* c = (*f)(*go, spec.props, *ctx);
            if (auto* b = dynamic_cast<IBindable*>(c)) {
                // Static because binds keeps its address after this call returns. A bindable
                // component without refs still gets its describeRefs call.
                static const nlohmann::json kNoRefs = nlohmann::json::object();
                auto refs = spec.props.find("refs");
                binds.push_back({b, refs != spec.props.end() ? &*refs : &kNoRefs, spec.type});
            }
        } catch (const std::exception& e) {
            Log::errorf("template {}: component \"{}\" on \"{}\": {}", tplPath, spec.type, n.name,
                        e.what());
        }
    }
    for (const TemplateNode& child : n.children)
        build(child, &go->transform(), false, ctx, tplPath, owned, binds);
    return go;
}

}  // namespace

GameObject* Template::instantiate(Transform* parent) const {
    InstantiateContext* ctx = nullptr;
    std::unique_ptr<InstantiateContext> owned;
    std::vector<PendingBind> binds;
    GameObject* root = build(root_, parent, true, ctx, path_, owned, binds);
    // Runs what the factories deferred, before any field is bound. The second run below picks up
    // work that describeRefs queued through the binder's context.
    ctx->runDeferred();
    for (const PendingBind& b : binds) {
        RefBinder binder(*b.refs, *ctx, b.className);
        try {
            b.target->describeRefs(binder);
        } catch (const std::exception& e) {
            Log::errorf("template {}: binding {}: {}", path_, b.className, e.what());
        }
    }
    ctx->runDeferred();
    if (root_.active) root->setActive(true);
    return root;
}

// ---- Library ------------------------------------------------------------------------------------

TemplateLibrary& TemplateLibrary::instance() {
    static TemplateLibrary lib;
    return lib;
}

std::shared_ptr<const Template> TemplateLibrary::load(std::string_view rawPath) {
    const std::string path = normalizeTemplatePath(rawPath);
    // Tests for the entry, not its value: a remembered failure returns null here without reading
    // the source again, until clear(), setSource() or a successful add() of that name.
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;

    const render::IAssetSource& src = source_ ? *source_ : render::defaultAssetSource();
    std::vector<uint8_t> bytes;
    std::shared_ptr<const Template> tpl;
    if (!src.read(path + ".json", bytes)) {
        Log::errorf("template {}: not found", path);
    } else {
        auto parsed = Template::parse(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (parsed)
            tpl = std::move(parsed).value();
        else
            Log::errorf("template {}: {}", path, parsed.error());
    }
    // A failure is remembered too, so a frame loop asking again does not flood the log.
    cache_[path] = tpl;
    return tpl;
}

std::shared_ptr<const Template> TemplateLibrary::add(std::string_view rawPath,
                                                     std::string_view json) {
    const std::string path = normalizeTemplatePath(rawPath);
    auto parsed = Template::parse(path, json);
    // A broken replacement leaves the entry already cached under this name in place.
    if (!parsed) {
        Log::errorf("template {}: {}", path, parsed.error());
        return nullptr;
    }
    cache_[path] = *parsed;
    return *parsed;
}

GameObject* TemplateLibrary::instantiate(std::string_view path, Transform* parent) {
    auto tpl = load(path);
    return tpl ? tpl->instantiate(parent) : nullptr;
}

// Overrides the position, scale and Z rotation that the template gave its root; the root's
// anchors, pivot and size, and everything below it, are not touched here.
GameObject* addChildUI(const Template& tpl, Transform* parent) {
    GameObject* go = tpl.instantiate(parent);
    Transform& t = go->transform();
    t.setLocalPosition({0, 0, 0});
    t.setLocalScale({1, 1, 1});
    t.setLocalRotationZ(0);
    return go;
}

GameObject* addChildUI(std::string_view path, Transform* parent) {
    auto tpl = TemplateLibrary::instance().load(path);
    return tpl ? addChildUI(*tpl, parent) : nullptr;
}

}  // namespace engine::ui
