/*
 * Pins down the exact text that JsonValue and jsonQuote write, what the parser accepts and
 * rejects, and the conversions of TFMXUtils. The writer's form is narrower than JSON requires:
 * most punctuation is escaped and floats become strings. Expected results are therefore compared
 * character by character, and a change in escaping or number format shows up here even if the
 * output is still valid JSON.
 */
#include "integration/JsonText.h"
#include "integration/U_FMXUtils.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::integration;

namespace {

struct StringCase {
    const char* name;
    QString in;
    const char* out;
};

TEST(JsonText, StringsAreEscapedToPureAscii) {
    const StringCase cases[] = {
        {"letters and digits", QStringLiteral("Abc09"), "\"Abc09\""},
        {"space", QStringLiteral("a b"), "\"a\\u0020b\""},
        {"comma", QStringLiteral("a,b"), "\"a\\u002Cb\""},
        {"colon", QStringLiteral("a:b"), "\"a\\u003Ab\""},
        {"e acute upper-case hex", QStringLiteral("é"), "\"\\u00E9\""},
        {"the ten plain punctuation marks", QStringLiteral("!$'()*-.@_"), "\"!$'()*-.@_\""},
        {"quote and backslash", QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
        {"control characters", QStringLiteral("\b\t\n\f\r"), "\"\\b\\t\\n\\f\\r\""},
        {"other control character", QString(QChar(0x01)), "\"\\u0001\""},
        {"slash after <", QStringLiteral("</a>"), "\"\\u003C\\/a\\u003E\""},
        {"slash elsewhere", QStringLiteral("a/b"), "\"a\\u002Fb\""},
        {"euro sign", QStringLiteral("€"), "\"\\u20AC\""},
        {"outside the basic plane: two code units", QString::fromUtf8("\xF0\x9F\x90\x84"),
         "\"\\uD83D\\uDC04\""},
        {"empty", QString(), "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonQuote(c.in), QString::fromLatin1(c.out)) << c.name;
}

TEST(JsonText, NumbersBooleansNullAndStructure) {
    JsonValue o = JsonValue::object();
    // The keys are deliberately out of alphabetical order, so a container that sorts them would
    // fail the comparison.
    o.add(QStringLiteral("z"), JsonValue::integer(17));
    o.add(QStringLiteral("a"), JsonValue::floating(1234.5));
    o.add(QStringLiteral("neg"), JsonValue::floating(-3));
    o.add(QStringLiteral("t"), JsonValue::boolean(true));
    o.add(QStringLiteral("f"), JsonValue::boolean(false));
    o.add(QStringLiteral("n"), JsonValue::null());
    o.add(QStringLiteral("e"), JsonValue::array());
    JsonValue a = JsonValue::array();
    a.append(JsonValue::integer(1)).append(JsonValue::string(QStringLiteral("x")));
    o.add(QStringLiteral("arr"), std::move(a));
    // Members keep insertion order; floats are quoted with two places; no whitespace.
    EXPECT_EQ(o.toJson(), QStringLiteral("{\"z\":17,\"a\":\"1234.50\",\"neg\":\"-3.00\",\"t\":true,"
                                         "\"f\":false,\"n\":null,\"e\":[],\"arr\":[1,\"x\"]}"));
    EXPECT_EQ(JsonValue::object().toJson(), QStringLiteral("{}"));
}

TEST(JsonText, ParseKeepsOrderAndRewritesInTheTextForm) {
    const JsonValue v = JsonValue::parse(
        QStringLiteral(" [ {\"serie\" : \"1 A\", \"chave\":\"x\", \"n\": 5, \"f\": 2.5} ] "));
    EXPECT_EQ(v.toJson(),
              QStringLiteral("[{\"serie\":\"1\\u0020A\",\"chave\":\"x\",\"n\":5,\"f\":\"2.50\"}]"));
    // The parser takes lower-case hex digits, although the writer produces upper-case ones.
    EXPECT_EQ(JsonValue::parse(QStringLiteral("\"\\u00e9\\/\"")).text(), QStringLiteral("é/"));
}

TEST(JsonText, MalformedTextRaisesWithoutCrashing) {
    const char* bad[] = {"",      "[",         "{\"a\":}", "[1,]",  "{\"a\" 1}",
                         "\"abc", "\"\\u12\"", "tru",      "[1] x", "\"\\q\""};
    for (const char* b : bad)
        EXPECT_THROW(JsonValue::parse(QString::fromLatin1(b)), Error) << b;
    // Deep nesting is refused, not a stack overflow.
    EXPECT_THROW(JsonValue::parse(QString(100000, QLatin1Char('['))), Error);
}

TEST(FMXUtils, HexConversions) {
    // Two digits per character, with a leading zero for the line feed (0A); a character above FF,
    // such as the euro sign, takes four.
    EXPECT_EQ(TFMXUtils::StringToHex(QStringLiteral("A\né")), QStringLiteral("410AE9"));
    EXPECT_EQ(TFMXUtils::StringToHex(QStringLiteral("€")), QStringLiteral("20AC"));
    // The first character is dropped: made for the four digits of an escape.
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("00E9")), QStringLiteral("é"));
    // The pairs 41 42 43 stand for A, B and C, and the A is dropped.
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("414243")), QStringLiteral("BC"));
    // 300 digits make 150 pairs, or 149 characters after the drop, yet the expected size is 100:
    // longer results are cut there.
    EXPECT_EQ(TFMXUtils::HexToString(QString(300, QLatin1Char('4'))).size(), 100);
    // The bad digit sits in the pair that would be dropped, and it still raises.
    EXPECT_THROW(TFMXUtils::HexToString(QStringLiteral("0G")), Error);
}

TEST(FMXUtils, ReplaceHexToString) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("caf\\u00E9"), QStringLiteral("café")},
        {QStringLiteral("\\u20AC"), QString(QChar(0xAC))}, // only the last two digits count
        {QStringLiteral("a\\u0020b\\u0020c\\u002C"), QStringLiteral("a b c,")},
        {QStringLiteral("\\u00e9"), QStringLiteral("é")},
        {QStringLiteral("no escapes"), QStringLiteral("no escapes")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFMXUtils::ReplaceHexToString(c.in), c.out) << qPrintable(c.in);
    // An escape needs four hex digits; a short or non-hex one raises instead of staying in the
    // text as it was.
    EXPECT_THROW(TFMXUtils::ReplaceHexToString(QStringLiteral("x\\u00")), Error);
    EXPECT_THROW(TFMXUtils::ReplaceHexToString(QStringLiteral("\\uZZZZ")), Error);
}

TEST(FMXUtils, CommaTextAndAccents) {
    EXPECT_EQ(TFMXUtils::ReplaceCommaText(QStringLiteral("\"a\",\"b\"")), QStringLiteral("a,b"));
    EXPECT_EQ(TFMXUtils::RemoveAcento(QStringLiteral("Ação Pé Índio ñ ü")),
              QStringLiteral("Acao Pe Indio n u"));
    // A character with no unaccented equivalent becomes one question mark, so the length is kept.
    EXPECT_EQ(TFMXUtils::RemoveAcento(QStringLiteral("€ß")), QStringLiteral("??"));
}

} // namespace
