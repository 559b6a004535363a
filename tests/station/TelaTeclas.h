#pragma once

// The station screen on the demo plant, worked as the operator works it: keys go to the focused
// widget through the window, as the window system delivers them.

#include "hostdb/DemoSeed.h"
#include "library/ScriptedDoor.h"
#include "peripherals/U_Rotinas7.h"
#include "platform/db/Query.h"
#include "platform/os/Clock.h"
#include "platform/serial/PacketFramer.h"
#include "platform/serial/SerialPort.h"
#include "station/Navegacao.h"
#include "station/Parametros.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"
#include "station/ui/WidgetsEstacao.h"
#include "tests/fixtures/HostDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

namespace pcr1::station::test {

const QDate kDiaDemo(2024, 5, 17);
const char* const kEstacaoDemo = "ESTACAO-TELA";

inline int teclaDe(QChar c) {
    if (c.isLetter())
        return Qt::Key_A + (c.toUpper().unicode() - 'A');
    return c.unicode();
}

class TelaTeclas : public ::testing::Test {
protected:
    void SetUp() override {
        relogio.emplace(QDateTime(kDiaDemo, QTime(8, 0)));
        qputenv("ClientName", kEstacaoDemo);
        fixtures::openHostDb(conn, QStringLiteral(":memory:"), fixtures::HostDb::Demo, kDiaDemo,
                             {QString::fromLatin1(kEstacaoDemo)});
        db::execute(conn, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(1); END;"));
        // The service is another suite's business: registrations here skip the call.
        fixtures::switchServiceOff(conn);
        brincos = fixtures::lotDocuments(conn, hostdb::demo::kLotIds[0], fixtures::Sex::Stated);
        ASSERT_GE(brincos.size(), 3u);

        // Every dialog, the reader ports' warnings too, goes through the scripted modal door: a
        // notice waits for its OK, as on the screen.
        porta.noticesTakeAnswers = true;
        abrir();
    }
    // A new screen on the database as it stands, with the first lot chosen.
    void abrir() {
        tela.reset();
        tela = std::make_unique<TF_PontoControleRastreabilidade1>(conn);
        tela->contexto().imprimirEtiqueta = [this](StationContext&) { ++etiquetas; };
        tela->show();
        tela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(tela.get()));
        QApplication::processEvents();
        porta.answers.push_back(QStringLiteral("row 1"));
        tecla(Qt::Key_F3);
        ASSERT_EQ(tela->contexto().operacaoTela.atalhoAcionado, VK_F2);
    }
    void TearDown() override {
        tela.reset();
        conn.close();
        qunsetenv("ClientName");
        relogio.reset();
    }

    void sql(const QString& s) { db::execute(conn, s); }
    int registros() {
        db::Query q(conn, QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE"));
        q.open();
        return q.field(0).toInt();
    }
    Value ultimo(const char* coluna) {
        db::Query q(conn,
                    QStringLiteral("SELECT %1 FROM VEXOR_PEC.REGISTRO_ABATE ORDER BY ID_REGISTRO_ABATE DESC")
                        .arg(QLatin1String(coluna)));
        q.open();
        return q.field(0);
    }
    // An animal read and classified as far as confirming needs: its document, the species, the
    // stamp chosen in its list.
    void prepararAnimal(int i) {
        tela->pacoteLeitor(brincos[size_t(i)].numero);
        tela->pacoteLeitor(QStringLiteral("G1"));
        tecla(Qt::Key_F10);
        tecla(Qt::Key_Down);
        tecla(Qt::Key_Return);
    }

    // One key as the window system hands it over: to the window, which gives it to the
    // widget that has the focus when the event is taken from the queue.
    void postar(int key, Qt::KeyboardModifiers m, const QString& texto) {
        QWindow* janela = tela->windowHandle();
        QCoreApplication::postEvent(janela, new QKeyEvent(QEvent::KeyPress, key, m, texto));
        QCoreApplication::postEvent(janela, new QKeyEvent(QEvent::KeyRelease, key, m, texto));
    }
    void tecla(int key, Qt::KeyboardModifiers m = Qt::NoModifier, QString texto = {}) {
        if (texto.isEmpty() && (key == Qt::Key_Return || key == Qt::Key_Enter))
            texto = QStringLiteral("\r");
        postar(key, m, texto);
        QApplication::processEvents();
    }
    void digitar(const QString& s) {
        for (QChar c : s)
            tecla(teclaDe(c), Qt::NoModifier, QString(c));
    }
    QString foco() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    QString texto(const char* nome) const {
        auto* w = tela->findChild<QWidget*>(QString::fromLatin1(nome));
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* cb = qobject_cast<QComboBox*>(w))
            return cb->currentText();
        return {};
    }
    StationContext& c() { return tela->contexto(); }

    std::vector<fixtures::LotDocument> brincos;
    std::optional<ClockOverride> relogio;
    modal::ScriptedDoor porta;
    modal::ScopedDoor portaInstalada{porta};
    db::Connection conn;
    std::unique_ptr<TF_PontoControleRastreabilidade1> tela;
    int etiquetas = 0;
};

} // namespace pcr1::station::test
