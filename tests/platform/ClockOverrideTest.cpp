/*
 * Checks that a ClockOverride fixes both the local and the server time while it lives, and that
 * its destructor restores what was in force before, be it an outer override or the system clock.
 */
#include "platform/os/Clock.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace pcr1;

namespace {

const QDateTime kMorning(QDate(2024, 5, 17), QTime(8, 0, 0));
const QDateTime kNoon(QDate(2024, 5, 17), QTime(12, 0, 0));

// The system clock is back when its reading is near the real time again.
bool systemClock() {
    // The tolerance covers the time between the two readings; the server offset must be exactly 0.
    return qAbs(Clock::localNow().secsTo(QDateTime::currentDateTime())) < 5 &&
           Clock::serverOffsetSeconds() == 0;
}

} // namespace

TEST(ClockOverride, HoldsBothClocksWhileItLivesAndGivesThemBack) {
    ASSERT_TRUE(systemClock());
    {
        const ClockOverride clock(kMorning, 60);
        EXPECT_EQ(Clock::localNow(), kMorning);
        EXPECT_EQ(Clock::serverNow(), kMorning.addSecs(60));
    }
    EXPECT_TRUE(systemClock());
}

TEST(ClockOverride, NestedOverridesUnwindToTheOneOutside) {
    ClockOverride outer(kMorning, 30);
    {
        // With no offset given, server time equals local time; the outer 30 seconds do not carry
        // over.
        ClockOverride inner(kNoon);
        EXPECT_EQ(Clock::localNow(), kNoon);
        EXPECT_EQ(Clock::serverNow(), kNoon);
        inner.set(kNoon.addSecs(5));
        EXPECT_EQ(Clock::localNow(), kNoon.addSecs(5));
    }
    EXPECT_EQ(Clock::localNow(), kMorning);
    EXPECT_EQ(Clock::serverNow(), kMorning.addSecs(30));
}

TEST(ClockOverride, ATestLeftByAnExceptionLeavesNoClockBehind) {
    try {
        // The time comes from a function here: 12:00:00.750 must read as 12:00:00.
        const ClockOverride clock([] { return kNoon.addMSecs(750); });
        // Whole seconds, as the database keeps them.
        EXPECT_EQ(Clock::localNow(), kNoon);
        throw std::runtime_error("falhou no meio");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(systemClock());
}
