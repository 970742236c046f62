#include "framework/GDIPlusStartup.h"

namespace tavrel {
namespace {
using StartupFn = int32_t (*)(uintptr_t* token, const GdiplusStartupInput* input,
                              GdiplusStartupOutput* output);
using ShutdownFn = void (*)(uintptr_t token);
constexpr int32_t StatusOk = 0;
}  // namespace

GDIPlusModule::GDIPlusModule(std::string path) : path_(std::move(path)) {}

GDIPlusModule::~GDIPlusModule() { Shutdown(); }

bool GDIPlusModule::Start() {
  if (started_) return true;
  if (path_.empty()) return false;
  library_ = LoadLibrary(path_);
  auto startup = reinterpret_cast<StartupFn>(GetProcAddress(library_, "GdiplusStartup"));
  const GdiplusStartupInput input;
  output_ = {};
  if (!startup || startup(&token_, &input, &output_) != StatusOk) {
    FreeLibrary(library_);
    library_ = nullptr;
    return false;
  }
  started_ = true;
  if (output_.NotificationHook) output_.NotificationHook(&hookToken_);
  return true;
}

void GDIPlusModule::Shutdown() {
  if (!started_) return;
  started_ = false;
  if (output_.NotificationUnhook) output_.NotificationUnhook(hookToken_);
  if (auto shutdown = reinterpret_cast<ShutdownFn>(GetProcAddress(library_, "GdiplusShutdown")))
    shutdown(token_);
  FreeLibrary(library_);
  library_ = nullptr;
}

GDIPlusModule& GDIPlus() {
  // "gdiplus.dll" is Windows' own: no file of that name is bound here.
  static GDIPlusModule module("");
  return module;
}

void StartGDIPlus() { GDIPlus().Start(); }
void ShutdownGDIPlus() { GDIPlus().Shutdown(); }

}  // namespace tavrel
