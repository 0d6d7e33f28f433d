#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "halo/cards/HaloAnswers.h"
#include "halo/onboarding/HaloOnboarding.h"
#include "halo/signin/HaloSignInView.h"

class QVBoxLayout;

namespace ruzovired {

class HaloAnswerRow;
class HaloElidedLabel;
class HaloOnboardingPermissionRowView;

// The onboarding's card for one step: the welcome card, the sign-in card as step "1 of 2", the
// three permissions as "2 of 2", and the "Ready to record" pill. It keeps one view per step and
// shows only the one of the step it is given (so it is that view's size), and a step change happens
// in place. Main thread only.
class HaloOnboardingView : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        HaloSignInView::Actions signIn;
        std::function<void()> onGetStarted = [] {};
        std::function<void()> onContinue = [] {};
        std::function<void()> onSetUpLater = [] {};
        std::function<void()> onAllowMicrophone = [] {};
        std::function<void()> onAllowCallAudio = [] {};
        std::function<void()> onOpenCallAudioSettings = [] {};
        std::function<void()> onAllowNotifications = [] {};
    };

    struct PermissionRow {
        enum class Grant { microphone, callAudio, notifications };

        Grant grant = Grant::microphone;
        std::string title;
        std::string symbol;
        bool isGranted = false;
        std::string detail;
        bool detailIsWarning = false;
        std::optional<HaloSignInView::Control> control;

        // The symbol drawn in the row's tile: the filled form once granted.
        std::string tileSymbol() const { return isGranted ? symbol + ".fill" : symbol; }
        // The button's label for assistive technology ("Allow… Microphone"), or the check mark's
        // ("Microphone granted").
        std::string accessibilityLabel() const;
    };

    static constexpr std::string_view welcomeTitle = "Orvik companion";
    static constexpr std::string_view welcomeHeadline = "Welcome to Orvik";
    static constexpr std::string_view welcomeBody =
        "Orvik records your meetings on this computer and writes them up in Orvik. Setup takes about a "
        "minute: sign in, then allow three things.";
    static constexpr std::string_view permissionsTitle = "Three permissions";
    static constexpr std::string_view permissionsBodyText =
        "Orvik records your voice and the call separately, so your notes know who said what.";
    static constexpr std::string_view signInStepCount = "1 of 2";
    static constexpr std::string_view permissionsStepCount = "2 of 2";
    static constexpr std::string_view readyToRecord = "Ready to record";
    static constexpr std::string_view getStartedTitle = "Get started";
    static constexpr std::string_view continueTitle = "Continue";

    static std::vector<PermissionRow> permissionRows(const OnboardingGrants& grants, const Actions& actions);
    // Every button of the step in screen order.
    static std::vector<HaloSignInView::Control> controls(const HaloOnboarding& onboarding,
                                                         const Actions& actions);
    // The done pill's label: "Ready to record", then " · " and the next line when there is one.
    static std::string doneLine(const std::optional<std::string>& nextLine);
    static std::string welcomeAccessibilityLabel();
    static std::string permissionsAccessibilityLabel();
    static HaloSignInView::Onboarding signInDecoration(const Actions& actions);

    explicit HaloOnboardingView(QWidget* parent = nullptr);
    ~HaloOnboardingView() override;

    void setValue(const HaloOnboarding& onboarding, Actions actions);
    const HaloOnboarding& onboarding() const { return onboarding_; }
    // The view that draws the present step.
    QWidget* stepView() const;
    HaloSignInView& signInView() const { return *signIn_; }
    const std::vector<HaloOnboardingPermissionRowView*>& permissionRowViews() const { return rowViews_; }
    // The action row of the welcome or the permissions card.
    const HaloAnswerRow& welcomeButtons() const { return *welcomeButtons_; }
    const HaloAnswerRow& permissionButtons() const { return *permissionButtons_; }
    QString doneNextText() const;
    // The callbacks of a card's answers; an answer left empty does nothing.
    static Actions actionsFrom(const HaloAnswers& answers);
    // The pill is as wide as its content; every card is 392 wide.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    QWidget* buildCard(std::string_view title, std::optional<std::string_view> stepCount, QVBoxLayout** body);
    HaloButton* makeSetUpLater();
    QWidget* buildWelcome();
    QWidget* buildPermissions();
    QWidget* buildDone();
    void applyPermissions(const OnboardingGrants& grants);

    HaloOnboarding onboarding_;
    Actions actions_;
    void showStep(QWidget* step);

    QWidget* shown_ = nullptr;
    QWidget* welcome_ = nullptr;
    HaloAnswerRow* welcomeButtons_ = nullptr;
    HaloSignInView* signIn_ = nullptr;
    QWidget* permissions_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<HaloOnboardingPermissionRowView*> rowViews_;
    HaloAnswerRow* permissionButtons_ = nullptr;
    QWidget* done_ = nullptr;
    HaloElidedLabel* doneNext_ = nullptr;
};

}  // namespace ruzovired
