#pragma once
// The registry of component types that scene and template files may name, with their fields.
//
// Each component type lists its fields beside its own definition, in a static describe function:
//
//   class CameraRig : public engine::Behaviour {
//   public:
//       float distance = 6.0f;
//       engine::Ref<engine::Transform> target;
//       static void describe(engine::ComponentType<CameraRig>& type) {
//           type.field("distance", &CameraRig::distance).field("target", &CameraRig::target);
//       }
//   };
//
// and each package registers its types by name only (a register function of add lines):
//
//   registry.add<CameraRig>("CameraRig");   // calls CameraRig::describe
//
// A type without describe has no fields. A derived type takes its base's fields with
// type.inherit<Base>() (a base's describe is never called for a derived type on its own: its
// parameter names the base). Types register once at start-up; afterwards the registry is only
// read, also by loader threads. docs/scene-files.md describes the files.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Entity.h"
#include "FieldCodec.h"

namespace engine {

struct FieldInfo {
    std::string name;
    std::function<Result<void>(const Json&, ValidateContext&)> validate;
    std::function<Result<void>(Component&, const Json&, DecodeContext&)> apply;
};

struct ComponentTypeInfo {
    std::string name;
    std::function<Component*(Entity&)> create;  ///< adds the component to an entity under construction
    std::vector<FieldInfo> fields;
    /// Optional: checks a component's fields together, after each was checked alone, off the main
    /// thread while its file is parsed. It may also prepare what the component will need from
    /// shared caches (a collision tree of a mesh file), so the main thread finds it ready.
    std::function<Result<void>(const Json& fields, ValidateContext&)> check;
    const FieldInfo* field(std::string_view fieldName) const {
        for (const auto& f : fields) {
            if (f.name == fieldName) return &f;
        }
        return nullptr;
    }
};

/// The description of component type T that its describe function fills in.
template <class T>
class ComponentType {
public:
    explicit ComponentType(ComponentTypeInfo& info) : info_(&info) {}
    /// A field set from the value of the same name in scene files. The member may belong to
    /// a base class of T.
    template <class F, class C>
    ComponentType& field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the member must belong to the component type or a base");
        info_->fields.push_back(FieldInfo{
            std::move(name),
            [](const Json& j, ValidateContext& ctx) { return FieldCodec<F>::validate(j, ctx); },
            [member](Component& c, const Json& j, DecodeContext& ctx) {
                return FieldCodec<F>::decode(j, static_cast<T&>(c).*member, ctx);
            }});
        return *this;
    }
    /// A field with its own setter, for values that need more than a plain assignment.
    template <class F>
    ComponentType& property(std::string name, std::function<void(T&, const F&)> setter) {
        info_->fields.push_back(FieldInfo{
            std::move(name),
            [](const Json& j, ValidateContext& ctx) { return FieldCodec<F>::validate(j, ctx); },
            [setter = std::move(setter)](Component& c, const Json& j, DecodeContext& ctx) -> Result<void> {
                F value{};
                if (auto r = FieldCodec<F>::decode(j, value, ctx); !r) return r;
                setter(static_cast<T&>(c), value);
                return {};
            }});
        return *this;
    }
    /// The field "enabled", which switches the component on and off.
    ComponentType& enabledProperty() {
        return property<bool>("enabled", [](T& c, const bool& on) { c.setEnabled(on); });
    }
    /// The fields that Base::describe declares, here in their place in the list.
    template <class Base>
    ComponentType& inherit() {
        static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>, "inherit names a base class of the component type");
        ComponentType<Base> base(*info_);
        Base::describe(base);
        return *this;
    }

    /// See ComponentTypeInfo::check.
    ComponentType& check(std::function<Result<void>(const Json& fields, ValidateContext&)> check) {
        info_->check = std::move(check);
        return *this;
    }

private:
    ComponentTypeInfo* info_;
};

class ComponentRegistry {
public:
    /// Registers T under `name`, with the fields of T::describe when T has one.
    template <class T>
    ComponentType<T> add(std::string name) {
        auto info = std::make_unique<ComponentTypeInfo>();
        info->name = name;
        info->create = [](Entity& e) -> Component* { return e.addComponent<T>(); };
        auto& ref = *info;
        types_[std::move(name)] = std::move(info);
        ComponentType<T> type(ref);
        if constexpr (requires { T::describe(type); }) T::describe(type);
        return type;
    }

    const ComponentTypeInfo* find(std::string_view name) const {
        auto it = types_.find(name);
        return it == types_.end() ? nullptr : it->second.get();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, info] : types_) out.push_back(name);
        return out;
    }

private:
    std::map<std::string, std::unique_ptr<ComponentTypeInfo>, std::less<>> types_;
};

template <class T>
Result<void> FieldCodec<Ref<T>>::decode(const Json& j, Ref<T>& out, DecodeContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return {};
    }
    auto id = detail::refId(j);
    if (!id) return makeError(id.error());
    Object* object = ctx.resolve ? ctx.resolve(*id) : nullptr;
    if (!ctx.resolve) return {};  // validation pass: nothing to resolve yet
    T* typed = nullptr;
    if constexpr (std::is_same_v<T, Entity>) {
        typed = dynamic_cast<Entity*>(object);
    } else {
        if (auto* entity = dynamic_cast<Entity*>(object)) {
            typed = entity->getComponent<T>();
        } else {
            typed = dynamic_cast<T*>(object);
        }
    }
    if (!typed) return makeError("refers to local id " + std::to_string(*id) + ", which is not of the field's type");
    out = typed;
    return {};
}

}  // namespace engine
