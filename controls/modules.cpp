/*
 * Sets up the controls module as three named steps, each with a setup action and a teardown
 * action. The steps register the control resources with the instance, map the hand-point cursor
 * slot and register the control classes. Each teardown undoes its own step. Both class loops walk
 * one static table, so the classes unregistered are the same classes that were registered.
 */
#include "controls/modules.h"

#include <span>

#include "controls/AdvCombo.h"
#include "controls/AdvSpin.h"
#include "controls/PictureContainer.h"
#include "controls/ToolPanelTab.h"
#include "controls/ToolPanels.h"
#include "controls/VrControls.h"
#include "controls/VrLabel.h"
#include "controls/htmlbtns.h"
#include "platform/classinfo.h"
#include "platform/ui/forms.h"
#include "platform/ui/resources.h"

namespace tavrel {

namespace {

// The table is a function-local static, so it is built on the first call and the span stays valid
// for the rest of the program. Adding a control here makes both the register step and the
// unregister step cover it.
std::span<const ClassInfo* const> ControlClasses() {
  static const ClassInfo* const classes[] = {&TVrLabel::Class(),         &TAdvToolPanel::Class(),
                                             &TAdvToolPanelTab::Class(), &TAdvComboBox::Class(),
                                             &TAdvSpinEdit::Class(),     &THTMLCheckBox::Class(),
                                             &TAdvSpinButton::Class(),   &TPictureContainer::Class()};
  return classes;
}

}  // namespace

std::vector<ModuleStep> ControlsModules() {
  // The cursor teardown writes crDefault back into the crVrHandPoint slot.
  return {{"controls resources", [] { HInstance().Register(ControlsResources()); },
           [] { HInstance().Unregister(ControlsResources()); }},
          {"controls cursor", [] { TScreen::SetCursors(crVrHandPoint, LoadCursor(HInstance(), "VRCURSORHANDPOINT")); },
           [] { TScreen::SetCursors(crVrHandPoint, crDefault); }},
          {"controls classes",
           [] {
             for (const ClassInfo* ci : ControlClasses()) RegisterClass(*ci);
           },
           [] {
             for (const ClassInfo* ci : ControlClasses()) UnRegisterClass(*ci);
           }}};
}

}  // namespace tavrel
