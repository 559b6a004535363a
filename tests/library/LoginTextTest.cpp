/*
 * Checks how a login text is split into its fields and how a server name selects a database
 * driver. One test feeds raw bytes to parseLoginText, the other feeds server names to
 * chooseBackend, and both compare plain return values. No connection is opened and the tests share
 * no state, so a row can be added to either table without regard to order.
 */
#include "library/LoginText.h"

#include <gtest/gtest.h>

using namespace pcr1;

TEST(LoginText, NamesAnyCaseValueAfterFirstEqualsAnyLineBreak) {
    const struct {
        const char* name;
        // Bytes rather than QString, because decoding is part of the test: \x80 has to come out as
        // the euro sign, as in Windows-1252.
        QByteArray text;
        // QString compares null and empty as equal, so a "" here doesn't tell a missing name from
        // an empty value.
        LoginText expected;
    } cases[] = {
        {"upper, CR LF",
         "SERVER NAME=PLANT\r\nUSER NAME=op\r\nPASSWORD=pw\r\nDEFAULT COMPANY=2\r\n",
         {QStringLiteral("PLANT"), QStringLiteral("op"), QStringLiteral("pw"), QStringLiteral("2")}},
        {"lower case names, LF",
         "server name=PLANT\nuser name=op\npassword=pw\ndefault company=2",
         {QStringLiteral("PLANT"), QStringLiteral("op"), QStringLiteral("pw"), QStringLiteral("2")}},
        {"CR only, mixed case",
         "Server Name=PLANT\rUser Name=op\rPassWord=pw\rDefault Company=2",
         {QStringLiteral("PLANT"), QStringLiteral("op"), QStringLiteral("pw"), QStringLiteral("2")}},
        {"equals in password",
         "SERVER NAME=PLANT\nPASSWORD=a=b==c=\n",
         {QStringLiteral("PLANT"), QStringLiteral(""), QStringLiteral("a=b==c="), QStringLiteral("")}},
        {"first line wins, others ignored",
         "X=1\nSERVER NAME=A\nSERVER NAME=B\nNOEQUALS\n=v\n",
         {QStringLiteral("A"), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}},
        {"blank around name does not match",
         " SERVER NAME=A\nSERVER NAME =B\n",
         {QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}},
        {"value keeps its blanks",
         "PASSWORD= p w \n",
         {QStringLiteral(""), QStringLiteral(""), QStringLiteral(" p w "), QStringLiteral("")}},
        {"8-bit code page",
         "USER NAME=Jo\xe3o\x80\n",
         {QStringLiteral(""), QStringLiteral("João€"), QStringLiteral(""), QStringLiteral("")}},
        {"empty", "", {QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), QStringLiteral("")}},
    };
    for (const auto& c : cases) {
        const LoginText l = parseLoginText(c.text);
        EXPECT_EQ(l.serverName, c.expected.serverName) << c.name;
        EXPECT_EQ(l.userName, c.expected.userName) << c.name;
        EXPECT_EQ(l.password, c.expected.password) << c.name;
        EXPECT_EQ(l.defaultCompany, c.expected.defaultCompany) << c.name;
    }
}

TEST(LoginText, ServerNameChoosesTheBackend) {
    const struct {
        const char* server;
        const char* driver;
        const char* database;
    } cases[] = {
        {"sqlite:/var/lib/pcr1/demo.db", "SQLite", "/var/lib/pcr1/demo.db"},
        {"sqlite:relative/file", "SQLite", "relative/file"},
        {"/home/op/plant.db", "SQLite", "/home/op/plant.db"},
        {"PLANT.DB", "SQLite", "PLANT.DB"},
        {"postgresql://user@host:5432/vexor", "QPSQL", "postgresql://user@host:5432/vexor"},
        {"PRODDB", "QOCI", "PRODDB"},
        {"oracle:PRODDB", "QOCI", "PRODDB"},
        {"10.0.0.5:1521/ORCL", "QOCI", "10.0.0.5:1521/ORCL"},
    };
    for (const auto& c : cases) {
        const BackendChoice b = chooseBackend(QString::fromUtf8(c.server));
        EXPECT_EQ(b.driver, QString::fromUtf8(c.driver)) << c.server;
        EXPECT_EQ(b.database, QString::fromUtf8(c.database)) << c.server;
    }
}
