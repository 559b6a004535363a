// The station screen as the operator works it: keys go to the focused widget through the
// window, as the window system delivers them, on the demo plant.

#include "TelaTeclas.h"

#include "station/ui/WidgetsEstacao.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace pcr1::station::test {
namespace {

// Text typed into a field stays in the field: the screen-level keys (the wedge reader's "X")
// are off while a field has the focus, also when the station moved the focus there itself.
TEST_F(TelaTeclas, TypedTextStaysInTheFocusedField) {
    tecla(Qt::Key_F2);
    ASSERT_EQ(foco(), QStringLiteral("edtBrinco"));
    digitar(QStringLiteral("SB-EX"));
    EXPECT_EQ(texto("edtBrinco"), QStringLiteral("SB-EX"));
    EXPECT_TRUE(c().vCodigoBarraUSB.isEmpty());

    sql(QStringLiteral("UPDATE VEXOR_PEC.PARAMETROS SET METODO_IDENTIFICA_ANIMAL_ABATE = 'C'"));
    abrir();
    tela->pacoteLeitor(brincos[0].numero);
    ASSERT_TRUE(c().operacaoTela.leuBrinco) << c().ui.textoMensagem().toStdString();
    tecla(Qt::Key_F4);
    ASSERT_EQ(foco(), QStringLiteral("edtCracha"));
    digitar(QStringLiteral("AX12"));
    EXPECT_EQ(texto("edtCracha"), QStringLiteral("AX12"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(c().RegistroAbate.numeroCracha, Value(QStringLiteral("AX12")));
}

// After one of the station's dialogs closes, the window system may give the window its
// activation back later than the keys arrive (no window manager does it at all). The field the
// station moved to is ready all the same: its old text selected, screen-level keys off.
TEST_F(TelaTeclas, FieldIsReadyWhileTheWindowIsNotActive) {
    QWidget outra;
    outra.show();
    outra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
    ASSERT_FALSE(tela->isActiveWindow());

    tecla(Qt::Key_F2);
    ASSERT_EQ(tela->focusWidget(), tela->findChild<QWidget*>(QStringLiteral("edtBrinco")));
    digitar(QStringLiteral("SB-EX"));
    EXPECT_EQ(texto("edtBrinco"), QStringLiteral("SB-EX"));
    EXPECT_TRUE(c().vCodigoBarraUSB.isEmpty());
    // A tag read, and F2 to read another one: what the field holds is typed over.
    for (int i = 0; i < 5; ++i)
        tecla(Qt::Key_Backspace);
    digitar(QStringLiteral("12345"));
    tecla(Qt::Key_Return);
    ASSERT_EQ(c().RegistroAbate.numeroBrinco, Value(QStringLiteral("12345")));
    tecla(Qt::Key_F2);
    digitar(brincos[0].numero);
    EXPECT_EQ(texto("edtBrinco"), brincos[0].numero);
    tecla(Qt::Key_Return);
    EXPECT_TRUE(c().operacaoTela.leuBrinco) << c().ui.textoMensagem().toStdString();
    EXPECT_EQ(c().RegistroAbate.numeroBrinco, Value(brincos[0].numero));
}

// Every key that reaches the window while the screen is busy reaches the field or the wedge
// buffer, in order: here all of them are waiting when the event loop gets to them.
TEST_F(TelaTeclas, KeysQueuedWhileTheScreenIsBusyAllArrive) {
    struct Caso {
        const char* como;
        bool campo; // typed into the ear-tag field (F2 first), else a wedge read at screen level
    };
    for (const Caso& caso : {Caso{"campo", true}, Caso{"leitor de teclado", false}}) {
        SCOPED_TRACE(caso.como);
        abrir();
        const QString numero = brincos[caso.campo ? 0 : 1].numero;
        if (caso.campo)
            postar(Qt::Key_F2, Qt::NoModifier, QString());
        else
            postar(Qt::Key_X, Qt::NoModifier, QStringLiteral("X"));
        for (QChar ch : numero)
            postar(teclaDe(ch), Qt::NoModifier, QString(ch));
        postar(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(c().RegistroAbate.numeroBrinco, Value(numero)) << c().ui.textoMensagem().toStdString();
        EXPECT_TRUE(c().operacaoTela.leuBrinco);
        EXPECT_TRUE(c().vCodigoBarraUSB.isEmpty());
    }
}

// F5 in the sex field swaps the sex once per press, and what the field shows is stored.
TEST_F(TelaTeclas, F5SwapsTheSexOncePerPressAndTheShownSexIsStored) {
    prepararAnimal(0);
    const QString doc = brincos[0].sexo;
    const QString outro = doc == QLatin1String("M") ? QStringLiteral("F") : QStringLiteral("M");
    ASSERT_EQ(texto("edtSexo"), doc);
    tecla(Qt::Key_F5);
    EXPECT_EQ(foco(), QStringLiteral("edtSexo"));
    EXPECT_EQ(texto("edtSexo"), outro);
    tecla(Qt::Key_F5);
    EXPECT_EQ(texto("edtSexo"), doc);
    tecla(Qt::Key_F5);
    EXPECT_EQ(texto("edtSexo"), outro);
    tecla(Qt::Key_F5);
    EXPECT_EQ(texto("edtSexo"), doc);
    const int antes = registros();
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), antes + 1) << c().ui.textoMensagem().toStdString();
    EXPECT_EQ(ultimo("SEXO"), Value(doc));
}

// One F12 pressed inside a field confirms once.
TEST_F(TelaTeclas, F12InAFieldConfirmsOnce) {
    struct Caso {
        const char* campo;
        int tecla;
    };
    const Caso casos[] = {{"edtSexo", Qt::Key_F5},
                          {"edtIdade", Qt::Key_F6},
                          {"dblkRaca", Qt::Key_F7},
                          {"dblkCarimbo", Qt::Key_F10}};
    int i = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.campo);
        prepararAnimal(i++);
        tecla(caso.tecla);
        ASSERT_EQ(foco(), QString::fromLatin1(caso.campo));
        if (caso.tecla == Qt::Key_F5)
            tecla(Qt::Key_F5); // back to the document's sex
        const int antes = registros();
        tecla(Qt::Key_F12);
        EXPECT_EQ(registros(), antes + 1) << c().ui.textoMensagem().toStdString();
        EXPECT_NE(texto("lblMensagem"), QStringLiteral("Informe o BRINCO para poder CONFIRMAR!"));
        EXPECT_EQ(c().operacaoTela.atalhoAcionado, VK_F2);
    }
}

// Ctrl+Shift+B opens its box once per press at screen level; inside a field the screen-level
// keys are off and it opens none.
TEST_F(TelaTeclas, CtrlShiftBOpensOneBoxPerPress) {
    struct Caso {
        const char* onde;
        bool campo;
        size_t caixas;
    };
    for (const Caso& caso : {Caso{"na tela", false, 1}, Caso{"no campo do brinco", true, 0}}) {
        SCOPED_TRACE(caso.onde);
        if (caso.campo)
            tecla(Qt::Key_F2);
        porta.answers = {QStringLiteral("F6"), QStringLiteral("F6")};
        tecla(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(2)));
        EXPECT_EQ(2u - porta.answers.size(), caso.caixas);
        if (caso.caixas == 1) {
            EXPECT_EQ(texto("lblMensagem"), QStringLiteral("É necessário LER O BRINCO antes !"))
                << "F6 was read";
        }
        porta.answers.clear();
    }
}

// The slaughter date box takes day/month/year as people type it; only an answer that is no
// date gives the server's date.
TEST_F(TelaTeclas, SlaughterDateBoxReadsShortDates) {
    const QDate servidor = c().dataAbate();
    struct Caso {
        const char* resposta;
        QDate data; // invalid: the server's date
    };
    const Caso casos[] = {{"5/3/2024", QDate(2024, 3, 5)},
                          {"05/03/24", QDate(2024, 3, 5)},
                          {"15/11/2023", QDate(2023, 11, 15)},
                          {" 1/1/25 ", QDate(2025, 1, 1)},
                          {"31/02/2024", QDate()},
                          {"5-3-2024", QDate()},
                          {"5/3/202", QDate()},
                          {"amanhã", QDate()}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.resposta);
        c().setDataAbate(QDate(2000, 1, 1));
        porta.answers = {QString::fromUtf8(caso.resposta)};
        tecla(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(4)));
        EXPECT_TRUE(porta.answers.empty());
        EXPECT_EQ(c().dataAbate(), caso.data.isValid() ? caso.data : servidor);
    }
}

// An RFID tag already in the lot blocks confirming while its message stands.
TEST_F(TelaTeclas, DuplicateRfidTagBlocksConfirming) {
    prepararAnimal(0);
    tela->pacoteRFID(QStringLiteral("TAG000000000001"));
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 1) << c().ui.textoMensagem().toStdString();
    ASSERT_EQ(ultimo("TAG_RFID"), Value(QStringLiteral("TAG000000000001")));

    prepararAnimal(1);
    tela->pacoteRFID(QStringLiteral("TAG000000000001"));
    EXPECT_EQ(texto("lblMensagem"), QStringLiteral("O Identificador RFID já foi lido neste lote!"));
    EXPECT_FALSE(tela->findChild<QWidget*>(QStringLiteral("btnConfirma"))->isEnabled());
    tecla(Qt::Key_F12);
    EXPECT_EQ(registros(), 1);
    EXPECT_EQ(texto("lblMensagem"), QStringLiteral("O Identificador RFID já foi lido neste lote!"));
}

// Typification and quality chosen for one animal are not stored with the next one, whose
// screen shows them empty.
TEST_F(TelaTeclas, ClassificationChoicesBelongToTheirAnimal) {
    db::Query t(conn, QStringLiteral("SELECT MIN(ID_TIPIFICACAO_CARCACA) FROM VEXOR_PEC.TIPIFICACAO_CARCACA "
                                     "WHERE ATIVO = 1"));
    t.open();
    db::Query q(conn, QStringLiteral("SELECT MIN(ID_QUALIDADE_CARCACA) FROM VEXOR_PEC.QUALIDADE_CARCACA"));
    q.open();
    ASSERT_FALSE(t.field(0).isNull());
    ASSERT_FALSE(q.field(0).isNull());
    prepararAnimal(0);
    tela->pacoteLeitor(QStringLiteral("T") + t.field(0).toString());
    tela->pacoteLeitor(QStringLiteral("Q") + q.field(0).toString());
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 1) << c().ui.textoMensagem().toStdString();
    EXPECT_EQ(ultimo("ID_TIPIFICACAO").toInt(), t.field(0).toInt());
    EXPECT_EQ(ultimo("ID_QUALIDADE").toInt(), q.field(0).toInt());

    prepararAnimal(1);
    EXPECT_EQ(texto("DBLkTipificacao"), QString());
    EXPECT_EQ(texto("DBLkQualidade"), QString());
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 2) << c().ui.textoMensagem().toStdString();
    EXPECT_TRUE(ultimo("ID_TIPIFICACAO").isNull());
    EXPECT_TRUE(ultimo("ID_QUALIDADE").isNull());
}

// The second copy: the minus key's sign reaches the station like typed text, and a value not
// above 0 closes the entry without printing.
TEST_F(TelaTeclas, SecondCopyEntryTakesTheSignAsShown) {
    struct Caso {
        const char* teclas;
        int etiquetas;
    };
    for (const Caso& caso : {Caso{"1-", 0}, Caso{"0", 0}, Caso{"1", 1}}) {
        SCOPED_TRACE(caso.teclas);
        etiquetas = 0;
        tela->findChild<QAbstractButton*>(QStringLiteral("B_SegundaVia"))->click();
        QApplication::processEvents();
        ASSERT_EQ(foco(), QStringLiteral("edtSequenciaAbate"));
        digitar(QString::fromLatin1(caso.teclas));
        if (QString::fromLatin1(caso.teclas).contains(QLatin1Char('-'))) {
            EXPECT_EQ(texto("edtSequenciaAbate"), QStringLiteral("-1"));
        }
        tecla(Qt::Key_Return);
        EXPECT_EQ(etiquetas, caso.etiquetas);
        if (caso.etiquetas == 0) {
            EXPECT_FALSE(tela->findChild<QWidget*>(QStringLiteral("PanelSequenciaAbate"))->isVisible());
        } else {
            tecla(Qt::Key_Backspace);
            tecla(Qt::Key_Return); // nothing left: ends the entry
        }
    }
}

// The second copy's sequence is a whole number: "1.234" pasted is sequence 1234, a decimal
// fraction is refused.
TEST_F(TelaTeclas, SecondCopySequenceIsAWholeNumber) {
    struct Caso {
        const char* colado;
        const char* campo;
    };
    for (const Caso& caso : {Caso{"1.234", "1234"}, Caso{"12,5", ""}, Caso{" 77 ", "77"}}) {
        SCOPED_TRACE(caso.colado);
        QString impressa = QStringLiteral("nada impresso");
        tela->contexto().imprimirEtiqueta = [&impressa](StationContext& ctx) {
            impressa = ctx.ui[QStringLiteral("edtSequenciaAbate")].text;
        };
        tela->findChild<QAbstractButton*>(QStringLiteral("B_SegundaVia"))->click();
        QApplication::processEvents();
        ASSERT_EQ(foco(), QStringLiteral("edtSequenciaAbate"));
        QApplication::clipboard()->setText(QString::fromLatin1(caso.colado));
        tecla(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        EXPECT_EQ(texto("edtSequenciaAbate"), QString::fromLatin1(caso.campo));
        tecla(Qt::Key_Return);
        EXPECT_EQ(impressa, *caso.campo ? QString::fromLatin1(caso.campo) : QStringLiteral("nada impresso"));
        if (!*caso.campo) {
            EXPECT_FALSE(tela->findChild<QWidget*>(QStringLiteral("PanelSequenciaAbate"))->isVisible());
        }
        abrir();
    }
}

// One object per reader port and framer: the one opened at show is the one the port buttons
// set up.
TEST_F(TelaTeclas, OneObjectPerReaderPort) {
    for (const char* nome : {"ComPort", "ComPortRFID"})
        EXPECT_EQ(tela->findChildren<serial::SerialPort*>(QString::fromLatin1(nome)).size(), 1) << nome;
    for (const char* nome : {"ComDataPacket", "ComDataPacketRFID"})
        EXPECT_EQ(tela->findChildren<serial::PacketFramer*>(QString::fromLatin1(nome)).size(), 1) << nome;
}

// The workstation's peripheral row is read once when the screen is shown, by the reader ports
// that need all of it: the screen's show runs no statement more than the station's own show.
TEST_F(TelaTeclas, ShowReadsThePeripheralRowOnce) {
    auto contar = [this](const std::function<void()>& f) {
        const long long antes = conn.stats().statements;
        f();
        return conn.stats().statements - antes;
    };
    modal::ScriptedDoor semTela;
    StationContext logica(conn, semTela);
    instalarControlador(logica);
    station::FormCreate(logica);
    const long long daLogica = contar([&] { FormShow(logica); });
    TF_PontoControleRastreabilidade1 outra(conn);
    const long long daTela = contar([&] {
        outra.show();
        QApplication::processEvents();
    });
    EXPECT_EQ(daTela, daLogica);
    outra.close();
}

// A reader port that cannot be opened is told to the operator in a warning box.
TEST_F(TelaTeclas, MissingReaderPortIsAWarningBox) {
    sql(QStringLiteral("UPDATE VEXOR_PCP.PARAMETRO_BALANCA SET PORTA_LEITOR = 'COM77'"));
    porta.boxes.clear();
    abrir();
    ASSERT_EQ(porta.boxes.size(), 1u);
    EXPECT_EQ(porta.boxes[0].icon, modal::Icon::Warning);
    EXPECT_EQ(porta.boxes[0].title, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(
        porta.boxes[0].text,
        QStringLiteral("Porta de Comunicação parametrizada \"COM77\" não existe ou está indisponível."));
}

// Nothing the station computes for the screen is left without a widget that shows it.
TEST_F(TelaTeclas, EveryControlOfTheModelHasAWidget) {
    prepararAnimal(0);
    tecla(Qt::Key_F12);
    prepararAnimal(1);
    for (const auto& [nome, estado] : c().ui.controls)
        EXPECT_NE(tela->findChild<QWidget*>(nome), nullptr) << nome.toStdString();
    for (const auto& [nome, lista] : c().ui.lookups)
        EXPECT_NE(tela->findChild<QWidget*>(nome), nullptr) << nome.toStdString();
}

// The legends of sex and age band, the age in months with its unit, the toolbar's hints.
TEST_F(TelaTeclas, LegendsAndHintsAreShown) {
    prepararAnimal(0);
    auto* sexo = tela->findChild<QLabel*>(QStringLiteral("lblLegendaSexo"));
    ASSERT_NE(sexo, nullptr);
    EXPECT_TRUE(sexo->isVisible());
    EXPECT_EQ(sexo->text(), QStringLiteral("M - Macho\nF - Fêmea"));
    auto* idade = tela->findChild<QLabel*>(QStringLiteral("lblLegendaIdade"));
    ASSERT_NE(idade, nullptr);
    EXPECT_TRUE(idade->isVisible());
    db::Query faixas(
        conn, QStringLiteral("SELECT CODIGO_IDADE, DESCRICAO FROM VEXOR_PEC.IDADE ORDER BY MESES_INICIO"));
    faixas.open();
    ASSERT_FALSE(faixas.eof());
    EXPECT_TRUE(idade->text().startsWith(faixas.field(0).toString() + QStringLiteral(" - ") +
                                         faixas.field(1).toString()))
        << idade->text().toStdString();
    if (!c().RegistroAbate.idade.meses.isNull()) {
        EXPECT_EQ(texto("lblDescricaoIdadeMeses"),
                  c().RegistroAbate.idade.meses.toString() + QStringLiteral(" meses"));
    }
    const std::pair<const char*, const char*> dicas[] = {{"B_SegundaVia", "Emitir segunda Via"},
                                                         {"B_UltimaEtiqueta", "Emitir Última Etiqueta"},
                                                         {"B_CarregarGRF", "Carregar Arquivos GRF"}};
    for (const auto& [botao, dica] : dicas)
        EXPECT_EQ(tela->findChild<QWidget*>(QString::fromLatin1(botao))->toolTip(), QString::fromUtf8(dica));
}

// An error of a read stays red on the message line.
TEST_F(TelaTeclas, AReadErrorIsShownInRed) {
    prepararAnimal(0);
    tecla(Qt::Key_F12);
    ASSERT_EQ(registros(), 1) << c().ui.textoMensagem().toStdString();
    tela->pacoteLeitor(brincos[0].numero);
    ASSERT_EQ(texto("lblMensagem"), QStringLiteral("Brinco já foi lido"));
    EXPECT_EQ(tela->findChild<QWidget*>(QStringLiteral("lblMensagem"))->palette().color(QPalette::WindowText),
              QColor(255, 0, 0));
}

// The day's grid shows every registration as the station lists them, the newest included.
TEST_F(TelaTeclas, GeneratedSequencesGridFollowsTheDay) {
    auto* grade = tela->findChild<QTableWidget*>(QStringLiteral("gridSequenciaGerada"));
    ASSERT_NE(grade, nullptr);
    for (int i = 0; i < 3; ++i) {
        prepararAnimal(i);
        tecla(Qt::Key_F12);
        ASSERT_EQ(registros(), i + 1) << c().ui.textoMensagem().toStdString();
        const auto& linhas = c().ui.sequenciasGeradas.rows;
        ASSERT_EQ(grade->rowCount(), int(linhas.size()));
        for (int r = 0; r < grade->rowCount(); ++r)
            for (int col = 0; col < linhas[size_t(r)].size(); ++col)
                EXPECT_EQ(grade->item(r, col)->text(), linhas[size_t(r)][col]) << r << "," << col;
    }
    bool temBrinco = false;
    for (const QStringList& l : c().ui.sequenciasGeradas.rows)
        temBrinco = temBrinco || l.contains(brincos[2].numero);
    EXPECT_TRUE(temBrinco);

    // Every header is readable at the screen's size, and nothing scrolls sideways.
    QApplication::processEvents();
    QHeaderView* cabecalho = grade->horizontalHeader();
    int total = 0;
    for (int col = 0; col < grade->columnCount(); ++col) {
        EXPECT_GE(cabecalho->sectionSize(col), cabecalho->sectionSizeHint(col))
            << grade->horizontalHeaderItem(col)->text().toStdString();
        total += cabecalho->sectionSize(col);
    }
    EXPECT_LE(total, grade->viewport()->width());
    EXPECT_EQ(grade->horizontalScrollBar()->maximum(), 0);

    // ...in type the operator reads (it was 7 points), and every text is whole within its row's
    // lines: an ear tag on one line (it was broken over two), the age band's whole description.
    EXPECT_GE(grade->font().pointSize(), 8);
    EXPECT_GE(cabecalho->font().pointSize(), 8);
    ASSERT_GE(grade->verticalHeader()->defaultSectionSize(),
              kLinhasSequencias * QFontMetrics(grade->font()).lineSpacing());
    const int colunaBrinco = c().ui.sequenciasGeradas.fields.indexOf(QStringLiteral("NUMERO_BRINCO"));
    for (int r = 0; r < grade->rowCount(); ++r)
        for (int col = 0; col < grade->columnCount(); ++col)
            EXPECT_LE(
                CelulaQuebrada::linhas(grade->item(r, col)->text(), grade->font(), grade->columnWidth(col)),
                col == colunaBrinco ? 1 : kLinhasSequencias)
                << grade->item(r, col)->text().toStdString() << " in " << grade->columnWidth(col)
                << " pixels";
}

// A reader packet that arrives while a dialog is open waits for it to close and is then
// handled, after what the dialog's answer did.
TEST_F(TelaTeclas, PacketsWaitForTheOpenDialog) {
    bool chegou = false;
    porta.readAhead = [&]() -> std::optional<QString> {
        if (chegou)
            return std::nullopt;
        chegou = true;
        tela->pacoteLeitor(brincos[0].numero); // the reader, while the box is open
        return QStringLiteral("F6");
    };
    tecla(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(2)));
    ASSERT_TRUE(chegou);
    QApplication::processEvents();
    EXPECT_EQ(c().RegistroAbate.numeroBrinco, Value(brincos[0].numero));
    EXPECT_TRUE(c().operacaoTela.leuBrinco);
    EXPECT_EQ(c().operacaoTela.atalhoAcionado, VK_F5) << "the box's F6 came first, then the ear tag";
}

} // namespace
} // namespace pcr1::station::test
