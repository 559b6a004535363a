/*
 * Pins how Value compares, recognises one and prints itself: null stands apart from zero and from
 * empty text, and the text forms take a decimal comma and day-first dates.
 */
#include "platform/db/Value.h"

#include <gtest/gtest.h>

using pcr1::Value;

TEST(Value, NullEqualsOnlyNullAndOrdersFirst) {
    EXPECT_EQ(Value(), Value());
    EXPECT_NE(Value(), Value(0));
    // A null QString still gives a Value that differs from the default one, so null must be built
    // with no argument.
    EXPECT_NE(Value(), Value(QString()));
    EXPECT_LT(Value(), Value(-1000000));
    EXPECT_LT(Value(), Value(QStringLiteral("")));
}

TEST(Value, IsOneAcrossWidthsAndTexts) {
    struct Case {
        Value v;
        bool one;
    } cases[] = {
        {Value(1), true},
        {Value(1.0), true},
        {Value::ofInteger(1, Value::Type::Int8), true},
        {Value(QStringLiteral("1")), true},
        {Value(2), false},
        {Value(), false},
        {Value(QStringLiteral("E")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.v.isOne(), c.one) << c.v.debugString().toStdString();
}

TEST(Value, TextFormsUseWorkstationFormats) {
    EXPECT_EQ(Value(1234.5).toString(), QStringLiteral("1234,5"));
    // A whole double prints without a fraction: 17.0 gives 17.
    EXPECT_EQ(Value(17.0).toString(), QStringLiteral("17"));
    EXPECT_EQ(Value(QDate(2024, 5, 17)).toString(), QStringLiteral("17/05/2024"));
    EXPECT_EQ(Value(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 27))).toString(),
              QStringLiteral("17/05/2024 14:03:27"));
}
