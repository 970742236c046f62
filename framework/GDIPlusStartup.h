#pragma once
// Start-up and shut-down of the graphics library, run once with the
// program's module list. The library exists on Windows only: on Linux the
// program's module binds nothing and touches no file, so it stays "not
// started" and shut-down has nothing to undo. A module given a library's
// path (a test's stand-in) binds that file through platform/dynlib.
//
//   StartGDIPlus();      // module start-up; a second call does nothing
//   ...
//   ShutdownGDIPlus();   // module shut-down; a second call does nothing
//   GDIPlusModule stand_in(ProgramFolder() + "libtavrel_gdiplus.so");
//
// The module counts as started only when the library's start-up reported
// success, so shut-down never hands the library a token it did not issue.
#include <cstdint>
#include <string>

#include "platform/dynlib.h"

namespace tavrel {

// The records exchanged with the library's start-up entry point.
struct GdiplusStartupInput {
  uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  int32_t SuppressBackgroundThread = 1;
  int32_t SuppressExternalCodecs = 0;
};

struct GdiplusStartupOutput {
  int32_t (*NotificationHook)(uintptr_t* token) = nullptr;
  void (*NotificationUnhook)(uintptr_t token) = nullptr;
};

class GDIPlusModule {
 public:
  // The library at `path`; none when empty.
  explicit GDIPlusModule(std::string path);
  ~GDIPlusModule();  // shuts down
  GDIPlusModule(const GDIPlusModule&) = delete;
  GDIPlusModule& operator=(const GDIPlusModule&) = delete;

  // When not started: binds the library, calls its start-up and, on
  // success, marks the module started and calls the notification hook.
  // Returns whether the module is started (never, without a library).
  bool Start();
  // When started: the notification unhook, the library's shut-down, unbind.
  void Shutdown();
  bool Started() const { return FStarted; }

 private:
  const std::string FPath;
  LibraryHandle FLibrary = nullptr;
  bool FStarted = false;
  uintptr_t FToken = 0;
  uintptr_t FHookToken = 0;
  GdiplusStartupOutput FOutput;
};

// The program's module, made on first use: with no library on Linux.
GDIPlusModule& GDIPlus();
void StartGDIPlus();
void ShutdownGDIPlus();

}  // namespace tavrel
