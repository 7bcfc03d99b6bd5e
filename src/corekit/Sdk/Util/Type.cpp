/*
 * Stores types in per-module lists and searches them linearly under one shared mutex that belongs
 * to the registry. Registration runs in three steps: Insert adds an unpublished type, its builder
 * fills it without the lock, and Publish reveals or erases it. Look-ups skip unpublished types, so
 * they never read one that is being filled. Types and modules sit behind unique_ptr, so pointers
 * handed out survive growth of the vectors.
 */
#include "corekit/Sdk/Util/Type.h"

#include <mutex>
#include <stdexcept>

namespace CoreKit::Util {

std::string_view Type::Name() const {
    const std::string_view full = fullName_;
    // "CoreKit.Agent.AndroidPayAgent" gives "AndroidPayAgent". The result is a view into
    // fullName_, so it must not outlive the type.
    const auto dot = full.rfind('.');
    return dot == std::string_view::npos ? full : full.substr(dot + 1);
}

// A direct base matches even when it is not registered itself; going further up needs that base in
// the registry. Each step takes the shared lock anew, so this must not be called with the lock
// held.
bool Type::IsAssignableTo(std::type_index other) const {
    if (id_ == other) return true;
    for (const auto& base : bases_) {
        if (base == other) return true;
        if (const Type* registered = TypeRegistry::Instance().Find(base); registered && registered->IsAssignableTo(other))
            return true;
    }
    return false;
}

// The type's own attributes come first, then its bases depth-first in the order listed; the first
// match wins. The type keeps ownership of the returned object.
const void* Type::FindAttribute(std::type_index attribute, bool inherit) const {
    for (const auto& [id, value] : attributes_)
        if (id == attribute) return value.get();
    if (!inherit) return nullptr;
    for (const auto& base : bases_)
        if (const Type* registered = TypeRegistry::Instance().Find(base))
            if (const void* found = registered->FindAttribute(attribute, true)) return found;
    return nullptr;
}

Type& CodeModule::Insert(std::string fullName, std::type_index id, std::vector<std::type_index> bases) {
    std::unique_lock lock(registry_.mutex_);
    for (const auto& type : types_)
        if (type->FullName() == fullName) throw std::logic_error("type registered twice in module " + name_ + ": " + fullName);
    // The constructor is private, which rules out make_unique. The builder's reference stays good
    // when the vector grows, since only the pointers move.
    types_.push_back(std::unique_ptr<Type>(new Type(std::move(fullName), name_, id, std::move(bases))));
    return *types_.back();
}

// Called from the builder's destructor, hence noexcept.
void CodeModule::Publish(const Type& type, bool withdraw) noexcept {
    std::unique_lock lock(registry_.mutex_);
    for (auto it = types_.begin(); it != types_.end(); ++it) {
        if (it->get() != &type) continue;
        // Erasing destroys the type and invalidates the iterator, so the loop must end here.
        if (withdraw) types_.erase(it);
        else (*it)->published_ = true;
        return;
    }
}

const Type* CodeModule::Find(std::string_view fullName) const {
    std::shared_lock lock(registry_.mutex_);
    for (const auto& type : types_)
        if (type->published_ && type->FullName() == fullName) return type.get();
    return nullptr;
}

std::vector<const Type*> CodeModule::Types() const {
    std::shared_lock lock(registry_.mutex_);
    std::vector<const Type*> out;
    out.reserve(types_.size());
    for (const auto& type : types_)
        if (type->published_) out.push_back(type.get());
    return out;
}

TypeRegistry::TypeRegistry() {
    // The system module takes index 0 at construction; SystemModule, both FindJsonType overloads
    // and UnloadModulesForTests rely on that position.
    modules_.push_back(std::unique_ptr<CodeModule>(new CodeModule(*this, std::string(kSystemModuleName))));
}

TypeRegistry& TypeRegistry::Instance() {
    // Never destroyed: static objects of other files may still look types up while exiting.
    static TypeRegistry* registry = new TypeRegistry();
    return *registry;
}

CodeModule& TypeRegistry::SystemModule() {
    std::shared_lock lock(mutex_);
    return *modules_.front();
}

CodeModule& TypeRegistry::LoadModule(std::string_view name) {
    // Exclusive from the search on, so two threads loading the same name get one module.
    std::unique_lock lock(mutex_);
    for (const auto& module : modules_)
        if (module->Name() == name) return *module;
    modules_.push_back(std::unique_ptr<CodeModule>(new CodeModule(*this, std::string(name))));
    return *modules_.back();
}

std::vector<const CodeModule*> TypeRegistry::Modules() const {
    std::shared_lock lock(mutex_);
    std::vector<const CodeModule*> out;
    for (const auto& module : modules_) out.push_back(module.get());
    return out;
}

// Walks the lists directly because CodeModule::Find would lock the same non-recursive mutex again.
// Where several types share an identity, as those added as ModuleClass do, the first in load order
// is returned.
const Type* TypeRegistry::Find(std::type_index id) const {
    std::shared_lock lock(mutex_);
    for (const auto& module : modules_)
        for (const auto& type : module->types_)
            if (type->published_ && type->Id() == id) return type.get();
    return nullptr;
}

// Null also when the type exists but has no JSON form.
const platform::JsonRecordType* TypeRegistry::FindJsonType(std::string_view fullName) const {
    std::shared_lock lock(mutex_);
    for (const auto& type : modules_.front()->types_)
        if (type->published_ && type->FullName() == fullName) return type->JsonType();
    return nullptr;
}

const platform::JsonRecordType* TypeRegistry::FindJsonType(std::type_index id) const {
    std::shared_lock lock(mutex_);
    for (const auto& type : modules_.front()->types_)
        if (type->published_ && type->Id() == id) return type->JsonType();
    return nullptr;
}

void TypeRegistry::UnloadModulesForTests() {
    std::unique_lock lock(mutex_);
    // Destroys the other modules with their types, so pointers to those dangle afterwards.
    modules_.resize(1);
}

}  // namespace CoreKit::Util
