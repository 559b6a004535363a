#include "station/ui/StationEntry.h"

#include "dialogs/ModalSeam.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace pcr1::station {

QDialog* createStationScreen(db::Connection& connection, QWidget* owner) {
    return new TF_PontoControleRastreabilidade1(connection, owner);
}

void releaseStationScreens() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* tela = qobject_cast<TF_PontoControleRastreabilidade1*>(w))
            tela->desligar();
}

namespace {

// In a script nobody sits at the screen: a dialog that opens is answered from the script or,
// with no answer, cancelled and counted as a failure. Message boxes and notices print their text.
class VigiaDialogos : public QObject {
public:
    explicit VigiaDialogos(TF_PontoControleRastreabilidade1& tela) : m_tela(tela) {
        qApp->installEventFilter(this);
    }
    ~VigiaDialogos() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* d = qobject_cast<QDialog*>(o);
            if (d && d != &m_tela && d->isWindow()) {
                QPointer<QDialog> p(d);
                QTimer::singleShot(0, d, [this, p] { responder(p); });
            }
        }
        return false;
    }

private:
    void responder(const QPointer<QDialog>& d) {
        if (!d || !d->isVisible())
            return;
        const std::optional<QString> r = m_tela.proximaResposta(d->windowTitle());
        if (r && r->trimmed().toLower() == QLatin1String("ok"))
            d->accept();
        else
            d->reject();
    }
    TF_PontoControleRastreabilidade1& m_tela;
};

QString umaLinha(QString texto) {
    texto.replace(QLatin1String("\r\n"), QLatin1String(" "));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texto.trimmed();
}

// "F3", "Enter", "ctrl+shift+B", "a": the key, its modifiers and the text it types.
bool lerTecla(const QString& combinacao, int& key, Qt::KeyboardModifiers& mods, QString& texto) {
    QStringList partes = combinacao.split(QLatin1Char('+'));
    QString k = partes.takeLast();
    if (k.isEmpty() && combinacao.endsWith(QLatin1Char('+'))) // "ctrl++"
        k = QStringLiteral("+");
    mods = Qt::NoModifier;
    for (const QString& m : partes) {
        const QString l = m.toLower();
        if (l == QLatin1String("ctrl"))
            mods |= Qt::ControlModifier;
        else if (l == QLatin1String("shift"))
            mods |= Qt::ShiftModifier;
        else if (l == QLatin1String("alt"))
            mods |= Qt::AltModifier;
        else
            return false;
    }
    texto.clear();
    const QString u = k.toUpper();
    if (u.size() >= 2 && u.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = u.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12) {
            key = Qt::Key_F1 + n - 1;
            return true;
        }
    }
    if (u == QLatin1String("ENTER") || u == QLatin1String("RETURN")) {
        key = Qt::Key_Return;
        texto = QStringLiteral("\r");
    } else if (u == QLatin1String("ESCAPE") || u == QLatin1String("ESC")) {
        key = Qt::Key_Escape;
        texto = QString(QChar(27));
    } else if (u == QLatin1String("TAB")) {
        key = Qt::Key_Tab;
    } else if (u == QLatin1String("BACKSPACE")) {
        key = Qt::Key_Backspace;
    } else if (u == QLatin1String("UP") || u == QLatin1String("DOWN") || u == QLatin1String("LEFT") ||
               u == QLatin1String("RIGHT")) {
        key = u == QLatin1String("UP")     ? Qt::Key_Up
              : u == QLatin1String("DOWN") ? Qt::Key_Down
              : u == QLatin1String("LEFT") ? Qt::Key_Left
                                           : Qt::Key_Right;
    } else if (k.size() == 1) {
        const QChar c = k.at(0);
        key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
            texto = k;
    } else {
        return false;
    }
    return true;
}

void esperar(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < ms);
}

} // namespace

void enviarTecla(QWidget* tela, int key, Qt::KeyboardModifiers mods, const QString& texto) {
    // As the window system hands a key over: to the window, which gives it to the widget that
    // has the focus at that moment (a modal dialog's, while one is open).
    QWidget* janela = QApplication::activeModalWidget();
    if (!janela)
        janela = tela;
    QKeyEvent press(QEvent::KeyPress, key, mods, texto);
    QKeyEvent release(QEvent::KeyRelease, key, mods, texto);
    if (QWindow* w = janela->windowHandle()) {
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        return;
    }
    QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela;
    QApplication::sendEvent(alvo, &press);
    QApplication::sendEvent(janela->focusWidget() ? janela->focusWidget() : alvo, &release);
}

int runStationScript(db::Connection& connection, const QString& scriptPath, QTextStream& out) {
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out << "roteiro: não foi possível abrir " << scriptPath << "\n";
        return 2;
    }
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));

    TF_PontoControleRastreabilidade1 tela(connection);
    auto& ctx = tela.contexto();
    tela.respostas().scripted = true;
    QString ultimaMsg, ultimaTec;
    int ultimoPasso = ctx.operacaoTela.atalhoAcionado;
    ctx.aoMudar = [&] {
        const QString m = ctx.ui.textoMensagem();
        const QString t = ctx.ui.textoMensagemTecnica();
        const int p = ctx.operacaoTela.atalhoAcionado;
        if (m != ultimaMsg) {
            out << "mensagem: " << m << "\n";
            ultimaMsg = m;
        }
        if (t != ultimaTec) {
            out << "técnica: " << t << "\n";
            ultimaTec = t;
        }
        if (p != ultimoPasso) {
            out << "passo: " << p << "\n";
            ultimoPasso = p;
        }
        out.flush();
    };
    int numero = 0;
    tela.respostas().lerAdiante = [&]() -> std::optional<QString> {
        for (int i = numero; i < linhas.size(); ++i) {
            const QString l = linhas[i].trimmed();
            if (l.isEmpty() || l.startsWith(QLatin1Char('#')))
                continue;
            if (!l.startsWith(QLatin1String("answer ")) && l != QLatin1String("answer"))
                return std::nullopt;
            numero = i + 1; // consumed here, skipped by the loop below
            return l.mid(7).trimmed();
        }
        return std::nullopt;
    };
    // Every notice and message box of the run goes through the one door and prints its text.
    QString ultimoAviso;
    auto avisar = [&](const QString& texto) {
        ultimoAviso = umaLinha(texto);
        out << "notice: " << ultimoAviso << "\n";
        out.flush();
    };
    const dialogs::NoticeHandler avisoAnterior = dialogs::noticeHandler();
    const dialogs::MessageBoxHandler caixaAnterior = dialogs::messageBoxHandler();
    dialogs::setNoticeHandler([&](const QString& texto, int, bool) {
        avisar(texto);
        tela.proximaResposta(QStringLiteral("Aviso"));
    });
    dialogs::setMessageBoxHandler([&](QMessageBox::Icon, const QString& titulo, const QString& texto,
                                      QMessageBox::StandardButtons botoes) {
        avisar(texto);
        // A box with OK alone asks nothing.
        if (botoes == QMessageBox::Ok || botoes == QMessageBox::NoButton)
            return QMessageBox::Ok;
        const QString r = tela.proximaResposta(titulo).value_or(QStringLiteral("cancel")).trimmed().toLower();
        if (r == QLatin1String("ok") || r == QLatin1String("yes") || r == QLatin1String("sim"))
            return (botoes & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
        if ((r == QLatin1String("no") || r == QStringLiteral("não") || r == QLatin1String("nao")) &&
            (botoes & QMessageBox::No))
            return QMessageBox::No;
        return (botoes & QMessageBox::Cancel) ? QMessageBox::Cancel
               : (botoes & QMessageBox::No)   ? QMessageBox::No
                                              : QMessageBox::Ok;
    });
    struct Restaura {
        dialogs::NoticeHandler aviso;
        dialogs::MessageBoxHandler caixa;
        ~Restaura() {
            dialogs::setNoticeHandler(aviso);
            dialogs::setMessageBoxHandler(caixa);
        }
    } restaura{avisoAnterior, caixaAnterior};
    VigiaDialogos vigia(tela);

    tela.show();
    esperar(0);
    int falhas = 0;
    while (numero < linhas.size()) {
        const QString linha = linhas[numero].trimmed();
        ++numero;
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const int esp = linha.indexOf(QLatin1Char(' '));
        const QString cmd = (esp < 0 ? linha : linha.left(esp)).toLower();
        const QString arg = esp < 0 ? QString() : linha.mid(esp + 1);
        if (cmd == QLatin1String("key")) {
            int key = 0;
            Qt::KeyboardModifiers mods;
            QString texto;
            if (!lerTecla(arg.trimmed(), key, mods, texto)) {
                out << "linha " << numero << ": tecla desconhecida " << arg << "\n";
                ++falhas;
                continue;
            }
            enviarTecla(&tela, key, mods, texto);
        } else if (cmd == QLatin1String("type")) {
            for (QChar c : arg) {
                const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
                enviarTecla(&tela, key, Qt::NoModifier, QString(c));
                esperar(0);
            }
        } else if (cmd == QLatin1String("click")) {
            auto* b = tela.findChild<QAbstractButton*>(arg.trimmed());
            if (!b || !b->isVisible() || !b->isEnabled()) {
                out << "linha " << numero << ": nenhum botão " << arg.trimmed() << " para clicar\n";
                ++falhas;
                continue;
            }
            b->click();
        } else if (cmd == QLatin1String("read")) {
            tela.pacoteLeitor(arg);
        } else if (cmd == QLatin1String("rfid")) {
            tela.pacoteRFID(arg);
        } else if (cmd == QLatin1String("answer")) {
            tela.respostas().fila.push_back(arg.trimmed());
        } else if (cmd == QLatin1String("wait")) {
            esperar(arg.trimmed().toInt());
        } else if (cmd == QLatin1String("expect")) {
            const int e2 = arg.indexOf(QLatin1Char(' '));
            const QString oQue = (e2 < 0 ? arg : arg.left(e2)).toLower();
            const QString esperado = e2 < 0 ? QString() : arg.mid(e2 + 1);
            QString visto;
            if (oQue == QLatin1String("message"))
                visto = ctx.ui.textoMensagem();
            else if (oQue == QLatin1String("technical"))
                visto = ctx.ui.textoMensagemTecnica();
            else if (oQue == QLatin1String("step"))
                visto = QString::number(ctx.operacaoTela.atalhoAcionado);
            else if (oQue == QLatin1String("notice"))
                visto = ultimoAviso;
            else {
                out << "linha " << numero << ": verificação desconhecida " << oQue << "\n";
                ++falhas;
                continue;
            }
            if (visto.trimmed() != esperado.trimmed()) {
                out << "linha " << numero << ": esperado " << oQue << " \"" << esperado << "\", visto \""
                    << visto << "\"\n";
                ++falhas;
            }
        } else {
            out << "linha " << numero << ": comando desconhecido " << cmd << "\n";
            ++falhas;
        }
        esperar(0);
        for (const QString& falha : tela.respostas().falhas) {
            out << "linha " << numero << ": " << falha << "\n";
            ++falhas;
        }
        tela.respostas().falhas.clear();
    }
    for (const QString& r : tela.respostas().fila) {
        out << "resposta nunca usada: " << r << "\n";
        ++falhas;
    }
    tela.respostas().fila.clear();
    const QString foto = qEnvironmentVariable("PCR1_SCREENSHOT");
    if (!foto.isEmpty()) {
        esperar(0);
        if (!tela.grab().save(foto, "PNG")) {
            out << "captura: não foi possível gravar " << foto << "\n";
            ++falhas;
        }
    }
    tela.close();
    out << (falhas == 0 ? "concluído\n" : "falhou\n");
    out.flush();
    return falhas == 0 ? 0 : 1;
}

} // namespace pcr1::station
