/*
 * Makes rows and separators and turns an entry into the property map that a host reads.
 */
#include "menubar/DBusMenuItem.h"

namespace ruzovired {

QVariantMap DBusMenuItem::properties() const {
    // A separator carries no "label" or "enabled", so a request for either by name finds nothing.
    if (isSeparator)
        return {{QStringLiteral("type"), QStringLiteral("separator")}, {QStringLiteral("visible"), true}};
    QVariantMap properties{
        {QStringLiteral("type"), QStringLiteral("standard")},
        {QStringLiteral("label"),
         QString::fromStdString(label).replace(QLatin1Char('_'), QStringLiteral("__"))},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("visible"), true},
    };
    // Present only on rows with children; this is how the host knows that the row opens a submenu.
    if (!submenu.empty())
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return properties;
}

DBusMenuItem DBusMenuItem::row(std::string label, std::string key, bool enabled) {
    DBusMenuItem item;
    item.label = std::move(label);
    item.key = std::move(key);
    item.enabled = enabled;
    return item;
}

DBusMenuItem DBusMenuItem::separator() {
    DBusMenuItem item;
    item.isSeparator = true;
    item.enabled = false;
    return item;
}

}  // namespace ruzovired
