/*
 * Pins down how JSON text is parsed, read with strict types, dumped and quoted, and how the errors
 * are worded. Table tests pair a text with either the expected value or a fragment of the
 * JsonError message, and checkReads runs such tables for the typed reads. Other tests cover member
 * and element access, the lifetime of values, malformed text and the limits on nesting and size.
 * Where the message matters, ADD_FAILURE follows the call inside the try block, so a call that
 * wrongly returns is reported too.
 */
#include "engine/platform/json.h"
#include "engine/platform/json_document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace {

using engine::JsonError;
using engine::JsonValue;

// A JsonError whose text contains the fragment.
struct Fails {
    // Searched for as a substring, so a case may quote just the part of the message it cares
    // about.
    const char* fragment;
};

// What a strict read of one JSON text must give.
template <typename T>
struct ReadCase {
    const char* json;
    // Holds either the value the read must return or, through Fails, a piece of the error it must
    // throw.
    std::variant<T, Fails> expected;
};

// Parsing happens outside the try block, so a text that fails to parse is never mistaken for the
// expected read error. Callers spell out T because it cannot be deduced from a braced list.
template <typename T, typename Read>
void checkReads(const std::vector<ReadCase<T>>& cases, Read read) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        JsonValue value = JsonValue::parse(c.json);
        // get_if gives null when the case holds Fails, which selects the error branch.
        if (const T* expected = std::get_if<T>(&c.expected)) {
            EXPECT_EQ(read(value), *expected);
        } else {
            try {
                read(value);
                // Reached only if read returned a value. ADD_FAILURE records the failure without
                // leaving the loop, so later cases still run.
                ADD_FAILURE() << "no JsonError";
            } catch (const JsonError& e) {
                EXPECT_NE(std::string(e.what()).find(std::get<Fails>(c.expected).fragment),
                          std::string::npos)
                    << e.what();
            }
        }
    }
}

TEST(JsonStrictReadTest, AsIntAcceptsOnlyIntegersThatFit) {
    // 2147483647 and -2147483648 are the ends of a 32-bit int, and one step past either must be
    // refused instead of wrapping. 1099511627776 is 2 to the power 40, whose low 32 bits are zero,
    // so a plain cast would give 0. 3.0 and 1e2 have whole values but are not written as integers,
    // so they fail as well. The lowest int is spelled -2147483647 - 1 because 2147483648 alone is
    // too large for an int literal.
    checkReads<int>({{"3", 3},
                     {"-3", -3},
                     {"0", 0},
                     {"2147483647", 2147483647},
                     {"-2147483648", -2147483647 - 1},
                     {"2147483648", Fails{"does not fit in a 32-bit integer"}},
                     {"-2147483649", Fails{"does not fit in a 32-bit integer"}},
                     {"1099511627776", Fails{"does not fit in a 32-bit integer"}},
                     {"18446744073709551616", Fails{"expected an integer"}},
                     {"3.5", Fails{"expected an integer, got a fractional number 3.5"}},
                     {"3.0", Fails{"expected an integer"}},
                     {"1e2", Fails{"expected an integer"}},
                     {"\"3\"", Fails{"expected an integer, got a string \"3\""}},
                     {"true", Fails{"expected an integer, got a boolean"}},
                     {"null", Fails{"expected an integer, got null"}},
                     {"[3]", Fails{"expected an integer, got an array"}}},
                    [](const JsonValue& v) { return v.asInt(); });
}

TEST(JsonStrictReadTest, AsBoolAcceptsOnlyBooleanLiterals) {
    // Nothing is converted by truthiness: 1, 0 and the string "true" stay errors.
    checkReads<bool>({{"true", true},
                      {"false", false},
                      {"\"true\"", Fails{"expected a boolean, got a string"}},
                      {"1", Fails{"expected a boolean, got an integer"}},
                      {"0", Fails{"expected a boolean"}},
                      {"null", Fails{"expected a boolean"}},
                      {"{}", Fails{"expected a boolean, got an object"}}},
                     [](const JsonValue& v) { return v.asBool(); });
}

TEST(JsonStrictReadTest, AsStringAcceptsOnlyStrings) {
    checkReads<std::string>({{"\"Outpost Games\"", std::string("Outpost Games")},
                             {"\"\"", std::string()},
                             {"\"\\u4e2d\\u6587\"", std::string("中文")},
                             {"\"a\\\"b\\\\c\\n\"", std::string("a\"b\\c\n")},
                             {"800800", Fails{"expected a string, got an integer"}},
                             {"true", Fails{"expected a string"}},
                             {"null", Fails{"expected a string"}}},
                            [](const JsonValue& v) { return v.asString(); });
}

TEST(JsonStrictReadTest, AsFloatAcceptsAnyNumberInRange) {
    // Integers are welcome here, 3 giving 3.0f. 1e300 fits a double but lies above the float
    // maximum of about 3.4e38, so it must fail instead of becoming infinity. The expected values
    // are exact in binary, so the plain equality in checkReads holds.
    checkReads<float>({{"3.5", 3.5f},
                       {"3", 3.0f},
                       {"-2", -2.0f},
                       {"-1.25e2", -125.0f},
                       {"1e300", Fails{"does not fit in a float"}},
                       {"\"3.5\"", Fails{"expected a number, got a string"}},
                       {"false", Fails{"expected a number"}}},
                      [](const JsonValue& v) { return v.asFloat(); });
}

TEST(JsonMemberTest, ReadsMembersByNameAndNamesWhatIsMissing) {
    JsonValue info = JsonValue::parse(
        R"({"mServertype": "public_server", "mChannel": 2, "mCompany": "Outpost Games",
            "mQQ": "800800", "vivo": "true", "nested": {"inner": [1, "two"]}})");
    EXPECT_TRUE(info.isObject());
    EXPECT_EQ(info.getString("mServertype"), "public_server");
    EXPECT_EQ(info.getInt("mChannel"), 2);
    EXPECT_EQ(info.getString("mQQ"), "800800");
    EXPECT_TRUE(info.has("vivo"));
    EXPECT_FALSE(info.has("oppo"));
    // Counts top-level members only: nested is one of the six and its inner array adds nothing.
    EXPECT_EQ(info.size(), 6u);

    // A missing member is reported at the path of the object that lacks it, $ for the root, while
    // a wrong type is reported at the member's own path, $.vivo.
    try {
        info.getBool("oppo");
        ADD_FAILURE() << "no JsonError";
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "$: missing member \"oppo\"");
    }
    try {
        info.getBool("vivo");
        ADD_FAILURE() << "no JsonError";
    } catch (const JsonError& e) {
        EXPECT_STREQ(e.what(), "$.vivo: expected a boolean, got a string \"true\"");
    }
    try {
        // Each step extends the path, from $.nested to $.nested.inner to $.nested.inner[1], so a
        // value obtained from another has to know where it came from.
        info.member("nested").member("inner").at(1).asInt();
        ADD_FAILURE() << "no JsonError";
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("$.nested.inner[1]: expected an integer"),
                  std::string::npos)
            << e.what();
    }
}

TEST(JsonMemberTest, MembersOfNonObjectsAreErrors) {
    for (const char* text : {"[1]", "\"text\"", "3", "null", "true"}) {
        SCOPED_TRACE(text);
        JsonValue value = JsonValue::parse(text);
        EXPECT_FALSE(value.isObject());
        // has answers false on a non-object while member and getInt throw, so it can be asked
        // without checking isObject first.
        EXPECT_FALSE(value.has("a"));
        EXPECT_THROW(value.member("a"), JsonError);
        EXPECT_THROW(value.getInt("a"), JsonError);
    }
}

TEST(JsonArrayTest, IndexesElementsAndRejectsOutOfRange) {
    JsonValue list = JsonValue::parse(R"([10, "x", [true], {"k": null}])");
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.at(0).asInt(), 10);
    EXPECT_EQ(list.at(1).asString(), "x");
    EXPECT_TRUE(list.at(2).at(0).asBool());
    EXPECT_TRUE(list.at(3).member("k").isNull());
    // Index 4 equals the size, so it is the first one out of range.
    EXPECT_THROW(list.at(4), JsonError);
    // The kind of value is checked too: member on an array, at on an object and size on a number
    // must all throw.
    EXPECT_THROW(list.member("k"), JsonError);
    EXPECT_THROW(JsonValue::parse("{\"a\":1}").at(0), JsonError);
    EXPECT_THROW(JsonValue::parse("5").size(), JsonError);
}

TEST(JsonValueTest, TypeQueriesMatchTheLiteral) {
    struct Case {
        const char* json;
        bool null, boolean, number, string, array, object;
    };
    // Each row has exactly one true flag, so a query that also answers for a second kind fails.
    const Case cases[] = {
        {"null", true, false, false, false, false, false},
        {"false", false, true, false, false, false, false},
        {"-0.5", false, false, true, false, false, false},
        {"\"\"", false, false, false, true, false, false},
        {"[]", false, false, false, false, true, false},
        {"{}", false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JsonValue v = JsonValue::parse(c.json);
        EXPECT_EQ(v.isNull(), c.null);
        EXPECT_EQ(v.isBool(), c.boolean);
        EXPECT_EQ(v.isNumber(), c.number);
        EXPECT_EQ(v.isString(), c.string);
        EXPECT_EQ(v.isArray(), c.array);
        EXPECT_EQ(v.isObject(), c.object);
    }
    EXPECT_TRUE(JsonValue().isNull());
}

TEST(JsonValueTest, MemberOutlivesItsDocumentAndCopiesShareIt) {
    JsonValue kept;
    {
        JsonValue document = JsonValue::parse(R"({"iMsgId": 307, "text": {"a": [1, 2]}})");
        // document is destroyed at the end of this block, so kept must keep the parsed data alive
        // by itself.
        kept = document.member("text");
    }
    JsonValue copy = kept;
    EXPECT_EQ(copy.member("a").at(1).asInt(), 2);
    // dump writes only the subtree that kept stands for, not the document it was taken from.
    EXPECT_EQ(kept.dump(), R"({"a":[1,2]})");
}

TEST(JsonValueTest, DumpGivesCompactJsonThatParsesBack) {
    JsonValue value = JsonValue::parse(R"( { "iMsgId" : 7 , "iPararm1" : 1, "s": "中\"" } )");
    // Spaces between tokens go, members stay in source order, and the Chinese character is written
    // as it is, while the quote inside the string stays escaped.
    EXPECT_EQ(value.dump(), R"({"iMsgId":7,"iPararm1":1,"s":"中\""})");
    EXPECT_EQ(JsonValue::parse(value.dump()).getString("s"), "中\"");
}

TEST(JsonParseTest, MalformedTextThrowsJsonErrorSayingWhere) {
    // Texts that lenient parsers accept must fail too, such as a trailing comma, single quotes, a
    // comment or a leading zero. The last two hold the raw byte 0xFF, which is never valid UTF-8,
    // and an unescaped tab inside a string.
    const char* const texts[] = {
        "",
        "{",
        "{\"a\": 1,}",
        "tru",
        "{'a': 1}",
        "[1, 2] x",
        "// comment\n{}",
        "01",
        "NaN",
        "{\"a\" 1}",
        "\"\xff\"",
        "\"tab\there\"",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            JsonValue::parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const JsonError& e) {
            std::string message = e.what();
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test.
            EXPECT_EQ(message.rfind("invalid JSON: ", 0), 0u) << message;
            EXPECT_NE(message.find("at line "), std::string::npos) << message;
        }
    }
}

TEST(JsonParseTest, NumbersTooLargeForAnyTypeAreJsonErrors) {
    // 1e999 is beyond the range of a double, so parse itself must throw, before anyone reads the
    // member.
    EXPECT_THROW(JsonValue::parse(R"({"iMsgId": 1e999})"), JsonError);
    EXPECT_THROW(JsonValue::parse("77e777"), JsonError);
}

TEST(JsonParseTest, NestingIsBounded) {
    std::string shallow = std::string(100, '[') + std::string(100, ']');
    EXPECT_EQ(JsonValue::parse(shallow).size(), 1u);

    // A parser that recursed once per bracket without a bound could exhaust the stack on 100000
    // levels, so the depth limit has to end it with a JsonError.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    try {
        JsonValue::parse(deep);
        ADD_FAILURE() << "parsed";
    } catch (const JsonError& e) {
        EXPECT_NE(std::string(e.what()).find("nested deeper than"), std::string::npos) << e.what();
    }
}

TEST(JsonParseTest, NulBytesHugeLiteralsAndOversizedTextAreRefusedWithABoundedMessage) {
    struct Case {
        std::string text;
        const char* mentions;
    };
    // Byte positions count from zero: {"vivo": true} is 14 bytes long, so the NUL after it is byte
    // 14. The NUL is appended as a char because a string built from a C literal would stop there.
    // The last text is kMaxJsonBytes spaces plus two brackets, two bytes over the limit.
    const Case cases[] = {
        {std::string(R"({"vivo": true})") + '\0' + "garbage", "a NUL byte at byte 14"},
        {std::string(R"({"vivo": "a)") + '\0' + R"("})", "a NUL byte at byte 11"},
        {"[1" + std::string(1 << 20, '0') + "]", "number overflow"},
        {"[\"" + std::string(1 << 20, 'x'), "missing closing quote"},
        {"[" + std::string(engine::kMaxJsonBytes, ' ') + "]", "bytes is more than 8388608"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        try {
            JsonValue::parse(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const JsonError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message.substr(0, 300);
            // The message must not echo the input, which runs to a million bytes and more in these
            // cases.
            EXPECT_LT(message.size(), 500u);
        }
    }
}

TEST(JsonParseTest, JsonErrorIsARuntimeError) {
    EXPECT_THROW(JsonValue::parse("{"), std::runtime_error);
}

TEST(JsonQuoteTest, ProducesJsonStringLiterals) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
        {"line\nnext\ttab", R"("line\nnext\ttab")"},
        {std::string("\x01", 1), R"("\u0001")"},
        {"中文", "\"中文\""},
        {"bad\xff", "\"bad\xef\xbf\xbd\""},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(engine::jsonQuote(text), quoted);
    }
    // Parsing must undo the quoting exactly. Text with an invalid byte has no place here, since
    // its replacement loses the original byte.
    for (const std::string text : {"{\"iMsgId\": 1}", "a\\b\"c\n", "中文"}) {
        EXPECT_EQ(JsonValue::parse(engine::jsonQuote(text)).asString(), text);
    }
}

}  // namespace
