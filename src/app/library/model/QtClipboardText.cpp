/*
 * Converts the text from UTF-8 and hands it to the clipboard of the running QGuiApplication.
 */
#include "library/model/QtClipboardText.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace ruzovired::QtClipboardText {

void copy(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace ruzovired::QtClipboardText
