/*
 * Builds a popup menu from plain rows and wires each item to its row's action. Plain rows become
 * ordinary menu items, while a row with a subtitle needs a widget of its own that handles the
 * click and then goes through the same triggered signal. The menu owns its items, and they hold
 * copies of the actions, so the rows may be destroyed once it is built.
 */
#include "halo/cards/meeting/HaloMeetingCardMenu.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidgetAction>

#include "chrome/KitFonts.h"
#include "support/SkippedHookLog.h"

namespace ruzovired::HaloMeetingCardMenu {

namespace {

// A menu row of a title over a smaller subtitle; a click on it chooses its action and closes the
// menu, as a plain item would.
class HaloMenuTwoLineRow : public QWidget {
  public:
    HaloMenuTwoLineRow(QWidgetAction* action, QMenu* menu, const QString& title, const QString& subtitle)
        : action_(action), menu_(menu) {
        setAttribute(Qt::WA_Hover);
        auto* lines = new QVBoxLayout(this);
        lines->setContentsMargins(12, 3, 12, 3);
        lines->setSpacing(0);
        auto* top = new QLabel(title);
        // Keeps a title or subtitle that looks like markup from being drawn as rich text.
        top->setTextFormat(Qt::PlainText);
        auto* bottom = new QLabel(subtitle);
        bottom->setTextFormat(Qt::PlainText);
        bottom->setFont(KitFonts::font(11));
        bottom->setForegroundRole(QPalette::PlaceholderText);
        lines->addWidget(top);
        lines->addWidget(bottom);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the row chooses nothing, so the user can press and drag away to
        // cancel. The action is triggered before the menu closes, because it belongs to the menu.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            action_->trigger();
            menu_->close();
        }
    }

  private:
    QWidgetAction* action_;
    QMenu* menu_;
};

}  // namespace

QString literalTitle(const std::string& title) {
    // A menu reads a single "&" as a mnemonic mark and drops it: "A & B" goes in as "A && B" and
    // shows as "A & B".
    return QString::fromStdString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

std::unique_ptr<QMenu> build(const std::vector<HaloMeetingCardTexts::MenuEntry>& entries) {
    auto menu = std::make_unique<QMenu>();
    for (const auto& entry : entries) {
        if (entry.isSeparator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (entry.subtitle) {
            // Adding an action to a menu does not hand over ownership, so the menu is made its
            // parent here. The action in turn owns the row widget, which gets the title undoubled
            // because labels draw it themselves.
            auto* twoLines = new QWidgetAction(menu.get());
            twoLines->setText(literalTitle(entry.title));
            twoLines->setDefaultWidget(new HaloMenuTwoLineRow(twoLines, menu.get(),
                                                              QString::fromStdString(entry.title),
                                                              QString::fromStdString(*entry.subtitle)));
            menu->addAction(twoLines);
            action = twoLines;
        } else {
            action = menu->addAction(literalTitle(entry.title));
        }
        action->setEnabled(true);
        // The menu is the connection's context, so the connection ends with it.
        QObject::connect(action, &QAction::triggered, menu.get(), [perform = entry.perform] {
            if (hookInstalledOrLogged(perform, "a meeting card menu entry")) {
                perform();
            }
        });
    }
    return menu;
}

}  // namespace ruzovired::HaloMeetingCardMenu
