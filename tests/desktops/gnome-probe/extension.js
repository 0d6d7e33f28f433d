/* exported init */
// For tests/desktops alone, installed in a test session's own data folder: what a person sees on
// GNOME Shell's top bar and in its message tray, on the session bus as the Shell's object
// /org/orvik/DesktopProbe, since the Shell's Eval is closed outside its unsafe mode. A method whose
// answer is not there fails with a D-Bus error naming what was missing.
const { Clutter, Gio, GLib } = imports.gi;
const Main = imports.ui.main;

const probeInterface = `
<node>
  <interface name="org.orvik.DesktopProbe">
    <method name="ItemIconCentre">
      <arg type="s" direction="in" name="item"/>
      <arg type="i" direction="out" name="x"/>
      <arg type="i" direction="out" name="y"/>
    </method>
    <method name="ItemMenu">
      <arg type="s" direction="in" name="item"/>
      <arg type="b" direction="out" name="open"/>
      <arg type="u" direction="out" name="entries"/>
    </method>
    <method name="PressKey">
      <arg type="u" direction="in" name="keyval"/>
    </method>
    <method name="Click">
      <arg type="i" direction="in" name="x"/>
      <arg type="i" direction="in" name="y"/>
      <arg type="u" direction="in" name="button"/>
      <arg type="u" direction="in" name="count"/>
    </method>
    <method name="NotificationTitles">
      <arg type="as" direction="out" name="titles"/>
    </method>
    <method name="ActivateNotification">
      <arg type="s" direction="in" name="text"/>
    </method>
    <method name="DismissNotifications">
      <arg type="s" direction="in" name="title"/>
      <arg type="u" direction="out" name="dismissed"/>
    </method>
  </interface>
</node>`;

function notifications() {
    return Main.messageTray.getSources().flatMap(source => source.notifications);
}

// The AppIndicator icon of a registered item (its bus name, as the watcher lists it) on the top bar.
function itemIcon(item) {
    const id = `appindicator-${item}`;
    for (const [key, icon] of Object.entries(Main.panel.statusArea)) {
        if (icon && (key === id || key.startsWith(`${id}@`) || key.startsWith(`${id}/`)))
            return icon;
    }
    throw new Error(`no icon of ${item} on the top bar`);
}

class Probe {
    // The pointer is made with the probe: the Shell's seat lost the first click of one made on the
    // click's own call.
    constructor() {
        const seat = Clutter.get_default_backend().get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    }

    // The screen coordinates of the middle of the item's icon.
    ItemIconCentre(item) {
        const icon = itemIcon(item);
        const [x, y] = icon.get_transformed_position();
        const [width, height] = icon.get_transformed_size();
        return [Math.round(x + width / 2), Math.round(y + height / 2)];
    }

    // The Shell's own menu of the item, built from the menu the item exports: whether it is open
    // and how many entries it holds.
    ItemMenu(item) {
        const menu = itemIcon(item).menu;
        return [menu.isOpen, menu.numMenuItems];
    }

    // A key as a keyboard presses it (65307: Escape), down and up, from the Shell's own seat: it
    // reaches what holds the keyboard, the Shell's open menu among them.
    PressKey(keyval) {
        if (!this._keyboard) {
            const seat = Clutter.get_default_backend().get_default_seat();
            this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        }
        this._keyboard.notify_keyval(GLib.get_monotonic_time(), keyval, Clutter.KeyState.PRESSED);
        this._keyboard.notify_keyval(GLib.get_monotonic_time(), keyval, Clutter.KeyState.RELEASED);
    }

    // Clicks as a mouse makes them: the pointer moves to the point, the button (1 left, 3 right)
    // goes down and up there, `count` times in a row (2: a double click). The Shell's own seat
    // delivers them, to its panel or to a client's surface.
    Click(x, y, button, count) {
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
        for (let i = 0; i < count; i++) {
            this._pointer.notify_button(GLib.get_monotonic_time(), button, Clutter.ButtonState.PRESSED);
            this._pointer.notify_button(GLib.get_monotonic_time(), button, Clutter.ButtonState.RELEASED);
        }
    }

    NotificationTitles() {
        return notifications().map(notification => notification.title);
    }

    // As a click on the notice's banner: its default action.
    ActivateNotification(text) {
        const found = notifications().find(notification =>
            notification.title.includes(text) || (notification.bannerBodyText ?? '').includes(text));
        if (!found)
            throw new Error(`no notice reads "${text}"`);
        found.activate();
    }

    DismissNotifications(title) {
        const found = notifications().filter(notification => notification.title === title);
        found.forEach(notification => notification.destroy());
        return found.length;
    }
}

class Extension {
    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(probeInterface, new Probe());
        this._object.export(Gio.DBus.session, '/org/orvik/DesktopProbe');
    }

    disable() {
        this._object.unexport();
        this._object = null;
    }
}

function init() {
    return new Extension();
}
