// Keys as the window delivers them: the screen's handlers first while its key handling is on,
// then the focused field's, drawn once after both.
#include "station/Pesquisas.h"
#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include "station/CamposCaptura.h"
#include "station/Classificacao.h"
#include "station/Identificacao.h"
#include "station/Navegacao.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace pcr1::station {

namespace {

int vkDe(const QKeyEvent* e) {
    const int k = e->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12)
        return VK_F1 + (k - Qt::Key_F1);
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        return VK_RETURN;
    if (k == Qt::Key_Escape)
        return VK_ESCAPE;
    if (k == Qt::Key_Backspace)
        return VK_BACK;
    if (k == Qt::Key_Left)
        return VK_LEFT;
    if (k == Qt::Key_Up)
        return VK_UP;
    if (k == Qt::Key_Right)
        return VK_RIGHT;
    if (k == Qt::Key_Down)
        return VK_DOWN;
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + (k - Qt::Key_0);
    return k & 0xff;
}

TShiftState shiftDe(const QKeyEvent* e) {
    TShiftState s;
    s.shift = e->modifiers() & Qt::ShiftModifier;
    s.ctrl = e->modifiers() & Qt::ControlModifier;
    s.alt = e->modifiers() & Qt::AltModifier;
    return s;
}

} // namespace

void TF_PontoControleRastreabilidade1::FormKeyPress(QObject* Sender, QChar& Key) {
    const QString nome = Sender ? Sender->objectName() : QString();
    evento([&] {
        // The screen sees characters only while its key handling is on; a field that has
        // switched it off gets them itself.
        if (m_ctx->ui.keyPreview) {
            TCF_Single_Form7::FormKeyPress(Sender, Key);
            station::FormKeyPress(*m_ctx, Key);
        }
        if (Key.isNull())
            return;
        if (nome == QLatin1String("edtSexo"))
            edtSexoKeyPress(*m_ctx, Key);
        else if (nome == QLatin1String("edtIdade"))
            edtIdadeKeyPress(*m_ctx, Key);
    });
}

bool TF_PontoControleRastreabilidade1::FormKeyDown(QObject* Sender, QKeyEvent* event) {
    int key = vkDe(event);
    const TShiftState s = shiftDe(event);
    const QString nome = Sender ? Sender->objectName() : QString();
    const QChar ch = event->text().isEmpty() ? QChar() : event->text().at(0);
    const bool funcao = isFunctionKey(key);
    // Ctrl+Shift+B and Ctrl+Shift+D belong to the screen: one box per press, nothing typed.
    const bool atalhoTela = s.ctrl && s.shift && (key == 'B' || key == 'D');
    bool consumida = false;
    evento([&] {
        if (m_ctx->ui.keyPreview) {
            station::FormKeyDown(*m_ctx, key, s);
            if (key == 0 || atalhoTela) {
                consumida = true;
                return;
            }
        }
        if (nome == QLatin1String("edtBrinco"))
            edtBrincoKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("edtCracha"))
            edtCrachaKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("edtIdentificadorRFID"))
            edtIdentificadorRFIDKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("edtSexo"))
            edtSexoKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("edtIdade"))
            edtIdadeKeyDown(*m_ctx, key, s);
        else if (nome == QLatin1String("dblkDesclassificacao"))
            dblkDesclassificacaoKeyDown(*m_ctx, key, s);
        else if (m_ctx->ui.lookups.count(nome))
            LookupKeyDown(*m_ctx, nome, key, ch, s);
        consumida = key == 0;
    });
    // Function keys never reach the widgets themselves: the station handles them.
    return consumida || funcao || atalhoTela;
}

bool TF_PontoControleRastreabilidade1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type tipo = event->type();
    if (tipo == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // The key on its way through the widget and its parents, sent below: already seen here.
        if (m_entregandoTecla)
            return false;
        // One key, one render: the screen's handlers, then the widget itself, drawn once after both.
        ++m_aninhamento;
        const bool consumida = TCF_Single_Form7::eventFilter(watched, event);
        if (!consumida && !m_desligada) {
            m_entregandoTecla = true;
            QCoreApplication::sendEvent(watched, event);
            m_entregandoTecla = false;
        }
        --m_aninhamento;
        render();
        concluirDepoisDeDesenhar();
        event->accept();
        return consumida || !m_desligada;
    }
    if ((tipo == QEvent::FocusIn || tipo == QEvent::FocusOut) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // A drop-down opening or another window taking over is no exit from the field.
        const Qt::FocusReason razao = static_cast<QFocusEvent*>(event)->reason();
        if (razao != Qt::PopupFocusReason && razao != Qt::ActiveWindowFocusReason)
            focoMudou(watched->objectName(), tipo == QEvent::FocusIn);
    }
    return TCF_Single_Form7::eventFilter(watched, event);
}

void TF_PontoControleRastreabilidade1::focoMudou(const QString& nome, bool entra) {
    using Handler = void (*)(StationContext&);
    static const std::map<QString, std::pair<Handler, Handler>> handlers = {
        {QStringLiteral("edtBrinco"), {edtBrincoEnter, edtBrincoExit}},
        {QStringLiteral("edtCracha"), {edtCrachaEnter, edtCrachaExit}},
        {QStringLiteral("edtIdentificadorRFID"), {edtIdentificadorRFIDEnter, edtIdentificadorRFIDExit}},
        {QStringLiteral("edtSexo"), {edtSexoEnter, edtSexoExit}},
        {QStringLiteral("edtIdade"), {edtIdadeEnter, edtIdadeExit}},
        {QStringLiteral("dblkDesclassificacao"), {dblkDesclassificacaoEnter, dblkDesclassificacaoExit}}};
    if (entra)
        m_campoComFoco = nome;
    else if (m_campoComFoco == nome)
        m_campoComFoco.clear();
    auto h = handlers.find(nome);
    if (h != handlers.end()) {
        const Handler f = entra ? h->second.first : h->second.second;
        evento([this, f] { f(*m_ctx); });
    } else if (m_ctx->ui.lookups.count(nome)) {
        evento([this, nome, entra] {
            if (entra)
                LookupEnter(*m_ctx, nome);
            else
                LookupExit(*m_ctx, nome);
        });
    }
}

} // namespace pcr1::station
