/*
 * Checks what a fresh dependency reports, which values its setters refuse, and that accepted
 * values come back unchanged. The refusal test first stores valid values, then provokes a logic
 * error from each checked setter and reads the stored values again. Each test works on its own
 * object, so their order does not matter.
 */
#include "datamodel/dependencies/dependency.h"

#include "tests/datamodel/exception_matchers.h"

using namespace ZolvaInstaller::DataModel;
using ZolvaInstaller::Testing::ThrowsLogicError;

namespace {

TEST(DependencyTest, DefaultsToARequiredAnyVersionDependencyWithoutVisibility)
{
    const Dependency dependency;
    EXPECT_EQ(dependency.GetType(), DependencyType::required);
    // Visibility has three states. Until it is given, the dependency is neither visible nor
    // invisible, so one query is not the negation of the other.
    EXPECT_EQ(dependency.GetVisible(), Dependency::visibilityNotGiven);
    EXPECT_FALSE(dependency.IsVisible());
    EXPECT_FALSE(dependency.IsInvisible());
    EXPECT_TRUE(dependency.GetWhen().GetProductTags().isEmpty());
    EXPECT_FALSE(dependency.GetIgnoreExpressionFailure());
    EXPECT_FALSE(dependency.GetIgnoreInstallationConditionFailure());
    EXPECT_FALSE(dependency.GetIgnoreInstallationFailure());
    EXPECT_TRUE(dependency.GetExpression().isEmpty());
    EXPECT_TRUE(dependency.GetVersion().IsMatchAnyVersion());
}

TEST(DependencyTest, VisibilityOnceGivenIsVisibleOrInvisible)
{
    Dependency dependency;
    dependency.SetVisible(false);
    // The stored number runs against the flag: SetVisible(false) stores 1 and SetVisible(true)
    // stores 0.
    EXPECT_EQ(dependency.GetVisible(), 1);
    EXPECT_TRUE(dependency.IsInvisible());
    dependency.SetVisible(true);
    EXPECT_EQ(dependency.GetVisible(), 0);
    EXPECT_TRUE(dependency.IsVisible());
    EXPECT_FALSE(dependency.IsInvisible());
}

TEST(DependencyTest, RefusedValuesChangeNothing)
{
    Dependency dependency;
    // Braces and dots are allowed in an id, while a product tag with braces is refused below.
    dependency.SetId("{core}.lib");
    dependency.SetVersion("[1.0,2.0)");
    dependency.PushBackProductTag("pro");
    EXPECT_TRUE(ThrowsLogicError([&] { dependency.SetId("core lib"); }, "Incorrect id format: core lib"));
    EXPECT_TRUE(ThrowsLogicError([&] { dependency.SetVersion("1.0"); }, "Incorrect version range format: 1.0"));
    EXPECT_TRUE(
        ThrowsLogicError([&] { dependency.PushBackProductTag("{pro}"); }, "Incorrect productTag format: {pro}"));
    // A pattern that ends in a plain dollar sign would also match before a final line break. This
    // case makes sure that the whole text is checked.
    EXPECT_TRUE(
        ThrowsLogicError([&] { dependency.PushBackProductTag("pro\n"); }, "Incorrect productTag format: pro\n"));
    EXPECT_EQ(dependency.GetId(), "{core}.lib");
    EXPECT_EQ(dependency.GetVersion().ToString(), "[1.0,2.0)");
    EXPECT_EQ(dependency.GetWhen().GetProductTags(), QStringList({"pro"}));
}

TEST(DependencyTest, TagsRepeatAndFlagsAreCarried)
{
    Dependency dependency;
    // The list of tags is not a set: the same tag pushed twice is stored twice.
    dependency.PushBackProductTag("Tag-1.x_y");
    dependency.PushBackProductTag("Tag-1.x_y");
    dependency.SetType(DependencyType::optional);
    dependency.SetIgnoreExpressionFailure(true);
    dependency.SetIgnoreInstallationConditionFailure(true);
    dependency.SetIgnoreInstallationFailure(true);
    dependency.SetExpression("[X]");
    EXPECT_EQ(dependency.GetWhen().GetProductTags(), QStringList({"Tag-1.x_y", "Tag-1.x_y"}));
    EXPECT_EQ(dependency.GetType(), DependencyType::optional);
    EXPECT_TRUE(dependency.GetIgnoreExpressionFailure());
    EXPECT_TRUE(dependency.GetIgnoreInstallationConditionFailure());
    EXPECT_TRUE(dependency.GetIgnoreInstallationFailure());
    EXPECT_EQ(dependency.GetExpression(), "[X]");
}

} // namespace
