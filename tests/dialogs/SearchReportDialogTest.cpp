/*
 * Tests the report variant of the search dialog, which can return several rows, and the functions
 * that create, destroy and demonstrate the search dialogs. Input goes into the record
 * parametrosPesquisa before Open, which returns an optional list: no value when cancelled or
 * refused, otherwise the chosen codes, possibly none. Open puts the record back to its defaults,
 * so a test fills it again before each call. As in the tests of the single-choice dialog, a
 * whenOpened callback works the widgets while Open runs, and its findings are checked afterwards.
 * The demo test runs the real demo queries on a generated plant.
 */
#include "SearchTestSupport.h"

#include "dialogs/SearchDemo.h"
#include "dialogs/TF_PesquisaGlobal7Model.h"
#include "dialogs/TF_PesquisaGlobal7Report.h"
#include "platform/Error.h"
#include "platform/os/Clock.h"

#include "tests/fixtures/HostDb.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

using namespace pcr1;
using pcr1::test::columnTexts;
using pcr1::test::whenOpened;

namespace {

// dialog is the last member, so it goes away before the database whose connection it uses.
class SearchReportDialog : public ::testing::Test {
protected:
    SearchReportDialog() { dialog.connection = &data.conn; }

    // Result columns count from 0 here: SEL, CODIGO, DESCRICAO, ATIVO. SEL is a constant 0, so
    // every row starts unchecked. The query brings its own ORDER BY, which ties row numbers to
    // codes: with all rows loaded, row 3 is code 4.
    static QString selQuery() {
        return QStringLiteral("SELECT 0 AS SEL, CODIGO, NOME AS DESCRICAO, ATIVO FROM ITENS ORDER BY CODIGO");
    }
    // The record's state after Open, whether it returned a list, was cancelled or refused the
    // query. Without the reset, the settings of one caller would carry over to the next.
    // dialog.ResultField is a separate member and is not covered here.
    void expectReset() {
        const TParametrosPesquisa& p = dialog.parametrosPesquisa;
        EXPECT_TRUE(p.Sql.isEmpty());
        EXPECT_EQ(p.ResultField.toInt(), 1);
        EXPECT_EQ(p.DefaultField.toInt(), 2);
        EXPECT_EQ(p.DefaultOperator.toInt(), 3);
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
        EXPECT_EQ(p.Style, pgWordSearch);
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
    }
    // Ticks a row through the model, as the grid's check box would. The row is a position in the
    // rows loaded at that moment, so the Ativo and Inativo boxes must be set before calling it.
    void check(int row) {
        dialog.model()->setData(dialog.model()->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    }
    // The SEL texts in row order: "1" for a checked row, "0" for an unchecked one.
    QStringList sel() const { return columnTexts(dialog, QStringLiteral("SEL")); }

    test::SearchDb data;
    test::MessageRecorder messages;
    TF_PesquisaGlobal7Report dialog;
};

// Follows a whole multiple selection: open, widen the filter, tick two rows, press OK, and receive
// their codes.
TEST_F(SearchReportDialog, MultipleSelectionReturnsTheChosenRows) {
    QList<bool> hidden;
    QStringList offered, codes;
    QString checkHeader;
    QVariant inactiveColour, activeColour, focused;
    bool buttons = false, filter = false;
    whenOpened(dialog, [&] {
        for (int c = 0; c < TF_PesquisaGlobal7Report::kGridColumns; ++c)
            hidden << dialog.DBGrid1->isColumnHidden(c);
        for (int i = 0; i < dialog.ComboBox1->count(); ++i)
            offered << dialog.ComboBox1->itemText(i);
        checkHeader = dialog.model()->headerData(0, Qt::Horizontal).toString();
        buttons = dialog.pnlMultiplasSelecao->isVisible();
        filter = dialog.pnlAtivo->isVisible();
        // Both situations: LABRADOR (row 3) is inactive and drawn in red.
        dialog.chkInativos->setChecked(true);
        codes = columnTexts(dialog, QStringLiteral("CODIGO"));
        inactiveColour = dialog.model()->data(dialog.model()->index(3, 2), Qt::ForegroundRole);
        activeColour = dialog.model()->data(dialog.model()->index(1, 2), Qt::ForegroundRole);
        focused = dialog.model()->data(dialog.model()->index(0, 2), Qt::BackgroundRole);
        // With both situations loaded, rows 1 and 3 are codes 2 and 4. On the active rows alone
        // (1, 2, 3, 5, 6, 7), row 3 would be code 5.
        check(1);
        check(3);
        dialog.B_OK->click();
    });
    dialog.parametrosPesquisa.Sql = selQuery();
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const auto list = dialog.Open();
    ASSERT_TRUE(list.has_value());
    // ResultField 0: column 1 of the result.
    EXPECT_EQ(*list, (QStringList{QStringLiteral("2"), QStringLiteral("4")}));
    // Of the grid's 11 columns only SEL, CODIGO and DESCRICAO are shown. ATIVO, at index 3, is
    // hidden because it serves the filter and the colour, and the remaining columns have no data.
    EXPECT_EQ(hidden, (QList<bool>{false, false, false, true, true, true, true, true, true, true, true}));
    // Neither the check column nor ATIVO is offered as a column to search in.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO")}));
    EXPECT_TRUE(checkHeader.isEmpty());
    EXPECT_TRUE(buttons);
    EXPECT_TRUE(filter);
    EXPECT_EQ(codes.size(), 8);
    EXPECT_EQ(inactiveColour.value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(activeColour.value<QColor>(), QColor(Qt::black));
    // The current row has the same dark blue background as in the single-choice dialog.
    EXPECT_EQ(focused.value<QColor>(), QColor(10, 36, 106));
    expectReset();
}

// Codes 4 and 8 are the inactive rows. On opening only the six active ones are loaded, and the two
// boxes decide which are loaded afterwards.
TEST_F(SearchReportDialog, OpensOnActiveRowsAndTheBoxesFilter) {
    QStringList onShow, inactive;
    whenOpened(dialog, [&] {
        onShow = columnTexts(dialog, QStringLiteral("CODIGO"));
        // Inativos is ticked before Ativos is cleared. The other way round both would be off for a
        // moment, which brings up the warning instead of a new result.
        dialog.chkInativos->setChecked(true);
        dialog.chkAtivos->setChecked(false);
        inactive = columnTexts(dialog, QStringLiteral("CODIGO"));
    });
    dialog.parametrosPesquisa.Sql = selQuery();
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    // The callback chooses nothing, so no list comes back, and the record must be reset all the
    // same.
    EXPECT_FALSE(dialog.Open().has_value());
    EXPECT_EQ(onShow, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                   QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")}));
    EXPECT_EQ(inactive, (QStringList{QStringLiteral("4"), QStringLiteral("8")}));
    expectReset();
}

// Uses the three buttons one after the other on all 8 rows and ends with a double click that makes
// the choice.
TEST_F(SearchReportDialog, SelectionButtons) {
    QStringList all, none, inverted, afterDoubleClick;
    int current = -1;
    std::optional<QStringList> list;
    whenOpened(dialog, [&] {
        dialog.chkInativos->setChecked(true);
        // Puts the current row at 2 so that the check further down can tell whether the buttons,
        // which go through all rows, leave it where it was.
        dialog.DBGrid1->setCurrentIndex(dialog.model()->index(2, 1));
        dialog.b_SelecionarTodos->click();
        all = sel();
        dialog.b_DesmarcarTodos->click();
        none = sel();
        // One ticked row gives the inversion both directions to prove: row 0 goes from 1 to 0, the
        // other seven from 0 to 1.
        check(0);
        dialog.b_InverterSelecao->click();
        inverted = sel();
        current = dialog.model()->currentRow();
        // Clears the inverted marks, so that only row 4 and the double-clicked row 2 are in the
        // result.
        dialog.b_DesmarcarTodos->click();
        check(4);
        // A double click marks its row and chooses.
        emit dialog.DBGrid1->doubleClicked(dialog.model()->index(2, 1));
    });
    dialog.parametrosPesquisa.Sql = selQuery();
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    list = dialog.Open();
    EXPECT_EQ(all, QStringList(8, QStringLiteral("1")));
    EXPECT_EQ(none, QStringList(8, QStringLiteral("0")));
    EXPECT_EQ(inverted, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"),
                                     QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                                     QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(current, 2);
    ASSERT_TRUE(list.has_value());
    // The codes come in row order, not in the order of marking: row 4 was ticked first, yet its
    // code 5 follows code 3.
    EXPECT_EQ(*list, (QStringList{QStringLiteral("3"), QStringLiteral("5")}));
}

// With neither box ticked there is no situation left to load, so the dialog shows a message and
// keeps the six rows it had.
TEST_F(SearchReportDialog, UncheckingBothSituationsWarnsAndKeepsTheGrid) {
    QStringList before, after;
    whenOpened(dialog, [&] {
        before = columnTexts(dialog, QStringLiteral("CODIGO"));
        dialog.chkAtivos->setChecked(false);
        after = columnTexts(dialog, QStringLiteral("CODIGO"));
    });
    dialog.parametrosPesquisa.Sql = selQuery();
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialog.Open();
    EXPECT_EQ(messages.texts,
              QStringList{QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
    EXPECT_EQ(before.size(), 6);
    EXPECT_EQ(after, before);
}

// More result columns than the grid has: none, without a message; the record is reset.
TEST_F(SearchReportDialog, MoreColumnsThanTheGridReturnsNone) {
    // The grid has 11 columns and the first is for the check box. Without multiple selection the
    // query may therefore fill 10; with it, SEL takes the check column and 11 fit. The cases lie
    // on both sides of each limit.
    const struct {
        bool multi;
        int columns;
        bool opens;
    } cases[] = {{false, 11, false}, {true, 12, false}, {false, 10, true}, {true, 11, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        QStringList cols = {QStringLiteral("CODIGO")};
        if (c.multi)
            cols.prepend(QStringLiteral("0 AS SEL"));
        // Fills up to the wanted number with copies of NOME. The index is part of the alias, so
        // every column has its own name: for 10 columns without SEL, CODIGO is followed by C1 to
        // C9.
        for (int i = int(cols.size()); i < c.columns; ++i)
            cols << QStringLiteral("NOME AS C%1").arg(i);
        bool opened = false;
        whenOpened(dialog, [&] {
            opened = true;
            dialog.B_OK->click();
        });
        // CODIGO < 3 leaves two rows. A single row would close the dialog by itself on showing.
        dialog.parametrosPesquisa.Sql =
            QStringLiteral("SELECT %1 FROM ITENS WHERE CODIGO < 3").arg(cols.join(QStringLiteral(", ")));
        dialog.parametrosPesquisa.utilizaMultiplasSelecao = c.multi;
        const auto list = dialog.Open();
        EXPECT_EQ(list.has_value(), c.opens);
        EXPECT_EQ(opened, c.opens);
        expectReset();
    }
    EXPECT_TRUE(messages.texts.isEmpty());
}

// The record gets values that differ from its defaults, so the reset after Esc has something to
// undo.
TEST_F(SearchReportDialog, CancelReturnsNoneAndResetsTheRecord) {
    whenOpened(dialog, [&] { QTest::keyClick(dialog.Word_Search, Qt::Key_Escape); });
    dialog.parametrosPesquisa.Sql = selQuery();
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    dialog.parametrosPesquisa.DefaultField = 1;
    dialog.parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ativo");
    EXPECT_FALSE(dialog.Open().has_value());
    expectReset();
}

// No callback is needed: a result of exactly one row is chosen as the dialog shows, and Open
// returns without any input.
TEST_F(SearchReportDialog, OneRowClosesAtOnceOnShowing) {
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT CODIGO, NOME FROM ITENS WHERE CODIGO = 2");
    const auto list = dialog.Open();
    ASSERT_TRUE(list.has_value());
    // Without multiple selection the query has no SEL, so ResultField 0 is the first column,
    // CODIGO.
    EXPECT_EQ(*list, QStringList{QStringLiteral("2")});
    expectReset();
}

// Without multiple selection the answer is a list with one entry, taken from the current row. The
// check column and the selection buttons stay hidden, and there is no situation filter, since the
// result has no ATIVO column.
TEST_F(SearchReportDialog, SingleSelectionReturnsTheCurrentRow) {
    QString column;
    bool checkColumnHidden = false, buttons = true, filter = true;
    whenOpened(dialog, [&] {
        column = dialog.ComboBox1->currentText();
        checkColumnHidden = dialog.DBGrid1->isColumnHidden(0);
        buttons = dialog.pnlMultiplasSelecao->isVisible();
        filter = dialog.pnlAtivo->isVisible();
        // Exact case matters here: the name "banana" has only small letters and must not match
        // "A".
        dialog.RadioIdentico->setChecked(true);
        dialog.Word_Search->setText(QStringLiteral("A"));
        QTest::keyClick(dialog.Word_Search, Qt::Key_Return);
        QTest::keyClick(dialog.DBGrid1, Qt::Key_Down);
        QTest::keyClick(dialog.DBGrid1, Qt::Key_Return);
    });
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT NOME, CODIGO FROM ITENS ORDER BY CODIGO");
    dialog.parametrosPesquisa.DefaultField = 1;
    // Counts from 0, unlike DefaultField in the record: 1 is CODIGO, while DefaultField 1 is NOME.
    dialog.ResultField = 1;
    const auto list = dialog.Open();
    ASSERT_TRUE(list.has_value());
    // ABACATE, CABRA, LABRADOR contain "A": the second is CABRA, code 2.
    EXPECT_EQ(*list, QStringList{QStringLiteral("2")});
    EXPECT_EQ(column, QStringLiteral("NOME"));
    EXPECT_TRUE(checkColumnHidden);
    EXPECT_FALSE(buttons);
    EXPECT_FALSE(filter);
    // Open does not restore this member together with the record, so the test sets it back itself.
    dialog.ResultField = 0;
}

// The search condition and the situation filter end up in one statement. The typed text must still
// match only the name that equals it, code 7, and leave the table's 8 rows alone.
TEST_F(SearchReportDialog, HostileSearchTextWithTheActiveFilter) {
    QStringList found;
    whenOpened(dialog, [&] {
        dialog.chkInativos->setChecked(true);
        dialog.RadioIdentico->setChecked(true);
        dialog.ComboBox2->setCurrentIndex(dialog.ComboBox2->findText(QStringLiteral("=")));
        dialog.Word_Search->setText(QStringLiteral("x' OR 1=1 --"));
        dialog.B_Localiza->click();
        found = columnTexts(dialog, QStringLiteral("CODIGO"));
    });
    dialog.parametrosPesquisa.Sql = selQuery();
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const auto list = dialog.Open();
    EXPECT_EQ(found, QStringList{QStringLiteral("7")});
    ASSERT_TRUE(list.has_value());
    // Nothing was ticked: a search that leaves a single row chooses it, in multiple selection too.
    EXPECT_EQ(*list, QStringList{QStringLiteral("7")});
    EXPECT_EQ(data.count(), 8);
}

// A query that only mentions the word (a table, a condition) gets no active filter.
TEST_F(SearchReportDialog, ActiveColumnIsTakenOnlyWhenTheResultHasIt) {
    // Both start values are the opposite of the expected ones, so a callback that did not run
    // would be noticed.
    bool filterWithColumn = false, filterWithoutColumn = true;
    whenOpened(dialog, [&] { filterWithColumn = dialog.pnlAtivo->isVisible(); });
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT CODIGO, NOME, ATIVO FROM ITENS");
    dialog.Open();
    whenOpened(dialog, [&] { filterWithoutColumn = dialog.pnlAtivo->isVisible(); });
    // ATIVO appears only in the condition. Filtering on it by name alone would refer to a column
    // that the result lacks.
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT CODIGO, NOME FROM ITENS WHERE ATIVO = 1");
    dialog.Open();
    EXPECT_TRUE(filterWithColumn);
    EXPECT_FALSE(filterWithoutColumn);
    EXPECT_TRUE(messages.texts.isEmpty());
}

// A failing query, and one without rows: none or an empty list, no message, a usable dialog.
TEST_F(SearchReportDialog, FailingQueryAndNoRows) {
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT NADA FROM TABELA_INEXISTENTE");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Unlike the single-choice dialog, which passes DbError on to its caller, this one answers a
    // failing query with no value.
    EXPECT_FALSE(dialog.Open().has_value());
    expectReset();

    bool open = false;
    whenOpened(dialog, [&] {
        open = dialog.isVisible() && dialog.model()->rowCount() == 0;
        // With no rows, the select button and a double click on an invalid index have nothing to
        // mark and must do no harm.
        dialog.b_SelecionarTodos->click();
        emit dialog.DBGrid1->doubleClicked(QModelIndex());
        dialog.B_OK->click();
    });
    dialog.parametrosPesquisa.Sql = QStringLiteral("SELECT 0 AS SEL, CODIGO, NOME FROM ITENS WHERE 1 = 0");
    dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const auto list = dialog.Open();
    EXPECT_TRUE(open);
    // An empty list differs from no value: the user confirmed, but there was nothing to choose.
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(messages.texts.isEmpty());
}

// The application shares one dialog of each kind through two global pointers. This follows them
// from creation, through a repeated creation, to destruction.
TEST(SearchDialogsLifetime, CreatedOnceAndDestroyedWithTheirGlobalsCleared) {
    createSearchDialogs();
    TF_PesquisaGlobal7* single = F_PesquisaGlobal7;
    TF_PesquisaGlobal7Report* report = F_PesquisaGlobal7Report;
    ASSERT_NE(single, nullptr);
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(single->isVisible());
    EXPECT_FALSE(report->isVisible());
    EXPECT_EQ(single->windowTitle(), QStringLiteral("Pesquisa "));
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Pesquisa "));
    // A second call must keep the existing dialog, since other code may already hold its pointer.
    createSearchDialogs();
    EXPECT_EQ(F_PesquisaGlobal7, single);
    // From here on single and report are no longer used; only the globals are looked at, and both
    // must be null.
    destroySearchDialogs();
    EXPECT_EQ(F_PesquisaGlobal7, nullptr);
    EXPECT_EQ(F_PesquisaGlobal7Report, nullptr);
}

// A default-constructed connection is not open, and the demo has to refuse it with an Error before
// it shows a dialog.
TEST(SearchDemo, RefusesWithoutAConnection) {
    db::Connection closed;
    EXPECT_THROW(dialogs::openSearchDemo(closed, 0, nullptr), Error);
}

// The demo queries on the demo plant: breeds, and the day's lots chosen all at once.
TEST(SearchDemo, QueriesRunOnTheDemoDatabase) {
    const QDate day(2024, 5, 17);
    // The clock is fixed to the same day the demo plant is generated for; otherwise the query for
    // the day's lots would look at a different date. The optional allows the override to end
    // before the function does.
    std::optional<ClockOverride> clock(std::in_place, QDateTime(day, QTime(10, 0)));
    fixtures::HostDb host(fixtures::HostDb::Memory, fixtures::HostDb::Demo, day);
    test::MessageRecorder messages;

    TF_PesquisaGlobal7 breeds;
    breeds.connection = &host.connection();
    int breedRows = 0;
    whenOpened(breeds, [&] {
        breedRows = breeds.model()->rowCount();
        // The pictures are output for a person to look at; no check reads them.
        breeds.grab().save(test::outputDir() + QStringLiteral("/search-breeds.png"));
        breeds.B_OK->click();
    });
    const Value breed =
        breeds.Open(dialogs::breedsDemoSql(), 1, 3, 3, pgWordSearch, QStringLiteral("DESCRICAO"));
    // More than one breed is required, so the test shows a real choice and not a list with a
    // single entry.
    EXPECT_GT(breedRows, 1);
    EXPECT_FALSE(breed.isNull());

    TF_PesquisaGlobal7Report lots;
    lots.connection = &host.connection();
    int lotRows = 0;
    bool filter = false;
    whenOpened(lots, [&] {
        // Inactive lots are included before counting, so lotRows covers all that the select button
        // will mark.
        lots.chkInativos->setChecked(true);
        lotRows = lots.model()->rowCount();
        filter = lots.pnlAtivo->isVisible();
        lots.b_SelecionarTodos->click();
        lots.grab().save(test::outputDir() + QStringLiteral("/search-lots.png"));
        lots.B_OK->click();
    });
    lots.parametrosPesquisa.Sql = dialogs::lotsOfTheDayDemoSql();
    lots.parametrosPesquisa.DefaultField = 1;
    lots.parametrosPesquisa.DefaultOperator = 1;
    lots.parametrosPesquisa.utilizaMultiplasSelecao = true;
    const auto list = lots.Open();
    clock.reset();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(lotRows, 1);
    EXPECT_TRUE(filter);
    ASSERT_TRUE(list.has_value());
    // Every row marked must come back, which ties the length of the returned list to the number of
    // rows seen in the grid.
    EXPECT_EQ(list->size(), lotRows);
}

} // namespace
