#include <gtest/gtest.h>

#include "assets/AssetCatalog.h"
#include "corekit/Sdk/Config/GrantTypes.h"
#include "corekit/Sdk/Util/ModuleClass.h"
#include "corekit/Sdk/Util/ReflectionUtil.h"
#include "engine/Debug.h"
#include "fixtures/assets/ScriptedCatalog.h"
#include "fixtures/modules/TrustedModules.h"

using namespace CoreKit::Util;

namespace {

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
    EXPECT_FALSE(type->IsAssignableTo<CoreKit::Config::IPayType>());
    EXPECT_NE(type->JsonType(), nullptr);
    EXPECT_EQ(log.Size(), 0u);
}

TEST_F(ReflectionUtilTest, UnknownNameLogsOncePerCall) {
    EXPECT_EQ(ReflectionUtil::GetTypeInAllAssembly("CoreKit.Agent.NoSuchAgent"), nullptr);
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{"Cannot Find Type CoreKit.Agent.NoSuchAgent"});
    EXPECT_EQ(ReflectionUtil::GetTypeInAllAssembly("CoreKit.Agent.NoSuchAgent"), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

TEST_F(ReflectionUtilTest, LaterModulesAreSearchedInLoadOrder) {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.LoadModule("Game.First").Add<BaseThing>("Game.Shared");
    registry.LoadModule("Game.Hot").Add<DerivedThing, BaseThing>("Game.Hot.Thing");
    registry.LoadModule("Game.Hot").Add<Unmarked>("Game.Shared");

    const Type* hot = ReflectionUtil::GetTypeInAllAssembly("Game.Hot.Thing");
    ASSERT_NE(hot, nullptr);
    EXPECT_TRUE(hot->IsAssignableTo<BaseThing>());
    const Type* shared = ReflectionUtil::GetTypeInAllAssembly("Game.Shared");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->ModuleName(), "Game.First");
    EXPECT_THROW(registry.LoadModule("Game.Hot").Add<Other>("Game.Hot.Thing"), std::logic_error);
}

TEST_F(ReflectionUtilTest, TypesWithAttributeIncludeInheritedOnes) {
    TypeRegistry& registry = TypeRegistry::Instance();
    CodeModule& first = registry.LoadModule("Attr.First");
    first.Add<BaseThing>("Attr.Base").Attribute(Marker{1});
    first.Add<Unmarked>("Attr.Unmarked").Attribute(Other{});
    registry.LoadModule("Attr.Second").Add<DerivedThing, BaseThing>("Attr.Derived");

    std::vector<std::string> names;
    for (const Type* type : ReflectionUtil::GetAllTypesWithAttribute<Marker>(false)) names.push_back(type->FullName());
    EXPECT_EQ(names, (std::vector<std::string>{"Attr.Base", "Attr.Derived"}));
    EXPECT_EQ(registry.Find(typeid(DerivedThing))->GetAttribute<Marker>()->level, 1);
    EXPECT_EQ(registry.Find(typeid(DerivedThing))->GetAttribute<Marker>(false), nullptr);
}

TEST_F(ReflectionUtilTest, ClassesAHotLoadedModuleRegistersAreFoundByName) {
    fixtures::TrustedModules trust;
    auto catalog = std::make_shared<fixtures::ScriptedCatalog>();
    std::string bytes = fixtures::ReadFileBytes(FIXTURE_TYPES);
    catalog->local[trust.ListKey()] = trust.SignedList({{"Kestrel.Types.dll", bytes}});
    platform::AssetCatalog::SetCurrent(catalog);
    platform::ModuleRuntime::Instance().LoadAssembly("Kestrel.Types.dll", bytes);
    platform::AssetCatalog::SetCurrent(nullptr);

    const Type* type = ReflectionUtil::GetTypeInAllAssembly("Fixture.Types.Greeter");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->ModuleName(), "Kestrel.Types.dll");
    EXPECT_EQ(type->Name(), "Greeter");
    EXPECT_TRUE(type->IsAssignableTo<ModuleClass>());
    const auto* factory = type->GetAttribute<ModuleClassFactory>();
    ASSERT_TRUE(factory && factory->Create);
    EXPECT_STREQ(static_cast<const char*>(factory->Create()), "Fixture.Types.Greeter instance");
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}
