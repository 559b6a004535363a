// What the operator meets on the real widgets: the dialogs the station opens for real (the lot
// list, the reader ports), the keys of the manual disqualification, the highlighting, the ear
// tag typed wrong, what is stored for each animal against what its screen shows.

#include "TelaTeclas.h"

#include "dialogs/WidgetDoor.h"
#include "labels/ui/TF_VisualizaEtiqueta.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOption>
#include <QTimer>

namespace pcr1::station::test {
namespace {

class TelaOperador : public TelaTeclas {
protected:
    // The station's dialogs for real, on the screen; message boxes (the reader ports' warnings)
    // are still answered by the fixture's scripted door.
    struct DialogosReais : modal::ForwardingDoor {
        explicit DialogosReais(modal::ScriptedDoor& caixas)
            : ForwardingDoor(dialogs::screenDoor()), caixas(caixas) {}
        modal::Button message(modal::Icon icon, const QString& title, const QString& text,
                              modal::Buttons buttons, modal::Button defaultButton) override {
            return caixas.message(icon, title, text, buttons, defaultButton);
        }
        modal::ScriptedDoor& caixas;
    };
    // Runs `passo` on the modal dialog once it is open and has the keyboard (the station's dialog
    // runs its own event loop); `passo` closes it.
    void quandoAbrir(std::function<void(QDialog&)> passo) {
        auto tentar = std::make_shared<std::function<void(int)>>();
        *tentar = [this, passo, tentar](int restam) {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d && d != tela.get() && d->isVisible() && QApplication::activeWindow() == d) {
                abertos.push_back(d->objectName());
                passo(*d);
                return;
            }
            if (restam > 0)
                QTimer::singleShot(10, [tentar, restam] { (*tentar)(restam - 1); });
        };
        QTimer::singleShot(0, [tentar] { (*tentar)(300); });
    }
    // A key to a dialog's window, as the window system hands it over.
    static void teclaEm(QWidget& janela, int key, const QString& texto = {}) {
        QCoreApplication::postEvent(janela.windowHandle(),
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, texto));
        QCoreApplication::postEvent(janela.windowHandle(),
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, texto));
        QApplication::processEvents();
    }
    std::vector<QString> abertos;
};

// The lot list opens with its first row current and the keyboard on it: the first Down moves to
// the second lot, and Enter takes that one.
TEST_F(TelaOperador, FirstArrowKeyInTheLotListMoves) {
    DialogosReais reais(porta);
    const modal::ScopedDoor naTela(reais);
    QString loteDaSegundaLinha;
    quandoAbrir([&](QDialog& d) {
        auto* grade = d.findChild<QTableWidget*>(QStringLiteral("grid"));
        ASSERT_NE(grade, nullptr);
        ASSERT_GE(grade->rowCount(), 2);
        EXPECT_EQ(QApplication::focusWidget(), grade);
        EXPECT_EQ(grade->currentRow(), 0);
        loteDaSegundaLinha = grade->item(1, 1)->text();
        // Every column has a caption (the one of "RASTR." had none).
        for (int col = 0; col < grade->columnCount(); ++col)
            EXPECT_FALSE(grade->horizontalHeaderItem(col)->text().trimmed().isEmpty()) << col;
        teclaEm(d, Qt::Key_Down);
        teclaEm(d, Qt::Key_Return, QStringLiteral("\r"));
        if (d.isVisible())
            d.reject();
    });
    tecla(Qt::Key_F3);
    ASSERT_EQ(abertos.size(), 1u);
    EXPECT_EQ(c().RegistroAbate.numeroLoteAbate.toString(), loteDaSegundaLinha);
}

// The species and the stamp belong to the animal: the next one starts with both empty on the
// screen and in what would be stored, and F12 asks for them instead of storing the last ones.
TEST_F(TelaOperador, SpeciesAndStampAreNotStoredForTheNextAnimal) {
    prepararAnimal(0);
    const QString carimbo = texto("dblkCarimbo");
    ASSERT_FALSE(carimbo.isEmpty());
    ASSERT_FALSE(texto("DBLkGenero").isEmpty());
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 1) << c().ui.textoMensagem().toStdString();
    const Value recebimento = ultimo("ID_RECEBIMENTO_GADO");
    ASSERT_FALSE(recebimento.isNull());

    tela->pacoteLeitor(brincos[1].numero);
    ASSERT_TRUE(c().operacaoTela.leuBrinco) << c().ui.textoMensagem().toStdString();
    EXPECT_EQ(texto("DBLkGenero"), QString());
    EXPECT_EQ(texto("dblkCarimbo"), QString());
    tecla(Qt::Key_F12);
    EXPECT_EQ(registros(), 1);
    EXPECT_EQ(texto("lblMensagem"), QStringLiteral("Informe o GÊNERO para poder CONFIRMAR!"));

    tela->pacoteLeitor(QStringLiteral("G1"));
    tecla(Qt::Key_F12);
    EXPECT_EQ(registros(), 1);
    EXPECT_EQ(texto("lblMensagem"), QStringLiteral("Informe o CARIMBO para poder CONFIRMAR!"));
    EXPECT_EQ(texto("dblkCarimbo"), QString());

    tecla(Qt::Key_F10);
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Return);
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 2) << c().ui.textoMensagem().toStdString();
    EXPECT_EQ(ultimo("ID_ESPECIE").toInt(), 1);
    EXPECT_EQ(ultimo("ID_RECEBIMENTO_GADO"), recebimento);
}

// After an animal without ear tag, with the plant's rule to keep the classification, the next
// animal starts with the same choices: shown on its screen and stored as shown.
TEST_F(TelaOperador, ClassificationCarriedOverIsShownAndStored) {
    sql(QStringLiteral("UPDATE VEXOR_PEC.PARAMETROS SET LIMPA_BRINCO_PRIMEIRO_PONTO = 0"));
    abrir();
    const QString sb = c().SiglaRastreabilidade.SB;
    ASSERT_FALSE(sb.isEmpty());
    // An age band the species chosen below admits.
    db::Query idade(conn, QStringLiteral("SELECT MIN(I.CODIGO_IDADE) FROM VEXOR_PEC.IDADE I"
                                         "  JOIN VEXOR_PEC.GENERO_IDADE GI ON GI.ID_IDADE = I.ID_IDADE"
                                         "  JOIN VEXOR_PEC.ESPECIE_GADO E ON E.ID_GENERO = GI.ID_GENERO"
                                         " WHERE E.ID_ESPECIE_GADO = 1"));
    idade.open();
    db::Query raca(conn, QStringLiteral("SELECT MIN(CODIGO_RACA) FROM VEXOR_PEC.RACA"));
    raca.open();
    db::Query t(conn, QStringLiteral("SELECT MIN(ID_TIPIFICACAO_CARCACA) FROM VEXOR_PEC.TIPIFICACAO_CARCACA "
                                     "WHERE ATIVO = 1"));
    t.open();
    db::Query q(conn, QStringLiteral("SELECT MIN(ID_QUALIDADE_CARCACA) FROM VEXOR_PEC.QUALIDADE_CARCACA"));
    q.open();

    tela->pacoteLeitor(sb);
    ASSERT_TRUE(c().operacaoTela.leuBrinco) << c().ui.textoMensagem().toStdString();
    const QStringList codigos = {QStringLiteral("S1"),
                                 QStringLiteral("I") + idade.field(0).toString(),
                                 QStringLiteral("R") + raca.field(0).toString(),
                                 QStringLiteral("G1"),
                                 QStringLiteral("T") + t.field(0).toString(),
                                 QStringLiteral("Q") + q.field(0).toString()};
    for (const QString& codigo : codigos)
        tela->pacoteLeitor(codigo);
    tecla(Qt::Key_F10);
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Return);
    const QStringList campos = {QStringLiteral("DBLkGenero"), QStringLiteral("dblkCarimbo"),
                                QStringLiteral("DBLkTipificacao"), QStringLiteral("DBLkQualidade")};
    QStringList mostrados;
    for (const QString& campo : campos)
        mostrados << texto(campo.toLatin1().constData());
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 1) << c().ui.textoMensagem().toStdString();
    const char* const colunas[] = {"ID_ESPECIE", "ID_RECEBIMENTO_GADO", "ID_TIPIFICACAO", "ID_QUALIDADE"};
    std::vector<Value> gravados;
    for (const char* coluna : colunas)
        gravados.push_back(ultimo(coluna));

    tela->pacoteLeitor(sb);
    ASSERT_TRUE(c().operacaoTela.leuBrinco) << c().ui.textoMensagem().toStdString();
    for (int i = 0; i < campos.size(); ++i) {
        EXPECT_FALSE(mostrados[i].isEmpty()) << campos[i].toStdString();
        EXPECT_EQ(texto(campos[i].toLatin1().constData()), mostrados[i]) << campos[i].toStdString();
    }
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 2) << c().ui.textoMensagem().toStdString();
    for (size_t i = 0; i < gravados.size(); ++i) {
        EXPECT_FALSE(gravados[i].isNull()) << colunas[i];
        EXPECT_EQ(ultimo(colunas[i]), gravados[i]) << colunas[i];
    }
}

// In the manual disqualification list Space ticks a motive; Tab then Space must not confirm the
// animal (nor press anything else): confirming is F12, the reader's code or a click. The tick
// stays readable on the red of a disqualified animal.
TEST_F(TelaOperador, TabThenSpaceInTheDisqualificationListDoesNotConfirm) {
    prepararAnimal(0);
    ASSERT_TRUE(c().operacaoTela.leuBrinco);
    tecla(Qt::Key_F8);
    ASSERT_EQ(foco(), QStringLiteral("dblkDesclassificacao"));
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    auto* lista = tela->findChild<QListWidget*>(QStringLiteral("dblkDesclassificacao"));
    ASSERT_NE(lista, nullptr);
    int marcados = 0;
    for (int i = 0; i < lista->count(); ++i)
        marcados += lista->item(i)->checkState() == Qt::Checked;
    EXPECT_EQ(marcados, 1);
    tecla(Qt::Key_Tab);
    EXPECT_NE(foco(), QStringLiteral("btnConfirma"));
    tecla(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(registros(), 0);
    EXPECT_TRUE(porta.unanswered.isEmpty()) << porta.unanswered.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(tela->isVisible());
    // ...and the station still answers its keys.
    tecla(Qt::Key_F9);
    EXPECT_EQ(foco(), QStringLiteral("DBLkGenero")) << c().ui.keyPreview;

    // The list is red now; its ticked box is drawn light, its tick dark.
    tecla(Qt::Key_F8);
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    ASSERT_EQ(lista->palette().color(QPalette::Base), QColor(255, 0, 0));
    int marcado = -1;
    for (int i = 0; i < lista->count() && marcado < 0; ++i)
        if (lista->item(i)->checkState() == Qt::Checked)
            marcado = i;
    ASSERT_GE(marcado, 0);
    lista->clearSelection();
    const QImage imagem = lista->viewport()->grab().toImage();
    QStyleOptionViewItem opcao;
    opcao.initFrom(lista);
    opcao.rect = lista->visualItemRect(lista->item(marcado));
    opcao.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opcao.text = lista->item(marcado)->text();
    opcao.checkState = Qt::Checked;
    const QRect caixa = lista->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcao, lista);
    ASSERT_TRUE(caixa.isValid());
    int claros = 0, escuros = 0;
    for (int y = caixa.top(); y <= caixa.bottom(); ++y)
        for (int x = caixa.left(); x <= caixa.right(); ++x) {
            const QColor p = imagem.pixelColor(x, y);
            claros += p.lightness() > 200;
            escuros += p.lightness() < 80 && p.red() < 120;
        }
    EXPECT_GT(claros, caixa.width() * caixa.height() / 4) << "box";
    EXPECT_GT(escuros, 3) << "tick";
}

// F8, nothing ticked, then F9: the disqualification field is not left red, also while the
// window is not the active one (as after a dialog, without a window manager).
TEST_F(TelaOperador, LeavingTheDisqualificationForAnotherKeyClearsItsRed) {
    for (const bool ativa : {true, false}) {
        SCOPED_TRACE(ativa ? "active window" : "inactive window");
        abrir();
        QWidget outra;
        if (!ativa) {
            outra.show();
            outra.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
        }
        prepararAnimal(0);
        tecla(Qt::Key_F8);
        ASSERT_EQ(tela->focusWidget()->objectName(), QStringLiteral("dblkDesclassificacao"));
        auto* lista = tela->findChild<QWidget*>(QStringLiteral("dblkDesclassificacao"));
        auto* painel = tela->findChild<QWidget*>(QStringLiteral("pnlEdtDesclassificacao"));
        EXPECT_EQ(lista->palette().color(QPalette::Base), QColor(255, 0, 0));
        tecla(Qt::Key_F9);
        EXPECT_EQ(tela->focusWidget()->objectName(), QStringLiteral("DBLkGenero"));
        EXPECT_FALSE(c().RegistroAbate.anomalias.desclassificadoCanaleta);
        EXPECT_NE(lista->palette().color(QPalette::Base), QColor(255, 0, 0));
        EXPECT_NE(painel->palette().color(QPalette::Window), QColor(255, 0, 0));
    }
}

// A wrong ear tag typed stays selected: the next number typed replaces it.
TEST_F(TelaOperador, TheNextNumberReplacesAnInvalidEarTag) {
    tecla(Qt::Key_F2);
    ASSERT_EQ(foco(), QStringLiteral("edtBrinco"));
    digitar(QStringLiteral("12A4"));
    tecla(Qt::Key_Return);
    ASSERT_EQ(texto("lblMensagem"), QStringLiteral("NÚMERO DO BRINCO INVÁLIDO!"));
    EXPECT_EQ(foco(), QStringLiteral("edtBrinco"));
    digitar(brincos[0].numero);
    EXPECT_EQ(texto("edtBrinco"), brincos[0].numero);
    tecla(Qt::Key_Return);
    EXPECT_TRUE(c().operacaoTela.leuBrinco) << c().ui.textoMensagem().toStdString();
    EXPECT_EQ(c().RegistroAbate.numeroBrinco.toString().trimmed(), brincos[0].numero);
}

// "Leitor CodBar" and "Leitor RFID" open on the ports and settings the station is set up with,
// also when a port could not be opened.
TEST_F(TelaOperador, ReaderPortDialogsShowTheStationsPorts) {
    sql(QStringLiteral("UPDATE VEXOR_PCP.PARAMETRO_BALANCA SET PORTA_LEITOR = 'COM7', BITS_SEGUNDOS_LEITOR = "
                       "4800, ATIVA_LEITOR_2 = 1, PORTA_LEITOR_2 = 'COM2', BITS_SEGUNDOS_LEITOR_2 = 19200"));
    // The barcode reader's port is missing; the RFID reader is not a serial one ('N'), so its
    // port is never opened: neither object was set up by opening it.
    abrir();
    DialogosReais reais(porta);
    const modal::ScopedDoor naTela(reais);
    struct Caso {
        const char* botao;
        const char* porta;
        const char* velocidade;
    };
    for (const Caso& caso : {Caso{"B_Porta", "COM7", "4800"}, Caso{"btnLeitorRFID", "COM2", "19200"}}) {
        SCOPED_TRACE(caso.botao);
        QString porta, velocidade;
        quandoAbrir([&](QDialog& d) {
            porta = d.findChild<QComboBox*>(QStringLiteral("cbPort"))->currentText();
            velocidade = d.findChild<QComboBox*>(QStringLiteral("cbBaudRate"))->currentText();
            d.reject();
        });
        tela->findChild<QAbstractButton*>(QString::fromLatin1(caso.botao))->click();
        QApplication::processEvents();
        EXPECT_EQ(porta, QString::fromLatin1(caso.porta));
        EXPECT_EQ(velocidade, QString::fromLatin1(caso.velocidade));
    }
    EXPECT_EQ(abertos.size(), 2u);
}

// Impressora, "Visualizar Última Etiqueta", then leaving the preview: the keyboard is back on the
// port list, where Down changes the port.
TEST_F(TelaOperador, FocusReturnsToThePortListAfterTheLabelPreview) {
    prepararAnimal(0);
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 1) << c().ui.textoMensagem().toStdString();
    DialogosReais reais(porta);
    const modal::ScopedDoor naTela(reais);
    QString focoDepois, portaAntes, portaDepois;
    bool viuEtiqueta = false;
    quandoAbrir([&](QDialog& impressora) {
        auto* portas = impressora.findChild<QComboBox*>(QStringLiteral("cbPortaImpressao"));
        ASSERT_EQ(QApplication::focusWidget(), portas);
        portaAntes = portas->currentText();
        quandoAbrir([&](QDialog& previa) {
            viuEtiqueta = qobject_cast<labels::TF_VisualizaEtiqueta*>(&previa) != nullptr;
            // Every label fits its window.
            auto* area = previa.findChild<QScrollArea*>(QStringLiteral("scrEtiquetas"));
            for (QLabel* l : previa.findChildren<QLabel*>()) {
                if (l->objectName().startsWith(QLatin1String("imgEtiqueta"))) {
                    EXPECT_LE(l->width(), area->viewport()->width());
                }
            }
            previa.findChild<QAbstractButton*>(QStringLiteral("B_Sair"))->click();
        });
        impressora.findChild<QPushButton*>(QStringLiteral("btnVisualizar"))->click();
        QApplication::processEvents();
        focoDepois = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        teclaEm(impressora, Qt::Key_Down);
        portaDepois = portas->currentText();
        impressora.reject();
    });
    tela->findChild<QAbstractButton*>(QStringLiteral("B_Impressora"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(viuEtiqueta);
    EXPECT_EQ(focoDepois, QStringLiteral("cbPortaImpressao"));
    EXPECT_NE(portaDepois, portaAntes);
}

// A long red message keeps clear of the panel's sides and fits its line; Segunda Via's entry says
// what it asks for.
TEST_F(TelaOperador, LongMessagesAndTheSecondCopyEntryAreReadable) {
    c().ui.mensagem(
        QStringLiteral("Animal já registrado na sequência 123! Reimprima a etiqueta em \"Ultima "
                       "Etiqueta\" ou leia o próximo BRINCO. Confira o brinco do animal na calha."),
        cores::vermelho);
    tela->render();
    QApplication::processEvents();
    auto* msg = tela->findChild<QLabel*>(QStringLiteral("lblMensagem"));
    auto* painel = tela->findChild<QWidget*>(QStringLiteral("pnlMensagem"));
    const QRect dentro = msg->contentsRect();
    EXPECT_GE(dentro.left(), 12);
    EXPECT_LE(dentro.right(), msg->width() - 12);
    EXPECT_LE(msg->geometry().right(), painel->width());
    const QRect texto =
        QFontMetrics(msg->font()).boundingRect(dentro, Qt::AlignCenter | Qt::TextWordWrap, msg->text());
    EXPECT_TRUE(dentro.contains(texto))
        << texto.width() << "x" << texto.height() << " in " << dentro.width() << "x" << dentro.height();
    EXPECT_GE(msg->font().pointSize(), 11);
    // A short message has the line's full size again.
    c().ui.mensagem(QStringLiteral("CONFIRMADO!"));
    tela->render();
    EXPECT_EQ(msg->font().pointSize(), 22);

    tela->findChild<QAbstractButton*>(QStringLiteral("B_SegundaVia"))->click();
    QApplication::processEvents();
    ASSERT_EQ(foco(), QStringLiteral("edtSequenciaAbate"));
    auto* rotulo = tela->findChild<QLabel*>(QStringLiteral("lblSequenciaAbate"));
    ASSERT_NE(rotulo, nullptr);
    EXPECT_TRUE(rotulo->isVisible());
    EXPECT_FALSE(rotulo->text().isEmpty());
}

// The station was centred at the size it had before its parameters set the real one, so its right
// edge ran off the screen. Shown on the screen, it keeps its frame inside (or its left edge at the
// screen's, when the screen is narrower than the station).
TEST_F(TelaOperador, TheStationStaysOnTheScreen) {
    const QRect area = tela->screen()->availableGeometry();
    const QRect frame = tela->frameGeometry();
    if (frame.width() <= area.width() && frame.height() <= area.height())
        EXPECT_TRUE(area.contains(frame))
            << frame.left() << "," << frame.top() << " " << frame.width() << "x" << frame.height();
    else
        EXPECT_EQ(frame.left(), area.left());
}

} // namespace
} // namespace pcr1::station::test
