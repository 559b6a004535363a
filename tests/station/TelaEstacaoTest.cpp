/*
 * Drives the station's real window with key events and checks its labels, focus and state. The
 * fixture prepares parameters, lots and one registration, installs the scripted door and only then
 * creates the window. A test calls mostrar() first, queues any dialog answer before the key that
 * opens the dialog, sends keys with tecla() and reads the result with texto(). The window is built
 * from the connection alone, so the state to check is tela->contexto(), not the ctx of StationDb.
 */
#include "StationFixture.h"

#include "station/ui/ScriptedKeys.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

namespace pcr1::station::test {

class TelaEstacao : public StationDb {
protected:
    void SetUp() override {
        StationDb::SetUp();
        // Without a WHERE, this sets the parameters of both companies.
        sql("UPDATE VEXOR_PEC.PARAMETROS SET NAO_ALTERA_CLASSIF_PONTO_ANT = 1, EXIBIR_QUADRO_PONTO1 = 1, "
            "INFORMA_GENERO_PRIMEIRO_PONTO = 1, INFORMAR_VEICULO_PONTO1 = 1, PONTO_LEITURA_CRACHA_RASTREAB = "
            "1, "
            "METODO_IDENTIFICA_ANIMAL_ABATE = 'C'");
        lote(11, 1, 30);
        lote(12, 2, 20, 1, 2);
        // One of lot 11's 30 heads is registered with sequence 1, hence "1 - 30" and next sequence
        // 2 in the F3 test.
        registro(1, 11, 1);
        linhas.ageBand(QStringLiteral("2"), 13, 24, {{"ID_IDADE", 1}, {"DESCRICAO", "13 A 24 MESES"}});
        // Must follow registro(), which leaves the age empty; that registration is the only row so
        // far.
        sql("UPDATE VEXOR_PEC.REGISTRO_ABATE SET ID_IDADE = 1");
        // The screen's dialogs are answered by the fixture's scripted door, a notice with its OK.
        modal.noticesTakeAnswers = true;
        portaInstalada.emplace(modal);
        tela = std::make_unique<TF_PontoControleRastreabilidade1>(conn);
        tela->contexto().setDataAbate(hoje);
    }
    // The window goes first, while the door it was created under is still installed and the
    // connection still exists.
    void TearDown() override {
        tela.reset();
        portaInstalada.reset();
        StationDb::TearDown();
    }
    void mostrar() {
        tela->show();
        QApplication::processEvents();
        // The screen takes its date from the server; the fixture's lots are on `hoje`.
        tela->contexto().setDataAbate(hoje);
    }
    // The key goes to the window itself, not to a chosen field. Events are processed before
    // returning, so the next check sees their effect.
    void tecla(int key, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& t = {}) {
        enviarTecla(tela.get(), key, m, t);
        QApplication::processEvents();
    }
    // The result is also empty when the name is not found or belongs to another kind of widget, so
    // a check for empty text does not prove the widget exists.
    QString texto(const char* nome) {
        auto* w = tela->findChild<QWidget*>(QString::fromLatin1(nome));
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        return {};
    }
    std::optional<modal::ScopedDoor> portaInstalada;
    std::unique_ptr<TF_PontoControleRastreabilidade1> tela;
};

TEST_F(TelaEstacao, ShowsTheScreenAndChoosesALotWithF3) {
    mostrar();
    EXPECT_EQ(tela->windowTitle(), QStringLiteral("Ponto de Controle da Rastreabilidade #1"));
    EXPECT_EQ(tela->contexto().ui.formHeight, 742);
    EXPECT_EQ(tela->height(), 742);
    EXPECT_EQ(tela->contexto().operacaoTela.atalhoAcionado, VK_F3);
    EXPECT_EQ(texto("lblDescricaoLote"), QStringLiteral("?"));

    // Queued before the key, since the lot dialog asks for its answer while F3 is being handled.
    // Row 1 is lot 11.
    modal.answers.push_back(QStringLiteral("row 1"));
    tecla(Qt::Key_F3);
    EXPECT_TRUE(modal.unanswered.isEmpty());
    EXPECT_EQ(tela->contexto().RegistroAbate.idLoteAbate, Value(11));
    EXPECT_EQ(texto("lblDescricaoQtd"), QStringLiteral("1 - 30"));
    EXPECT_EQ(texto("lblDescricaoDestino"), QStringLiteral("UE"));
    EXPECT_EQ(texto("lblDescricaoSeqAbate"), QStringLiteral("2"));
    EXPECT_EQ(tela->contexto().operacaoTela.atalhoAcionado, VK_F2);

    tecla(Qt::Key_F2);
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
              QStringLiteral("edtBrinco"));

    tela->contexto().ui.mensagem(QStringLiteral("Aguardando Leitura do BRINCO!"));
    tela->render();
    QApplication::processEvents();
    const QString caminho = pcr1::test::outputDir() + QStringLiteral("/station.png");
    // Only the saving is checked; the picture's content is not compared.
    ASSERT_TRUE(tela->grab().save(caminho));
}

TEST_F(TelaEstacao, KeyEventsReachTheStepController) {
    mostrar();
    tecla(Qt::Key_F6);
    EXPECT_EQ(texto("lblMensagem"), QStringLiteral("É necessário LER O BRINCO antes !"));
    tecla(Qt::Key_F2);
    EXPECT_EQ(texto("lblMensagem"), QStringLiteral("Selecione o Lote para informar o Brinco!"));
    // A dialog that opens without an answer is reported, not left open.
    tecla(Qt::Key_F3);
    EXPECT_EQ(modal.unanswered.size(), 1);
    // Ctrl+Shift+D with a day that does not exist gives the server's date.
    modal.answers.push_back(QStringLiteral("31/02/2026"));
    tecla(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NE(tela->contexto().dataAbate(), hoje);
    EXPECT_TRUE(tela->contexto().dataAbate().isValid());
}

TEST_F(TelaEstacao, WedgeReaderTypingAtScreenLevel) {
    mostrar();
    // Qt's codes for A to Z and for digits equal their character codes, so 'X' becomes Key_A + 23
    // and '6' is passed as it is. This holds for capital letters only.
    for (QChar c : QStringLiteral("XF6"))
        tecla(c.isLetter() ? Qt::Key_A + (c.unicode() - 'A') : c.unicode(), Qt::NoModifier, QString(c));
    // Return ends the typed code, and "XF6" then gives the same refusal as the F6 key in the test
    // above.
    tecla(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(tela->contexto().operacaoTela.atalhoAcionado, VK_F2);
    EXPECT_EQ(texto("lblMensagem"), QStringLiteral("É necessário LER O BRINCO antes !"));
}

} // namespace pcr1::station::test
