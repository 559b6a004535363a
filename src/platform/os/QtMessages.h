#pragma once

// Qt's own remarks about the display platform ("XDG_RUNTIME_DIR not set" under another user's
// session or none, the X server's size hints) say nothing a plant's user can act on. Every program
// that opens a graphic application object installs this first. Header-only: the host shell, which
// links none of our libraries, uses it too.

#include <QString>
#include <QtGlobal>

namespace pcr1::os {

namespace detail {
inline QtMessageHandler& previousQtHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}
inline void quietQtPlatformNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg && (message.contains(QLatin1String("propagateSizeHints")) ||
                               message.contains(QLatin1String("XDG_RUNTIME_DIR not set"))))
        return;
    // Qt hands back its default handler as the previous one.
    if (QtMessageHandler previous = previousQtHandler())
        previous(type, context, message);
}
} // namespace detail

// Call before the application object exists; once is enough.
inline void silenceQtPlatformNoise() {
    static const bool installed = [] {
        detail::previousQtHandler() = qInstallMessageHandler(detail::quietQtPlatformNoise);
        return true;
    }();
    (void)installed;
}

} // namespace pcr1::os
