#pragma once

#include <functional>
#include <memory>

#include <QtCore/QObject>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusContext>

#include "menubar/DBusMenuLayout.h"
#include "menubar/HaloMenu.h"
#include "menubar/HaloMenuTarget.h"

namespace ruzovired {

// The status menu served over D-Bus as com.canonical.dbusmenu at /MenuBar, for a tray that draws
// the item's menu itself. The menu is built afresh whenever the tray asks for the whole of it (the
// root's layout or about-to-show): a menu that reads differently is a new revision with new ids,
// and about-to-show then says so with LayoutUpdated, as a tray that keeps the layout refreshes only
// on that; so it hears too when the menu's inputs change. A click the tray reports on a row that
// acts fires the row's key through the menu's target, as the popup does, once, on a later loop
// turn; clicks on unknown or older ids and other events do nothing. Each time the tray is about to
// show the menu the log says so, with its number of entries. An object the bus refuses is logged
// and `isExported` is false. Main thread only; the bus connection must dispatch on it.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT

  public:
    // `opening`: the tray is about to show the menu, rather than reading it ahead.
    using MakeMenu = std::function<HaloMenu(bool opening)>;

    static constexpr const char* objectPath = "/MenuBar";

    DBusMenuExporter(const QDBusConnection& bus, MakeMenu makeMenu, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    bool isExported() const { return exported_; }
    unsigned revision() const { return revision_; }
    const DBusMenuLayout& layout() const { return layout_; }

    // The menu may read differently now: a tray that read it is told so once, with LayoutUpdated,
    // and its next reading of the root builds it afresh.
    void invalidate();
    // The tray reads the layout under `parentId`: the root's is built afresh first.
    void readLayout(int parentId);
    // The tray is about to show the menu of `id`; whether the layout it has is out of date.
    bool aboutToShow(int id);
    // Answers the call being served, if it came over the bus, with an "invalid arguments" error.
    void refuseCall(const QString& message);
    // What the tray reports about an item: "clicked", "opened", "hovered" and so on.
    void itemEvent(int id, const QString& eventId);

  signals:
    void layoutUpdated(unsigned revision, int parentId);

  private:
    // Builds the menu again; whether it reads differently now.
    bool rebuild(bool opening);
    // The entries of the top level, separators aside.
    long rows() const;

    QDBusConnection bus_;
    MakeMenu makeMenu_;
    bool exported_ = false;
    unsigned revision_ = 0;
    // The tray was told of a revision not built yet.
    bool stale_ = false;
    DBusMenuLayout layout_;
    std::shared_ptr<const HaloMenuTarget> target_;
};

}  // namespace ruzovired
