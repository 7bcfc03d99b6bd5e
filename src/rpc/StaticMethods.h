#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace Tandelle::RPC {

// The public static operations of a class registered by name (an attribute of its
// CoreKit::Util::Type), for code that finds the class at run time and calls an operation by name:
//
//     const auto* methods = type->GetAttribute<StaticMethods>();
//     const auto* resolve = methods ? methods->Find<Sig>("Resolve") : nullptr;
//     if (resolve) (*resolve)(host);
class StaticMethods {
public:
    template <class Sig, class F>
    StaticMethods& Add(std::string name, F fn) {
        methods_[std::move(name)] = std::function<Sig>(std::move(fn));
        return *this;
    }

    // Null when there is no operation of that name, or when it takes or gives other types than Sig.
    template <class Sig>
    const std::function<Sig>* Find(std::string_view name) const {
        const auto it = methods_.find(name);
        return it == methods_.end() ? nullptr : std::any_cast<std::function<Sig>>(&it->second);
    }

    bool Contains(std::string_view name) const { return methods_.find(name) != methods_.end(); }

private:
    std::map<std::string, std::any, std::less<>> methods_;
};

}  // namespace Tandelle::RPC
