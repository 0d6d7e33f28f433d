#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>

class QWidget;

namespace ruzovired::testing {

// One run of text a view painted: the string, the box its glyphs take and the box the painter let
// it draw into, both in the view's coordinates; its ink as laid (the pen at the painter's opacity
// and at the opacity of every dimming effect over it), whether it is large enough for the lower
// contrast of large text, whether the control that painted it was switched off, and the control it
// belongs to (its number in painting order; -1 outside any control).
struct PaintedText {
    QString text;
    QRectF box;
    QRectF clip;
    QColor ink;
    bool large = false;
    bool disabled = false;
    int control = -1;
};

// One line at least a point wide that a control stroked around a shape (a radio ring, a check box,
// a button's frame; a thinner rim only finishes an edge): the shape's box with the stroke, its
// clip, its ink as laid, whether the control was switched off and the control's number in painting
// order.
struct PaintedOutline {
    QRectF box;
    QRectF clip;
    QColor ink;
    bool disabled = false;
    int control = -1;
};

// One symbol drawing a view painted: a picture in a single colour, small enough to be a glyph, with
// its box, its clip and its ink as laid.
struct PaintedGlyph {
    QRectF box;
    QRectF clip;
    QColor ink;
};

// A shape a control filled (a symbol, a knob, a highlight): its box and the control's number.
struct PaintedFill {
    QRectF box;
    int control = -1;
};

// Everything readable a view paints, in painting order.
struct PaintedReadables {
    std::vector<PaintedText> texts;
    std::vector<PaintedGlyph> glyphs;
    std::vector<PaintedOutline> outlines;
    std::vector<PaintedFill> fills;
};

// A view's picture at `ratio` pixels a point and what it painted readable.
struct ScenePainting {
    PaintedReadables readables;
    QImage image;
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

// The view painted once more with every widget that was switched off switched on, on `base`, at
// `ratio` pixels a point, and switched off again; nothing when no widget in it is switched off.
// The view must be laid out and shown. Main thread only.
std::optional<ScenePainting> enabledTwin(QWidget& view, double ratio, const QColor& base);

// The outlines of the switched-on controls a person could not make out against what is behind them:
// an outline that holds nothing else of its control (a radio ring, an empty check box; a frame
// around a title or a symbol is not what its control is seen by) below 3:1 against the colour most
// of a band just outside it shows, one line each.
std::vector<std::string> outlineFaults(const std::string& surface, const PaintedReadables& painted,
                                       const QImage& image, double ratio);

// A switched-off control must still be read and must look switched off: its text at least 3:1
// against what is behind it, and its text and frame clearly dimmer than in its switched-on twin,
// their contrast above none (the ratio less 1) at most two thirds of the twin's. One line each
// naming the surface, the text or frame and both contrasts.
std::vector<std::string> disabledFaults(const std::string& surface, const ScenePainting& shown,
                                        const ScenePainting& twin, double ratio);

// The outline faults of a surface followed by its switched-off controls' faults, when it has a twin.
std::vector<std::string> controlFaults(const std::string& surface, const ScenePainting& shown,
                                       const std::optional<ScenePainting>& twin, double ratio);

}  // namespace ruzovired::testing
