#pragma once

#include <functional>

#include <QtWidgets/QWidget>

#include "settings/panes/AccountInfo.h"

class QVBoxLayout;

namespace ruzovired {

class SettingsButton;
class SettingsLinkRow;
class SettingsRow;

// Who is signed in on this computer, the workspace when named, this computer's name with its
// registration and last sync, the link to the device registry and the sign-out action. The pane
// changes nothing itself: both actions are callbacks (a missing one does nothing). The account is
// read again and the times are taken afresh whenever the pane is shown. Names and e-mails are
// plain text. Main thread only; Qt ownership.
class AccountPane final : public QWidget {
    Q_OBJECT

  public:
    struct Inputs {
        std::function<AccountInfo()> readInfo;
        std::function<void()> onOpenDeviceRegistry;
        std::function<void()> onSignOut;
        std::function<AccountInfo::Instant()> now = [] { return std::chrono::system_clock::now(); };
    };

    explicit AccountPane(Inputs inputs, QWidget* parent = nullptr);

    // Reads the account and the time again and rebuilds the rows.
    void refresh();
    const AccountInfo& info() const { return info_; }

    // Nothing without an identity.
    const SettingsRow* identityRow() const { return identityRow_; }
    const QString& initials() const { return initials_; }
    SettingsLinkRow& manageRow() const { return *manageRow_; }
    const SettingsRow* workspaceRow() const { return workspaceRow_; }
    const SettingsRow& deviceRow() const { return *deviceRow_; }
    const SettingsRow& signOutRow() const { return *signOutRow_; }
    SettingsButton& signOutButton() const { return *signOutButton_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildAccountGroup();
    QWidget* buildIdentityRow(const RuzoviredIdentity& identity);
    QWidget* buildSignOutGroup();

    Inputs inputs_;
    AccountInfo info_;
    QVBoxLayout* column_;
    QWidget* accountHolder_ = nullptr;
    QWidget* accountGroup_ = nullptr;
    const SettingsRow* identityRow_ = nullptr;
    QString initials_;
    SettingsLinkRow* manageRow_ = nullptr;
    const SettingsRow* workspaceRow_ = nullptr;
    const SettingsRow* deviceRow_ = nullptr;
    const SettingsRow* signOutRow_ = nullptr;
    SettingsButton* signOutButton_ = nullptr;
};

}  // namespace ruzovired
