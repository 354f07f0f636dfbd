// Unit tests of the fuzz target's JSON validator: tables of documents it
// must accept and documents it must refuse, each refusal with the offset
// and the reason, so that a validator that refuses for the wrong cause, or
// somewhere else, fails as well as one that accepts what is not JSON.
#include "tests/fuzz/json_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// One row of either table: a document with the verdict, the offset and the fault text the
// validator must return for it.
struct JsonCheckCase {
    const char *what;
    // A std::string, not a C string, because the length handed to the validator is size(). The
    // zero byte row builds its text with an explicit length of 5; converted from a bare literal it
    // would end at the zero and test an unclosed string instead.
    std::string document;
    bool valid;
    // Counted in bytes from 0 at the start of the whole document, in the lines table too. A
    // document that ends too early is mostly refused at its own length: "1." at 2, an unclosed
    // "[1" at 2. Rows to be accepted hold 0 here, which is not compared.
    size_t offset;     // for a refusal
    const char *fault; // for a refusal
};

// A count of zero or less gives an empty string; nested_objects relies on this for one level.
std::string repeated(const std::string &text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

// Three levels give [[[]]]. The bracket opening level n + 1 stands at offset n, so one level past
// the bound is refused at offset JSON_CHECK_MAX_DEPTH.
std::string nested_arrays(int levels)
{
    return repeated("[", levels) + repeated("]", levels);
}

// {"a":{"a":...{}...}}, levels deep.
std::string nested_objects(int levels)
{
    // The innermost {} is a level itself, hence levels - 1 wrappers: three levels give
    // {"a":{"a":{}}}. Each wrapper opens with 5 bytes, so the brace of level n + 1 stands at 5 *
    // n, which is where the row past the bound expects its refusal.
    return repeated("{\"a\":", levels - 1) + "{}" + repeated("}", levels - 1);
}

const bool OK = true, BAD = false;
// The text, or the line, ends where a value is due, as after a lone [ at offset 1. If a byte
// stands there that begins no value, the fault is NOT_VALUE.
const char *const NO_VALUE = "no value";
// Also given for a misspelt or cut literal, at its first byte: "tru" is refused at 0, not at 3
// where it ends.
const char *const NOT_VALUE = "not a value";
// The value before the offset was complete: "nulll" is null and a surplus l at 4, and "0x10" is
// the number 0 followed by an x at 1.
const char *const AFTER = "bytes after the value";
// The offset is that of the byte standing where the name's opening quote is due. After a trailing
// comma that is the closing brace: 7 in {"a":1,}.
const char *const NO_NAME = "a member without a string name";
// Whitespace is skipped before the offset is taken: in {"a":1 "b":2} the blank is at 6 and the
// fault at 7.
const char *const NOT_CLOSED_OBJECT = "neither a comma nor } after a member";
const char *const NOT_CLOSED_ARRAY = "neither a comma nor ] after an element";
const char *const CONTROL = "a control character not escaped";
// For a byte wrong by itself, whatever follows: a continuation byte, C0, C1, or F5 and above.
const char *const BAD_LEAD = "a byte that cannot start a UTF-8 sequence";
// The lead byte is acceptable but a byte after it is not, and the offset is that of the lead. E0
// 9F is overlong, ED A0 a surrogate, F4 90 past U+10FFFF. A sequence that runs into the end of the
// text has a fault text of its own.
const char *const ILL_FORMED = "an ill-formed UTF-8 sequence";
// The offset is the backslash of the high escape, even when the escape after it is what fails to
// match.
const char *const HIGH_ALONE = "a high surrogate escape with no low one after it";
// Arrays and objects share one count: the row that alternates them opens two levels per repetition
// and two more with [{}], reaching the bound exactly if it is even.
const char *const TOO_DEEP = "nesting too deep";

std::vector<JsonCheckCase> text_cases()
{
    // In a new row, mind that \x takes in all hexadecimal digits that follow it: split the literal
    // when the next character is 0 to 9 or a letter from a to f.
    return {
        // Every kind of value, with every kind of whitespace around it.
        {"empty object", "{}", OK, 0, nullptr},
        {"empty array", "[]", OK, 0, nullptr},
        {"a text may be any value", "\"text\"", OK, 0, nullptr},
        {"whitespace of all four kinds",
         " \t\r\n{ \"a\" : [ 1 , true , false , null , { } , [ ] ] }\n\r\t ", OK, 0, nullptr},
        {"numbers", "[0,-0,7,-12,0.5,-12.25e+3,1E9,1e-0,10.0E-10]", OK, 0, nullptr},
        {"every escape", "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\u00E9 \\uD83D\\uDE00\"", OK,
         0, nullptr},
        {"UTF-8 of two, three and four bytes, at the edges of their ranges",
         "\"\xC2\x80 \xC3\xA9 \xDF\xBF \xE0\xA0\x80 \xE2\x82\xAC \xED\x9F\xBF \xEE\x80\x80 "
         "\xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF\"",
         OK, 0, nullptr},
        {"DEL needs no escape", "\"\x7F\"", OK, 0, nullptr},
        {"duplicate names are valid JSON", "{\"a\":1,\"a\":2}", OK, 0, nullptr},
        {"arrays nested to the bound", nested_arrays(JSON_CHECK_MAX_DEPTH), OK, 0, nullptr},
        {"objects nested to the bound", nested_objects(JSON_CHECK_MAX_DEPTH), OK, 0, nullptr},
        {"arrays and objects in turn to the bound",
         repeated("[{\"a\":", JSON_CHECK_MAX_DEPTH / 2 - 1) + "[{}]" +
             repeated("}]", JSON_CHECK_MAX_DEPTH / 2 - 1),
         OK, 0, nullptr},

        // Nothing, or more than one value.
        {"empty text", "", BAD, 0, NO_VALUE},
        {"whitespace alone", " \n", BAD, 2, NO_VALUE},
        {"two values", "[1] [2]", BAD, 4, AFTER},
        {"a closing brace too many", "{}}", BAD, 2, AFTER},
        {"a byte order mark", "\xEF\xBB\xBF{}", BAD, 0, NOT_VALUE},
        {"form feed is no JSON whitespace", "\f{}", BAD, 0, NOT_VALUE},
        {"no-break space is no JSON whitespace", "\xC2\xA0{}", BAD, 0, NOT_VALUE},

        // Objects and arrays.
        {"trailing comma in an object", "{\"a\":1,}", BAD, 7, NO_NAME},
        {"trailing comma in an array", "[1,2,]", BAD, 5, NOT_VALUE},
        {"a leading comma", "[,1]", BAD, 1, NOT_VALUE},
        {"members without a comma", "{\"a\":1 \"b\":2}", BAD, 7, NOT_CLOSED_OBJECT},
        {"a name without its colon", "{\"a\" 1}", BAD, 5, "a member name without a colon"},
        {"a bare name", "{a:1}", BAD, 1, NO_NAME},
        {"a name in single quotes", "{'a':1}", BAD, 1, NO_NAME},
        {"a number for a name", "{1:1}", BAD, 1, NO_NAME},
        {"a member without its value", "{\"a\":}", BAD, 5, NOT_VALUE},
        {"an object not closed", "{\"a\":1", BAD, 6, NOT_CLOSED_OBJECT},
        {"an array not closed", "[1", BAD, 2, NOT_CLOSED_ARRAY},
        {"an array with nothing after [", "[", BAD, 1, NO_VALUE},
        {"a bracket closing a brace", "{\"a\":1]", BAD, 6, NOT_CLOSED_OBJECT},
        {"arrays nested past the bound", nested_arrays(JSON_CHECK_MAX_DEPTH + 1), BAD,
         JSON_CHECK_MAX_DEPTH, TOO_DEEP},
        {"objects nested past the bound", nested_objects(JSON_CHECK_MAX_DEPTH + 1), BAD,
         (size_t)JSON_CHECK_MAX_DEPTH * 5, TOO_DEEP},

        // Numbers.
        {"a leading zero", "01", BAD, 1, "a digit after a leading zero"},
        {"a leading zero after a minus", "-01", BAD, 2, "a digit after a leading zero"},
        {"a minus alone", "-", BAD, 1, "a number without digits"},
        {"a plus sign", "+1", BAD, 0, NOT_VALUE},
        {"nothing after the point", "1.", BAD, 2, "no digit after the decimal point"},
        {"nothing before the point", ".5", BAD, 0, NOT_VALUE},
        {"an exponent without digits", "1e", BAD, 2, "no digit in the exponent"},
        {"an exponent with its sign only", "1E+", BAD, 3, "no digit in the exponent"},
        {"hexadecimal", "0x10", BAD, 1, AFTER},
        {"two points", "1.5.2", BAD, 3, AFTER},
        {"NaN", "NaN", BAD, 0, NOT_VALUE},
        {"Infinity", "-Infinity", BAD, 1, "a number without digits"},

        // Literals.
        {"a literal cut short", "tru", BAD, 0, NOT_VALUE},
        {"a literal in capitals", "True", BAD, 0, NOT_VALUE},
        {"a literal too long", "nulll", BAD, 4, AFTER},

        // Strings: quotes, escapes and control characters.
        {"a string not closed", "\"abc", BAD, 4, "a string with no closing quote"},
        {"a string ended by its escape", "\"abc\\\"", BAD, 6, "a string with no closing quote"},
        {"a tab not escaped", "\"a\tb\"", BAD, 2, CONTROL},
        {"a line feed not escaped", "\"a\nb\"", BAD, 2, CONTROL},
        {"a zero byte not escaped", std::string("\"a\0b\"", 5), BAD, 2, CONTROL},
        {"unit separator not escaped", "[\"\x1F\"]", BAD, 2, CONTROL},
        {"an unknown escape", "\"\\x41\"", BAD, 1, "an unknown escape"},
        {"an escaped single quote", "\"\\'\"", BAD, 1, "an unknown escape"},
        {"a capital U escape", "\"\\U00e9\"", BAD, 1, "an unknown escape"},
        {"\\u with two digits", "\"\\u12\"", BAD, 1, "\\u without four hexadecimal digits"},
        {"\\u with a letter past F", "\"\\u12G4\"", BAD, 1, "\\u without four hexadecimal digits"},
        {"a high surrogate alone", "\"\\uD800\"", BAD, 1, HIGH_ALONE},
        {"a high surrogate before a letter", "\"a\\uDBFF\\u0041\"", BAD, 2, HIGH_ALONE},
        {"two high surrogates", "\"\\uD800\\uD800\"", BAD, 1, HIGH_ALONE},
        {"a low surrogate alone", "\"\\uDC00\"", BAD, 1,
         "a low surrogate escape with no high one before it"},

        // Strings: UTF-8.
        {"a continuation byte first", "\"\x80\"", BAD, 1, BAD_LEAD},
        {"an overlong two-byte form", "\"\xC0\xAF\"", BAD, 1, BAD_LEAD},
        {"an overlong two-byte form of 0x7F", "\"\xC1\xBF\"", BAD, 1, BAD_LEAD},
        {"an overlong three-byte form", "\"\xE0\x9F\xBF\"", BAD, 1, ILL_FORMED},
        {"an overlong four-byte form", "\"\xF0\x8F\xBF\xBF\"", BAD, 1, ILL_FORMED},
        {"a surrogate in UTF-8", "\"\xED\xA0\x80\"", BAD, 1, ILL_FORMED},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\"", BAD, 1, ILL_FORMED},
        {"a lead byte past F4", "\"\xF5\x80\x80\x80\"", BAD, 1, BAD_LEAD},
        {"byte FF", "\"a\xFF\"", BAD, 2, BAD_LEAD},
        {"a lead byte before the closing quote", "\"\xC3\"", BAD, 1, ILL_FORMED},
        {"a third byte that is no continuation", "\"a\xE2\x28\xA1\"", BAD, 2, ILL_FORMED},
        {"a fourth byte that is no continuation", "\"\xF0\x9F\x98\"", BAD, 1, ILL_FORMED},
        {"a sequence cut by the end of the text", "\"\xE2\x82", BAD, 1,
         "a UTF-8 sequence cut short"},
        {"Latin-1 for e acute", "{\"name\":\"caf\xE9\"}", BAD, 12, ILL_FORMED},
    };
}

// Uses EXPECT, not ASSERT, so one wrong row does not hide the results of the rows after it.
void expect_verdict(const JsonCheckCase &c, const JsonCheck &got)
{
    EXPECT_EQ(got.valid, c.valid) << c.what;
    if (c.valid) {
        // The message is built only if the comparison fails, so fault is then a text that can be
        // printed.
        EXPECT_EQ(got.fault, nullptr) << c.what << ": " << got.fault << " at " << got.offset;
        return;
    }
    EXPECT_EQ(got.offset, c.offset) << c.what;
    // Compares the characters, not the pointers. If the validator wrongly accepts, a null fault is
    // reported as a mismatch.
    EXPECT_STREQ(got.fault, c.fault) << c.what;
}

TEST(JsonCheck, TextsAcceptedAndRefused)
{
    for (const JsonCheckCase &c : text_cases()) {
        expect_verdict(c, check_json_text((const uint8_t *)c.document.data(), c.document.size()));
    }
}

// Here an empty text is valid, while check_json_text refuses it. Each line is judged alone, so an
// object may not continue past a line feed, yet offsets run on from the first line: the brace at 7
// of a second line that starts at 3 is reported at 10.
TEST(JsonCheck, LinesOfObjectsEachEndedByALineFeed)
{
    // In the last row the outer object is level 1, so the innermost of the JSON_CHECK_MAX_DEPTH
    // arrays is one too deep. Its bracket follows the 5 bytes of {"a": and JSON_CHECK_MAX_DEPTH -
    // 1 other brackets.
    const JsonCheckCase cases[] = {
        {"no bytes are no lines", "", OK, 0, nullptr},
        {"one record", "{\"type\":\"totals\",\"files\":0}\n", OK, 0, nullptr},
        {"records with nested values",
         "{\"type\":\"a\"}\n{\"type\":\"b\",\"n\":[1,{\"x\":null}],\"s\":\"\\u001f\"}\n", OK, 0,
         nullptr},
        {"whitespace around a line's object", " {} \r\n", OK, 0, nullptr},
        {"the only line without its line feed", "{}", BAD, 2, "the last line has no line feed"},
        {"the last line without its line feed", "{}\n{}", BAD, 5, "the last line has no line feed"},
        {"an empty line", "{}\n\n{}\n", BAD, 3, NO_VALUE},
        {"a line feed alone", "\n", BAD, 0, NO_VALUE},
        {"an array for a line", "[]\n", BAD, 0, "a line whose value is not an object"},
        {"a string for a line", "{}\n \"x\"\n", BAD, 4, "a line whose value is not an object"},
        {"an object over two lines", "{\n}\n", BAD, 1, NO_NAME},
        {"two objects on one line", "{}{}\n", BAD, 2, AFTER},
        {"a trailing comma on the second line", "{}\n{\"a\":1,}\n", BAD, 10, NO_NAME},
        {"invalid UTF-8 on the second line", "{}\n{\"a\":\"\xFF\"}\n", BAD, 9, BAD_LEAD},
        {"a text line after the records", "{}\nerror:  oops\n", BAD, 3, NOT_VALUE},
        {"nesting past the bound on a line",
         "{\"a\":" + nested_arrays(JSON_CHECK_MAX_DEPTH) + "}\n", BAD, 5 + JSON_CHECK_MAX_DEPTH - 1,
         TOO_DEEP},
    };
    for (const JsonCheckCase &c : cases) {
        expect_verdict(c, check_json_lines((const uint8_t *)c.document.data(), c.document.size()));
    }
}

} // namespace
