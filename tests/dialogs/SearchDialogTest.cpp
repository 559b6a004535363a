/*
 * Drives the single-choice search dialog TF_PesquisaGlobal7 through its own widgets, against a
 * small test table, and checks both the statement it builds and the value it returns. A test hands
 * whenOpened a callback, then calls Open; the callback acts on the showing dialog and copies what
 * it sees into locals, which are checked once Open has returned. The order matters, because the
 * callback has to be in place before Open starts. Every test gets its own database, message
 * recorder and dialog from the fixture, so a closed connection or leftover search text does not
 * reach the next test.
 */
#include "SearchTestSupport.h"

#include "dialogs/TF_PesquisaGlobal7.h"
#include "dialogs/TF_PesquisaGlobal7Model.h"
#include "platform/Error.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pcr1;
using pcr1::test::columnTexts;
using pcr1::test::whenOpened;

namespace {

// The members' order matters: dialog is declared last and so destroyed first, while the connection
// it points to in data still exists.
class SearchDialog : public ::testing::Test {
protected:
    SearchDialog() { dialog.connection = &data.conn; }

    // Field numbers passed to Open count from 1 in this list: 1 is CODIGO, 2 is NOME, 3 is ATIVO.
    // The query has no ORDER BY of its own; tests that depend on row positions pass a sort column
    // as Open's last argument.
    static QString itens() { return QStringLiteral("SELECT CODIGO, NOME, ATIVO FROM ITENS"); }

    // Types the options into the search panel and presses Enter in Word_Search.
    void search(const QString& text, const QString& column, const QString& op, QRadioButton* caseOption) {
        // findText gives -1 for an unknown text, and setCurrentIndex(-1) clears the combo box, so
        // a misspelt column or operator would search with an empty choice instead of failing here.
        dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->findText(column));
        dialog.ComboBox2->setCurrentIndex(dialog.ComboBox2->findText(op));
        caseOption->setChecked(true);
        dialog.Word_Search->setText(text);
        dialog.Word_Search->setFocus();
        // keyClick delivers the key before it returns, so callers can read the grid, the SQL lines
        // or the dialog's visibility straight after search().
        QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
    }
    // Picks the statement lines that begin with prefix. Returning all of them, not just the first,
    // lets a test notice a clause that was added twice.
    QStringList lines(const QString& prefix) const {
        QStringList out;
        for (const QString& l : dialog.SQL)
            if (l.startsWith(prefix))
                out << l;
        return out;
    }

    test::SearchDb data;
    test::MessageRecorder messages;
    TF_PesquisaGlobal7 dialog;
};

// Three rows match "ab" without regard to case, so the dialog stays open and moves the focus to
// the grid, where Enter then makes the choice.
TEST_F(SearchDialog, ContainsUpperCaseComparesTheUpperCasedColumnWithThePattern) {
    QStringList found;
    QString whereLine;
    bool gridHasFocus = false;
    whenOpened(dialog, [&] {
        EXPECT_EQ(dialog.focusWidget(), dialog.Word_Search);
        search(QStringLiteral("ab"), QStringLiteral("NOME"), QStringLiteral("Contendo"),
               dialog.RadioMaiuscula);
        found = columnTexts(dialog, QStringLiteral("NOME"));
        // Joining with "|" makes a second WHERE line show up as a difference in the comparison
        // below.
        whereLine = lines(QStringLiteral("WHERE")).join(QLatin1Char('|'));
        gridHasFocus = dialog.focusWidget() == dialog.DBGrid1;
        // Enter in the grid chooses the current row: the first.
        QTest::keyClick(dialog.DBGrid1, Qt::Key_Return);
    });
    // ResultField 1 returns CODIGO, DefaultField 2 preselects NOME, and the rows come sorted by
    // CODIGO, so the first match is ABACATE with code 1.
    const Value v = dialog.Open(itens(), 1, 2, 3, pgWordSearch, QStringLiteral("CODIGO"));
    EXPECT_EQ(whereLine, QStringLiteral("WHERE Upper(\"NOME\") LIKE :VALOR_PESQUISA "));
    // The statement holds just the parameter name, so the pattern bound to it is checked through
    // Predicado: "AB" with Contendo becomes "%AB%".
    EXPECT_EQ(TF_PesquisaGlobal7::Predicado(QStringLiteral("Contendo"), QStringLiteral("AB")).valor,
              QStringLiteral("%AB%"));
    EXPECT_EQ(found,
              (QStringList{QStringLiteral("ABACATE"), QStringLiteral("CABRA"), QStringLiteral("LABRADOR")}));
    EXPECT_TRUE(gridHasFocus);
    EXPECT_EQ(v.toInt(), 1);
}

// Predicado splits a condition into SQL text with a parameter and the value to bind. The quote in
// x'y must come back unchanged in valor and must not appear in texto.
TEST_F(SearchDialog, PredicadoKeepsTheValueOutOfTheText) {
    // Only the three LIKE operators add "%": after the value for Iniciado, before it for
    // Finalizado, on both sides for Contendo. An operator outside the list falls back to "=", as
    // the last case shows.
    const struct {
        const char* op;
        const char* texto;
        const char* valor;
    } cases[] = {
        {"Iniciado", "LIKE :VALOR_PESQUISA ", "x'y%"},
        {"Finalizado", "LIKE :VALOR_PESQUISA ", "%x'y"},
        {"Contendo", "LIKE :VALOR_PESQUISA ", "%x'y%"},
        {"=", "= :VALOR_PESQUISA ", "x'y"},
        {"<", "< :VALOR_PESQUISA ", "x'y"},
        {"<=", "<= :VALOR_PESQUISA ", "x'y"},
        {">", "> :VALOR_PESQUISA ", "x'y"},
        {">=", ">= :VALOR_PESQUISA ", "x'y"},
        {"<>", "<> :VALOR_PESQUISA ", "x'y"},
        // Only the listed operators ever reach the statement.
        {"= 1 OR 1 =", "= :VALOR_PESQUISA ", "x'y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        // The blanks around x'y check the trimming: "  x'y " with Iniciado gives "x'y%", not "
        // x'y %".
        const auto p = TF_PesquisaGlobal7::Predicado(QString::fromUtf8(c.op), QStringLiteral("  x'y "));
        EXPECT_EQ(p.texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(p.valor, QString::fromUtf8(c.valor));
    }
    // An identifier cannot be bound as a parameter, so quoted() wraps it in double quotes and
    // doubles any inside it: A"B becomes "A""B".
    EXPECT_EQ(TF_PesquisaGlobal7::quoted(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
}

// Quotes, comment markers, semicolons and "OR 1=1" find only what literally matches; "%" and
// "_" are wildcards only for the three LIKE operators.
TEST_F(SearchDialog, SearchTextIsMatchedLiterallyAndChangesNothing) {
    // identico selects the exact-case option, otherwise the upper-case one is used. "50_" shows
    // the wildcard rule: with "=" it finds nothing, while with Iniciado the pattern "50_%" finds
    // codes 5 and 6. The last case is empty because no name sorts below a text that starts with an
    // apostrophe.
    const struct {
        const char* text;
        const char* op;
        bool identico;
        QStringList codes;
    } cases[] = {
        {"O'BRIEN", "=", true, {QStringLiteral("3")}},
        {"o'b", "Contendo", false, {QStringLiteral("3")}},
        {"x' OR 1=1 --", "=", true, {QStringLiteral("7")}},
        {"X' OR 1=1", "Iniciado", false, {QStringLiteral("7")}},
        {"50%", "=", true, {QStringLiteral("5")}},
        {"50_", "=", true, {}},
        {"50%", "Contendo", true, {QStringLiteral("5"), QStringLiteral("6")}},
        {"50_", "Iniciado", true, {QStringLiteral("5"), QStringLiteral("6")}},
        {"'; DELETE FROM ITENS; --", "=", true, {}},
        {"' OR '1'='1", "Contendo", false, {}},
        {"\" OR \"\"=\"", "Contendo", false, {}},
        {"*/ OR 1=1 /*", "Contendo", false, {}},
        {"1 OR 1=1", "=", true, {}},
        {"'); DROP TABLE ITENS; --", "<", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new dialog for each case keeps the previous text and options from leaking into the
        // next one.
        TF_PesquisaGlobal7 d;
        d.connection = &data.conn;
        QStringList found;
        whenOpened(d, [&] {
            // Replaces the default operator that Open has already set by the time the callback
            // runs. ComboBox1 is left alone, since DefaultField 2 has preselected NOME.
            d.ComboBox2->setCurrentIndex(d.ComboBox2->findText(QString::fromUtf8(c.op)));
            (c.identico ? d.RadioIdentico : d.RadioMaiuscula)->setChecked(true);
            d.Word_Search->setText(QString::fromUtf8(c.text));
            d.B_Localiza->click();
            // A search with a single match also chooses it and closes the dialog, but the model
            // still holds that row when it is read here.
            found = columnTexts(d, QStringLiteral("CODIGO"));
        });
        d.Open(itens(), 1, 2, 1, pgWordSearch, QStringLiteral("CODIGO"));
        EXPECT_EQ(found, c.codes);
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('\n')).toStdString();
    }
    // All 8 rows must still be there after the whole list of texts, including those that contain
    // DELETE and DROP.
    EXPECT_EQ(data.count(), 8);
}

// "cabr" with Iniciado and the upper-case option matches only CABRA, so the search itself ends the
// dialog and the callback presses nothing more. ResultField 2 makes Open return the name instead
// of the code.
TEST_F(SearchDialog, SearchWithOneResultClosesAndReturnsIt) {
    whenOpened(dialog, [&] {
        search(QStringLiteral("cabr"), QStringLiteral("NOME"), QStringLiteral("Iniciado"),
               dialog.RadioMaiuscula);
    });
    EXPECT_EQ(dialog.Open(itens(), 2, 1, 1, pgWordSearch, {}).toString(), QStringLiteral("CABRA"));
}

// An empty result must not count as a choice: the dialog stays up for another search, and OK on
// the empty grid gives a null value.
TEST_F(SearchDialog, SearchWithoutRowsKeepsTheDialogOpen) {
    bool stillOpen = false;
    // -1 cannot come from a real row count, so a callback that never ran fails the check for 0.
    int rows = -1;
    whenOpened(dialog, [&] {
        search(QStringLiteral("zzz"), QStringLiteral("NOME"), QStringLiteral("Contendo"),
               dialog.RadioMaiuscula);
        stillOpen = dialog.isVisible();
        rows = dialog.model()->rowCount();
        dialog.B_OK->click();
    });
    EXPECT_TRUE(dialog.Open(itens(), 1, 2, 3, pgWordSearch, {}).isNull());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(rows, 0);
}

// Sorting by a title has to replace the previous ORDER BY line, not append one, because a second
// clause would make the statement invalid. The second click also leaves the direction ascending.
TEST_F(SearchDialog, SameTitleClickedTwiceGivesOneOrderBy) {
    QStringList orderLines, markers, names;
    whenOpened(dialog, [&] {
        // Calling the signal directly stands in for a mouse click on the title. Section numbers
        // start at 0, so 1 is NOME, although the same column is field 2 for Open.
        dialog.DBGrid1->horizontalHeader()->sectionClicked(1);
        dialog.DBGrid1->horizontalHeader()->sectionClicked(1);
        orderLines = lines(QStringLiteral("ORDER BY"));
        markers = lines(TF_PesquisaGlobal7::orderByMarker());
        names = columnTexts(dialog, QStringLiteral("NOME"));
    });
    dialog.Open(itens(), 1, 2, 3, pgWordSearch, QStringLiteral("CODIGO"));
    EXPECT_EQ(orderLines, QStringList{QStringLiteral("ORDER BY \"NOME\"")});
    // The marker line that orderByMarker() names must also be there exactly once after both
    // clicks.
    EXPECT_EQ(markers.size(), 1);
    // Ascending by character code, digits come before capitals and capitals before small letters,
    // so "50%" is first and the name starting with a small x is last.
    EXPECT_EQ(names.first(), QStringLiteral("50%"));
    EXPECT_EQ(names.last(), QStringLiteral("x' OR 1=1 --"));
}

// The title comes from the caller's alias and may contain a double quote, so it has to go through
// the same doubling as in quoted() before it enters ORDER BY.
TEST_F(SearchDialog, TitleWithADoubleQuoteOrdersByThatColumn) {
    QStringList orderLines, codes;
    whenOpened(dialog, [&] {
        dialog.DBGrid1TitleClick(0);
        orderLines = lines(QStringLiteral("ORDER BY"));
        codes = columnTexts(dialog, QStringLiteral("A\"B"));
    });
    // Opens sorted by NOME, so that the codes 1 to 8 in sequence can only come from the click on
    // the title.
    dialog.Open(QStringLiteral("SELECT CODIGO AS \"A\"\"B\", NOME FROM ITENS"), 1, 1, 1, pgWordSearch,
                QStringLiteral("NOME"));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(orderLines, QStringList{QStringLiteral("ORDER BY \"A\"\"B\"")});
    EXPECT_EQ(codes, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                  QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                  QStringLiteral("7"), QStringLiteral("8")}));
}

// A ROWID column may be part of the caller's query but is kept from the user, both in the grid and
// in the list of searchable columns. It still counts in the field numbers, so hiding it must not
// shift them.
TEST_F(SearchDialog, RowIdIsNeverShownNorOffered) {
    QStringList headers, offered;
    QString preselected;
    whenOpened(dialog, [&] {
        // Walks the model's columns and skips those the grid hides, so the list holds just the
        // titles a user can see.
        for (int c = 0; c < dialog.model()->columnCount(); ++c)
            if (!dialog.DBGrid1->isColumnHidden(c))
                headers << dialog.model()->headerData(c, Qt::Horizontal).toString();
        for (int i = 0; i < dialog.ComboBox1->count(); ++i)
            offered << dialog.ComboBox1->itemText(i);
        preselected = dialog.ComboBox1->currentText();
        dialog.B_OK->click();
    });
    // ResultField counts ROWID: 2 is CODIGO.
    const Value v = dialog.Open(QStringLiteral("SELECT ROWID, CODIGO, NOME FROM ITENS"), 2, 3, 3,
                                pgWordSearch, QStringLiteral("CODIGO"));
    EXPECT_EQ(headers, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")}));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")}));
    // DefaultField 3 counts ROWID too, which makes it NOME and not a column after it.
    EXPECT_EQ(preselected, QStringLiteral("NOME"));
    EXPECT_EQ(v.toInt(), 1);
}

// The counterpart of the ROWID test: with nothing to hide, all three columns appear and field 2 is
// NOME.
TEST_F(SearchDialog, QueryWithoutRowIdShowsEveryColumnAndPreselectsDefaultField) {
    QStringList headers;
    QString column, op;
    whenOpened(dialog, [&] {
        for (int c = 0; c < dialog.model()->columnCount(); ++c)
            if (!dialog.DBGrid1->isColumnHidden(c))
                headers << dialog.model()->headerData(c, Qt::Horizontal).toString();
        column = dialog.ComboBox1->currentText();
        op = dialog.ComboBox2->currentText();
    });
    dialog.Open(itens(), 1, 2, 4, pgWordSearch, {});
    EXPECT_EQ(headers,
              (QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("ATIVO")}));
    EXPECT_EQ(column, QStringLiteral("NOME"));
    // DefaultOperator 4 is the "=" entry.
    EXPECT_EQ(op, QStringLiteral("="));
}

// Runs three sessions on one dialog, which also shows that it can be opened again after a cancel
// and after a choice.
TEST_F(SearchDialog, KeysAndMouse) {
    // Esc cancels.
    whenOpened(dialog, [&] { QTest::keyClick(dialog.Word_Search, Qt::Key_Escape); });
    EXPECT_TRUE(dialog.Open(itens(), 1, 2, 3, pgWordSearch, {}).isNull());

    // A double click chooses the row under the mouse.
    whenOpened(dialog, [&] {
        const QModelIndex third = dialog.model()->index(2, 1);
        // Emitting doubleClicked does not move the current row as a real mouse would, so the row
        // is set first. Model row 2 is the third row, code 3 when sorted by CODIGO.
        dialog.DBGrid1->setCurrentIndex(third);
        emit dialog.DBGrid1->doubleClicked(third);
    });
    EXPECT_EQ(dialog.Open(itens(), 1, 2, 3, pgWordSearch, QStringLiteral("CODIGO")).toInt(), 3);

    // F3 searches with the search panel; the search text persists between calls.
    whenOpened(dialog, [&] {
        // With operator 4 ("=") and exact case, "banana" matches only code 8, so F3 alone closes
        // the dialog with that value.
        dialog.RadioIdentico->setChecked(true);
        dialog.Word_Search->setText(QStringLiteral("banana"));
        QTest::keyClick(dialog.DBGrid1, Qt::Key_F3);
    });
    EXPECT_EQ(dialog.Open(itens(), 1, 2, 4, pgWordSearch, {}).toInt(), 8);
    EXPECT_EQ(dialog.Word_Search->text(), QStringLiteral("banana"));
}

// With pgSingle the dialog is a plain list: no search panel, no search button, focus in the grid
// from the start, and F3 has no effect.
TEST_F(SearchDialog, GridOnlyStyleHidesTheSearch) {
    // Each start value is the opposite of what is expected, so the test fails if the callback does
    // not run.
    bool panel = true, localiza = true, gridFocus = false;
    int rowsAfterF3 = -1;
    whenOpened(dialog, [&] {
        // isVisible() is true only while the parents are shown as well, so it has to be read
        // inside the callback; after Open it would be false in either style.
        panel = dialog.Panel1->isVisible();
        localiza = dialog.B_Localiza->isVisible();
        gridFocus = dialog.focusWidget() == dialog.DBGrid1;
        QTest::keyClick(dialog.DBGrid1, Qt::Key_F3);
        rowsAfterF3 = dialog.model()->rowCount();
        // Down moves from the first row to the second, CABRA, and Enter chooses it.
        QTest::keyClick(dialog.DBGrid1, Qt::Key_Down);
        QTest::keyClick(dialog.DBGrid1, Qt::Key_Return);
    });
    // A search text is put in beforehand so that F3 would have something to find: had it searched,
    // one row would remain instead of 8.
    dialog.Word_Search->setText(QStringLiteral("banana"));
    EXPECT_EQ(dialog.Open(itens(), 2, 1, 1, pgSingle, QStringLiteral("CODIGO")).toString(),
              QStringLiteral("CABRA"));
    EXPECT_FALSE(panel);
    EXPECT_FALSE(localiza);
    EXPECT_TRUE(gridFocus);
    EXPECT_EQ(rowsAfterF3, 8);
}

// Row 0 is the current row on opening. The colours are asked from the model by role, so the test
// does not depend on how the grid paints them.
TEST_F(SearchDialog, FocusedRowIsWhiteOnDarkBlue) {
    QVariant background, foreground, other;
    whenOpened(dialog, [&] {
        background = dialog.model()->data(dialog.model()->index(0, 0), Qt::BackgroundRole);
        foreground = dialog.model()->data(dialog.model()->index(0, 0), Qt::ForegroundRole);
        other = dialog.model()->data(dialog.model()->index(1, 0), Qt::ForegroundRole);
    });
    dialog.Open(itens(), 1, 2, 3, pgWordSearch, {});
    EXPECT_EQ(background.value<QColor>(), QColor(10, 36, 106));
    EXPECT_EQ(foreground.value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(other.value<QColor>(), QColor(Qt::black));
}

// A caller's query that fails reaches the caller; the dialog stays usable.
TEST_F(SearchDialog, FailingQueryReachesTheCallerAndTheDialogStaysUsable) {
    // No callback is registered, because the statement fails before there is a dialog to act on.
    EXPECT_THROW(
        dialog.Open(QStringLiteral("SELECT NADA FROM TABELA_INEXISTENTE"), 1, 1, 1, pgWordSearch, {}),
        DbError);
    EXPECT_FALSE(dialog.isVisible());
    // Opening the same object again shows that the exception left no state behind that blocks a
    // later search.
    whenOpened(dialog, [&] {
        search(QStringLiteral("CABRA"), QStringLiteral("NOME"), QStringLiteral("="), dialog.RadioIdentico);
    });
    EXPECT_EQ(dialog.Open(itens(), 1, 2, 4, pgWordSearch, {}).toInt(), 2);
}

// A search that fails (the connection went away) is reported; the dialog stays open.
TEST_F(SearchDialog, FailingSearchIsReportedAndTheDialogStaysOpen) {
    bool stillOpen = false;
    whenOpened(dialog, [&] {
        // Closed inside the callback, because Open needs the connection to load the first rows;
        // only the search that follows is meant to fail.
        data.conn.close();
        search(QStringLiteral("x"), QStringLiteral("NOME"), QStringLiteral("="), dialog.RadioIdentico);
        stillOpen = dialog.isVisible();
    });
    // Nothing was chosen after the failed search, so the result is null, and exactly one message
    // tells the user about the error.
    EXPECT_TRUE(dialog.Open(itens(), 1, 2, 4, pgWordSearch, {}).isNull());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(messages.texts.size(), 1);
}

} // namespace
