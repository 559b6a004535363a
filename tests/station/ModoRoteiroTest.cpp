/*
 * Writes short command scripts to a temporary file, runs them with runStationScript and checks the
 * return value and the text output. SetUp seeds a SQLite file through the fixture's own
 * connection, closes it and opens the same file through TGlobal_Library, whose connection the
 * scripts then use. A script returns 0 when it runs through with its expectations met, and 1 on a
 * failed expectation, an unknown command or key, a dialog without an answer or an answer left
 * over.
 */
#include "StationFixture.h"

#include "library/U_Global_Library.h"
#include "station/ui/ScriptedMode.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

namespace pcr1::station::test {

// The scripted mode runs the real screen on the library's connection.
class ModoRoteiro : public StationDb {
protected:
    // A real file, since the data has to survive the closing of conn and be found again by the
    // library's connection.
    QString caminhoBanco() override { return dir.filePath(QStringLiteral("host.db")); }
    void SetUp() override {
        StationDb::SetUp();
        lote(11, 1, 10);
        // A second lot makes row 1 and row 2 of the picker different choices.
        lote(12, 2, 5, 1, 2);
        conn.close();
        biblioteca = std::make_unique<TGlobal_Library>();
        biblioteca->setLogFolder(dir.filePath(QStringLiteral("log")));
        auto& c = biblioteca->DBXConnection;
        c.setDriver(QStringLiteral("SQLite"));
        c.setParam(QStringLiteral("Database"), caminhoBanco());
        c.open();
        db::execute(c, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;"));
        // TRUNC drops the time, so both lots carry the database's current day and the scripts can
        // pick them as lots of the day.
        db::execute(c, QStringLiteral("UPDATE VEXOR_PEC.LOTE_ABATE SET DATA = TRUNC(SYSDATE)"));
    }
    // The connection is closed before its owner is destroyed, and both happen before dir removes
    // the folder holding the database and the log.
    void TearDown() override {
        biblioteca->DBXConnection.close();
        biblioteca.reset();
    }
    // Each call overwrites the same script file, so one test can run several scripts; they share
    // the database, and what one changes the next one sees. The open is checked with EXPECT
    // because ASSERT cannot be used in a function that returns int.
    int rodar(const QString& roteiro, QString& saida) {
        const QString caminho = dir.filePath(QStringLiteral("s.txt"));
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(roteiro.toUtf8());
        f.close();
        QTextStream out(&saida);
        return runStationScript(biblioteca->DBXConnection, caminho, out);
    }
    QTemporaryDir dir;
    std::unique_ptr<TGlobal_Library> biblioteca;
};

// Here the answer follows the key that opens the dialog, so the runner has to hand it to a dialog
// already asked for. Step 113 is F2, reached once the lot is chosen; F6 then falls back for lack
// of an ear tag. The empty text after "expect technical" requires that there be no technical
// message.
TEST_F(ModoRoteiro, AnswerOnTheLineAfterTheKeyAndExpectationsHold) {
    QString saida;
    const int r = rodar(QStringLiteral("# the second lot of the day\n"
                                       "key F3\n"
                                       "answer row 2\n"
                                       "expect step 113\n"
                                       "key F6\n"
                                       "expect message É necessário LER O BRINCO antes !\n"
                                       "expect technical \n"
                                       "wait 10\n"),
                        saida);
    EXPECT_EQ(r, 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("passo: 113")));
    EXPECT_TRUE(saida.contains(QStringLiteral("mensagem: É necessário LER O BRINCO antes !")));
    EXPECT_TRUE(saida.endsWith(QStringLiteral("concluído\n")));
}

TEST_F(ModoRoteiro, FailedExpectationsAndUnansweredDialogsFailTheScript) {
    struct Caso {
        const char* roteiro;
        const char* visto;
    };
    // The five scripts all return 1, so the text is what tells the causes apart. The first one
    // expects the wrong message on purpose: F2 without a lot asks for the lot, and the output must
    // quote what was really seen.
    const Caso casos[] = {
        {"key F2\nexpect message outra coisa\n", "visto \"Selecione o Lote para informar o Brinco!\""},
        {"key F3\nexpect step 113\n", "Pesquisa Lote aberto sem resposta"},
        {"key ctrl+shift+D\n", "Alteração Data Abate aberto sem resposta"},
        {"dance\n", "comando desconhecido dance"},
        {"key F13\n", "tecla desconhecida F13"},
    };
    for (const auto& c : casos) {
        QString saida;
        EXPECT_EQ(rodar(QString::fromUtf8(c.roteiro), saida), 1) << c.roteiro;
        EXPECT_TRUE(saida.contains(QString::fromUtf8(c.visto))) << saida.toStdString();
    }
}

// The reverse order: the answer waits in the queue until F3 opens the picker. A read of F5 leads
// to step 116, the code of F5. The typed X, F6 and Enter imitate a wedge reader, and that code
// ends at step 113, F2.
TEST_F(ModoRoteiro, AnswerQueuedBeforeTheKeyAndReadsOfCommands) {
    QString saida;
    const int r = rodar(QStringLiteral("answer row 1\n"
                                       "key F3\n"
                                       "read F5\n"
                                       "expect step 116\n"
                                       "type X\n"
                                       "type F6\n"
                                       "key Enter\n"
                                       "expect step 113\n"),
                        saida);
    EXPECT_EQ(r, 0) << saida.toStdString();
}

// Buttons are clicked by name; a dialog they open with no answer is cancelled and fails the
// script instead of hanging it; an answer left unused fails it too.
TEST_F(ModoRoteiro, ClicksDialogsAndUnusedAnswers) {
    struct Caso {
        const char* roteiro;
        int resultado;
        const char* visto;
    };
    // The first two scripts click the same button and differ only in the queued cancel, which
    // turns a failure into a success. In the fourth, F6 opens no dialog, so its answer is left
    // over; in the last no notice appeared, so the text seen is empty.
    const Caso casos[] = {
        {"click B_CarregarGRF\n", 1, "aberto sem resposta"},
        {"click B_CarregarGRF\nanswer cancel\n", 0, "concluído\n"},
        {"click NaoExiste\n", 1, "nenhum botão NaoExiste para clicar"},
        {"answer ok\nkey F6\n", 1, "resposta nunca usada: ok"},
        {"expect notice algo\n", 1, "esperado notice \"algo\", visto \"\""},
    };
    for (const auto& c : casos) {
        QString saida;
        EXPECT_EQ(rodar(QString::fromUtf8(c.roteiro), saida), c.resultado)
            << c.roteiro << saida.toStdString();
        EXPECT_TRUE(saida.contains(QString::fromUtf8(c.visto))) << c.roteiro << saida.toStdString();
    }
}

} // namespace pcr1::station::test
