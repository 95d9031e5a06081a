// The cloud service's JSON objects: parsing, member and array queries, copies between documents
// and compact output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Networking/Cloud/CloudJson.h"

using namespace OstraEngine::CloudWebService;

// Feeds literal JSON texts to JsonBaseObject and compares the query results and the text written
// back. The first test walks a table of documents and then gives JsonDocument one very deep array.
// The second builds an object out of parsed pieces, reads members back by name and type, and
// checks that a copied member does not depend on the object it came from.
TEST(CloudJson, ParseQueryAndWriteBack)
{
    struct ParseCase
    {
        const char* text;
        bool parses;
        size_t members, arraySize;
        bool empty;
    };
    // The rows that parse are written without spaces, because the compact output is compared with
    // the input character for character. The row ending in x shows that text after a complete
    // value fails the parse.
    const ParseCase cases[] = {
        {"{\"a\":1,\"b\":[1,2]}", true, 2, 0, false},
        {"[1,2,3]", true, 0, 3, false},
        {"{}", true, 0, 0, true},
        {"[]", true, 0, 0, true},
        {"\"text\"", true, 0, 0, true},
        {"{\"a\":", false, 0, 0, true},
        {"{\"a\":1}x", false, 0, 0, true},
        {"", false, 0, 0, true},
    };
    for (const ParseCase& c : cases)
    {
        JsonBaseObject object;
        EXPECT_EQ(c.parses, object.Parse(c.text)) << c.text;
        // The counts in a row that must fail are not compared.
        if (!c.parses)
            continue;
        EXPECT_EQ(c.members, object.GetNumberOfMembers()) << c.text;
        EXPECT_EQ(c.arraySize, object.GetArraySize()) << c.text;
        EXPECT_EQ(c.empty, object.IsEmpty()) << c.text;
        // For [1,2,3] index 0 is in range and index 3, one past the last, is not. For an object
        // both lines ask about index 0 and expect false.
        EXPECT_EQ(c.arraySize > 0, object.IsArrayIndexInRange(0)) << c.text;
        EXPECT_FALSE(object.IsArrayIndexInRange(c.arraySize)) << c.text;
        OstraStr written;
        object.ToJsonString(written);
        EXPECT_EQ(c.text, std::string(written));
    }

    // A deep nesting neither crashes nor exhausts the thread's stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    JsonDocument document;
    EXPECT_TRUE(document.Parse(deep.c_str(), deep.size()));
}

TEST(CloudJson, MembersCopyBetweenObjects)
{
    JsonBaseObject inner;
    ASSERT_TRUE(inner.Parse("{\"x\":[1,{\"y\":\"z\"}]}"));
    JsonBaseObject outer;
    EXPECT_TRUE(outer.IsEmpty());
    EXPECT_TRUE(outer.AddMember("inner", inner));
    EXPECT_FALSE(outer.AddMember("inner", inner)); // the name exists
    EXPECT_TRUE(outer.AddMember("names", std::vector<OstraStr>{OstraStr("a\"b"), OstraStr("c")}));
    EXPECT_TRUE(outer.AddMember("text", "t\n"));
    OstraStr written;
    outer.ToJsonString(written);
    // Members are expected in the order they were added, and the refused second "inner" leaves no
    // trace.
    EXPECT_EQ("{\"inner\":{\"x\":[1,{\"y\":\"z\"}]},\"names\":[\"a\\\"b\",\"c\"],\"text\":\"t\\n\"}",
              std::string(written));

    JsonBaseObject copy;
    EXPECT_FALSE(outer.GetValue("missing", copy));
    ASSERT_TRUE(outer.GetValue("inner", copy));
    EXPECT_EQ(1u, copy.GetNumberOfMembers());
    OstraStr text;
    EXPECT_TRUE(outer.GetValue("text", text));
    EXPECT_EQ("t\n", std::string(text));
    EXPECT_FALSE(outer.GetValue("inner", text)); // not a string
    // The copy lives on when its source goes.
    {
        JsonBaseObject source;
        ASSERT_TRUE(source.Parse("{\"k\":{\"deep\":\"value that needs its own storage\"}}"));
        // Copy still holds "inner" from above, so this also replaces an earlier value. Source is
        // destroyed at the closing brace, before copy is written out.
        ASSERT_TRUE(source.GetValue("k", copy));
    }
    copy.ToJsonString(written);
    EXPECT_EQ("{\"deep\":\"value that needs its own storage\"}", std::string(written));

    JsonBaseObject array;
    ASSERT_TRUE(array.Parse("[1]"));
    EXPECT_FALSE(array.AddMember("a", inner)); // members only go into objects
}
