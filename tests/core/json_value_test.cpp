/*
 * Checks the typed views on a JSON tree and the object and array handles that can own one. The
 * fixture parses a document for each of its tests, which then read, walk or shrink that tree
 * through views, while the handle tests build their own trees by insertion. Views share the tree
 * they come from, so a change made through one shows in the others, and the owner has to outlive
 * them. Expected failures run inside FailureOf, which turns the exception into a pair of class
 * label and reason, compared as a whole with LogicError or OutOfRange.
 */
#include "core/core_exception.h"
#include "core/json/json.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Core::Json;

namespace {

// The class and reason of what `action` throws.
std::pair<QString, QString> FailureOf(const std::function<void()>& action)
{
    // Exceptions of other classes are let through, and GoogleTest then reports them as a failure
    // of the calling test.
    try {
        action();
    } catch (const IndexOutOfRangeException& e) {
        return {"IndexOutOfRange", e.GetReason()};
    } catch (const LogicErrorException& e) {
        return {"LogicError", e.GetReason()};
    }
    // An action that throws nothing gets a label of its own, so it can't equal an expected
    // failure.
    return {"none", QString()};
}

// The label must be spelled as in FailureOf, since the pairs are compared as plain text. The same
// holds for OutOfRange.
std::pair<QString, QString> LogicError(const QString& reason)
{
    return {"LogicError", reason};
}

std::pair<QString, QString> OutOfRange(const QString& reason)
{
    return {"IndexOutOfRange", reason};
}

// GoogleTest creates a new fixture object for each test, so a test may erase members without
// affecting the others.
class JsonValueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The numbers sit at the edges of the integer types: 3000000000 is above the int maximum
        // of 2147483647 but fits unsigned int, and 18446744073709551615 is the uint64 maximum, too
        // big for int64. The assertion is fatal, so a document that fails to parse keeps the test
        // body from running.
        ASSERT_EQ(document.ParseJsonString(R"({"int": 5, "double": 5.0, "big": 3000000000, "negative": -1,)"
                                           R"( "huge": 18446744073709551615, "text": "a\u0000b", "flag": false,)"
                                           R"( "list": [1, 2, 3], "obj": {"x": 1}, "none": null})"),
                  0);
    }

    // Returns a view by value. It points into the fixture's document and carries no name.
    JsonValueBase Root() const { return document.root; }

    JsonDocument document;
};

TEST_F(JsonValueTest, TypedGettersAcceptOnlyTheirKind)
{
    const JsonValueBase root = Root();
    EXPECT_EQ(root.At("int").GetInt(), 5);
    EXPECT_EQ(root.At("double").GetDouble(), 5.0);
    EXPECT_EQ(root.At("big").GetInt64(), 3000000000LL);
    EXPECT_EQ(root.At("big").GetUint(), 3000000000u);
    EXPECT_EQ(root.At("huge").GetUint64(), 18446744073709551615ULL);
    EXPECT_EQ(root.At("negative").GetInt(), -1);
    // The whole string, its NUL character too: a shorter value would be
    // another value than the document holds.
    EXPECT_EQ(root.At("text").GetString(), QString::fromUtf8("a\0b", 3));
    EXPECT_FALSE(root.At("flag").GetBool());
    EXPECT_EQ(root.At("list").GetJsonArray().ArraySize(), 3u);
    EXPECT_EQ(root.At("obj").GetJsonObject().ObjectSize(), 1u);

    // A getter call paired with the exact reason it must give. The result of the getter is
    // dropped, as only the exception matters.
    struct Case {
        const char* key;
        std::function<void(const JsonValueBase&)> read;
        const char* reason;
    };
    const Case cases[] = {
        {"int", [](const JsonValueBase& v) { v.GetDouble(); }, "JSON value 'int' is not double"},
        {"big", [](const JsonValueBase& v) { v.GetInt(); }, "JSON value 'big' is not int"},
        {"negative", [](const JsonValueBase& v) { v.GetUint(); }, "JSON value 'negative' is not unsigned int"},
        {"huge", [](const JsonValueBase& v) { v.GetInt64(); }, "JSON value 'huge' is not int64"},
        {"negative", [](const JsonValueBase& v) { v.GetUint64(); }, "JSON value 'negative' is not unsigned int64"},
        {"int", [](const JsonValueBase& v) { v.GetString(); }, "JSON value 'int' is not string"},
        {"none", [](const JsonValueBase& v) { v.GetBool(); }, "JSON value 'none' is not bool"},
        {"obj", [](const JsonValueBase& v) { v.GetJsonArray(); }, "JSON value 'obj' is not array"},
        {"list", [](const JsonValueBase& v) { v.GetJsonObject(); }, "JSON value 'list' is not object"},
    };
    for (const Case& c : cases) {
        // The look up by key happens inside the action because it gives the view the name that the
        // reason quotes.
        EXPECT_EQ(FailureOf([&] { c.read(root.At(c.key)); }), LogicError(c.reason)) << c.key;
    }
    EXPECT_TRUE(root.At("double").IsDouble());
    // 5 and 5.0 are different kinds: the parser keeps the distinction, and GetDouble refuses the
    // integer instead of converting it.
    EXPECT_FALSE(root.At("int").IsDouble());
    EXPECT_EQ(root.At("obj").GetType(), JsonType::Object);
}

TEST_F(JsonValueTest, LookupsNameTheKeyOrTheView)
{
    const JsonValueBase root = Root();
    const JsonValueBase list = root.At("list");
    const JsonValueBase obj = root["obj"];
    EXPECT_EQ(FailureOf([&] { root.At("missing"); }), OutOfRange("'missing':Out of range look up"));
    // A look up by key on a non-object quotes the key that was asked for, not the view's own name
    // 'list'. Failures by index or size, further down, quote the view.
    EXPECT_EQ(FailureOf([&] { list.At("key"); }), LogicError("JSON value 'key' is not object"));
    EXPECT_EQ(FailureOf([&] { list.HasMember("key"); }), LogicError("JSON value 'key' is not object"));
    // The list has three elements, so index 5 is past its end. This text has a small "out" where
    // the one for a missing key has a capital, and the comparison is exact.
    EXPECT_EQ(FailureOf([&] { list.At(5); }), OutOfRange("'list':out of range look up"));
    EXPECT_EQ(FailureOf([&] { obj.At(0); }), LogicError("JSON value 'obj' is not array"));
    EXPECT_EQ(FailureOf([&] { obj.ArraySize(); }), LogicError("JSON value 'obj' is not array"));
    EXPECT_EQ(FailureOf([&] { list.ObjectSize(); }), LogicError("JSON value 'list' is not object"));
    EXPECT_EQ(list[2].GetInt(), 3);

    // Views reached by index, through a handle or by copying have no name.
    EXPECT_EQ(FailureOf([&] { list.At(0).GetString(); }), LogicError("JSON value '' is not string"));
    EXPECT_EQ(FailureOf([&] { obj.GetJsonObject().At(0); }), LogicError("JSON value '' is not array"));
    const JsonValueBase copy(obj);
    EXPECT_EQ(FailureOf([&] { copy.At(0); }), LogicError("JSON value '' is not array"));
    EXPECT_EQ(FailureOf([&] { document.root.At(0); }), LogicError("JSON value '' is not array"));

    // Move assignment keeps the target's name.
    JsonValueBase named = root.At("obj");
    named = root.At("list").At(0);
    EXPECT_EQ(FailureOf([&] { named.GetString(); }), LogicError("JSON value 'obj' is not string"));

    // A member whose value is null still counts as present.
    EXPECT_TRUE(root.HasMember("none"));
    EXPECT_FALSE(root.HasMember("None")) << "keys compare exactly";
    // FindMember reports an absent key by the end iterator, where At throws.
    EXPECT_TRUE(root.FindMember("absent") == root.MemberEnd());
    EXPECT_EQ((*root.FindMember("obj")).Name(), "obj");
}

TEST_F(JsonValueTest, IterationFollowsStoredOrder)
{
    QStringList names;
    // Each Root() call makes a new view, yet the iterators can be compared because they all refer
    // to the same stored members.
    for (auto it = Root().MemberBegin(); it != Root().MemberEnd(); ++it) {
        names.append((*it).Name());
    }
    EXPECT_EQ(names, QStringList({"int", "double", "big", "negative", "huge", "text", "flag", "list", "obj", "none"}));

    int sum = 0;
    for (const JsonValueBase element : Root().At("list").GetJsonArray()) {
        // Each element becomes the next decimal digit, so the sum goes 1, 12, 123. A plain sum
        // would be 6 in any order and prove nothing about it.
        sum = sum * 10 + element.GetInt();
    }
    EXPECT_EQ(sum, 123);
    const JsonObject obj = Root().At("obj").GetJsonObject();
    EXPECT_EQ((*obj.Begin()).Value().GetInt(), 1);
}

TEST_F(JsonValueTest, RemovalKeepsTheOrderOfTheRest)
{
    JsonValueBase root = Root();
    // Erasing by key tells by its result whether something was removed, and an absent key is no
    // error.
    EXPECT_FALSE(root.EraseMember("absent"));
    EXPECT_TRUE(root.EraseMember("double"));
    auto next = root.EraseMember(root.FindMember("big"));
    EXPECT_EQ((*next).Name(), "negative");
    // The end of the range is exclusive: "negative", "huge", "text" and "flag" go, while "list"
    // stays and is what the returned iterator points to. Both positions are looked up before
    // anything is erased.
    next = root.EraseMember(root.FindMember("negative"), root.FindMember("list"));
    EXPECT_EQ((*next).Name(), "list");
    EXPECT_EQ(root.Stringify(false), R"({"int":5,"list":[1,2,3],"obj":{"x":1},"none":null})");

    JsonValueBase list = root.At("list");
    // Removing the first of [1, 2, 3] returns an iterator to 2, and PopBack then takes the 3,
    // leaving [2].
    auto after = list.EraseElement(list.ValueBegin());
    EXPECT_EQ((*after).GetInt(), 2);
    list.PopBack();
    EXPECT_EQ(list.Stringify(false), "[2]");
    list.ClearArray();
    // The array is already empty here. PopBack must leave it so without throwing.
    list.PopBack();
    EXPECT_TRUE(list.ArrayIsEmpty());
    JsonValueBase obj = root.At("obj");
    obj.ClearObject();
    EXPECT_TRUE(obj.ObjectIsEmpty());
    EXPECT_EQ(FailureOf([&] { list.EraseMember("x"); }), LogicError("JSON value 'x' is not object"));
    // An emptied object is still an object, so the array operation is refused, under the view's
    // name.
    EXPECT_EQ(FailureOf([&] { obj.PopBack(); }), LogicError("JSON value 'obj' is not array"));
}

TEST(JsonHandles, InsertionAppendsAndCopiesHandlesDeeply)
{
    JsonObject object;
    object.InsertMember("key", QString("first"));
    // Insertion appends without looking for an equal key. Both members stay in the tree and in the
    // text, and At finds the first.
    object.InsertMember("key", "second literal");
    object.InsertMember("count", 7LL);
    object.InsertMember("flag", true);
    EXPECT_EQ(object.ObjectSize(), 4u);
    EXPECT_EQ(object.At("key").GetString(), "first");
    EXPECT_EQ(object.Stringify(false), R"({"key":"first","key":"second literal","count":7,"flag":true})");

    JsonObject child;
    child.InsertMember("inner", QString::fromUtf8("\u00e9t\u00e9"));
    // The child's tree moves into the object, so it must be filled before this call. Afterwards
    // the handle holds null, not an empty object, and even asking for its size throws.
    object.InsertMember("child", child);
    EXPECT_EQ(object.At("child").At("inner").GetString(), QString::fromUtf8("\u00e9t\u00e9"));
    EXPECT_TRUE(child.IsNull()) << "the inserted handle is emptied";
    EXPECT_EQ(FailureOf([&] { child.ObjectSize(); }), LogicError("JSON value '' is not object"));

    JsonArray array;
    array.PushBack("text");
    JsonObject element;
    element.InsertMember("n", 1LL);
    // Nesting works from the inside out: the element goes into the array before the array goes
    // into the object, and each handle is emptied in turn.
    array.PushBack(element);
    object.InsertMember("array", array);
    EXPECT_EQ(object.At("array").Stringify(false), R"(["text",{"n":1}])");
    EXPECT_TRUE(array.IsNull() && element.IsNull());

    // Into a value of the wrong kind nothing goes, and nothing is thrown.
    JsonValueBase list = object.At("array");
    // Unlike the reading and erasing calls, insertion into the wrong kind is silently ignored, so
    // a caller gets no sign that the value was dropped.
    list.InsertMember("ignored", QString("x"));
    list.InsertMember("ignored", JsonObject());
    JsonValueBase flag = object.At("flag");
    flag.PushBack("ignored");
    object.PushBack(JsonObject());
    EXPECT_EQ(list.ArraySize(), 2u);
    // The six are the two "key" members, "count", "flag", "child" and "array". The PushBack on the
    // object added nothing.
    EXPECT_EQ(object.ObjectSize(), 6u);
}

TEST(JsonHandles, CopiesShareAndMovesHandOver)
{
    // Held by pointer so that the owner can be destroyed before the end of the test.
    auto owner = std::make_unique<JsonObject>();
    const JsonObject copy(*owner);
    // Inserted after the copy was made, so the copy can see it only by sharing the tree.
    owner->InsertMember("seen", true);
    EXPECT_TRUE(copy.At("seen").GetBool()) << "a copy views the same tree";
    EXPECT_TRUE(owner->OwnsValue());
    EXPECT_FALSE(copy.OwnsValue());

    JsonArray source;
    source.PushBack("a");
    // A moved-from handle can be filled again at once, in contrast to one passed to InsertMember
    // or PushBack, which is left null.
    JsonArray target(std::move(source));
    EXPECT_EQ(target.ArraySize(), 1u);
    EXPECT_TRUE(source.OwnsValue());
    EXPECT_EQ(source.ArraySize(), 0u) << "a moved-from handle is an empty, owning array";
    source.PushBack("still usable");
    EXPECT_EQ(source.ArraySize(), 1u);

    JsonArray assigned;
    assigned.PushBack("replaced");
    // The old content of the target is replaced, not appended to: element 0 is "a" and not
    // "replaced".
    assigned = std::move(target);
    EXPECT_EQ(assigned.At(0).GetString(), "a");
    EXPECT_EQ(target.ArraySize(), 0u);

    JsonObject movedObject(std::move(*owner));
    // Destroying the old owner before the read shows that the moved tree no longer depends on it.
    owner.reset();
    EXPECT_TRUE(movedObject.At("seen").GetBool()) << "the tree went with the move";
}

TEST(JsonHandles, SettersReplaceTheValue)
{
    JsonObject object;
    object.InsertMember("v", 0LL);
    // A view of the member inside the object. Each setter below changes that member in place,
    // which is why the text of the whole object follows.
    JsonValueBase v = object.At("v");
    v.SetString("text");
    EXPECT_EQ(v.GetString(), "text");
    v.SetString(QString::fromUtf8("a\0b", 3));
    EXPECT_EQ(v.GetString(), QString::fromUtf8("a\0b", 3));
    EXPECT_EQ(v.Stringify(false), R"("a\u0000b")");
    v.SetUint64(18446744073709551615ULL);
    // The value is above the int64 maximum, so it counts as uint64 only. The -3 set next fits int
    // and can be read as int64 as well.
    EXPECT_TRUE(v.IsUint64() && !v.IsInt64());
    v.SetInt(-3);
    EXPECT_EQ(v.GetInt64(), -3);
    v.SetDouble(1.5);
    EXPECT_EQ(v.Stringify(false), "1.5");
    v.SetDouble(std::numeric_limits<double>::infinity());
    // One value that can't be written makes the result for the whole object empty, instead of text
    // cut off in the middle.
    EXPECT_EQ(object.Stringify(false), QString()) << "JSON has no text for infinity";
    v.SetBool(true);
    EXPECT_TRUE(v.IsTrue());
    // Needed before PushBack: the value is a bool at this point, and appending to a non-array is
    // ignored.
    v.SetArray();
    v.PushBack("x");
    // Passing true gives the indented form, with four spaces for each level and no newline at the
    // end.
    EXPECT_EQ(object.Stringify(true), "{\n    \"v\": [\n        \"x\"\n    ]\n}");
    v.SetNull();
    EXPECT_EQ(object.Stringify(false), R"({"v":null})");
}

} // namespace
