#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/RuzoviredOrg.h"
#include "halo/HaloSignIn.h"
#include "halo/cards/HaloCard.h"
#include "halo/cards/shared/HaloNudgeAnswer.h"
#include "halo/chrome/HaloButton.h"

class QHBoxLayout;
class QVBoxLayout;

namespace ruzovired {

class HaloAnswerRow;
class HaloDot;
class HaloElidedLabel;
class HaloParagraph;
class HaloProgressSpinner;

// The sign-in card, alone or as the onboarding's first step: while paired a compact row with the
// workspace and the e-mail; otherwise a card 392 wide with the phase's sentence or the workspace
// picker, the error, the phase's buttons, the way on without a browser while one is awaited, the
// start-over block and the Quit row; a copy button reads "Copied" once it has copied the link shown. Server
// texts (workspace names, e-mail, errors) are drawn as plain text, trimmed. Long-lived: `setValue` updates it
// in place. Ctrl+Q while the panel has focus quits, like the Quit button. Main thread only.
class HaloSignInView : public HaloCard {
    Q_OBJECT

  public:
    struct Actions {
        std::function<void()> onSignIn = [] {};
        std::function<void()> onReopenSignIn = [] {};
        std::function<void()> onCancelSignIn = [] {};
        std::function<void(const std::string& link)> onCopySignInLink = [](const std::string&) {};
        std::function<void()> onPasteSignInLink = [] {};
        std::function<void(const RuzoviredOrg&)> onPickOrg = [](const RuzoviredOrg&) {};
        std::function<void()> onStartOver = [] {};
        std::function<void()> onQuit = [] {};
    };
    // The decoration of the onboarding's sign-in step.
    struct Onboarding {
        std::string stepCount;
        std::function<void()> onSetUpLater = [] {};
    };
    // One choice the card offers.
    struct Control {
        std::string title;
        HaloButton::Kind kind = HaloButton::Kind::quiet;
        bool isEnabled = true;
        std::function<void()> perform = [] {};
        // Copies the sign-in link: once it has, the button says so in its place.
        bool copiesLink = false;
    };

    static constexpr int kWidth = 392;
    static constexpr int kCornerRadius = 22;
    static constexpr double pairedSeconds = 2;
    static constexpr std::string_view title = "Orvik companion";
    static constexpr std::string_view quitTitle = "Quit";
    static constexpr std::string_view quitShortcutText = "Ctrl+Q";
    static constexpr std::string_view setUpLaterTitle = "Set up later";
    static constexpr std::string_view chooseWorkspace = "Choose a workspace";
    static constexpr std::string_view copySignInLinkTitle = "Copy sign-in link";
    static constexpr std::string_view copiedTitle = "Copied";
    static constexpr std::string_view pasteSignInLinkTitle = "Paste orvik:// link";
    static constexpr std::string_view noBrowserHelp =
        "Browser didn't open? Copy the sign-in link into a browser, then paste the orvik:// link it "
        "ends on.";
    static constexpr std::string_view recordingOffNote =
        "Greyed-out workspaces have recording turned off. An owner or admin can turn it back on in Orvik "
        "settings.";

    // Server text as the card shows it: trimmed of white space and line breaks; nothing when
    // nothing remains.
    static std::optional<std::string> shownText(const std::optional<std::string>& text);
    static std::optional<std::string> shownError(const HaloSignIn& signIn) {
        return shownText(signIn.lastError);
    }
    // "Paired with <workspace>", or "Paired" without a workspace name.
    static std::string pairedLabel(const HaloSignIn& signIn);
    // The sentence under the title; nothing while picking a workspace.
    static std::optional<std::string> phaseLine(const HaloSignIn& signIn, bool inOnboarding);
    static std::vector<Control> phaseControls(const HaloSignIn& signIn, const Actions& actions);
    // While a browser is awaited that may never have shown the page: the sign-in link to copy and
    // the link the browser ends on to paste, under `noBrowserHelp`. Nothing once the opener told
    // that no browser opened: the phase's own buttons are that way on then.
    static std::vector<Control> noBrowserControls(const HaloSignIn& signIn, const Actions& actions);
    // Every choice of the card in screen order.
    static std::vector<Control> controls(const HaloSignIn& signIn, const Actions& actions,
                                         const std::optional<Onboarding>& onboarding);
    static std::string accessibilityLabel(const HaloSignIn& signIn, bool inOnboarding);
    // The warning dot: signed out alone, or signed out in the onboarding with an error shown.
    static bool showsWarnDot(const HaloSignIn& signIn, bool inOnboarding);
    static bool showsProgress(const HaloSignIn& signIn);
    // Picking among workspaces of which at least one has recording off.
    static bool showsRecordingOffNote(const HaloSignIn& signIn);
    static bool showsStartOverBlock(const HaloSignIn& signIn);

    explicit HaloSignInView(QWidget* parent = nullptr);
    ~HaloSignInView() override;

    void setValue(const HaloSignIn& signIn, Actions actions, std::optional<Onboarding> onboarding);
    void present(const HaloCardInput& input) override;
    // The callbacks of a card's answers; an answer left empty does nothing.
    static Actions actionsFrom(const HaloAnswers& answers);

    const HaloSignIn& signIn() const { return signIn_; }
    bool isPairedForm() const;
    // What a test reads of the drawn card.
    const HaloDot* statusDot() const { return dot_; }
    QString stepCountText() const;
    QString phaseLineText() const;
    QString errorText() const;
    bool noteShown() const;
    bool startOverShown() const;
    bool progressShown() const;
    bool noBrowserHelpShown() const;
    const HaloAnswerRow& noBrowserRow() const { return *noBrowserButtons_; }
    std::vector<QWidget*> orgRows() const;
    const HaloAnswerRow& buttonRow() const { return *buttons_; }
    QWidget* quitButton() const;
    QString pairedEmailText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    qreal cornerRadius() const override { return kCornerRadius; }

  private:
    void build();
    void applyCard();
    HaloNudgeAnswer shownAnswer(const Control& control);
    void applyPaired();
    void rebuildOrgRows();

    HaloSignIn signIn_;
    Actions actions_;
    std::optional<Onboarding> onboarding_;
    // The link last copied from this card: its button reads "Copied" until another link, or the
    // button in another row, is shown.
    std::optional<std::string> copiedLink_;

    QWidget* card_ = nullptr;
    HaloDot* dot_ = nullptr;
    HaloElidedLabel* stepCount_ = nullptr;
    HaloProgressSpinner* spinner_ = nullptr;
    QWidget* phaseRow_ = nullptr;
    HaloParagraph* phaseText_ = nullptr;
    HaloElidedLabel* chooseLabel_ = nullptr;
    QWidget* errorRow_ = nullptr;
    HaloParagraph* errorText_ = nullptr;
    QWidget* orgBox_ = nullptr;
    QVBoxLayout* orgLayout_ = nullptr;
    std::vector<QWidget*> orgRows_;
    HaloAnswerRow* buttons_ = nullptr;
    HaloButton* setUpLater_ = nullptr;
    QWidget* noBrowser_ = nullptr;
    HaloAnswerRow* noBrowserButtons_ = nullptr;
    HaloParagraph* note_ = nullptr;
    QWidget* startOver_ = nullptr;
    QWidget* quitRow_ = nullptr;
    HaloButton* quit_ = nullptr;

    QWidget* pairedRow_ = nullptr;
    HaloElidedLabel* pairedLabel_ = nullptr;
    HaloElidedLabel* pairedEmail_ = nullptr;
};

}  // namespace ruzovired
