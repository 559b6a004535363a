/*
 * Checks the helpers that reproduce Oracle's number and date formatting, date parsing, SUBSTR and
 * month arithmetic. The table-driven tests walk an array of inputs with the expected text and
 * trace the input, so a failing row can be told from its neighbours. The tests share no state that
 * changes, so their order does not matter. Masks, dates and texts that cannot be honoured have to
 * end in DbError, not in a made-up value.
 */
#include "platform/db/OracleFunctions.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::db::oracle;

namespace {

const QString kCommaDecimal = QStringLiteral("NLS_NUMERIC_CHARACTERS=',.'");

TEST(OracleFunctions, ToCharNumberMasks) {
    struct Case {
        double value;
        const char* mask;
        QString nls;
        const char* expected;
    };
    // Without FM the result is padded to the mask's width plus one place for the sign: 999G990D00
    // is 10 characters, so 1.234,50 gets three spaces to reach 11. A value that does not fit once
    // rounded fills that width with #, as 999.996 does when it becomes 1000.00 under 990D00. A
    // negative that rounds to zero loses its sign.
    const Case cases[] = {
        {1234.5, "999G990D00", kCommaDecimal, "   1.234,50"},
        {1234.5, "FM999G990D00", kCommaDecimal, "1.234,50"},
        {1234.5, "999,990.00", QString(), "   1,234.50"},
        {1234.5, "FM999G990D00", QString(), "1,234.50"},
        {12.5, "FM999D99", QString(), "12.5"},
        {12, "FM999D99", QString(), "12."},
        {12, "FM990D00", QString(), "12.00"},
        {0.5, "999D99", QString(), "    .50"},
        {0.5, "990D99", QString(), "   0.50"},
        {0, "999", QString(), "   0"},
        {7, "0000", QString(), " 0007"},
        {-12, "9999", QString(), "  -12"},
        {-0.004, "FM990D00", QString(), "0.00"},
        {2.675, "FM0D00", QString(), "2.68"}, // the decimal it stands for, not the binary below it
        {999.996, "FM9990D00", QString(), "1000.00"},
        {999.996, "990D00", QString(), "#######"},
        {12345, "999", QString(), "####"},
        {1234567.891, "FM9G999G999D99", kCommaDecimal, "1.234.567,89"},
        {42, "TM", QString(), "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
        EXPECT_EQ(toCharNumber(c.value, QString::fromLatin1(c.mask), c.nls).toStdString(), c.expected);
    }
    EXPECT_THROW(toCharNumber(1, QStringLiteral("99X9")), DbError);
    // With one character for both, decimals and groups could not be told apart.
    EXPECT_THROW(toCharNumber(1, QStringLiteral("99"), QStringLiteral("NLS_NUMERIC_CHARACTERS='..'")),
                 DbError);
}

TEST(OracleFunctions, NumberTextIsOraclesDefault) {
    EXPECT_EQ(numberText(12), QStringLiteral("12"));
    EXPECT_EQ(numberText(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(numberText(0.5), QStringLiteral(".5"));
    EXPECT_EQ(numberText(-0.25), QStringLiteral("-.25"));
    // The double sum is slightly above 0.3 (0.30000000000000004), so the text has to be rounded to
    // fewer digits than the binary value would print in full.
    EXPECT_EQ(numberText(0.1 + 0.2), QStringLiteral(".3"));
}

TEST(OracleFunctions, DateMasksBothWays) {
    // Day 7 and month 5 expose swapped fields, hour 14 tells HH24 from HH (02), and the single
    // digits show the zero padding that FM removes.
    const QDateTime d(QDate(2024, 5, 7), QTime(14, 3, 9));
    struct Case {
        const char* mask;
        const char* text;
    };
    const Case cases[] = {
        {"DD/MM/YYYY", "07/05/2024"},
        {"DD/MM/YY HH24:MI:SS", "07/05/24 14:03:09"},
        {"YYYY-MM-DD HH24:MI:SS", "2024-05-07 14:03:09"},
        {"YYYYMMDD", "20240507"},
        {"FMDD/MM/YYYY", "7/5/2024"},
        {"HH:MI", "02:03"},
        {"DD \"de\" MM", "07 de 05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(toCharDate(d, QString::fromLatin1(c.mask)).toStdString(), c.text);
    }
    EXPECT_EQ(toDate(QStringLiteral("07/05/2024 14:03:09"), QStringLiteral("DD/MM/YYYY HH24:MI:SS")), d);
    EXPECT_EQ(toDate(QStringLiteral("20240507"), QStringLiteral("YYYYMMDD")),
              QDateTime(QDate(2024, 5, 7), QTime(0, 0)));
    // With no mask, both the year-first form with a time and DD/MM/YYYY are accepted; a missing
    // time means midnight.
    EXPECT_EQ(toDate(QStringLiteral("2024-05-07 14:03:09")), d);
    EXPECT_EQ(toDate(QStringLiteral("07/05/2024")), QDateTime(QDate(2024, 5, 7), QTime(0, 0)));
    EXPECT_THROW(toDate(QStringLiteral("31/02/2024"), QStringLiteral("DD/MM/YYYY")), DbError);
    EXPECT_THROW(toDate(QStringLiteral("ontem")), DbError);
    EXPECT_THROW(toCharDate(d, QStringLiteral("DD/MON/YYYY")), DbError);
}

TEST(OracleFunctions, SubstrPositionsAsOracle) {
    struct Case {
        double pos;
        std::optional<double> len;
        const char* expected; // nullptr: NULL
    };
    // Position 0 counts as 1, a negative one counts from the end (-2 is 'e'), and fractions are
    // cut, so 2.9 and 2.9 act as 2 and 2. -6 is the first of the six characters; -7 lies before it
    // and gives NULL, as do the lengths 0 and -1.
    const Case cases[] = {
        {0, 3, "abc"},    {1, 3, "abc"},    {2, std::nullopt, "bcdef"}, {-2, std::nullopt, "ef"},
        {-6, 2, "ab"},    {-7, 2, nullptr}, {7, std::nullopt, nullptr}, {2, 0, nullptr},
        {2, -1, nullptr}, {2.9, 2.9, "bc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        const QString r = substr(QStringLiteral("abcdef"), c.pos, c.len);
        if (c.expected)
            EXPECT_EQ(r.toStdString(), c.expected);
        else
            EXPECT_TRUE(r.isNull()) << r.toStdString();
    }
}

TEST(OracleFunctions, MonthArithmetic) {
    auto day = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); };
    EXPECT_DOUBLE_EQ(monthsBetween(day(2024, 5, 17), day(2023, 5, 17)), 12);
    EXPECT_DOUBLE_EQ(monthsBetween(day(2024, 3, 31), day(2024, 2, 29)), 1) << "both last days";
    // One month forward less 15 days of a 31-day month: 1 + (1 - 16) / 31 = 16 / 31.
    EXPECT_NEAR(monthsBetween(day(2024, 5, 1), day(2024, 4, 16)), 16.0 / 31.0, 1e-12);
    EXPECT_NEAR(monthsBetween(day(2024, 1, 1), day(2024, 2, 1)), -1, 1e-12);
    EXPECT_EQ(addMonths(day(2024, 1, 31), 1), day(2024, 2, 29));
    EXPECT_EQ(addMonths(day(2024, 2, 29), 1), day(2024, 3, 31)) << "last day stays last day";
    EXPECT_EQ(addMonths(day(2024, 1, 15), -13), day(2022, 12, 15));
    const QDateTime t(QDate(2024, 5, 17), QTime(14, 3, 9));
    EXPECT_EQ(truncDate(t), day(2024, 5, 17));
    EXPECT_EQ(truncDate(t, QStringLiteral("MM")), day(2024, 5, 1));
    EXPECT_EQ(truncDate(t, QStringLiteral("YYYY")), day(2024, 1, 1));
}

} // namespace
