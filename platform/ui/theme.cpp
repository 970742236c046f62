/*
 * Binds three named theme bindings to a ThemeLibrary that a loader supplies, and routes every
 * theme call through the binding. Bind records which of the 45 entry points the library has. A
 * call reaches the library only while the binding is bound and that entry point is present;
 * otherwise it returns a fixed "no theme" value. The default loader gives all three bindings one
 * shared StandInThemeLibrary while any of them holds it. The module steps count nested starts per
 * binding, so Bind runs at the first start and Unbind at the matching last stop.
 */
#include "platform/ui/theme.h"

#include <mutex>

namespace tavrel {

const std::array<const char*, ThemeEntryPointCount>& ThemeEntryPointNames() {
  // Built once on first call; index i names entry point i, so 34 is IsThemeActive and 41 is
  // GetCurrentThemeName, matching the ThemeEntry values.
  static const std::array<const char*, ThemeEntryPointCount> kNames = {"OpenThemeData",
                                                                       "CloseThemeData",
                                                                       "DrawThemeBackground",
                                                                       "DrawThemeText",
                                                                       "GetThemeBackgroundContentRect",
                                                                       "GetThemeBackgroundExtent",
                                                                       "GetThemeTextExtent",
                                                                       "GetThemeTextMetrics",
                                                                       "GetThemeBackgroundRegion",
                                                                       "HitTestThemeBackground",
                                                                       "DrawThemeEdge",
                                                                       "DrawThemeIcon",
                                                                       "IsThemePartDefined",
                                                                       "IsThemeBackgroundPartiallyTransparent",
                                                                       "GetThemeColor",
                                                                       "GetThemeMetric",
                                                                       "GetThemeString",
                                                                       "GetThemeBool",
                                                                       "GetThemeInt",
                                                                       "GetThemeEnumValue",
                                                                       "GetThemePosition",
                                                                       "GetThemeFont",
                                                                       "GetThemeRect",
                                                                       "GetThemeMargins",
                                                                       "GetThemeIntList",
                                                                       "SetWindowTheme",
                                                                       "GetThemeFilename",
                                                                       "GetThemeSysColor",
                                                                       "GetThemeSysColorBrush",
                                                                       "GetThemeSysBool",
                                                                       "GetThemeSysSize",
                                                                       "GetThemeSysFont",
                                                                       "GetThemeSysString",
                                                                       "GetThemeSysInt",
                                                                       "IsThemeActive",
                                                                       "IsAppThemed",
                                                                       "GetWindowTheme",
                                                                       "EnableThemeDialogTexture",
                                                                       "IsThemeDialogTextureEnabled",
                                                                       "GetThemeAppProperties",
                                                                       "SetThemeAppProperties",
                                                                       "GetCurrentThemeName",
                                                                       "GetThemeDocumentationProperty",
                                                                       "DrawThemeParentBackground",
                                                                       "EnableTheming"};
  return kNames;
}

// Every in-range index counts as present, so a Bind against this library leaves Missing() empty;
// negative indexes and those of 45 or more are absent.
bool StandInThemeLibrary::HasEntryPoint(int index) const { return index >= 0 && index < ThemeEntryPointCount; }

ThemeLoader StandInThemeLoader() {
  // One stand-in shared by the copies, freed when the last copy lets go.
  auto shared = std::make_shared<std::weak_ptr<ThemeLibrary>>();
  // The mutex keeps two bindings loading at once from each making a library; the weak_ptr does not
  // keep the library alive, so only the bindings' library_ pointers own it.
  auto lock = std::make_shared<std::mutex>();
  return [shared, lock]() -> std::shared_ptr<ThemeLibrary> {
    std::lock_guard<std::mutex> hold(*lock);
    // A library still held by any binding is handed out again; once every holder has let go, the
    // next call makes a fresh one.
    if (auto lib = shared->lock()) return lib;
    auto lib = std::make_shared<StandInThemeLibrary>();
    *shared = lib;
    return lib;
  };
}

ThemeBinding::ThemeBinding(std::string name, int firstLine, ThemeLoader loader)
    : name_(std::move(name)), first_line_(firstLine), loader_(std::move(loader)) {}

std::string ThemeBinding::AssertionText(int index) const {
  return "Echec de l'assertion (" + name_ + ", ligne " + std::to_string(first_line_ + 3 * index) + ")";
}

void ThemeBinding::Bind() {
  // Only library_ decides: a second Bind while bound keeps present_ and missing_, and after Unbind
  // they are rebuilt from scratch.
  if (Bound()) return;
  // Cleared before loading, so an absent library leaves no entry point present and Missing() empty
  // rather than listing all 45.
  missing_.clear();
  present_.fill(false);
  // An empty loader is treated like a loader that finds no library.
  std::shared_ptr<ThemeLibrary> lib = loader_ ? loader_() : nullptr;
  if (!lib) return;  // absent: every entry point stays unbound
  for (int i = 0; i < ThemeEntryPointCount; ++i) {
    present_[i] = lib->HasEntryPoint(i);
    if (!present_[i]) missing_.push_back(AssertionText(i));
  }
  // Set last, so Bound() and Has() stay false until present_ is complete.
  library_ = std::move(lib);
}

void ThemeBinding::Unbind() {
  library_.reset();  // entry points stay recorded, but Has() needs a bound library
}

// Has() checks Bound() first, so library_ is never dereferenced while null.
bool ThemeBinding::IsThemeActive() { return Has(teIsThemeActive) && library_->IsThemeActive(); }

ThemeHandle ThemeBinding::OpenThemeData(const void* window, const std::string& classList) {
  return Has(teOpenThemeData) ? library_->OpenThemeData(window, classList) : 0;
}

int ThemeBinding::CloseThemeData(ThemeHandle theme) {
  // -1 keeps "not reachable" apart from the library's 0 for success.
  return Has(teCloseThemeData) ? library_->CloseThemeData(theme) : -1;
}

int ThemeBinding::DrawThemeBackground(ThemeHandle theme, TCanvas& canvas, int part, int state, const TRect& rect,
                                      const TRect* clip) {
  // A 0 handle, as OpenThemeData gives when it fails, returns -1 without calling the library.
  if (!Has(teDrawThemeBackground) || theme == 0) return -1;
  return library_->DrawThemeBackground(theme, canvas, part, state, rect, clip);
}

std::optional<std::string> ThemeBinding::CurrentThemeName() {
  // An unreachable entry point reads the same as a failed query: no name.
  return Has(teGetCurrentThemeName) ? library_->CurrentThemeName() : std::nullopt;
}

namespace {
// Lines of the first entry point in each copy's assertion text.
constexpr int kBtnFirstLine = 1532;
constexpr int kOtherFirstLine = 1537;

// A binding with its start count; the count is changed only by the steps from StepFor.
struct Counted {
  ThemeBinding binding;
  int starts = 0;
};
Counted& Btn() {
  // Made on first use with the default loader, so the three bindings share one library while
  // bound.
  static Counted c{ThemeBinding("BtnXPVS", kBtnFirstLine)};
  return c;
}
Counted& Ac() {
  static Counted c{ThemeBinding("ACXPVS", kOtherFirstLine)};
  return c;
}
Counted& As() {
  static Counted c{ThemeBinding("ASXPVS", kOtherFirstLine)};
  return c;
}
// A plain function pointer, so each step captures a pointer and reaches the same static every time
// it runs.
ModuleStep StepFor(Counted& (*copy)()) {
  return {copy().binding.Name(),
          [copy] {
            // Only the start that takes the count from 0 to 1 binds. Example: start, start, stop,
            // stop binds at the first call and unbinds at the fourth.
            if (copy().starts++ == 0) copy().binding.Bind();
          },
          [copy] {
            // A stop at count zero does nothing, so an extra stop neither goes below zero nor
            // unbinds.
            if (copy().starts > 0 && --copy().starts == 0) copy().binding.Unbind();
          }};
}
}  // namespace

// Hands out the same binding the steps bind, so SetLoader here changes what the next start loads.
ThemeBinding& BtnXPVS() { return Btn().binding; }
ThemeBinding& ACXPVS() { return Ac().binding; }
ThemeBinding& ASXPVS() { return As().binding; }

// Each call makes new step objects, but all of them share the three static bindings and their
// counters.
std::vector<ModuleStep> ThemeModuleSteps() { return {StepFor(Btn), StepFor(Ac), StepFor(As)}; }

}  // namespace tavrel
