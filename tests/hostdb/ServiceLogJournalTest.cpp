// The integration log's journal on the embedded database: the lines a station had not yet written
// to the table when it stopped reach the table at the next connection, once, and only lines a gone
// station left are taken.

#include "hostdb/ServiceLogJournal.h"
#include "platform/db/Query.h"
#include "tests/fixtures/HostDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pcr1;
using fixtures::HostDb;
using hostdb::ServiceLogJournal;

namespace {

QJsonArray line(const QString& situacao, const QString& mensagem) {
    return QJsonArray{11,
                      QStringLiteral("17/05/2024  14:03:27"),
                      QStringLiteral("Lote 1-1 - Sequêncial 1"),
                      11,
                      situacao,
                      QStringLiteral("{\"v_nr_sequencial\":1}"),
                      QJsonValue(QJsonValue::Null),
                      mensagem};
}

const QString kLog = QStringLiteral("SELECT COUNT(*) N FROM VEXOR_MAT.INTEGRACAO_LOG");

class LogJournal : public ::testing::Test {
protected:
    // Runs `station` in a child process on a connection of its own; the child stops dead after it,
    // in whatever transaction it left open.
    template <typename Fn> void stationThatStops(Fn station) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            db::Connection c;
            HostDb::configure(c, db.path());
            c.open();
            c.startTransaction();
            station(c);
            std::_Exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
    }
    QStringList journals() const {
        const QFileInfo f(db.path());
        return f.dir().entryList({f.fileName() + QStringLiteral("-servicelog-*.journal")}, QDir::Files);
    }
    int count(db::Connection& c, const QString& sql = kLog) { return db::selectValue(c, sql).toInt(); }
    void writeLine(db::Connection& c, const QJsonArray& values, const QString& record) {
        db::Query q(c,
                    QStringLiteral("BEGIN vexor_mat.pkg_integracao_log.inserir_log_ecotrace(:r, :d, :i, :c, "
                                   ":s, :e, :t, :m, :registro); END;"));
        const char* names[] = {"r", "d", "i", "c", "s", "e", "t", "m"};
        for (int k = 0; k < 8; ++k) {
            if (values.at(k).isNull())
                q.bindNull(QString::fromLatin1(names[k]), db::FieldType::Text);
            else if (values.at(k).isDouble())
                q.bind(QString::fromLatin1(names[k]), Value(values.at(k).toInt()));
            else
                q.bind(QString::fromLatin1(names[k]), Value(values.at(k).toString()));
        }
        q.bind(QStringLiteral("registro"), Value(record));
        q.execute();
    }
    HostDb db{HostDb::File};
};

// What a station had written to its journal when it stopped, and what the next start finds.
TEST_F(LogJournal, NextConnectionWritesTheLinesAStoppedStationLeft) {
    struct Case {
        const char* name;
        std::vector<const char*> events; // in order, all on one record
        int rows;
        const char* situacao;
    } cases[] = {
        {"request sent, no answer", {"enviado"}, 1, "Falha na Execução"},
        {"answer journalled, transaction still open", {"enviado", "linha"}, 1, "Executada"},
        {"line without a request (a payload that could not be built)", {"linha"}, 1, "Executada"},
        {"answer that writes no line", {"enviado", "sem-linha"}, 0, nullptr},
        {"line already in the table", {"linha", "gravado"}, 0, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        db.connection().execute(QStringLiteral("DELETE FROM VEXOR_MAT.INTEGRACAO_LOG"));
        stationThatStops([&](db::Connection& c) {
            ServiceLogJournal* j = ServiceLogJournal::of(c);
            const QString r = ServiceLogJournal::newRecord();
            for (const char* e : k.events) {
                const bool answer = !qstrcmp(e, "linha");
                j->write(r, e,
                         answer ? line(QStringLiteral("Executada"), QStringLiteral("ok"))
                                : line(QStringLiteral("Falha na Execução"), QStringLiteral("sem resposta")));
            }
        });
        ASSERT_EQ(journals().size(), qsizetype(1)) << "the stopped station's journal stays behind";
        auto next = db.openConnection();
        EXPECT_EQ(count(*next), k.rows);
        EXPECT_TRUE(journals().isEmpty()) << qPrintable(journals().join(QLatin1Char(' ')));
        if (k.situacao) {
            db::Query q(*next, QStringLiteral("SELECT * FROM VEXOR_MAT.INTEGRACAO_LOG"));
            q.open();
            EXPECT_EQ(q.field(QStringLiteral("SITUACAO")).toString(), QString::fromUtf8(k.situacao));
            EXPECT_EQ(q.field(QStringLiteral("DATA_HORA")).toDateTime(),
                      QDateTime(QDate(2024, 5, 17), QTime(14, 3, 27)));
            EXPECT_EQ(q.field(QStringLiteral("IDENTIFICADOR")).toString(),
                      QStringLiteral("Lote 1-1 - Sequêncial 1"));
            EXPECT_TRUE(q.field(QStringLiteral("JSON_RETORNO")).isNull());
        }
    }
}

// The station had called the routine inside its registration (the row waits for the lock) and
// stopped before the registration ended: the registration is gone, the line is not. A replay cut
// short after writing (the journal is still there) writes nothing twice.
TEST_F(LogJournal, LineOfARegistrationThatNeverEndedIsWrittenOnce) {
    stationThatStops([&](db::Connection& c) {
        c.execute(
            QStringLiteral("INSERT INTO VEXOR_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (9, 'X')"));
        const QString r = ServiceLogJournal::newRecord();
        ServiceLogJournal::of(c)->write(r, "linha", line(QStringLiteral("Executada"), QStringLiteral("ok")));
        writeLine(c, line(QStringLiteral("Executada"), QStringLiteral("ok")), r);
    });
    const QStringList left = journals();
    ASSERT_EQ(left.size(), qsizetype(1));
    const QString path = QFileInfo(db.path()).dir().filePath(left.first());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray kept = f.readAll();
    f.close();

    auto next = db.openConnection();
    EXPECT_EQ(count(*next), 1);
    EXPECT_EQ(
        count(*next, QStringLiteral("SELECT COUNT(*) N FROM VEXOR_FIS.EMPRESA WHERE CODIGO_EMPRESA = 9")), 0);
    // As if that replay had stopped before removing the journal.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kept);
    f.close();
    auto another = db.openConnection();
    EXPECT_EQ(count(*another), 1);
    EXPECT_TRUE(journals().isEmpty());
}

// A journal whose station is still at work is its own: another connection (of this process or any
// other) leaves it alone. Once its lines are in the table it is emptied, and it goes with the
// station.
TEST_F(LogJournal, LiveStationsJournalIsLeftToItAndEmptiedOnceWritten) {
    db::Connection& c = db.connection();
    ServiceLogJournal* j = ServiceLogJournal::of(c);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(ServiceLogJournal::of(*db.openConnection()), j) << "one journal per process and database";
    const QString r = ServiceLogJournal::newRecord();
    c.startTransaction();
    ASSERT_TRUE(j->write(r, "enviado", line(QStringLiteral("Falha na Execução"), QStringLiteral("x"))));
    ASSERT_TRUE(j->write(r, "linha", line(QStringLiteral("Executada"), QStringLiteral("ok"))));
    writeLine(c, line(QStringLiteral("Executada"), QStringLiteral("ok")), r);
    auto other = db.openConnection();
    EXPECT_EQ(count(*other), 0);
    EXPECT_GT(QFileInfo(j->path()).size(), 0);
    c.rollback();
    EXPECT_EQ(count(*other), 1);
    EXPECT_EQ(QFileInfo(j->path()).size(), 0);
    EXPECT_EQ(journals().size(), qsizetype(1));
}

TEST_F(LogJournal, NoJournalForADatabaseInMemory) {
    HostDb memory;
    EXPECT_EQ(ServiceLogJournal::of(memory.connection()), nullptr);
}

} // namespace
