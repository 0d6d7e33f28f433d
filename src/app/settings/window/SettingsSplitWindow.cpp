#include "settings/window/SettingsSplitWindow.h"

#include <QtGui/QPainter>
#include <QtGui/QShowEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include "settings/calendars/VisibleCalendarsCard.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "settings/kit/SettingsInk.h"
#include "settings/window/SettingsPaneStyle.h"

namespace ruzovired {
namespace {

constexpr int kSettingsPaneRole = Qt::UserRole + 1;

QListWidgetItem* settingsSidebarItem(SettingsPane pane) {
    auto* item =
        new QListWidgetItem(QString::fromUtf8(SettingsPaneStyle::title(pane).data(),
                                              static_cast<qsizetype>(SettingsPaneStyle::title(pane).size())));
    item->setData(kSettingsPaneRole, static_cast<int>(pane));
    return item;
}

}  // namespace

SettingsSplitWindow::SettingsSplitWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("orvik-settings-split");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new QListWidget(this);
    sidebar_->setObjectName("orvik-settings-sidebar");
    sidebar_->setFixedWidth(kSidebarWidth);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setAutoFillBackground(false);
    sidebar_->viewport()->setAutoFillBackground(false);
    sidebar_->addItem(settingsSidebarItem(SettingsPane::meetings));
    auto* section = new QListWidgetItem(QStringLiteral("Settings"));
    section->setFlags(Qt::NoItemFlags);
    sidebar_->addItem(section);
    for (const SettingsPane pane : SettingsPaneStyle::settingsPanes) {
        sidebar_->addItem(settingsSidebarItem(pane));
    }
    row->addWidget(sidebar_);

    auto* column = new QVBoxLayout;
    detailColumn_ = column;
    column->setContentsMargins(20, 16, 20, 0);
    header_ = new QLabel(this);
    header_->setObjectName("orvik-settings-pane-header");
    QFont headerFont = header_->font();
    headerFont.setPixelSize(18);
    headerFont.setWeight(QFont::DemiBold);
    header_->setFont(headerFont);
    column->addWidget(header_);
    detail_ = new QStackedWidget(this);
    addPanePage(SettingsPane::meetings);
    for (const SettingsPane pane : SettingsPaneStyle::settingsPanes) {
        addPanePage(pane);
    }
    column->addWidget(detail_, 1);
    row->addLayout(column, 1);

    connect(sidebar_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current, QListWidgetItem*) {
                const auto chosen = current == nullptr
                                        ? SettingsPane::general
                                        : static_cast<SettingsPane>(current->data(kSettingsPaneRole).toInt());
                if (chosen == pane_ && current != nullptr) {
                    return;
                }
                showPane(current == nullptr ? std::nullopt : std::optional(chosen));
                emit paneChosen(chosen);
            });
    showPane(SettingsPane::general);
}

void SettingsSplitWindow::addPanePage(SettingsPane pane) {
    auto* page = new QWidget(detail_);
    page->setLayout(new QVBoxLayout);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    pages_[pane] = page;
    detail_->addWidget(page);
}

void SettingsSplitWindow::showPane(std::optional<SettingsPane> pane) {
    const SettingsPane previous = pane_;
    pane_ = pane.value_or(SettingsPane::general);
    const auto title = SettingsPaneStyle::title(pane_);
    header_->setText(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    header_->setVisible(pane_ != SettingsPane::meetings);
    detail_->setCurrentWidget(pages_.at(pane_));
    selectInSidebar(pane_);
    if (calendarsSlot_ != nullptr) {
        calendarsSlot_->setVisible(pane_ == SettingsPane::meetings);
    }
    // A window not shown yet loads when it shows.
    if (pane_ != previous && isVisible()) {
        loadVisibleCalendars();
    }
}

void SettingsSplitWindow::setVisibleCalendars(VisibleCalendarsModel* model, bool initiallyExpanded,
                                              std::function<void()> onOpenCalendarIntegration) {
    if (calendarsSlot_ != nullptr) {
        detailColumn_->removeWidget(calendarsSlot_);
        delete calendarsSlot_;
        calendarsSlot_ = nullptr;
        calendarsCard_ = nullptr;
    }
    visibleCalendars_ = model;
    if (model == nullptr) {
        return;
    }
    calendarsSlot_ = new QWidget(this);
    auto* inset = new QVBoxLayout(calendarsSlot_);
    const QMargins around = detailColumn_->contentsMargins();
    inset->setContentsMargins(28 - around.left(), 18, 28 - around.right(), 0);
    calendarsCard_ = new VisibleCalendarsCard(*model, std::move(onOpenCalendarIntegration), initiallyExpanded,
                                              calendarsSlot_);
    inset->addWidget(calendarsCard_);
    detailColumn_->insertWidget(detailColumn_->indexOf(detail_), calendarsSlot_);
    calendarsSlot_->setVisible(pane_ == SettingsPane::meetings);
    if (isVisible()) {
        loadVisibleCalendars();
    }
}

void SettingsSplitWindow::loadVisibleCalendars() {
    if (visibleCalendars_ != nullptr && (pane_ == SettingsPane::meetings || pane_ == SettingsPane::general)) {
        visibleCalendars_->load();
    }
}

void SettingsSplitWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        loadVisibleCalendars();
    }
}

void SettingsSplitWindow::selectInSidebar(SettingsPane pane) {
    const QSignalBlocker quiet(sidebar_);
    for (int row = 0; row < sidebar_->count(); ++row) {
        QListWidgetItem* item = sidebar_->item(row);
        if ((item->flags() & Qt::ItemIsSelectable) &&
            item->data(kSettingsPaneRole).toInt() == static_cast<int>(pane)) {
            sidebar_->setCurrentItem(item);
            return;
        }
    }
}

void SettingsSplitWindow::setPaneView(SettingsPane pane, QWidget* view) {
    QWidget* page = pages_.at(pane);
    while (QLayoutItem* old = page->layout()->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    page->layout()->addWidget(view);
}

void SettingsSplitWindow::paintEvent(QPaintEvent*) {
    followInk();
    const SettingsInk ink = SettingsInk::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), ink.bgBase());
    painter.fillRect(QRect(0, 0, kSidebarWidth, height()), ink.bgSunken());
}

// The texts follow the scheme the window draws in; a palette is only set when it changes.
void SettingsSplitWindow::followInk() {
    const SettingsInk ink = SettingsInk::of(this);
    const auto follow = [](QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
        QPalette palette = widget->palette();
        if (palette.color(role) != colour) {
            palette.setColor(role, colour);
            widget->setPalette(palette);
        }
    };
    follow(header_, QPalette::WindowText, ink.content());
    follow(sidebar_, QPalette::Text, ink.content());
    follow(sidebar_, QPalette::Base, Qt::transparent);
}

QWidget* SettingsSplitWindow::paneView(SettingsPane pane) const {
    QWidget* page = pages_.at(pane);
    QLayoutItem* item = page->layout()->itemAt(0);
    return item != nullptr ? item->widget() : nullptr;
}

}  // namespace ruzovired
