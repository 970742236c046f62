/*
 * Tests linking a TAction to a control through a TActionList on the form fixture. The control
 * takes the action's caption, hint, enabled and visible state. A click on the control runs the
 * action's OnExecute, and OnUpdate runs only when the application loop goes idle. Destroying
 * either side removes the link. SetUp builds the list, the action and the panel, links them and
 * shows the form before each test. Every handler appends to the shared log, so the tests check the
 * order and number of runs by comparing it.
 */
#include "platform/ui/actions.h"

#include <gtest/gtest.h>

#include "platform/tests/ui_form_fixture.h"
#include "platform/ui/stdctrls.h"

namespace tavrel {
namespace {

using Log = std::vector<std::string>;

class UiActions : public test::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    list = TComponent::Create<TActionList>(form);
    action = TComponent::Create<TAction>(form);
    action->SetActionList(list);
    action->SetCaption("Filtrer");
    action->SetHint("Passe-bas");
    // The handler logs "execute" only when the sender is the action itself, so a run that reaches
    // it with another sender shows up in the log as "?".
    action->OnExecute =
        TNotifyEvent([this](TObject* s) { log.push_back(s == action ? "execute" : "?"); }, form, "FilterExecute");
    // Bounds (10, 10, 80, 30) put the point (20, 20) used by every test::Click inside the panel.
    panel = Make<TCustomControl>(form, Bounds(10, 10, 80, 30));
    // Caption and hint are set before the link, so the first checks show the panel takes them when
    // it is linked, not only on later changes.
    panel->SetAction(action);
    Show();
  }
  TActionList* list = nullptr;
  TAction* action = nullptr;
  TCustomControl* panel = nullptr;
  Log log;
};

TEST_F(UiActions, TheControlShowsTheActionWheneverItChanges) {
  EXPECT_EQ(panel->Caption(), "Filtrer");
  EXPECT_EQ(panel->Hint(), "Passe-bas");
  EXPECT_EQ(list->ActionCount(), 1);
  EXPECT_EQ(list->Actions(0), action);
  ASSERT_EQ(action->ClientCount(), 1);
  EXPECT_EQ(action->Clients(0), panel);
  // The cases run in order, each undoing the one before it. "enabled" follows "disabled" and
  // "shown" follows "hidden", so the panel ends enabled and visible with caption "Couper", which
  // the check after unlinking relies on.
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> shows;
  } cases[] = {
      {"caption", [&] { action->SetCaption("Couper"); }, [&] { return panel->Caption() == "Couper"; }},
      {"hint", [&] { action->SetHint("Aide"); }, [&] { return panel->Hint() == "Aide"; }},
      {"disabled", [&] { action->SetEnabled(false); }, [&] { return !panel->Enabled(); }},
      {"enabled", [&] { action->SetEnabled(true); }, [&] { return panel->Enabled(); }},
      {"hidden", [&] { action->SetVisible(false); }, [&] { return !panel->Visible(); }},
      {"shown", [&] { action->SetVisible(true); }, [&] { return panel->Visible(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    EXPECT_TRUE(c.shows());
  }
  // Unlinked, the control keeps what it shows and follows no more.
  panel->SetAction(nullptr);
  action->SetCaption("Autre");
  // "Couper" is the last caption the loop set, so the panel kept it after unlinking.
  EXPECT_EQ(panel->Caption(), "Couper");
  EXPECT_EQ(action->ClientCount(), 0);
}

TEST_F(UiActions, AClickRunsTheActionUnlessOnClickIsAnotherHandler) {
  test::Click(*form, 20, 20);
  EXPECT_EQ(log, (Log{"execute"}));
  // The action's own handler as OnClick still runs through the action.
  panel->OnClick = action->OnExecute;
  test::Click(*form, 20, 20);
  EXPECT_EQ(log, (Log{"execute", "execute"}));
  panel->OnClick = TNotifyEvent([this](TObject*) { log.push_back("own click"); }, form, "PanelClick");
  test::Click(*form, 20, 20);
  EXPECT_EQ(log, (Log{"execute", "execute", "own click"}));
  // A disabled action runs nothing (its control is disabled too).
  panel->OnClick = nullptr;
  log.clear();
  action->SetEnabled(false);
  // Execute reports false for a disabled action instead of running OnExecute.
  EXPECT_FALSE(action->Execute());
  test::Click(*form, 20, 20);
  EXPECT_TRUE(log.empty());
}

TEST_F(UiActions, OnUpdateRunsWhenTheLoopGoesIdle) {
  int updates = 0;
  action->OnUpdate = TNotifyEvent([&](TObject*) {
    ++updates;
    action->SetChecked(true);
    action->SetCaption("Mis à jour");
  });
  app->ProcessMessages();
  // ProcessMessages alone does not count as idle, so the count stays at zero.
  EXPECT_EQ(updates, 0) << "only the idle loop updates";
  PostMessage(app->Handle(), WM_APP, 0, 0);  // so the loop has something to do and does not wait
  app->HandleMessage();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(panel->Caption(), "Mis à jour");
  EXPECT_TRUE(action->Checked());
  // An action linked to a control of a hidden form is left alone.
  form->Hide();
  PostMessage(app->Handle(), WM_APP, 0, 0);
  app->HandleMessage();
  EXPECT_EQ(updates, 1);
}

TEST_F(UiActions, EitherSideGoingAwayLeavesNoLinkBehind) {
  auto* second = Make<TCustomControl>(form, Bounds(10, 50, 80, 30));
  second->SetAction(action);
  EXPECT_EQ(action->ClientCount(), 2);
  // Destroying one client takes it off the action's client list, so a later change reaches only
  // the panel.
  second->Destroy();
  ASSERT_EQ(action->ClientCount(), 1);
  action->SetCaption("Encore");  // reaches only the control still there
  EXPECT_EQ(panel->Caption(), "Encore");
  auto* other = TComponent::Create<TAction>(form);
  other->SetActionList(list);
  EXPECT_EQ(list->ActionCount(), 2);
  other->Destroy();
  ASSERT_EQ(list->ActionCount(), 1);
  EXPECT_EQ(list->Actions(0), action);
  // Destroying the list clears the action's ActionList. Destroying the action then clears the
  // panel's Action, so the final click logs nothing.
  list->Destroy();
  EXPECT_EQ(action->ActionList(), nullptr);
  action->Destroy();
  EXPECT_EQ(panel->Action(), nullptr);
  test::Click(*form, 20, 20);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace tavrel
