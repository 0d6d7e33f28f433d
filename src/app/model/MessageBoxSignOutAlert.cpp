/*
 * Builds the sign-out confirmation box from the alert's texts and reports the user's choice.
 */
#include "model/MessageBoxSignOutAlert.h"

#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace ruzovired {

std::unique_ptr<QMessageBox> MessageBoxSignOutAlert::make(const SignOutAlert& alert) {
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setText(QString::fromStdString(alert.title));
    box->setInformativeText(QString::fromStdString(alert.informativeText));
    // Qt would otherwise detect rich text by itself and render tags in a title as formatting.
    box->setTextFormat(Qt::PlainText);
    auto* confirm = box->addButton(QString::fromStdString(alert.confirmAction), QMessageBox::AcceptRole);
    auto* cancel = box->addButton(QString::fromStdString(alert.cancelAction), QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    box->setEscapeButton(cancel);
    return box;
}

bool MessageBoxSignOutAlert::run(const SignOutAlert& alert) {
    const auto box = make(alert);
    box->exec();
    // This comparison relies on make having set the confirm button as the default one.
    return box->clickedButton() == box->defaultButton();
}

}  // namespace ruzovired
