/*
 * Checks what opening the library's connection does: the set-up statements it sends, the way a
 * login text becomes connection parameters, and what the errors say. Most tests register a
 * recording driver, open the connection and look at the statements and binds in the script; the
 * last one logs in to a SQLite file instead. The settings path and the registered drivers are
 * shared by the whole process. A test therefore has to install its settings before open() and undo
 * them afterwards, and a script must live as long as the connections that use it.
 */
#include "RecordingBackend.h"

#include "library/LibrarySettings.h"
#include "library/LoginText.h"
#include "library/SessionEntry.h"
#include "library/U_Global_Library.h"
#include "platform/Error.h"

#include "library/U_VEXOR7.h"
#include "tests/fixtures/HostDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;
using pcr1::test::RecordingScript;

namespace {

// Compared as whole strings, so even a change of spacing in the library's SQL fails these tests.
const QString kSetEmpresa = QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:empresa); END;");
const QString kNls = QStringLiteral("BEGIN VEXOR.SET_NLS_PARAMETERS; END;");

// A settings file of the test's own.
class Settings {
public:
    // The file is written and closed before the path is handed over, so the library can't read it
    // half written.
    explicit Settings(const QByteArray& ini) {
        m_path = m_dir.filePath(QStringLiteral("pcr1.ini"));
        QFile f(m_path);
        f.open(QIODevice::WriteOnly);
        f.write(ini);
        f.close();
        LibrarySettings::setFilePathOverride(m_path);
    }
    // The override has to go, because m_dir deletes the file right after this body and later tests
    // would be left with a dead path. The secrets are dropped too, so that one test's role
    // password doesn't reach the next.
    ~Settings() {
        LibrarySettings::setFilePathOverride({});
        LibrarySettings::forgetSecrets();
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

QStringList sqlOf(const RecordingScript& s) {
    QStringList out;
    for (const auto& r : s.statements)
        out << r.sql;
    return out;
}

// Turns the outcome of a call into text that can be compared. Only Error and its subclasses are
// caught; another exception leaves the helper and fails the test.
QString messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(Session, OracleSetUpRunsRoleLanguageAndCompanyInOrder) {
    Settings settings("[Database]\nRolePassword=ABC123XYZ\n");
    // Declared before lib and so destroyed after it, since the backend keeps a reference to the
    // script.
    RecordingScript script;
    test::registerRecordingDriver(QStringLiteral("REC-ORACLE"), script);
    TGlobal_Library lib;
    lib.DBXConnection.setDriver(QStringLiteral("REC-ORACLE"));
    lib.DBXConnection.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("12"));
    lib.DBXConnection.open();

    // The password is spliced into the role statement as a bare word, while the company travels as
    // a bind and leaves the SQL text constant.
    EXPECT_EQ(sqlOf(script), (QStringList{QStringLiteral("SET ROLE VEXOR_USER IDENTIFIED BY ABC123XYZ"), kNls,
                                          kSetEmpresa}));
    EXPECT_EQ(lib.DBXConnection.stats().statements, 3);
    // The parameter is the text "12", but the bind has to be the number 12.0.
    const Value empresa = script.statements.at(2).bind(QStringLiteral("empresa"));
    EXPECT_EQ(empresa.type(), Value::Type::Double);
    EXPECT_EQ(empresa.toDouble(), 12.0);

    // Every connect sets the session up again.
    lib.DBXConnection.close();
    lib.DBXConnection.open();
    // Two connects of three statements each, so index 3 is the role statement of the second one.
    EXPECT_EQ(script.statements.size(), 6u);
    EXPECT_EQ(script.statements.at(3).sql, QStringLiteral("SET ROLE VEXOR_USER IDENTIFIED BY ABC123XYZ"));
}

TEST(Session, OtherBackendsSkipTheRoleAndTakeTheCompanyAsANumber) {
    // A role password is present on purpose: it shows that the dialect, not a missing password,
    // leaves the role statement out.
    Settings settings("[Database]\nRolePassword=ABC123XYZ\n");
    RecordingScript script;
    script.dialect = db::Dialect::SQLite;
    test::registerRecordingDriver(QStringLiteral("REC-SQLITE"), script);
    // The comma is the decimal sign, so "3,5" gives 3.5 while "1.000" isn't accepted and gives 0.
    // Blanks around the number are ignored, but a trailing letter spoils the whole value: "12x"
    // gives 0, not 12.
    const struct {
        const char* company;
        double expected;
    } cases[] = {{"", 0}, {"abc", 0}, {"7", 7}, {" 42 ", 42}, {"3,5", 3.5}, {"1.000", 0}, {"12x", 0}};
    for (const auto& c : cases) {
        // The rows share one script, so the statements of the previous row are removed first.
        script.statements.clear();
        TGlobal_Library lib;
        lib.DBXConnection.setDriver(QStringLiteral("REC-SQLITE"));
        lib.DBXConnection.setParam(QStringLiteral("DEFAULT COMPANY"), QString::fromUtf8(c.company));
        lib.DBXConnection.open();
        ASSERT_EQ(sqlOf(script), (QStringList{kNls, kSetEmpresa})) << c.company;
        // Without a role statement the company is the second statement, at index 1.
        EXPECT_EQ(script.statements.at(1).bind(QStringLiteral("empresa")).toDouble(), c.expected)
            << c.company;
    }
}

TEST(Session, OracleWithoutRolePasswordOrWithAFailingStatementDoesNotConnect) {
    RecordingScript script;
    test::registerRecordingDriver(QStringLiteral("REC-ORACLE2"), script);
    {
        Settings settings("[Database]\n");
        TGlobal_Library lib;
        lib.DBXConnection.setDriver(QStringLiteral("REC-ORACLE2"));
        EXPECT_TRUE(messageOf([&] { lib.DBXConnection.open(); }).contains(QStringLiteral("RolePassword")));
        EXPECT_FALSE(lib.DBXConnection.isOpen());
        // The missing password is noticed before a statement is sent, so the session isn't left
        // half set up.
        EXPECT_TRUE(script.statements.empty());
    }
    {
        // The role statement cannot bind its password, so only a plain word is spliced in.
        Settings settings("[Database]\nRolePassword=\"x; DROP TABLE y\"\n");
        TGlobal_Library lib;
        lib.DBXConnection.setDriver(QStringLiteral("REC-ORACLE2"));
        const QString msg = messageOf([&] { lib.DBXConnection.open(); });
        EXPECT_TRUE(msg.contains(QStringLiteral("inválida"))) << msg.toStdString();
        // The message says that the password is invalid without repeating it.
        EXPECT_FALSE(msg.contains(QStringLiteral("DROP")));
        EXPECT_TRUE(script.statements.empty());
    }
    {
        Settings settings("[Database]\nRolePassword=R0LE\n");
        // The role statement succeeds and the language statement fails. By then the backend is
        // open, so open() has to close it again and still pass on the database's own message.
        script.answer = [](const QString& sql, const std::vector<db::Bind>&) -> db::Result {
            if (sql.contains(QStringLiteral("NLS")))
                throw DbError(QStringLiteral("ORA-06550: SET_NLS_PARAMETERS must be declared"));
            return {};
        };
        TGlobal_Library lib;
        lib.DBXConnection.setDriver(QStringLiteral("REC-ORACLE2"));
        EXPECT_TRUE(messageOf([&] { lib.DBXConnection.open(); }).contains(QStringLiteral("ORA-06550")));
        EXPECT_FALSE(lib.DBXConnection.isOpen());
        script.answer = nullptr;
    }
}

TEST(Session, SetEmpresaBindsTheCodeAsFloatingPointAndNeedsAnOpenConnection) {
    RecordingScript script;
    script.dialect = db::Dialect::PostgreSQL;
    test::registerRecordingDriver(QStringLiteral("REC-PG"), script);
    TGlobal_Library lib;
    // No driver has been chosen yet, and the call must raise an error instead of dropping the
    // company silently.
    EXPECT_THROW(lib.SetEmpresa(3), DbError);
    lib.DBXConnection.setDriver(QStringLiteral("REC-PG"));
    lib.DBXConnection.open();
    // open() has already sent its own company statement; without this the list would hold more
    // than the one from SetEmpresa(5).
    script.statements.clear();
    lib.SetEmpresa(5);
    ASSERT_EQ(sqlOf(script), QStringList{kSetEmpresa});
    EXPECT_EQ(script.statements.at(0).bind(QStringLiteral("empresa")).type(), Value::Type::Double);
    EXPECT_EQ(script.statements.at(0).bind(QStringLiteral("empresa")).toDouble(), 5.0);
}

TEST(Session, LoginTextGoesToTheConnectionParametersInOrder) {
    // Registered drivers outlive the test.
    static RecordingScript script;
    // A dialect other than Oracle sends no role statement, so the settings file below needs no
    // role password.
    script.dialect = db::Dialect::PostgreSQL;
    test::registerRecordingDriver(QStringLiteral("QPSQL"), script);
    QTemporaryDir dir;
    {
        QFile ini(dir.filePath(QStringLiteral("pcr1.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Quoted: QSettings reads an unquoted ";" as the start of a comment.
        ini.write("[Database]\nConnectOptions=\"connect_timeout=3;keepalives_idle=30\"\n");
    }
    LibrarySettings::setFilePathOverride(dir.filePath(QStringLiteral("pcr1.ini")));
    TGlobal_Library lib;
    // One text mixes LF, CR LF and CR. The password keeps its inner equals signs, and the unknown
    // name OTHER is passed over.
    connectWithLoginText(
        lib, "server name=postgresql://db.plant/vexor\nUSER NAME=op\r\npassword=a=b=c\rOTHER=1\n");
    LibrarySettings::setFilePathOverride({});
    // The options come from the settings file, not from the login text, and reach the driver with
    // their semicolon intact.
    EXPECT_EQ(script.openedWith.value(QStringLiteral("CONNECTOPTIONS")),
              QStringLiteral("connect_timeout=3;keepalives_idle=30"));
    EXPECT_EQ(lib.DBXConnection.driver(), QStringLiteral("QPSQL"));
    EXPECT_EQ(script.openedWith.value(QStringLiteral("DATABASE")),
              QStringLiteral("postgresql://db.plant/vexor"));
    EXPECT_EQ(script.openedWith.value(QStringLiteral("USER_NAME")), QStringLiteral("op"));
    EXPECT_EQ(script.openedWith.value(QStringLiteral("PASSWORD")), QStringLiteral("a=b=c"));
    // No company in the login: the session gets company 0.
    EXPECT_EQ(script.openedWith.value(QStringLiteral("DEFAULT COMPANY")), QString());
    // Only the language and company statements, which puts the company at index 1.
    ASSERT_EQ(script.statements.size(), 2u);
    EXPECT_EQ(script.statements.at(1).bind(QStringLiteral("empresa")).toDouble(), 0.0);
    LibrarySettings::forgetSecrets();
}

TEST(Session, BadLoginTextsFailWithAClearMessageAndNeverShowThePassword) {
    // There is no RolePassword in these settings, which is what makes the last row fail.
    Settings settings("[Database]\n");
    QTemporaryDir dir;
    // The file itself contains the password, so an error that quoted its contents would be caught
    // too.
    const QString notDb = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile f(notDb);
        f.open(QIODevice::WriteOnly);
        f.write("this is not a database, it is a text file with the word Segredo9=x in it\n");
    }
    // 131 is odd, so each run of 256 bytes holds every byte value once. The text therefore
    // includes zero bytes and line breaks: i = 2 gives 269 % 256 = 13, a CR.
    QByteArray binary;
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 131 + 7) % 256));
    // The password alone is as long as the limit, so the names in front of it push the text over.
    const QByteArray huge = "SERVER NAME=sqlite:/tmp/x.db\r\nPASSWORD=" + QByteArray(kMaxLoginTextBytes, 'A');

    const struct {
        const char* name;
        QByteArray text;
        const char* expected;
    } cases[] = {
        {"empty", QByteArray(), "SERVER NAME"},
        {"only blanks", "\r\n\r\n  \n", "SERVER NAME"},
        {"binary", binary, ""},
        {"huge", huge, "muito grande"},
        {"missing file", "SERVER NAME=sqlite:/nonexistent/pcr1/x.db\nPASSWORD=Segredo9=x", "não encontrado"},
        {"folder",
         (QStringLiteral("SERVER NAME=sqlite:") + dir.path() + QStringLiteral("\nPASSWORD=Segredo9=x"))
             .toUtf8(),
         "não é um arquivo"},
        {"not a database",
         (QStringLiteral("SERVER NAME=") + notDb + QStringLiteral("\nPASSWORD=Segredo9=x")).toUtf8(),
         "not a database"},
        {"oracle without role", "SERVER NAME=PLANTDB\nPASSWORD=Segredo9=x", "RolePassword"},
    };
    for (const auto& c : cases) {
        TGlobal_Library lib;
        const QString msg = messageOf([&] { connectWithLoginText(lib, c.text); });
        EXPECT_NE(msg, QStringLiteral("<no error>")) << c.name;
        // An empty expected text is contained in any message, so the binary row only requires that
        // the login fails.
        EXPECT_TRUE(msg.contains(QString::fromUtf8(c.expected))) << c.name << ": " << msg.toStdString();
        // Looks for the part before the equals sign, so a message that shows only half of the
        // password fails as well.
        EXPECT_FALSE(msg.contains(QStringLiteral("Segredo9"))) << c.name;
        EXPECT_FALSE(lib.DBXConnection.isOpen()) << c.name;
    }
}

TEST(Session, ADriverMessageThatEchoesThePasswordIsRedacted) {
    Settings settings("[Database]\nRolePassword=R0LE\n");
    static RecordingScript script;
    // The error repeats both the login password and the role password. It is thrown from the
    // backend's open(), before a set-up statement runs.
    script.openError = QStringLiteral("login refused for scott/Tiger=77 and role R0LE");
    test::registerRecordingDriver(QStringLiteral("QOCI"), script);
    TGlobal_Library lib;
    const QString msg = messageOf(
        [&] { connectWithLoginText(lib, "SERVER NAME=PLANT\nUSER NAME=scott\nPASSWORD=Tiger=77\n"); });
    // The rest of the message has to survive, or the user would lose the reason for the failure.
    EXPECT_TRUE(msg.contains(QStringLiteral("login refused"))) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QStringLiteral("Tiger=77"))) << msg.toStdString();
    EXPECT_FALSE(msg.contains(QStringLiteral("R0LE"))) << msg.toStdString();
}

TEST(Session, EmbeddedDatabaseKeepsTheCompanyOfTheLoginAndOfSetEmpresaAcrossReconnects) {
    // Kept in a file because the connections below reach the database by its path, and the data
    // has to outlast close().
    const auto db = std::make_unique<fixtures::HostDb>(fixtures::HostDb::File);
    const struct {
        const char* company;
        int expected;
    } cases[] = {{"3", 3}, {"", 0}, {"abc", 0}};
    for (const auto& c : cases) {
        TGlobal_Library lib;
        connectWithLoginText(lib, "SERVER NAME=sqlite:" + QFile::encodeName(db->path()) +
                                      "\r\nUSER NAME=op\r\n" + "DEFAULT COMPANY=" + QByteArray(c.company) +
                                      "\r\n");
        EXPECT_EQ(CurrentCompany(lib.DBXConnection), c.expected) << c.company;
        // 5 differs from the expected company in each row, so the checks that follow can't pass on
        // the login's value.
        lib.SetEmpresa(5);
        EXPECT_EQ(CurrentCompany(lib.DBXConnection), 5) << c.company;
        // A session opened again (the server dropped it) keeps the company chosen last...
        lib.DBXConnection.close();
        lib.DBXConnection.open();
        // The set-up on reconnect must use 5. If it took the company of the login text again, the
        // first row would fall back to 3 and the user would go on working in another company
        // unnoticed.
        EXPECT_EQ(CurrentCompany(lib.DBXConnection), 5) << c.company;
        // ...and a new login starts from its own.
        connectWithLoginText(lib, "SERVER NAME=sqlite:" + QFile::encodeName(db->path()) +
                                      "\r\nUSER NAME=op\r\n" + "DEFAULT COMPANY=" + QByteArray(c.company) +
                                      "\r\n");
        // The second login is made while the connection is still open, and it has to replace the 5
        // that SetEmpresa left behind.
        EXPECT_EQ(CurrentCompany(lib.DBXConnection), c.expected) << c.company;
    }
}
