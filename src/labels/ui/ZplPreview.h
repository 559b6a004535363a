#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// A picture of what a ZPL label printer would print, for plant IT to see a label without
// wasting one. Covers the commands our layouts and the plants' templates use; anything else is
// named in `skipped` and left out.
namespace pcr1::labels {

struct ZplPreview {
    std::vector<QImage> labels; // one per ^XA ... ^XZ, in order, black on white
    QStringList skipped;        // what was not drawn, and why (each reason once)
};

// Renders every label of `zpl` at `dpi` dots per inch (the printer's resolution: 203, 300 or
// 600); one dot is one pixel. Never throws: what cannot be drawn is reported in `skipped`.
ZplPreview renderZpl(const QByteArray& zpl, int dpi);

// Code 128: the bar and space widths, in modules, of each symbol value (0 to 105: six
// elements; 106, the stop: seven).
const std::array<const char*, 107>& code128Patterns();
// The symbol values of `data` as printed by ^BC: start, data, check value, stop. With
// `automatic` runs of digits go in subset C; otherwise subset B throughout, except data opened
// with ">;" (subset C).
std::vector<int> code128Values(const QString& data, bool automatic);

} // namespace pcr1::labels
