#pragma once

#include <string>
#include <vector>

#include <QtCore/QRectF>
#include <QtCore/QString>

class QWidget;

namespace ruzovired::testing {

// One run of text a view painted: the string, the box its glyphs take and the box the painter let
// it draw into, both in the view's coordinates.
struct PaintedText {
    QString text;
    QRectF box;
    QRectF clip;
};

// Every run of text the view and its children paint, in painting order, collected by painting the
// view once more onto a device that keeps the text and draws nothing. The view must be laid out
// and shown (the snapshot writer's inspection is the place). Main thread only.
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
std::vector<std::string> textFaults(const std::string& surface, QWidget& view, const DesignedCuts& designed);

}  // namespace ruzovired::testing
