#pragma once

// The registry of the system's classes by full name ("CoreKit.Agent.AndroidPayAgent"), standing
// in for run-time reflection. Code modules register their classes when they are loaded: the
// system's own module first, at start-up, then each hot-loaded module in load order.
//
//     auto& module = CoreKit::Util::TypeRegistry::Instance().SystemModule();
//     module.Add<PasswordAuthGrantType, IGrantType>("CoreKit.Config.PasswordAuthGrantType").Json();
//
// A type becomes visible to look-ups only once its builder is done (at the end of the full
// expression above), attributes and JSON form included, so a module may register while other
// threads look types up.

#include <exception>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "json/JsonTypeResolver.h"

namespace CoreKit::Util {

class TypeRegistry;

class Type {
public:
    const std::string& FullName() const { return fullName_; }
    // The part after the last ".".
    std::string_view Name() const;
    const std::string& ModuleName() const { return moduleName_; }
    std::type_index Id() const { return id_; }
    const std::vector<std::type_index>& BaseIds() const { return bases_; }

    // This type is `other` or derives from it through registered bases.
    bool IsAssignableTo(std::type_index other) const;
    template <class B>
    bool IsAssignableTo() const {
        return IsAssignableTo(std::type_index(typeid(B)));
    }

    // The attribute of class A this type carries (or, with inherit, a registered base carries).
    template <class A>
    const A* GetAttribute(bool inherit = true) const {
        return static_cast<const A*>(FindAttribute(std::type_index(typeid(A)), inherit));
    }

    // How the type is read and written as JSON; null for a type that is not serialisable.
    const platform::JsonRecordType* JsonType() const { return json_ ? &*json_ : nullptr; }

private:
    friend class CodeModule;
    friend class TypeRegistry;
    template <class T, class... Bases>
    friend class TypeBuilder;

    Type(std::string fullName, std::string moduleName, std::type_index id, std::vector<std::type_index> bases)
        : fullName_(std::move(fullName)), moduleName_(std::move(moduleName)), id_(id), bases_(std::move(bases)) {}

    const void* FindAttribute(std::type_index attribute, bool inherit) const;

    std::string fullName_;
    std::string moduleName_;
    std::type_index id_;
    std::vector<std::type_index> bases_;
    std::vector<std::pair<std::type_index, std::shared_ptr<const void>>> attributes_;
    std::optional<platform::JsonRecordType> json_;
    bool published_ = false;  // under the registry's lock
};

class CodeModule;

// Fills a registered type that no look-up sees yet; the type is published when the builder goes,
// or withdrawn when it goes because of an exception.
template <class T, class... Bases>
class TypeBuilder {
public:
    TypeBuilder(const TypeBuilder&) = delete;
    TypeBuilder& operator=(const TypeBuilder&) = delete;
    ~TypeBuilder();

    // Makes the type serialisable, readable also where one of its Bases is declared.
    // Include "json/Json.h" in the file that calls this.
    TypeBuilder& Json() {
        type_.json_ = platform::JsonRecordType::Of<T, Bases...>(type_.fullName_);
        return *this;
    }

    template <class A>
    TypeBuilder& Attribute(A attribute) {
        type_.attributes_.emplace_back(std::type_index(typeid(A)), std::make_shared<const A>(std::move(attribute)));
        return *this;
    }

private:
    friend class CodeModule;
    TypeBuilder(CodeModule& module, Type& type) : module_(module), type_(type) {}

    CodeModule& module_;
    Type& type_;
    int exceptions_ = std::uncaught_exceptions();
};

class CodeModule {
public:
    const std::string& Name() const { return name_; }

    // Throws std::logic_error when the module already has a type of that name (also one that
    // is still being built).
    template <class T, class... Bases>
    TypeBuilder<T, Bases...> Add(std::string fullName) {
        static_assert((std::is_base_of_v<Bases, T> && ...), "list only bases of the type");
        return TypeBuilder<T, Bases...>(
            *this, Insert(std::move(fullName), std::type_index(typeid(T)), {std::type_index(typeid(Bases))...}));
    }

    const Type* Find(std::string_view fullName) const;
    // In registration order.
    std::vector<const Type*> Types() const;

private:
    friend class TypeRegistry;
    template <class T, class... Bases>
    friend class TypeBuilder;
    CodeModule(TypeRegistry& registry, std::string name) : registry_(registry), name_(std::move(name)) {}

    Type& Insert(std::string fullName, std::type_index id, std::vector<std::type_index> bases);
    void Publish(const Type& type, bool withdraw) noexcept;

    TypeRegistry& registry_;
    std::string name_;
    std::vector<std::unique_ptr<Type>> types_;
};

template <class T, class... Bases>
TypeBuilder<T, Bases...>::~TypeBuilder() {
    module_.Publish(type_, std::uncaught_exceptions() > exceptions_);
}

class TypeRegistry final : public platform::JsonTypeResolver {
public:
    static constexpr std::string_view kSystemModuleName = "appmain";

    static TypeRegistry& Instance();

    // The system's own module, always the first loaded.
    CodeModule& SystemModule();
    // Appends a module in load order (the one already loaded under that name, if any).
    CodeModule& LoadModule(std::string_view name);
    std::vector<const CodeModule*> Modules() const;

    // The registered type with that C++ identity, in any module; null when none.
    const Type* Find(std::type_index id) const;

    // "$type" resolution: serialisable types of the system's own module only.
    const platform::JsonRecordType* FindJsonType(std::string_view fullName) const override;
    const platform::JsonRecordType* FindJsonType(std::type_index type) const override;

    // Tests: drops every module but the system's.
    void UnloadModulesForTests();

private:
    friend class CodeModule;
    TypeRegistry();

    mutable std::shared_mutex mutex_;
    std::vector<std::unique_ptr<CodeModule>> modules_;
};

}  // namespace CoreKit::Util
