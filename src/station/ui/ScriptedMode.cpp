// The scripted mode's interpreter: one line at a time against the real screen, off-screen, with
// every modal thing answered by the script through the scripted modal door.
#include "station/ui/ScriptedMode.h"

#include "library/ScriptedDoor.h"
#include "station/ui/ScriptedKeys.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QTextStream>

namespace pcr1::station {

namespace {

// Keeps the event loop turning for at least ms milliseconds. The test comes last, so esperar(0)
// still makes one pass over the pending events.
void esperar(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    } while (t.elapsed() < ms);
}

// Flattens a text so that each notice takes one output line. "\r\n" goes first; otherwise it would
// turn into two spaces instead of one.
QString umaLinha(QString texto) {
    texto.replace(QLatin1String("\r\n"), QLatin1String(" "));
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texto.trimmed();
}

bool ignorada(const QString& linha) {
    return linha.isEmpty() || linha.startsWith(QLatin1Char('#'));
}

// One run of a script. Nobody sits at the screen: a dialog that opens is answered from the
// script ("answer" lines, also the one right after the line that opens it) or, with no answer,
// cancelled and counted as a failure. Notices and message boxes print their text.
class Roteiro {
public:
    Roteiro(db::Connection& connection, QStringList linhas, QTextStream& out);
    int executar();

private:
    void acompanharTela();
    std::optional<QString> respostaAdiante();
    void executarLinha(const QString& cmd, const QString& arg);
    void tecla(const QString& arg);
    void digitar(const QString& arg);
    void clicar(const QString& arg);
    void verificar(const QString& arg);
    void falha(const QString& texto);
    void fotografar();

    QStringList m_linhas;
    QTextStream& m_out;
    int m_numero = 0; // lines read so far
    int m_falhas = 0;
    modal::ScriptedDoor m_porta;
    // Declared between the door and the screen on purpose: the door is in place before the
    // screen's constructor runs, and is released only after the screen has been destroyed.
    modal::ScopedDoor m_portaInstalada{m_porta};
    TF_PontoControleRastreabilidade1 m_tela;
    // Refers into m_tela, so it has to stay declared after it.
    StationContext& m_ctx;
    QString m_ultimaMsg, m_ultimaTec, m_ultimoAviso;
    int m_ultimoPasso;
};

Roteiro::Roteiro(db::Connection& connection, QStringList linhas, QTextStream& out)
    : m_linhas(std::move(linhas)), m_out(out), m_tela(connection), m_ctx(m_tela.contexto()),
      m_ultimoPasso(m_ctx.operacaoTela.atalhoAcionado) {
    // The member initialisers have already built the screen, so these hooks take effect from here
    // on. The starting step was recorded there too, which means only later steps are printed.
    m_porta.noticesTakeAnswers = true;
    m_porta.readAhead = [this] { return respostaAdiante(); };
    m_porta.onShown = [this](const QString& texto) {
        // The flattened text is also what "expect notice" compares with later.
        m_ultimoAviso = umaLinha(texto);
        m_out << "notice: " << m_ultimoAviso << "\n";
        m_out.flush();
    };
    acompanharTela();
}

// Prints the message lines and the step as they change.
void Roteiro::acompanharTela() {
    m_ctx.aoMudar = [this] {
        // Each value is compared with the last one printed, so a message that changes and changes
        // back between two calls prints nothing.
        const QString m = m_ctx.ui.textoMensagem();
        const QString t = m_ctx.ui.textoMensagemTecnica();
        const int p = m_ctx.operacaoTela.atalhoAcionado;
        if (m != m_ultimaMsg) {
            m_out << "mensagem: " << m << "\n";
            m_ultimaMsg = m;
        }
        if (t != m_ultimaTec) {
            m_out << "técnica: " << t << "\n";
            m_ultimaTec = t;
        }
        if (p != m_ultimoPasso) {
            m_out << "passo: " << p << "\n";
            m_ultimoPasso = p;
        }
        m_out.flush();
    };
}

// A dialog opened with no answer queued: the script may answer on its next line.
std::optional<QString> Roteiro::respostaAdiante() {
    // Starts at the first line not yet read and looks past blanks and comments. Any other command
    // ends the search without moving m_numero, so the main loop still runs it.
    for (int i = m_numero; i < m_linhas.size(); ++i) {
        const QString l = m_linhas[i].trimmed();
        if (ignorada(l))
            continue;
        if (!l.startsWith(QLatin1String("answer ")) && l != QLatin1String("answer"))
            return std::nullopt;
        m_numero = i + 1; // consumed here, skipped by the loop
        // Skips "answer" and its space: "answer 12" gives "12". A bare "answer" gives an empty
        // text, which still counts as an answer, unlike nullopt.
        return l.mid(7).trimmed();
    }
    return std::nullopt;
}

// Shows the screen, runs the lines in order, then settles the result. Events are processed after
// each line so that work queued by one command is done before the next. A failing line does not
// stop the script; it only adds to the count behind the exit code.
int Roteiro::executar() {
    m_tela.show();
    esperar(0);
    while (m_numero < m_linhas.size()) {
        const QString linha = m_linhas[m_numero].trimmed();
        // Advanced before the line runs, so that failures report a number counted from 1 and
        // respostaAdiante starts at the line after this one.
        ++m_numero;
        if (ignorada(linha))
            continue;
        // Only the first space separates command and argument: "type  a" types a space and then
        // "a". Spaces at the end of a line are already trimmed away.
        const int esp = linha.indexOf(QLatin1Char(' '));
        executarLinha((esp < 0 ? linha : linha.left(esp)).toLower(),
                      esp < 0 ? QString() : linha.mid(esp + 1));
        esperar(0);
        // Dialogs that found no answer are charged to the line just run, then cleared so that they
        // are not counted again after the next one.
        for (const QString& semResposta : m_porta.unanswered)
            falha(semResposta);
        m_porta.unanswered.clear();
    }
    // An answer left over means that a dialog the script expected never opened, so it fails the
    // run as well.
    for (const QString& r : m_porta.answers) {
        m_out << "resposta nunca usada: " << r << "\n";
        ++m_falhas;
    }
    m_porta.answers.clear();
    // Taken while the screen is still open, and before the verdict because a failed save counts as
    // a failure.
    fotografar();
    m_tela.close();
    m_out << (m_falhas == 0 ? "concluído\n" : "falhou\n");
    m_out.flush();
    return m_falhas == 0 ? 0 : 1;
}

void Roteiro::executarLinha(const QString& cmd, const QString& arg) {
    if (cmd == QLatin1String("key"))
        tecla(arg);
    else if (cmd == QLatin1String("type"))
        digitar(arg);
    else if (cmd == QLatin1String("click"))
        clicar(arg);
    else if (cmd == QLatin1String("read"))
        m_tela.pacoteLeitor(arg);
    else if (cmd == QLatin1String("rfid"))
        m_tela.pacoteRFID(arg);
    else if (cmd == QLatin1String("answer"))
        m_porta.answers.push_back(arg.trimmed());
    else if (cmd == QLatin1String("wait"))
        esperar(arg.trimmed().toInt());
    else if (cmd == QLatin1String("expect"))
        verificar(arg);
    else
        falha(QStringLiteral("comando desconhecido ") + cmd);
}

void Roteiro::tecla(const QString& arg) {
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString texto;
    if (!lerTecla(arg.trimmed(), key, mods, texto)) {
        falha(QStringLiteral("tecla desconhecida ") + arg);
        return;
    }
    enviarTecla(&m_tela, key, mods, texto);
}

void Roteiro::digitar(const QString& arg) {
    // Characters go one by one with events processed between them, so each reaches whatever has
    // the focus by then. Upper case travels in the text alone, with no Shift modifier.
    for (QChar c : arg) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        enviarTecla(&m_tela, key, Qt::NoModifier, QString(c));
        esperar(0);
    }
}

void Roteiro::clicar(const QString& arg) {
    // The argument is the button's object name, not its caption. Hidden or disabled buttons are
    // refused, since an operator could not press them either.
    auto* b = m_tela.findChild<QAbstractButton*>(arg.trimmed());
    if (!b || !b->isVisible() || !b->isEnabled()) {
        falha(QStringLiteral("nenhum botão ") + arg.trimmed() + QStringLiteral(" para clicar"));
        return;
    }
    b->click();
}

// "expect message|technical|step|notice TEXT".
void Roteiro::verificar(const QString& arg) {
    const int esp = arg.indexOf(QLatin1Char(' '));
    const QString oQue = (esp < 0 ? arg : arg.left(esp)).toLower();
    const QString esperado = esp < 0 ? QString() : arg.mid(esp + 1);
    QString visto;
    if (oQue == QLatin1String("message"))
        visto = m_ctx.ui.textoMensagem();
    else if (oQue == QLatin1String("technical"))
        visto = m_ctx.ui.textoMensagemTecnica();
    else if (oQue == QLatin1String("step"))
        visto = QString::number(m_ctx.operacaoTela.atalhoAcionado);
    else if (oQue == QLatin1String("notice"))
        visto = m_ultimoAviso;
    else {
        falha(QStringLiteral("verificação desconhecida ") + oQue);
        return;
    }
    // Everything is compared as text with outer spaces ignored: "expect step 3" passes when the
    // step number prints as "3".
    if (visto.trimmed() != esperado.trimmed())
        falha(QStringLiteral("esperado %1 \"%2\", visto \"%3\"").arg(oQue, esperado, visto));
}

void Roteiro::falha(const QString& texto) {
    m_out << "linha " << m_numero << ": " << texto << "\n";
    ++m_falhas;
}

// PCR1_SCREENSHOT: the screen as the script left it, as a PNG.
void Roteiro::fotografar() {
    const QString foto = qEnvironmentVariable("PCR1_SCREENSHOT");
    if (foto.isEmpty())
        return;
    esperar(0);
    if (!m_tela.grab().save(foto, "PNG")) {
        m_out << "captura: não foi possível gravar " << foto << "\n";
        ++m_falhas;
    }
}

} // namespace

// Returns 2 when the script cannot be opened, which keeps that case apart from the 1 of a script
// that ran and failed.
int runStationScript(db::Connection& connection, const QString& scriptPath, QTextStream& out) {
    QFile f(scriptPath);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        out << "roteiro: não foi possível abrir " << scriptPath << "\n";
        return 2;
    }
    Roteiro roteiro(connection, QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')), out);
    return roteiro.executar();
}

} // namespace pcr1::station
