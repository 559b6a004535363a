/*
 * Shows rendered labels one below another in a scrolling window, with an optional print button and
 * a line for what was not drawn. showLabelPreview renders the printer text, opens the window and
 * returns once it is closed. The constructor places the images at full size and keeps copies, from
 * which showEvent makes reduced ones when the real width is known.
 */
#include "labels/ui/TF_VisualizaEtiqueta.h"

#include "library/ModalDoor.h"
#include "platform/Error.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pcr1::labels {

TF_VisualizaEtiqueta::TF_VisualizaEtiqueta(const ZplPreview& preview, const QString& title,
                                           std::function<void()> print, QWidget* owner)
    : TCF_Single_Form7(owner) {
    setObjectName(QStringLiteral("TF_VisualizaEtiqueta"));
    setWindowTitle(title);
    // Wide enough for the widest label at one dot per pixel, within the screen.
    int largura = 720;
    for (const QImage& i : preview.labels)
        largura = std::max(largura, i.width() + 80);
    // The screen limit never goes below 720. On a screen 1024 wide the limit is 984: a label of
    // 900 dots asks for 980 and gets it, one of 1200 asks for 1280 and gets 984.
    if (QScreen* tela = QGuiApplication::primaryScreen())
        largura = std::min(largura, std::max(720, tela->availableGeometry().width() - 40));
    resize(largura, 520);
    if (print) {
        btnImprimir = new QToolButton(ToolBar1);
        btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
        btnImprimir->setText(QStringLiteral("&Imprimir"));
        btnImprimir->setToolTip(QStringLiteral("Envia a etiqueta para a impressora"));
        btnImprimir->setFixedSize(70, 26);
        btnImprimir->move(1, 2);
        B_Sair->move(btnImprimir->geometry().right() + 1, 2);
        // print is captured by copy because the parameter is gone once the constructor returns.
        // The window closes after the attempt whether it printed, was aborted or failed.
        connect(btnImprimir, &QToolButton::clicked, this, [this, print] {
            // Errors end here: nothing may leave a Qt slot.
            try {
                print();
            } catch (const SilentAbort&) {
            } catch (const Error& e) {
                modal::door().message(modal::Icon::Critical, windowTitle(), e.message());
            }
            close();
        });
    }
    auto* outer = new QVBoxLayout(clientArea());
    auto* scroll = new QScrollArea(clientArea());
    scroll->setObjectName(QStringLiteral("scrEtiquetas"));
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    // The pixmaps may be replaced by reduced ones, so the full-size images are kept apart, in the
    // same order as imagens.
    m_etiquetas = preview.labels;
    m_area = scroll->viewport();
    for (size_t i = 0; i < preview.labels.size(); ++i) {
        auto* img = new QLabel(inner);
        img->setObjectName(QStringLiteral("imgEtiqueta%1").arg(i));
        img->setPixmap(QPixmap::fromImage(preview.labels[i]));
        img->setStyleSheet(QStringLiteral("border: 1px solid gray; background: white;"));
        img->setToolTip(
            QStringLiteral("%1 x %2 pontos").arg(preview.labels[i].width()).arg(preview.labels[i].height()));
        list->addWidget(img);
        imagens.push_back(img);
    }
    if (preview.labels.empty())
        list->addWidget(new QLabel(QStringLiteral("Nenhuma etiqueta para mostrar."), inner));
    // Takes up the spare height, so that a few labels stay at the top.
    list->addStretch();
    scroll->setWidget(inner);
    outer->addWidget(scroll);
    lblIgnorados = new QLabel(clientArea());
    lblIgnorados->setObjectName(QStringLiteral("lblIgnorados"));
    lblIgnorados->setWordWrap(true);
    lblIgnorados->setText(preview.skipped.isEmpty() ? QString()
                                                    : QStringLiteral("Não desenhado: ") +
                                                          preview.skipped.join(QStringLiteral("; ")));
    lblIgnorados->setVisible(!preview.skipped.isEmpty());
    outer->addWidget(lblIgnorados);
}

// The width is measured here because the viewport has its real size only after layout. With a
// viewport of 700 and a scroll bar of 16, cabe is 660, and a label of 800 is scaled to 658.
// Scaling starts from the kept image, so showing the window again does not blur it further.
void TF_VisualizaEtiqueta::showEvent(QShowEvent* event) {
    TCF_Single_Form7::showEvent(event);
    // A label wider than the window is shown reduced to its width (the hint keeps its dots).
    const int cabe = m_area->width() - 24 - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (size_t i = 0; i < imagens.size() && i < m_etiquetas.size(); ++i) {
        const QImage& e = m_etiquetas[i];
        if (e.width() > cabe && cabe > 0)
            imagens[i]->setPixmap(QPixmap::fromImage(e.scaledToWidth(cabe - 2, Qt::SmoothTransformation)));
    }
}

// Rendering comes before the window, so an error thrown by it reaches the caller with nothing
// shown.
void showLabelPreview(const QByteArray& zpl, int dpi, const QString& title, QWidget* owner,
                      std::function<void()> print) {
    TF_VisualizaEtiqueta dlg(renderZpl(zpl, dpi), title, std::move(print), owner);
    dlg.exec();
}

// The match is exact, and any other text, the empty one included, gives 203.
int dpiOfResolution(const QString& resolution) {
    if (resolution == QLatin1String("2"))
        return 300;
    if (resolution == QLatin1String("3"))
        return 600;
    return 203;
}

} // namespace pcr1::labels
