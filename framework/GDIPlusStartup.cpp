/*
 * Binds the graphics library on Start and runs its start-up entry point. Each successful start is
 * paired with one Shutdown, which calls the unhook, then the library's shut-down, then frees the
 * binding. FStarted alone gates both calls, so repeated calls do nothing.
 */
#include "framework/GDIPlusStartup.h"

namespace tavrel {
namespace {
using StartupFn = int32_t (*)(uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
using ShutdownFn = void (*)(uintptr_t token);
constexpr int32_t StatusOk = 0;
}  // namespace

GDIPlusModule::GDIPlusModule(std::string path) : FPath(std::move(path)) {}

GDIPlusModule::~GDIPlusModule() { Shutdown(); }

bool GDIPlusModule::Start() {
  if (FStarted) return true;
  if (FPath.empty()) return false;
  FLibrary = LoadLibrary(FPath);
  auto startup = reinterpret_cast<StartupFn>(GetProcAddress(FLibrary, "GdiplusStartup"));
  const GdiplusStartupInput input;
  // FOutput is reset so that hook pointers from an earlier start are not reused if this start-up
  // leaves them unset.
  FOutput = {};
  if (!startup || startup(&FToken, &input, &FOutput) != StatusOk) {
    FreeLibrary(FLibrary);
    FLibrary = nullptr;
    return false;
  }
  FStarted = true;
  if (FOutput.NotificationHook) FOutput.NotificationHook(&FHookToken);
  return true;
}

void GDIPlusModule::Shutdown() {
  if (!FStarted) return;
  // Clearing FStarted first makes any later Shutdown, including the destructor's, return at once.
  FStarted = false;
  if (FOutput.NotificationUnhook) FOutput.NotificationUnhook(FHookToken);
  if (auto shutdown = reinterpret_cast<ShutdownFn>(GetProcAddress(FLibrary, "GdiplusShutdown"))) shutdown(FToken);
  FreeLibrary(FLibrary);
  FLibrary = nullptr;
}

GDIPlusModule& GDIPlus() {
  // "gdiplus.dll" is Windows' own: no file of that name is bound here.
  static GDIPlusModule module("");
  return module;
}

void StartGDIPlus() { GDIPlus().Start(); }
void ShutdownGDIPlus() { GDIPlus().Shutdown(); }

}  // namespace tavrel
