#pragma once

// Engine messages name a method by text; a component class declares which names it answers in a
// table of member functions (no reflection). A class's table chains to its base class's table:
//
//   const engine::MessageTable* GetMessageTable() const override {
//       static const auto table = engine::MessageTable::Of<AgentHub>(
//           {{"recvAudioFocusResult", &AgentHub::recvAudioFocusResult},
//            {"recvAndroidAgentCreated", &AgentHub::OnAgentsCreated}},   // void() handlers too
//           Base::GetMessageTable());
//       return &table;
//   }
//
// Handlers may be private: the member pointers are taken inside the class.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Component;

class MessageTable {
public:
    using Handler = std::function<void(Component&, const std::string&)>;

    template <class T>
    struct Entry {
        Entry(std::string_view n, void (T::*method)(const std::string&))
            : name(n), handler([method](Component& c, const std::string& arg) { (static_cast<T&>(c).*method)(arg); }) {}
        Entry(std::string_view n, void (T::*method)(std::string))
            : name(n), handler([method](Component& c, const std::string& arg) { (static_cast<T&>(c).*method)(arg); }) {}
        Entry(std::string_view n, void (T::*method)())
            : name(n), handler([method](Component& c, const std::string&) { (static_cast<T&>(c).*method)(); }) {}
        std::string_view name;
        Handler handler;
    };

    template <class T>
    static MessageTable Of(std::initializer_list<Entry<T>> entries, const MessageTable* base = nullptr) {
        MessageTable table;
        table.base_ = base;
        for (const auto& e : entries) table.entries_.emplace_back(std::string(e.name), e.handler);
        return table;
    }

    // The handler of `name`, this class's own entry first, then the base classes'; null when none.
    const Handler* Find(std::string_view name) const {
        for (const MessageTable* t = this; t; t = t->base_)
            for (const auto& [n, h] : t->entries_)
                if (n == name) return &h;
        return nullptr;
    }

private:
    std::vector<std::pair<std::string, Handler>> entries_;
    const MessageTable* base_ = nullptr;
};

}  // namespace engine
