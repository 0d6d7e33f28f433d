/*
 * Lays out the appearance thumbnails and the glass controls, and keeps both in step with the
 * settings store. A click, toggle or slider move is written to the store, and the store's change
 * signal leads back to showStoredValues, which sets the controls again from what is stored. The
 * two static functions decide what the glass controls show and whether they can be used, from the
 * settings and the reduced-transparency flag alone. That flag comes in with the inputs at
 * construction and is not changed afterwards. The build functions must run before
 * showStoredValues, which uses the widgets they create.
 */
#include "settings/panes/AppearancePane.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "chrome/KitFonts.h"
#include "chrome/PaletteLabel.h"
#include "settings/kit/SettingsGroup.h"
#include "settings/kit/SettingsGroupHeader.h"
#include "settings/kit/SettingsInk.h"
#include "settings/kit/SettingsRow.h"
#include "settings/kit/SettingsSwitch.h"
#include "settings/panes/AppearanceThumbnail.h"
#include "settings/panes/GlassPreview.h"
#include "settings/panes/GlassSlider.h"
#include "settings/store/RuzoviredSettingsStore.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

PaletteLabel* appearanceMutedText(const QString& text, double size, bool wraps, QWidget* parent) {
    return new PaletteLabel(text, KitFonts::font(size), SettingsInk::adaptive(&SettingsInk::contentMuted),
                            wraps, parent);
}

// The enum's numeric value doubles as the slot in thumbnails_. That array has three slots, so the
// values must stay within 0 to 2; at() throws std::out_of_range for a larger one.
std::size_t appearanceIndex(RuzoviredAppearance choice) {
    return static_cast<std::size_t>(choice);
}

}  // namespace

QColor AppearancePane::ringColor() {
    return SettingsInk::accent();
}

AppearancePane::AppearancePane(RuzoviredSettingsStore& store, Inputs inputs, QWidget* parent)
    : QWidget(parent), store_(store), inputs_(std::move(inputs)) {
    setObjectName("orvik-settings-appearance");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(buildChoices());
    column->addWidget(new SettingsGroupHeader(QStringLiteral("Material"), std::nullopt, this));
    column->addWidget(buildMaterial());
    column->addStretch(1);
    // Must follow both build functions, because it dereferences the thumbnails, switch, preview
    // and slider they store in the members.
    showStoredValues();
    connect(&store_, &RuzoviredSettingsStore::settingsChanged, this, &AppearancePane::showStoredValues);
}

QWidget* AppearancePane::buildChoices() {
    auto* group = new SettingsGroup(this);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 16, 0, 16);
    row->setSpacing(18);
    row->addStretch(1);
    // The slot comes from the choice and not from the loop count, so the order of
    // kAllRuzoviredAppearances sets only the order on screen. The choice is captured by value
    // because the handler runs long after the loop has ended.
    for (const RuzoviredAppearance choice : kAllRuzoviredAppearances) {
        auto* thumbnail = new AppearanceThumbnail(choice, strip);
        connect(thumbnail, &QAbstractButton::clicked, this, [this, choice] { choose(choice); });
        thumbnails_.at(appearanceIndex(choice)) = thumbnail;
        row->addWidget(thumbnail);
    }
    // This stretch and the equal one before the first thumbnail share the spare width, which keeps
    // the thumbnails centred.
    row->addStretch(1);
    group->addRow(strip);

    auto* noteBox = new QWidget;
    auto* noteLayout = new QVBoxLayout(noteBox);
    noteLayout->setContentsMargins(14, 0, 14, 12);
    auto* note = appearanceMutedText(
        QStringLiteral(
            "Halo and the menu follow this. System follows your computer, including its schedule."),
        11.76, true, noteBox);
    note->setAlignment(Qt::AlignHCenter);
    noteLayout->addWidget(note);
    group->addRow(noteBox);
    return group;
}

QWidget* AppearancePane::buildMaterial() {
    auto* group = new SettingsGroup(this);
    auto* trailing = new QWidget;
    auto* pair = new QHBoxLayout(trailing);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(8);
    pair->addWidget(appearanceMutedText(QStringLiteral("Match my computer"), 13.04, false, trailing));
    // Starts off whatever is stored; the constructor's call to showStoredValues sets the real
    // state before the pane is first seen.
    match_ = new SettingsSwitch(QStringLiteral("Match my computer"), false, trailing);
    // Set once here and left alone by showStoredValues, since the flag is fixed for the life of
    // the pane. The slider's enabled state also depends on a setting, so it is worked out again on
    // each refresh.
    match_->setEnabled(!inputs_.reduceTransparency);
    connect(match_, &QAbstractButton::toggled, this,
            [this](bool on) { store_.set(&RuzoviredSettings::glassMatchesMac, on); });
    pair->addWidget(match_);
    group->addRow(new SettingsRow(glassTitle,
                                  QStringLiteral("Orvik's windows and recording panel. The tray menu follows "
                                                 "the desktop."),
                                  false, trailing));

    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(14, 0, 14, 12);
    stack->setSpacing(12);
    preview_ = new GlassPreview(body);
    stack->addWidget(preview_);
    slider_ = new GlassSlider(body);
    connect(slider_, &GlassSlider::levelChosen, this, [this](double level) {
        // A level equal to the stored one is not written again, so a slider that reports the same
        // position twice causes one write at most.
        if (store_.settings().glassLevel.value() != level) {
            store_.set(&RuzoviredSettings::glassLevel, GlassLevel(level));
        }
    });
    stack->addWidget(slider_);
    // Only the reduced-transparency note exists here: the other desktop's glass release has no
    // counterpart, and there is no blur to promise.
    if (inputs_.reduceTransparency) {
        footnote_ = appearanceMutedText(
            QStringLiteral("This desktop draws no transparency, so Orvik is Solid."), 11.76, true, body);
        stack->addWidget(footnote_);
    }
    group->addRow(body);
    return group;
}

// A stored level of 0.4 shows as 1.0 while matching the computer or with transparency reduced, and
// as 0.4 otherwise. The stored number is not touched, so it shows again once matching is turned
// off.
double AppearancePane::shownLevel(const RuzoviredSettings& settings, bool reduceTransparency) {
    if (reduceTransparency || settings.glassMatchesMac) {
        return 1.0;
    }
    return settings.glassLevel.value();
}

// True in exactly the cases where shownLevel returns the stored level. The two conditions must
// change together, or the user could drag a slider that is not showing the stored value.
bool AppearancePane::glassControlsEnabled(const RuzoviredSettings& settings, bool reduceTransparency) {
    return !reduceTransparency && !settings.glassMatchesMac;
}

AppearanceThumbnail& AppearancePane::thumbnail(RuzoviredAppearance choice) const {
    return *thumbnails_.at(appearanceIndex(choice));
}

// The choice is stored before the hook runs, so a hook that reads the store finds the new value.
// The closing refresh moves the ring, because the click itself leaves the thumbnails' checked
// state as it was.
void AppearancePane::choose(RuzoviredAppearance choice) {
    store_.set(&RuzoviredSettings::appearance, choice);
    // Calling an empty std::function throws std::bad_function_call, so the hook is called only
    // behind this check.
    if (hookInstalledOrLogged(inputs_.apply, "applying the chosen appearance")) {
        inputs_.apply(choice);
    }
    showStoredValues();
}

void AppearancePane::showStoredValues() {
    const RuzoviredSettings& settings = store_.settings();
    for (auto* thumbnail : thumbnails_) {
        thumbnail->setRinged(thumbnail->choice() == settings.appearance);
    }
    {
        // setChecked emits toggled, which is connected to a store write. With transparency reduced
        // the switch shows off even if matching is stored as on, so without the blocker this
        // refresh would overwrite the stored true with false.
        const QSignalBlocker quiet(match_);
        match_->setChecked(!inputs_.reduceTransparency && settings.glassMatchesMac);
    }
    const double level = shownLevel(settings, inputs_.reduceTransparency);
    const bool enabled = glassControlsEnabled(settings, inputs_.reduceTransparency);
    preview_->setLevel(level);
    preview_->setDimmed(!enabled);
    slider_->setLevel(level);
    slider_->setEnabled(enabled);
}

}  // namespace ruzovired
