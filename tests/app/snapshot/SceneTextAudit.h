#pragma once

#include <string>
#include <vector>

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>

class QImage;
class QWidget;

namespace ruzovired::testing {

// One run of text a view painted: the string, the box its glyphs take and the box the painter let
// it draw into, both in the view's coordinates; its ink as laid (the pen at the painter's opacity),
// whether it is large enough for the lower contrast of large text, and whether the control that
// painted it was switched off.
struct PaintedText {
    QString text;
    QRectF box;
    QRectF clip;
    QColor ink;
    bool large = false;
    bool disabled = false;
};

// One symbol drawing a view painted: a picture in a single colour, small enough to be a glyph, with
// its box, its clip and its ink as laid.
struct PaintedGlyph {
    QRectF box;
    QRectF clip;
    QColor ink;
};

// Everything readable a view paints, in painting order.
struct PaintedReadables {
    std::vector<PaintedText> texts;
    std::vector<PaintedGlyph> glyphs;
};

// Every run of text and every glyph the view and its children paint, collected by painting the view
// once more onto a device that keeps them and draws nothing. The view must be laid out and shown
// (the snapshot writer's inspection is the place). Main thread only.
PaintedReadables paintedReadables(QWidget& view);
std::vector<PaintedText> paintedTexts(QWidget& view);

// The texts a catalogue shows cut on purpose, as they show: ending in an ellipsis (a command that
// asks more, a title longer than its place) or cut by the edge they are painted in.
struct DesignedCuts {
    std::vector<QString> ellipsis;
    std::vector<QString> edge;
};

// What a person would see wrong with the painted text of a surface, one line each naming the
// surface and the text: a visible run cut by the edge it is painted in, a run cut short with an
// ellipsis, and a character the bundled fonts have no glyph for; `designed` is left alone.
std::vector<std::string> textFaults(const std::string& surface, const PaintedReadables& painted,
                                    const DesignedCuts& designed);

// The text and glyphs of a surface that a person could not make out against what is behind them in
// its picture (`image`, at `ratio` pixels a point): text below 4.5:1 (large text below 3:1) and
// glyphs below 3:1 against the colour most of their box shows, one line each naming the surface,
// the text or glyph and the two colours. Invisible runs and the text of switched-off controls are
// left alone; a switched-off control's glyph is not.
std::vector<std::string> contrastFaults(const std::string& surface, const PaintedReadables& painted,
                                        const QImage& image, double ratio);

}  // namespace ruzovired::testing
