#include "labels/ui/TF_VisualizaEtiqueta.h"

#include "dialogs/ModalSeam.h"
#include "platform/Error.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace pcr1::labels {

TF_VisualizaEtiqueta::TF_VisualizaEtiqueta(const ZplPreview& preview, const QString& title,
                                           std::function<void()> print, QWidget* owner)
    : TCF_Single_Form7(owner) {
    setObjectName(QStringLiteral("TF_VisualizaEtiqueta"));
    setWindowTitle(title);
    resize(720, 520);
    if (print) {
        btnImprimir = new QToolButton(ToolBar1);
        btnImprimir->setObjectName(QStringLiteral("btnImprimir"));
        btnImprimir->setText(QStringLiteral("&Imprimir"));
        btnImprimir->setToolTip(QStringLiteral("Envia a etiqueta para a impressora"));
        btnImprimir->setFixedSize(70, 26);
        btnImprimir->move(1, 2);
        B_Sair->move(btnImprimir->geometry().right() + 1, 2);
        connect(btnImprimir, &QToolButton::clicked, this, [this, print] {
            // Errors end here: nothing may leave a Qt slot.
            try {
                print();
            } catch (const SilentAbort&) {
            } catch (const Error& e) {
                dialogs::messageBox(this, QMessageBox::Critical, windowTitle(), e.message());
            }
            close();
        });
    }
    auto* outer = new QVBoxLayout(clientArea());
    auto* scroll = new QScrollArea(clientArea());
    scroll->setObjectName(QStringLiteral("scrEtiquetas"));
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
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

void showLabelPreview(const QByteArray& zpl, int dpi, const QString& title, QWidget* owner,
                      std::function<void()> print) {
    TF_VisualizaEtiqueta dlg(renderZpl(zpl, dpi), title, std::move(print), owner);
    dlg.exec();
}

int dpiOfResolution(const QString& resolution) {
    if (resolution == QLatin1String("2"))
        return 300;
    if (resolution == QLatin1String("3"))
        return 600;
    return 203;
}

} // namespace pcr1::labels
