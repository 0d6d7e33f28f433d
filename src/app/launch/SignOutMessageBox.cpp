/*
 * Builds a two-button warning box from the alert, runs it modally and reports whether the sign-out
 * button was clicked.
 */
#include "launch/SignOutMessageBox.h"

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace ruzovired::SignOutMessageBox {

bool confirm(const SignOutAlert& alert) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(alert.title),
                    QString::fromStdString(alert.title));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    QPushButton* const signOut =
        box.addButton(QString::fromStdString(alert.confirmAction), QMessageBox::AcceptRole);
    QPushButton* const cancel =
        box.addButton(QString::fromStdString(alert.cancelAction), QMessageBox::RejectRole);
    box.setDefaultButton(signOut);
    box.setEscapeButton(cancel);
    box.exec();
    // Compared by pointer because exec()'s return value is opaque for custom buttons; the box owns
    // both and is still alive here.
    return box.clickedButton() == signOut;
}

}  // namespace ruzovired::SignOutMessageBox
