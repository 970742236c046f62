#pragma once
// The program's main window as the benchmark programs run it: on a display
// backend of their choosing, its preferences file in a folder of theirs,
// shown, what it says kept; closed as its close button closes it.
//
//   bench::MainWindow window(std::make_shared<OffscreenBackend>(), dir);
//   window.fm->lstSampleRateChange(window.fm->lstSampleRate);
//   window.app->HandleMessage();
//   window.errors.str();   // a failed start, a preferences file not kept
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/frmMain.h"

namespace tavrel::bench {

struct MainWindow {
  MainWindow(std::shared_ptr<TWindowBackend> display, const std::filesystem::path& dir)
      : app(TComponent::CreateUnowned<TApplication>(std::move(display))) {
    TfmMainServices services;
    services.Errors = &errors;
    services.ProgramPath = (dir / "tavrel").string();
    fm = TComponent::Create<TfmMain>(app.get(), services);
    fm->Show();
  }
  ~MainWindow() {
    fm->Close();
    app->ProcessMessages();
  }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  ComponentPtr<TApplication> app;
  std::ostringstream errors;
  TfmMain* fm = nullptr;
};

}  // namespace tavrel::bench
