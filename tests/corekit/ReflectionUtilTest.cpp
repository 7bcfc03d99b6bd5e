/*
 * Checks how types are registered by module and found again by name, by C++ type or by attribute,
 * including types brought in by a module loaded at run time. Modules are searched in the order
 * they were loaded, and a lookup by name that finds nothing logs an error and returns null. The
 * registry is shared by the whole process, so the fixture unloads the test modules after every
 * test. A type becomes visible to readers only after its whole registration expression has
 * finished, which the threaded test relies on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "assets/AssetCatalog.h"
#include "corekit/Sdk/Config/GrantTypes.h"
#include "corekit/Sdk/Util/ModuleClass.h"
#include "corekit/Sdk/Util/ReflectionUtil.h"
#include "engine/Debug.h"
#include "fixtures/assets/ScriptedCatalog.h"
#include "fixtures/modules/TrustedModules.h"

using namespace CoreKit::Util;

namespace {

// Attribute used as a probe; the level tells which registration it came from.
struct Marker {
    int level = 0;
};
struct Other {};

struct BaseThing {
    virtual ~BaseThing() = default;
};
struct DerivedThing : BaseThing {};
struct Unmarked {};

class ReflectionUtilTest : public ::testing::Test {
protected:
    // Names registered by one test would otherwise clash with or hide those of the next. Type
    // pointers taken in a test are not used beyond this point.
    void TearDown() override { TypeRegistry::Instance().UnloadModulesForTests(); }
    engine::LogCapture log;
};

}  // namespace

TEST_F(ReflectionUtilTest, FindsTheSystemsOwnTypes) {
    const Type* type = ReflectionUtil::GetTypeInAllAssembly("CoreKit.Config.PasswordAuthGrantType");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Name(), "PasswordAuthGrantType");
    EXPECT_EQ(type->ModuleName(), "appmain");
    EXPECT_TRUE(type->IsAssignableTo<CoreKit::Config::IGrantType>());
    // The negative check matters as much as the positive one: a type must not pass for an
    // interface it was not registered with.
    EXPECT_FALSE(type->IsAssignableTo<CoreKit::Config::IPayType>());
    EXPECT_NE(type->JsonType(), nullptr);
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(ReflectionUtilTest, UnknownNameLogsOncePerCall) {
    EXPECT_EQ(ReflectionUtil::GetTypeInAllAssembly("CoreKit.Agent.NoSuchAgent"), nullptr);
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{"Cannot Find Type CoreKit.Agent.NoSuchAgent"});
    // A failed lookup is not remembered as already reported, so the same name logs again and the
    // count rises to 2.
    EXPECT_EQ(ReflectionUtil::GetTypeInAllAssembly("CoreKit.Agent.NoSuchAgent"), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);

    // A name from a hostile configuration is quoted cut, on one line.
    log.Clear();
    // The limit of 128 counts the raw characters, before the line break is written as \n. The head
    // has 19, so 109 of the x's remain, followed by "...".
    const std::string head = "Evil\nFake log line ";
    EXPECT_EQ(ReflectionUtil::GetTypeInAllAssembly(head + std::string(200 * 1024, 'x')), nullptr);
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              std::vector<std::string>{"Cannot Find Type Evil\\nFake log line " + std::string(128 - head.size(), 'x') + "..."});
}

TEST_F(ReflectionUtilTest, LaterModulesAreSearchedInLoadOrder) {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.LoadModule("Game.First").Add<BaseThing>("Game.Shared");
    // Loading "Game.Hot" a second time returns the module already there, so both types below
    // belong to it and keep its place in the search order.
    registry.LoadModule("Game.Hot").Add<DerivedThing, BaseThing>("Game.Hot.Thing");
    registry.LoadModule("Game.Hot").Add<Unmarked>("Game.Shared");

    const Type* hot = ReflectionUtil::GetTypeInAllAssembly("Game.Hot.Thing");
    ASSERT_NE(hot, nullptr);
    EXPECT_TRUE(hot->IsAssignableTo<BaseThing>());
    const Type* shared = ReflectionUtil::GetTypeInAllAssembly("Game.Shared");
    ASSERT_NE(shared, nullptr);
    // Both modules register "Game.Shared". The module loaded first wins, and the later one does
    // not replace it.
    EXPECT_EQ(shared->ModuleName(), "Game.First");
    // Within one module a full name can be used once; the same name in two modules is allowed, as
    // "Game.Shared" shows.
    EXPECT_THROW(registry.LoadModule("Game.Hot").Add<Other>("Game.Hot.Thing"), std::logic_error);
}

// A module loading on one thread while another looks its types up: a type is seen whole or not at
// all (and ThreadSanitizer finds no race).
TEST_F(ReflectionUtilTest, TypesAreSeenOnlyOnceBuilt) {
    TypeRegistry& registry = TypeRegistry::Instance();
    CodeModule& hot = registry.LoadModule("Race.Hot");
    constexpr int kTypes = 300;
    std::atomic<bool> done{false};
    std::atomic<int> partial{0};
    // The reader walks the list again and again while types are added. A type listed before its
    // Marker is attached would be counted in partial.
    std::thread reader([&] {
        while (!done.load()) {
            for (const Type* type : hot.Types())
                if (!type->GetAttribute<Marker>(false)) ++partial;
        }
    });
    // Add and Attribute form one expression, and the type is published when that expression ends.
    // Split into two statements, the type could be seen without its attribute.
    for (int i = 0; i < kTypes; ++i) hot.Add<BaseThing>("Race.T" + std::to_string(i)).Attribute(Marker{i});
    // The reader loops until this is set, so it must come before join or the test would never end.
    done = true;
    reader.join();
    EXPECT_EQ(partial.load(), 0);
    EXPECT_EQ(hot.Types().size(), static_cast<std::size_t>(kTypes));

    // A registration that fails half-way is withdrawn, so the name can be registered again.
    auto failing = [] () -> Marker { throw std::runtime_error("attribute failed"); };
    // Add runs before the argument of Attribute is evaluated, so the exception strikes with the
    // registration already begun. Unwinding has to take the entry back, which the null result of
    // Find confirms.
    EXPECT_THROW(hot.Add<BaseThing>("Race.Failed").Attribute(failing()), std::runtime_error);
    EXPECT_EQ(hot.Find("Race.Failed"), nullptr);
    hot.Add<BaseThing>("Race.Failed").Attribute(Marker{7});
    EXPECT_EQ(hot.Find("Race.Failed")->GetAttribute<Marker>()->level, 7);
}

TEST_F(ReflectionUtilTest, TypesWithAttributeIncludeInheritedOnes) {
    TypeRegistry& registry = TypeRegistry::Instance();
    CodeModule& first = registry.LoadModule("Attr.First");
    first.Add<BaseThing>("Attr.Base").Attribute(Marker{1});
    first.Add<Unmarked>("Attr.Unmarked").Attribute(Other{});
    // The derived type is given no attribute of its own; it must be found through the base named
    // in its registration.
    registry.LoadModule("Attr.Second").Add<DerivedThing, BaseThing>("Attr.Derived");

    std::vector<std::string> names;
    // The false passed here does not switch inheritance off, since "Attr.Derived" is still listed.
    // "Attr.Unmarked" carries only another attribute and stays out.
    for (const Type* type : ReflectionUtil::GetAllTypesWithAttribute<Marker>(false)) names.push_back(type->FullName());
    EXPECT_EQ(names, (std::vector<std::string>{"Attr.Base", "Attr.Derived"}));
    // By default GetAttribute also looks at the bases, so it returns the base's Marker with level
    // 1; with false it looks at the type alone and finds none.
    EXPECT_EQ(registry.Find(typeid(DerivedThing))->GetAttribute<Marker>()->level, 1);
    EXPECT_EQ(registry.Find(typeid(DerivedThing))->GetAttribute<Marker>(false), nullptr);
}

TEST_F(ReflectionUtilTest, ClassesAHotLoadedModuleRegistersAreFoundByName) {
    fixtures::TrustedModules trust;
    auto catalog = std::make_shared<fixtures::ScriptedCatalog>();
    std::string bytes = fixtures::ReadFileBytes(FIXTURE_TYPES);
    // The signed list names the module together with its bytes, and the catalog holding it must be
    // current before the load. The very same bytes are then passed to LoadAssembly.
    catalog->local[trust.ListKey()] = trust.SignedList({{"Kestrel.Types.dll", bytes}});
    platform::AssetCatalog::SetCurrent(catalog);
    platform::ModuleRuntime::Instance().LoadAssembly("Kestrel.Types.dll", bytes);
    // The catalog is needed only while loading, so it is taken out again before the lookups and
    // does not reach other tests.
    platform::AssetCatalog::SetCurrent(nullptr);

    const Type* type = ReflectionUtil::GetTypeInAllAssembly("Fixture.Types.Greeter");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->ModuleName(), "Kestrel.Types.dll");
    EXPECT_EQ(type->Name(), "Greeter");
    EXPECT_TRUE(type->IsAssignableTo<ModuleClass>());
    const auto* factory = type->GetAttribute<ModuleClassFactory>();
    ASSERT_TRUE(factory && factory->Create);
    // This fixture's factory returns a text instead of a real object, so the cast is valid here
    // only; it proves that the loaded module's own function was called.
    EXPECT_STREQ(static_cast<const char*>(factory->Create()), "Fixture.Types.Greeter instance");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}
