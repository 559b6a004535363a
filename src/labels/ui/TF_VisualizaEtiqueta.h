#pragma once

#include "dialogs/TCF_Single_Form7.h"
#include "labels/ui/ZplPreview.h"

#include <functional>

class QLabel;
class QToolButton;

namespace pcr1::labels {

// Shows labels as the printer would print them (one dot per pixel), what could not be drawn,
// and, when the caller can print, a button that does.
class TF_VisualizaEtiqueta : public TCF_Single_Form7 {
    Q_OBJECT
public:
    TF_VisualizaEtiqueta(const ZplPreview& preview, const QString& title, std::function<void()> print,
                         QWidget* owner = nullptr);

    QToolButton* btnImprimir = nullptr; // only with a print action
    QLabel* lblIgnorados = nullptr;
    std::vector<QLabel*> imagens;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<QImage> m_etiquetas; // as rendered, one dot per pixel
    QWidget* m_area = nullptr;       // the scrolled area's viewport
};

// Renders `zpl` at `dpi` and shows it modally; `print`, when given, is what "Imprimir" does.
void showLabelPreview(const QByteArray& zpl, int dpi, const QString& title, QWidget* owner,
                      std::function<void()> print = {});

// The printer resolution a workstation setting stands for ("1" 203, "2" 300, "3" 600 dpi).
int dpiOfResolution(const QString& resolution);

} // namespace pcr1::labels
