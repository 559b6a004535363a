// Graphic packages: the ticks of the station's layout, the selection buttons, sending and logging.
#include "LabelsTestSupport.h"

#include "labels/GrfPrinting.h"
#include "labels/ui/TF_ImpressaoGRF7.h"
#include "labels/ui/TF_Impressora.h"
#include "labels/ui/TF_PortaImpressao7.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::labels;
using namespace pcr1::labels::test;

namespace {

// Every test starts from packages 1 to 9 and layout 7, which links packages 3 and 7. Package 3
// holds two files, package 7 one, and the others none. The tests reach packages() by position, so
// package p is at index p - 1: [2] is package 3 and [6] is package 7.
class Grf : public ::testing::Test {
protected:
    void SetUp() override {
        for (int p = 1; p <= 9; ++p)
            db.exec(
                QStringLiteral("INSERT INTO VEXOR_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (:p, :d)"),
                {{QStringLiteral("p"), Value(p)},
                 {QStringLiteral("d"), Value(QStringLiteral("Pacote %1").arg(p))}});
        db.exec(
            QStringLiteral("INSERT INTO VEXOR_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT) "
                           "VALUES (7, 'Identificação', 1, 1)"));
        // The links go in as 7, then 3, while the tests expect 3 before 7, so the order they check
        // cannot come from the order of insertion.
        for (int p : {7, 3})
            db.exec(QStringLiteral(
                        "INSERT INTO VEXOR_VEN.LAYOUT_EXP_GRF (ID_LAYOUT_EXP, ID_PACOTE_GRF) VALUES (7, :p)"),
                    {{QStringLiteral("p"), Value(p)}});
        // The blanks around the name matter: the log test expects "logo.grf" without them.
        file(31, 3, QStringLiteral(" logo.grf "), QStringLiteral("~DGLOGO,00004,002,FFFF"));
        // The Ç is one byte in the workstation's code page and two in UTF-8, so the bytes that
        // reach the printer show which encoding the send used.
        file(32, 3, QStringLiteral("selo.grf"), QStringLiteral("~DGSELO,00002,001,Ç0"));
        file(71, 7, QStringLiteral("sif.grf"), QStringLiteral("~DGSIF,00002,001,AA"));
    }
    void file(int id, int pkg, const QString& name, const QString& content) {
        db.exec(
            QStringLiteral(
                "INSERT INTO VEXOR_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) "
                "VALUES (:i, :p, :n, :a)"),
            {{QStringLiteral("i"), Value(id)},
             {QStringLiteral("p"), Value(pkg)},
             {QStringLiteral("n"), Value(name)},
             {QStringLiteral("a"), Value(content)}});
    }
    // Collects the ids in list order and takes only a tick of exactly 1. It does not look at
    // selecionadoNull.
    static std::vector<int> ticked(GrfPrinting& g) {
        std::vector<int> out;
        for (const GrfPackage& p : g.packages())
            if (p.selecionado == 1)
                out.push_back(p.idPacoteGrf.toInt());
        return out;
    }
    // Counts on the connection the send uses, which would also see rows of a transaction still
    // open. The count alone does not prove a commit, so the log test checks inTransaction() too.
    int logRows() {
        return db.value(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO")).toInt();
    }

    LabelsDb db;
};

} // namespace

TEST_F(Grf, TheStationLayoutsPackagesComeTicked) {
    Workstation ws;
    // Has to come before load(), which takes both the ticks and the layout list from what is
    // stored here. Without this call the packages load unticked, and SendStopsWithTheRightMessage
    // relies on that.
    prepareGrfLayout(db.conn(), 7);
    GrfPrinting g(db.conn());
    g.load();
    ASSERT_EQ(g.packages().size(), 9u);
    EXPECT_EQ(ticked(g), (std::vector<int>{3, 7}));
    ASSERT_EQ(g.layouts().size(), 1u);
    EXPECT_EQ(g.layouts()[0].idLayoutExp.toInt(), 7);

    // Inverting {3, 7} among nine packages leaves the other seven. The second invert below must
    // give back exactly the first set.
    g.invert();
    EXPECT_EQ(ticked(g), (std::vector<int>{1, 2, 4, 5, 6, 8, 9}));
    g.packages()[0].selecionadoNull = true; // a null tick counts as ticked for the invert rule
    g.invert();
    EXPECT_EQ(ticked(g), (std::vector<int>{3, 7}));
    g.selectAll();
    EXPECT_EQ(ticked(g).size(), 9u);
    g.clearAll();
    EXPECT_TRUE(ticked(g).empty());

    // leave() drops what prepareGrfLayout stored for the station. A second object on the same
    // connection shows this, since the first still holds its own lists in memory.
    g.leave();
    GrfPrinting again(db.conn());
    again.load();
    EXPECT_TRUE(ticked(again).empty());
    EXPECT_TRUE(again.layouts().empty());
}

// The station's "Carregar GRF" hands over its connection: listing, ticking and leaving work on it
// with no session object to fall back on.
TEST_F(Grf, TheConnectionHandedInIsTheOneUsed) {
    db::Connection& conn = db.conn();

    prepareGrfLayout(conn, 7);
    GrfPrinting g(conn);
    g.load();
    EXPECT_EQ(ticked(g), (std::vector<int>{3, 7}));
    ASSERT_EQ(g.layouts().size(), 1u);
    // The preview joins the files of the ticked packages: two from package 3 and one from package
    // 7 make three "~DG" commands.
    EXPECT_EQ(g.previewZpl().count("~DG"), 3);
    g.leave();
    GrfPrinting again(conn);
    again.load();
    EXPECT_TRUE(ticked(again).empty());
    EXPECT_TRUE(again.layouts().empty());
}

TEST_F(Grf, EachFileIsOneOutputAndOneCommittedLogRow) {
    // The sink stores one entry per connection, so two entries mean that each file went out on a
    // connection of its own.
    TcpSink printer;
    Workstation ws({QStringLiteral("ZEBRA=") + printer.url()});
    // Needs the Workstation above first: PORT.INI is written to the current folder, which the
    // Workstation has just switched to its own.
    writePortFile(QStringLiteral("ZEBRA"));
    prepareGrfLayout(db.conn(), 7);
    GrfPrinting g(db.conn());
    g.load();
    // The prepared layout also ticked package 7. Clearing first leaves the two files of package 3
    // as the whole job.
    g.clearAll();
    g.packages()[2].selecionado = 1; // package 3: two files
    modal::ScriptedDoor prompts;
    // One answer is enough, because only the confirmation asks something. The closing information
    // box takes no answer from the list.
    prompts.answers = {QStringLiteral("yes")};
    std::vector<std::pair<int, int>> progress;
    EXPECT_TRUE(g.send(prompts, [&](int d, int t) { progress.emplace_back(d, t); }));
    // The sink's thread stores an entry only after the sender has closed the connection, which can
    // be later than the return of send().
    const auto got = printer.waitFor(2);
    ASSERT_EQ(got.size(), 2u);
    // The stored content has no line end; the send adds the CR LF.
    EXPECT_EQ(got[0], QByteArray("~DGLOGO,00004,002,FFFF\r\n"));
    // The literal is split because a hex escape takes every hex digit that follows it: written in
    // one piece, "\xC70" would be read as a single, too large character.
    EXPECT_EQ(got[1], QByteArray("~DGSELO,00002,001,\xC7"
                                 "0\r\n")); // the workstation's code page
    EXPECT_EQ(
        prompts.seen,
        (QStringList{QStringLiteral("confirm: Deseja enviar os arquivos selecionados para a impressora ?"),
                     QStringLiteral("information: Registros Enviados com Sucesso!")}));
    // The callback gets the files done and the total, so the last call for two files is (2, 2).
    EXPECT_EQ(progress.back(), std::make_pair(2, 2));

    db::Query log(db.conn(),
                  QStringLiteral("SELECT * FROM VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO ORDER BY ID_ARQUIVOS_GRF"));
    log.open();
    // An assertion that ends the test, because the fields below are read from the first row. The
    // order by file id makes that row file 31.
    ASSERT_EQ(log.recordCount(), 2);
    EXPECT_EQ(log.field(QStringLiteral("ID_ARQUIVOS_GRF")).toInt(), 31);
    EXPECT_EQ(log.field(QStringLiteral("NOME_ARQUIVO")).toString(), QStringLiteral("logo.grf"));
    EXPECT_EQ(log.field(QStringLiteral("DESCRICAO_PACOTE")).toString(), QStringLiteral("Pacote 3"));
    // LabelsDb logs in as " operador " with blanks around it, so this also checks that the name is
    // logged trimmed.
    EXPECT_EQ(log.field(QStringLiteral("USUARIO_IMPRESSAO")).toString(), QStringLiteral("operador"));
    EXPECT_EQ(log.field(QStringLiteral("ESTACAO_TRABALHO")).toString(), pcr1::StationName());
    EXPECT_EQ(log.field(QStringLiteral("PORTA_IMPRESSAO")).toString(), QStringLiteral("ZEBRA"));
    EXPECT_TRUE(log.field(QStringLiteral("DATA_IMPRESSAO")).isDateTime());
    // The rows are there and no transaction is left open, so they were committed and are not
    // merely visible to their own connection.
    EXPECT_FALSE(db.conn().inTransaction());
}

TEST_F(Grf, PrnIsAPortLikeAnyOtherAndWhatIsLoggedWasWritten) {
    // The default Workstation maps PRN to a file of that name in its folder, which is how the
    // written bytes can be read back below.
    Workstation ws;
    writePortFile(QStringLiteral("PRN"));
    prepareGrfLayout(db.conn(), 7);
    GrfPrinting g(db.conn());
    g.load();
    g.clearAll();
    g.packages()[6].selecionado = 1; // package 7: one file
    modal::ScriptedDoor prompts;
    prompts.answers = {QStringLiteral("yes")};
    EXPECT_TRUE(g.send(prompts));
    EXPECT_EQ(ws.read(QStringLiteral("PRN")), QByteArray("~DGSIF,00002,001,AA\r\n"));
    EXPECT_EQ(logRows(), 1);
}

// The question comes first in each case. A "no" makes send() return false without another box; the
// other refusals show their message and then leave through SilentAbort. "package without files"
// ticks package 1, which has none, and must end like "nothing ticked".
TEST_F(Grf, SendStopsWithTheRightMessage) {
    struct Case {
        const char* name;
        bool portFile;
        bool answer;
        int tick; // package index to tick, -1 none
        QStringList seen;
        // True when send() must leave by throwing SilentAbort, false when it must return false.
        bool silent;
    } cases[] = {
        {"declined",
         true,
         false,
         2,
         {QStringLiteral("confirm: Deseja enviar os arquivos selecionados para a impressora ?")},
         false},
        {"no port file",
         false,
         true,
         2,
         {QStringLiteral("confirm: Deseja enviar os arquivos selecionados para a impressora ?"),
          QStringLiteral("error: A porta de impressão não foi selecionada!")},
         true},
        {"nothing ticked",
         true,
         true,
         -1,
         {QStringLiteral("confirm: Deseja enviar os arquivos selecionados para a impressora ?"),
          QStringLiteral("warning: É Necessário selecionar ao menos um arquivo!")},
         true},
        {"package without files",
         true,
         true,
         0,
         {QStringLiteral("confirm: Deseja enviar os arquivos selecionados para a impressora ?"),
          QStringLiteral("warning: É Necessário selecionar ao menos um arquivo!")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, so a PORT.INI written for one case cannot be found by "no
        // port file".
        Workstation ws;
        if (c.portFile)
            writePortFile(QStringLiteral("LPT1"));
        // No layout was prepared in this test, so load() ticks nothing and c.tick alone decides
        // the selection.
        GrfPrinting g(db.conn());
        g.load();
        if (c.tick >= 0)
            g.packages()[size_t(c.tick)].selecionado = 1;
        modal::ScriptedDoor prompts;
        prompts.answers = {QString::fromLatin1(c.answer ? "yes" : "no")};
        bool silent = false;
        try {
            // Accepts both ways out: a plain false is checked here, a throw skips the check and
            // sets the flag. A send that returned true would fail.
            EXPECT_FALSE(g.send(prompts));
        } catch (const SilentAbort&) {
            silent = true;
        }
        EXPECT_EQ(silent, c.silent);
        EXPECT_EQ(prompts.seen, c.seen);
        // LPT1 is mapped to a file in the folder, so a missing file means the port was never
        // written.
        EXPECT_FALSE(ws.exists(QStringLiteral("LPT1")));
        EXPECT_EQ(logRows(), 0);
    }
}

TEST_F(Grf, APortThatFailsStopsTheSendWithItsErrorAndLogsNothingUnsent) {
    // On Linux /dev/full can be opened but refuses every write as if the disk were full. The
    // failure therefore comes while sending, not while opening the port.
    Workstation ws({QStringLiteral("CHEIA=/dev/full")});
    writePortFile(QStringLiteral("CHEIA"));
    GrfPrinting g(db.conn());
    g.load();
    g.packages()[2].selecionado = 1;
    modal::ScriptedDoor prompts;
    prompts.answers = {QStringLiteral("yes")};
    EXPECT_THROW(g.send(prompts), Error);
    // Package 3 has two files, and the failure of the first must leave no row for either.
    EXPECT_EQ(logRows(), 0);
}

// The dialog's log used to say the files were sent to an unmapped "LPT4" that was only a stray
// file in the current folder.
TEST_F(Grf, AnUnmappedPortSendsNothingLogsNothingAndSaysWhy) {
    // The false leaves out the default device files, so the settings name no port at all.
    Workstation ws({}, false);
    writePortFile(QStringLiteral("LPT4"));
    GrfPrinting g(db.conn());
    g.load();
    g.packages()[2].selecionado = 1;
    modal::ScriptedDoor prompts;
    prompts.answers = {QStringLiteral("yes")};
    try {
        g.send(prompts);
        // FAIL() returns from the test at once, so the checks after the try block run only when
        // the send was refused with an Error.
        FAIL() << "sent to an unmapped port";
    } catch (const Error& e) {
        // Only the start is compared, which leaves room for the reason after the first sentence.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Problemas ao abrir a porta LPT4 da impressora !")))
            << e.message().toStdString();
    }
    EXPECT_EQ(logRows(), 0);
    // The Workstation's folder is also the current one, so a stray "LPT4" file would turn up here.
    EXPECT_FALSE(ws.exists(QStringLiteral("LPT4")));
}

TEST(PortFile, HoldsOneLineWithoutLineEnd) {
    Workstation ws;
    EXPECT_FALSE(portFileExists());
    writePortFile(QStringLiteral("LPT2"));
    EXPECT_EQ(ws.read(QStringLiteral("PORT.INI")), QByteArray("[PORTA] LPT2"));
    EXPECT_EQ(readPortFile(), QStringLiteral("LPT2"));
    QFile f(ws.path(QStringLiteral("PORT.INI")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The reader has to take the first line only, drop the "[PORTA]" mark and trim the rest: "
    // COM3  " gives "COM3" and "lixo" is ignored.
    f.write("[PORTA]   COM3  \r\nlixo");
    // Closing flushes QFile's buffer; before that readPortFile() might not see the new text.
    f.close();
    EXPECT_EQ(readPortFile(), QStringLiteral("COM3"));
}

TEST_F(Grf, DialogShowsTicksAndLayoutsAndSendsWithItsButtons) {
    Workstation ws;
    writePortFile(QStringLiteral("LPT3"));
    prepareGrfLayout(db.conn(), 7);
    QStringList boxes;
    modal::ScriptedDoor door;
    door.answers = {QStringLiteral("yes")}; // "Deseja enviar ...?"
    door.onShown = [&](const QString& text) { boxes.append(text); };
    // The dialog opens its message boxes by itself, so the scripted door has to be installed
    // before the dialog exists and stay in scope for both blocks.
    modal::ScopedDoor installed(door);
    {
        TF_ImpressaoGRF7 dlg(db.conn());
        dlg.show();
        // Lets Qt show and lay out the dialog, so that the x() positions compared below are final.
        QApplication::processEvents();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Impressão Etiquetas GRF"));
        EXPECT_EQ(dlg.PageControl1->currentWidget(), dlg.tabPacotes);
        ASSERT_EQ(dlg.grdGRF->rowCount(), 9);
        // Rows 2 and 6 are packages 3 and 7, the ones linked to layout 7.
        for (int r = 0; r < 9; ++r)
            EXPECT_EQ(dlg.grdGRF->item(r, 0)->checkState() == Qt::Checked, r == 2 || r == 6) << r;
        ASSERT_EQ(dlg.cxGridLayout->rowCount(), 1);
        EXPECT_EQ(dlg.cxGridLayout->item(0, 1)->text(), QStringLiteral("Identificação"));
        EXPECT_TRUE(dlg.btnConfirmar->isEnabled());
        EXPECT_LT(dlg.btnConfirmar->x(), dlg.btnPorta->x());
        EXPECT_LT(dlg.btnPorta->x(), dlg.B_Sair->x());

        // Leaves only package 7 ticked. The single file found on LPT3 shows that a tick changed in
        // the grid reaches the send.
        dlg.grdGRF->item(2, 0)->setCheckState(Qt::Unchecked); // a click on the tick of package 3
        dlg.btnConfirmar->click();
        EXPECT_EQ(ws.read(QStringLiteral("LPT3")), QByteArray("~DGSIF,00002,001,AA\r\n"));
        EXPECT_EQ(boxes.last(), QStringLiteral("Registros Enviados com Sucesso!"));
        EXPECT_FALSE(dlg.isVisible());
    }
    // Esc leaves with "Sair": the layout list goes.
    {
        TF_ImpressaoGRF7 dlg(db.conn());
        dlg.show();
        QApplication::processEvents();
        dlg.Sair2->trigger();
        EXPECT_FALSE(dlg.isVisible());
        // Reads the station's state anew from the database, apart from whatever the closed dialog
        // held.
        GrfPrinting g(db.conn());
        g.load();
        EXPECT_TRUE(g.layouts().empty());
    }
    // The one "yes" was used up by the first block; leaving with "Sair" had no answer to draw on.
    EXPECT_TRUE(door.answers.empty());
}

TEST(PortDialogs, PrinterChoiceAndPortFile) {
    Workstation ws;
    // TF_Impressora: the current port is selected; OK gives the list's text, empty when none.
    for (const auto& [current, pick, expected] :
         {std::tuple{QStringLiteral("TSPRN"), -2, QStringLiteral("TSPRN")},
          std::tuple{QStringLiteral("TSPRN"), 3, QStringLiteral("LPT2")},
          std::tuple{QStringLiteral("ZEBRA"), -2, QString()}}) {
        QString port = current;
        // Queued before the call because B_ImpressoraClick blocks in the dialog's own event loop,
        // where this then runs. The init-capture is needed because C++17 lambdas cannot capture a
        // structured binding directly.
        QTimer::singleShot(0, [p = pick] {
            auto* dlg = qobject_cast<TF_Impressora*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Configurações de Impressão"));
            if (p >= 0)
                dlg->cbPortaImpressao->setCurrentIndex(p);
            dlg->btnOk->click();
        });
        EXPECT_TRUE(B_ImpressoraClick(port));
        EXPECT_EQ(port, expected);
    }

    // TF_PortaImpressao7: shows the file's port, saves a typed one, refuses an empty one.
    writePortFile(QStringLiteral("LPT2"));
    QStringList boxes;
    modal::ScriptedDoor door;
    door.onShown = [&](const QString& text) { boxes.append(text); };
    modal::ScopedDoor installed(door);
    // Built after PORT.INI was written, since its box must open with the port stored there.
    TF_PortaImpressao7 dlg;
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("LPT2"));
    // An empty port must leave the dialog open with a message; the typed name below is then
    // accepted in the same dialog and replaces the file's line.
    dlg.ComboBox1->setEditText(QString());
    dlg.B_OK->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("A porta de impressão não foi selecionada!")});
    EXPECT_TRUE(dlg.isVisible());
    dlg.ComboBox1->setEditText(QStringLiteral("ZEBRA2"));
    dlg.B_OK->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(ws.read(QStringLiteral("PORT.INI")), QByteArray("[PORTA] ZEBRA2"));
}

// Every caption, list and button of the printer dialogs fits, whole, inside the dialog at the
// size it opens with.
TEST(PortDialogs, EveryWidgetFitsItsDialog) {
    Workstation ws;
    auto conferir = [](QDialog& dlg) {
        dlg.show();
        QApplication::processEvents();
        const QRect janela = dlg.rect();
        for (QWidget* w : dlg.findChildren<QWidget*>()) {
            // Looks at visible captions, lists, buttons and group boxes at any depth. Plain
            // containers and the inner parts of other widgets have no text of their own to cut
            // off, so they are skipped.
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w) ||
                                     qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w)))
                continue;
            SCOPED_TRACE(w->objectName().toStdString());
            // The size hint is the room Qt computes for the whole content; a narrower widget would
            // cut its text.
            const QSize dica = w->sizeHint();
            EXPECT_GE(w->width(), dica.width()) << w->metaObject()->className();
            // A widget capped below its hint is measured by its cap: with a hint of 25 and a
            // maximum of 20, a height of 20 passes.
            EXPECT_GE(w->height(), std::min(dica.height(), w->maximumHeight()));
            // A nested widget's position is relative to its parent, so it is mapped to the dialog
            // before the two rectangles are compared.
            EXPECT_TRUE(janela.contains(QRect(w->mapTo(&dlg, QPoint(0, 0)), w->size())));
        }
        // For the modal dialog this also ends its event loop, without which B_ImpressoraClick
        // below would not return.
        dlg.close();
    };
    {
        SCOPED_TRACE("TF_Impressora");
        QString porta = QStringLiteral("TSPRN");
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TF_Impressora*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            conferir(*dlg);
        });
        B_ImpressoraClick(porta, nullptr, [](QWidget*) {});
    }
    {
        SCOPED_TRACE("TF_PortaImpressao7");
        TF_PortaImpressao7 dlg;
        conferir(dlg);
    }
}
