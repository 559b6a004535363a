/*
 * Fetches the last label's ZPL together with its resolution, then shows a notice when there is
 * none or a preview when there is, turning failures into a message box.
 */
#include "station/ui/EtiquetaVisualizada.h"

#include "labels/ui/TF_VisualizaEtiqueta.h"
#include "platform/Error.h"
#include "station/SlaughterLabel.h"

namespace pcr1::station {

void VerUltimaEtiqueta(StationContext& c, QWidget* owner) {
    const QString titulo = QStringLiteral("Última Etiqueta");
    try {
        QString resolucao;
        const QByteArray zpl = CapturarUltimaEtiqueta(c, resolucao);
        if (zpl.isEmpty()) {
            c.modal.message(modal::Icon::Information, titulo,
                            QStringLiteral("Nenhuma etiqueta a mostrar para a data do abate."));
            return;
        }
        // The preview's callback holds c by reference, so c must outlive the preview.
        labels::showLabelPreview(zpl, labels::dpiOfResolution(resolucao), titulo, owner,
                                 [&c] { B_UltimaEtiquetaClick(c); });
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        c.modal.message(modal::Icon::Critical, titulo, errorMessage(e));
    }
}

} // namespace pcr1::station
