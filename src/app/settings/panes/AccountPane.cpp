/*
 * Builds the Account pane from two groups: the account rows, thrown away and rebuilt on every
 * refresh, and the sign-out group, built once. The constructor and each show event call refresh,
 * which reads a new AccountInfo and puts a new group into a holder above the sign-out group.
 * Pointers and references to the account rows therefore last only until the next refresh. User
 * actions leave the pane through the callbacks in its inputs.
 */
#include "settings/panes/AccountPane.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "auth/SignOutCopy.h"
#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "menubar/HaloMenu.h"
#include "notifications/rows/ZoneCalendar.h"
#include "settings/kit/SettingsButton.h"
#include "settings/kit/SettingsDivider.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsRow.h"
#include "settings/panes/AccountAvatar.h"
#include "settings/panes/AccountPaneText.h"
#include "settings/panes/SettingsLinkRow.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

// Made without a parent: the SettingsRow that receives it as its trailing control adopts it.
QWidget* accountValueText(const std::string& value) {
    return new PaletteLabel(QString::fromStdString(value), KitFonts::font(13.04),
                            SettingsInk::adaptive(&SettingsInk::contentMuted), false);
}

std::optional<QString> accountDetail(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return QString::fromStdString(*text);
}

void callIfSet(const std::function<void()>& action) {
    // Calling an empty std::function throws, so the action runs only once this check has passed.
    if (hookInstalledOrLogged(action, "an account pane action")) {
        action();
    }
}

}  // namespace

AccountPane::AccountPane(Inputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), column_(new QVBoxLayout(this)) {
    setObjectName("orvik-settings-account");
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(10);
    // The account's rows are rebuilt in place, above the sign-out group.
    accountHolder_ = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(accountHolder_);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(accountHolder_);
    column_->addWidget(buildSignOutGroup());
    // Takes up the spare height, so the groups stay together at the top.
    column_->addStretch(1);
    // Builds the account rows at once: manageRow() and deviceRow() dereference their pointers and
    // must work before the pane is first shown.
    refresh();
}

void AccountPane::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void AccountPane::refresh() {
    // Without a reader the info is empty, which leaves out the identity and workspace rows and
    // shows a blank computer name.
    info_ = inputs_.readInfo ? inputs_.readInfo() : AccountInfo{};
    // Null on the first call, which delete accepts. Deleting at once also takes the old group out
    // of the holder's layout before the new one is added.
    delete accountGroup_;
    accountGroup_ = buildAccountGroup();
    accountHolder_->layout()->addWidget(accountGroup_);
}

QWidget* AccountPane::buildAccountGroup() {
    auto* group = new SettingsGroup(accountHolder_);
    // These rows are optional and the old ones are already deleted, so a branch skipped below
    // would otherwise leave a dangling pointer. The initials are cleared for the same case, an
    // account without an identity.
    identityRow_ = nullptr;
    workspaceRow_ = nullptr;
    initials_.clear();
    if (info_.identity) {
        group->addRow(buildIdentityRow(*info_.identity));
        // The divider is added together with the optional row, so without an identity the group
        // starts at the manage row and not at a line.
        group->addRow(new SettingsDivider);
    }
    manageRow_ = new SettingsLinkRow(QString::fromUtf8("Manage in Orvik\u2026"));
    connect(manageRow_, &SettingsLinkRow::clicked, this, [this] { callIfSet(inputs_.onOpenDeviceRegistry); });
    group->addRow(manageRow_);
    if (info_.workspaceName) {
        group->addRow(new SettingsDivider);
        auto* row = new SettingsRow(QStringLiteral("Workspace"), std::nullopt, false,
                                    accountValueText(*info_.workspaceName));
        workspaceRow_ = row;
        group->addRow(row);
    }
    group->addRow(new SettingsDivider);
    // The time is taken once per rebuild, so a phrase such as "5 minutes ago" stands still until
    // the next refresh. Unlike readInfo, `now` is called without a check, so whoever replaces the
    // default must supply a function.
    const auto detail = AccountPaneText::deviceDetail(info_.registeredAt, info_.lastSeenAt, inputs_.now(),
                                                      ZoneCalendar::current());
    auto* device = new SettingsRow(QStringLiteral("This computer"), accountDetail(detail), false,
                                   accountValueText(info_.deviceName));
    deviceRow_ = device;
    group->addRow(device);
    return group;
}

QWidget* AccountPane::buildIdentityRow(const RuzoviredIdentity& identity) {
    const std::string name = HaloMenu::headerName(identity, std::nullopt);
    initials_ = QString::fromStdString(HaloMenu::initials(identity, std::nullopt));
    std::optional<QString> detail;
    // When the name shown is the e-mail itself, a detail would only print it twice.
    if (identity.email && *identity.email != name) {
        detail = QString::fromStdString(*identity.email);
    }
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    // No spacing is needed: the SettingsRow's own left margin of 14 separates the texts from the
    // disc, and the avatar's lead of 14 lines the disc up with the labels of the other rows.
    layout->setSpacing(0);
    layout->addWidget(new AccountAvatar(initials_, line), 0, Qt::AlignVCenter);
    auto* row = new SettingsRow(QString::fromStdString(name), detail, false);
    identityRow_ = row;
    layout->addWidget(row, 1);
    return line;
}

QWidget* AccountPane::buildSignOutGroup() {
    auto* group = new SettingsGroup(this);
    signOutButton_ = new SettingsButton(QString::fromUtf8("Sign out\u2026"), true);
    connect(signOutButton_, &QAbstractButton::clicked, this, [this] { callIfSet(inputs_.onSignOut); });
    // The length is passed along with the data, so the title need not end in a null character.
    auto* row = new SettingsRow(QString::fromUtf8(SignOutCopy::menuItemTitle.data(),
                                                  static_cast<qsizetype>(SignOutCopy::menuItemTitle.size())),
                                QStringLiteral("Recordings on this computer stay here. Notes stay in Orvik."),
                                false, signOutButton_);
    signOutRow_ = row;
    group->addRow(row);
    return group;
}

}  // namespace ruzovired
