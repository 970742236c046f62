// The message loop on real windows: what wakes it, and how a request to
// close arrives (a click on the close button, a signal).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/tests/asking_form.h"
#include "platform/tests/sdl_display.h"
#include "platform/ui/forms.h"
#include "platform/ui/sdl_backend.h"
// Last: they bring the X headers, which define short macro names.
#include <SDL2/SDL_syswm.h>

#include "platform/tests/x_display.h"

namespace tavrel {
namespace {

// What the window manager sends a form's window for a click on its close
// button, through a connection of its own; false when it could not.
bool ClickCloseButton(TForm& form) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(static_cast<SdlWindow*>(form.Window())->Window(), &info)) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = info.info.x11.window;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, info.info.x11.window, False, NoEventMask, &ev);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

// A shown main form on SDL whose close query counts its calls and runs the
// pending messages meanwhile, as the program's own does.
class SdlLoopTest : public testing::Test {
 protected:
  void SetUp() override {
#ifdef TAVREL_UI_TSAN
    GTEST_SKIP() << "SDL's X11 video driver is not instrumented for ThreadSanitizer; the real-window "
                    "tests run in the plain and address-sanitizer builds";
#endif
    if (const std::string why = test::OpenProcessDisplay(); !why.empty()) GTEST_SKIP() << "no display: " << why;
    std::string why;
    backend = test::OpenSdlBackend(why);
    if (!backend) GTEST_SKIP() << "no display: " << why;
    app = TComponent::CreateUnowned<TApplication>(backend);
    form = app->CreateForm<TForm>();
    form->SetBounds(0, 0, 120, 40);
    form->SetCaption("Loop");
    form->OnCloseQuery = TCloseQueryEvent(
        [this](TObject*, bool& can) {
          ++closeQueries;
          app->ProcessMessages();
          can = true;
        },
        form);
    form->Show();
    app->ProcessMessages();
  }
  void TearDown() override {
    app.reset();
    backend.reset();
  }

  // Runs the loop as TApplication::Run does, until the main form has closed,
  // at most `rounds` waits; then a few more rounds for anything late.
  void RunUntilClosed(int rounds = 200) {
    for (int i = 0; i < rounds && !app->Terminated(); ++i) app->HandleMessage();
    for (int i = 0; i < 5; ++i) {
      SDL_Delay(20);
      app->ProcessMessages();
    }
  }

  // A hidden window that counts the WM_APP posts it gets in `count`.
  static HWND AppPostCounter(int& count) {
    return AllocateHWnd([&count](UINT m, WPARAM, LPARAM) -> LRESULT {
      count += m == WM_APP;
      return 0;
    });
  }

  std::shared_ptr<SdlBackend> backend;
  ComponentPtr<TApplication> app;
  TForm* form = nullptr;
  int closeQueries = 0;
};

TEST_F(SdlLoopTest, APostFromAnotherThreadEndsTheWait) {
  int got = 0;
  const HWND w = AppPostCounter(got);
  app->ProcessMessages();
  // No timer runs: once the window's own events are handled, only the post
  // can end the wait, which it reaches while the loop sleeps (with a broken
  // wake the loop would sleep on).
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    PostMessage(w, WM_APP, 0, 0);
  });
  while (got == 0) {
    WaitMessage();
    ProcessMessages();
  }
  poster.join();
  EXPECT_EQ(got, 1);
  DeallocateHWnd(w);
}

// The loop does not pump SDL on every wake; what the program asked of the
// window since the last pump still reaches the server before the loop
// sleeps: here a new title, seen through another connection while the
// loop waits. Only the watcher's post ends the wait, once it has seen the
// title or given up.
TEST_F(SdlLoopTest, WhatTheWindowWasAskedReachesTheServerBeforeTheLoopSleeps) {
  int woken = 0;
  const HWND w = AppPostCounter(woken);
  app->ProcessMessages();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(static_cast<SdlWindow*>(form->Window())->Window(), &info));
  const Window window = info.info.x11.window;
  form->SetCaption("Renamed");
  bool seen = false;
  std::thread watcher([&] {
    Display* d = XOpenDisplay(nullptr);
    for (int i = 0; d && i < 2000 && !seen; ++i) {
      char* name = nullptr;
      if (XFetchName(d, window, &name) && name) {
        seen = std::string(name) == "Renamed";
        XFree(name);
      }
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (d) XCloseDisplay(d);
    PostMessage(w, WM_APP, 0, 0);
  });
  while (woken == 0) {
    WaitMessage();
    ProcessMessages();
  }
  watcher.join();
  EXPECT_TRUE(seen) << "the new title stayed in the program while the loop slept";
  DeallocateHWnd(w);
}

// A mark the loop did not see before it went to sleep (made by a message
// sent from another thread, say) still wakes it at the display's next
// refresh: the wait is cut to the refresh timer that painting arms. Painted
// on a fake clock, so the first picture has taken its refresh; a post from
// a watchdog ends a wait that would otherwise go on.
TEST_F(SdlLoopTest, AMarkMadeJustBeforeTheWaitWakesItAtTheRefresh) {
  SetMessageClock(std::make_shared<ManualClock>(1000));
  int rescued = 0;
  const HWND w = AppPostCounter(rescued);
  form->Invalidate();
  app->ProcessMessages();
  ASSERT_GT(form->RefreshDueIn(), 0u) << "the picture of this refresh is taken";
  form->Invalidate();
  std::mutex m;
  std::condition_variable done;
  bool woken = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!done.wait_for(lock, std::chrono::seconds(30), [&] { return woken; })) PostMessage(w, WM_APP, 0, 0);
  });
  WaitMessage();
  {
    std::lock_guard lock(m);
    woken = true;
  }
  done.notify_one();
  watchdog.join();
  ProcessMessages();
  EXPECT_EQ(rescued, 0) << "the loop slept past the refresh";
  EXPECT_TRUE(app->RefreshWait());
  DeallocateHWnd(w);
  SetMessageClock(nullptr);
}

TEST_F(SdlLoopTest, OneClickOnTheCloseButtonIsOneCloseRequest) {
  ASSERT_TRUE(ClickCloseButton(*form));

  // The loop does not pump SDL on every wake, but the wake the event
  // causes delivers it.
  for (int i = 0; i < 3 && closeQueries == 0; ++i) app->HandleMessage();
  EXPECT_EQ(closeQueries, 1) << "the event woke the loop but was not delivered";
  RunUntilClosed();
  EXPECT_TRUE(app->Terminated());
  EXPECT_EQ(closeQueries, 1);
}

// A request that arrives while the close query runs the pending messages
// is the request being handled, whatever brought it: the query runs once.
TEST_F(SdlLoopTest, ARequestWhileTheCloseRunsIsThatSameClose) {
  const struct {
    const char* name;
    std::function<void()> request;
  } cases[] = {{"a second close event", [this] { PostMessage(form->Handle(), WM_CLOSE, 0, 0); }},
               {"an end signal", [] { ::raise(SIGTERM); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    closeQueries = 0;
    app->Terminate();
    app.reset();
    app = TComponent::CreateUnowned<TApplication>(backend);
    form = app->CreateForm<TForm>();
    form->OnCloseQuery = TCloseQueryEvent(
        [&](TObject*, bool& can) {
          if (++closeQueries == 1) c.request();
          app->ProcessMessages();
          can = true;
        },
        form);
    form->Show();
    form->InjectCloseRequest();
    RunUntilClosed();
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(closeQueries, 1);
  }
}

TEST_F(SdlLoopTest, EndSignalsAskTheMainFormToClose) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    closeQueries = 0;
    app->Terminate();
    app.reset();
    app = TComponent::CreateUnowned<TApplication>(backend);
    form = app->CreateForm<TForm>();
    form->OnCloseQuery = TCloseQueryEvent([this](TObject*, bool& can) { ++closeQueries, can = true; }, form);
    form->Show();
    ::raise(sig);  // the handler has run when this returns
    RunUntilClosed();
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(closeQueries, 1);
  }
}

// The window exists, hidden, before the main form's creation handler runs,
// and a session manager may close it then; an end signal may come too.
// Either is held until the form is made and then ends the application, which
// never shows the window.
struct CloseButtonRequest {
  void operator()(TForm& f) const { EXPECT_TRUE(ClickCloseButton(f)); }
};
struct EndSignalRequest {
  void operator()(TForm&) const { ::raise(SIGTERM); }
};

template <class Request>
void ExpectEndedWhileMade(ComponentPtr<TApplication>& app, const std::shared_ptr<SdlBackend>& backend) {
  app->Terminate();
  app.reset();
  app = TComponent::CreateUnowned<TApplication>(backend);
  auto* made = app->CreateForm<test::AskingForm<Request>>();
  EXPECT_TRUE(made->asked);
  EXPECT_EQ(made->queries, 1);
  EXPECT_TRUE(made->queriedWhole) << "the close handlers ran in the middle of the creation";
  // Run would wait for ever on a form left open.
  ASSERT_TRUE(app->Terminated());
  app->Run();
  EXPECT_EQ(made->shows, 0);
}

TEST_F(SdlLoopTest, ACloseWhileTheMainFormIsMadeEndsTheApplication) {
  {
    SCOPED_TRACE("the close button");
    ExpectEndedWhileMade<CloseButtonRequest>(app, backend);
  }
  {
    SCOPED_TRACE("an end signal");
    ExpectEndedWhileMade<EndSignalRequest>(app, backend);
  }
}

TEST(SdlBackendEnd, SignalsGoBackToTheirHandlersAfterTheLastBackend) {
#ifdef TAVREL_UI_TSAN
  GTEST_SKIP() << "SDL's X11 video driver is not instrumented for ThreadSanitizer";
#endif
  if (const std::string why = test::OpenProcessDisplay(); !why.empty()) GTEST_SKIP() << "no display: " << why;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  struct sigaction mine {
  }, before[3]{}, during{}, after{};
  mine.sa_handler = [](int) {};
  sigemptyset(&mine.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(signals[i], &mine, &before[i]);
  std::string why;
  if (auto backend = test::OpenSdlBackend(why)) {
    for (int sig : signals) {
      sigaction(sig, nullptr, &during);
      EXPECT_NE(during.sa_handler, mine.sa_handler) << sig;
    }
  }
  for (int i = 0; i < 3; ++i) {
    sigaction(signals[i], &before[i], &after);
    if (why.empty()) {
      EXPECT_EQ(after.sa_handler, mine.sa_handler) << signals[i];
    }
  }
  if (!why.empty()) GTEST_SKIP() << "no display: " << why;
}

}  // namespace
}  // namespace tavrel
