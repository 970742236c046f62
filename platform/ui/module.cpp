/*
 * Lists the UI layer's start-up steps, each with a name, a start action and a stop action; some
 * steps leave one action empty. The class step registers and unregisters every class in a
 * null-terminated table. The colour and cursor steps register converters between identifiers and
 * integer values. The font step only reports problems, and the image list step has nothing to
 * start and clears the system image list on stop.
 */
#include "platform/ui/module.h"

#include <cstdio>
#include <limits>

#include "platform/chart/chart.h"
#include "platform/ui/actions.h"
#include "platform/ui/colors.h"
#include "platform/ui/combobox.h"
#include "platform/ui/font.h"
#include "platform/ui/forms.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/menus.h"
#include "platform/ui/panel.h"
#include "platform/ui/stdctrls.h"
#include "platform/ui/systemicons.h"
#include "platform/ui/timer.h"

namespace tavrel {

namespace {
// A null-terminated table built once on the first call. Both class loops stop at the null.
const ClassInfo* const* UiClasses() {
  static const ClassInfo* const classes[] = {&TLabel::Class(),
                                             &TEdit::Class(),
                                             &TComboBox::Class(),
                                             &TListBox::Class(),
                                             &TButton::Class(),
                                             &TPanel::Class(),
                                             &TForm::Class(),
                                             &TCustomControl::Class(),
                                             &TImageList::Class(),
                                             &TTimer::Class(),
                                             &TChart::Class(),
                                             &TBarSeries::Class(),
                                             &TFastLineSeries::Class(),
                                             &TPopupMenu::Class(),
                                             &TActionList::Class(),
                                             &TAction::Class(),
                                             nullptr};
  return classes;
}

bool ColorIdentToInt(const std::string& ident, int64_t& value) {
  // Adapts the TColor lookup to the int64 form the integer-constant registry uses. value is left
  // untouched when the name is unknown.
  TColor c = 0;
  if (!IdentToColor(ident, c)) return false;
  value = c;
  return true;
}

bool ColorIntToIdent(int64_t value, std::string& ident) {
  // Values outside TColor's range fail instead of wrapping in the cast.
  if (value < std::numeric_limits<TColor>::min() || value > std::numeric_limits<TColor>::max()) return false;
  return ColorToIdent(static_cast<TColor>(value), ident);
}

bool CursorIdentToInt(const std::string& ident, int64_t& value) {
  TCursor c = 0;
  if (!IdentToCursor(ident, c)) return false;
  value = c;
  return true;
}

bool CursorIntToIdent(int64_t value, std::string& ident) {
  if (value < std::numeric_limits<TCursor>::min() || value > std::numeric_limits<TCursor>::max()) return false;
  return CursorToIdent(static_cast<TCursor>(value), ident);
}
}  // namespace

std::vector<ModuleStep> UiModuleSteps() {
  return {{"ui classes",
           [] {
             for (auto c = UiClasses(); *c; ++c) RegisterClass(**c);
           },
           [] {
             for (auto c = UiClasses(); *c; ++c) UnRegisterClass(**c);
           }},
          {"font families",
           [] {
             // Problems are printed to standard error and start-up goes on.
             const std::string problems = CheckFontFamilies();
             if (!problems.empty()) std::fprintf(stderr, "%s", problems.c_str());
           },
           {}},
          {"colour names", [] { RegisterIntegerConsts("TColor", ColorIdentToInt, ColorIntToIdent); },
           [] { UnRegisterIntegerConsts("TColor"); }},
          {"cursor names", [] { RegisterIntegerConsts("TCursor", CursorIdentToInt, CursorIntToIdent); },
           [] { UnRegisterIntegerConsts("TCursor"); }},
          // Loaded on first use; its pictures go with the window layer.
          {"system image list", {}, ClearSystemImageList}};
}

}  // namespace tavrel
