// The whole main window as it stands stopped after start-up (fill mode):
// rendered offscreen against the picture kept with the tests, and opened
// as a real SDL window on an Xvfb of the test's own, read back from the
// screen, with what it tells the window manager it offers.
// TAVREL_UPDATE_PICTURES=1 writes the picture anew instead.
#include <SDL2/SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/tests/app_test_support.h"
#include "platform/tests/sdl_display.h"
#include "platform/ui/sdl_backend.h"
// Last: they bring the X headers, which define short macro names.
#include <SDL2/SDL_syswm.h>

#include "platform/tests/x_display.h"

namespace tavrel {
namespace {

using namespace apptest;

const std::string kPicture = std::string(TAVREL_APP_TEST_DATA) + "/main_window_stopped.png";

CairoSurface ReadPNG(const std::string& path) {
  CairoSurface s(cairo_image_surface_create_from_png(path.c_str()));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return s;
}

class MainWindowLookTest : public MainWindowTest {
 protected:
  // Start-up, then "Activer" unchecked by the user; shown and painted.
  TfmMain* StoppedWindow(TComponent* owner) {
    TfmMain* w = Create(owner);
    w->SetActivateChecked(false);
    w->btnActivateClick(w);
    w->Show();
    Application()->ProcessMessages();
    return w;
  }
  // Writes what was drawn beside the test's other output when it differs.
  static void Keep(cairo_surface_t* s, const std::string& name) { WriteSurfacePNG(s, testing::TempDir() + name); }
  // The window manager hints (_MOTIF_WM_HINTS: flags, functions,
  // decorations) the X server holds for a real window, read on a
  // connection of the test's own.
  static std::optional<std::array<long, 3>> HintsOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return std::nullopt;
    const Atom hints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::array<long, 3>> got;
    if (XGetWindowProperty(d, info.info.x11.window, hints, 0, 5, False, hints, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count >= 3) {
      const long* v = reinterpret_cast<const long*>(data);
      got = std::array<long, 3>{v[0], v[1], v[2]};
    }
    if (data) XFree(data);
    XCloseDisplay(d);
    return got;
  }
};

TEST_F(MainWindowLookTest, StoppedWindowMatchesItsPicture) {
  fm = StoppedWindow(app.get());
  ASSERT_EQ(fm->ClientWidth(), 440);
  ASSERT_EQ(fm->ClientHeight(), 360);
  if (const char* update = std::getenv("TAVREL_UPDATE_PICTURES"); update && *update == '1') {
    ASSERT_TRUE(WriteSurfacePNG(fm->Surface(), kPicture));
    GTEST_SKIP() << "wrote " << kPicture;
  }
  // What the picture must show, checked apart from it: the focus on the
  // first tab stop, the upper panel (a tab stop itself), so its caption bar
  // is orange and the lower one blue; both charts black, with no column.
  EXPECT_EQ(fm->ActiveControl(), fm->pnlAudioRec1);
  auto rgb = [&](int x, int y) {
    const uint32_t p = SurfacePixel(fm->Surface(), x, y);
    return std::array<int, 3>{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  };
  const auto upper = rgb(420, 12), lower = rgb(420, 212);
  EXPECT_TRUE(upper[0] > upper[1] && upper[1] > upper[2])
      << "orange: " << upper[0] << "," << upper[1] << "," << upper[2];
  EXPECT_TRUE(lower[2] > lower[1] && lower[1] > lower[0]) << "blue: " << lower[0] << "," << lower[1] << "," << lower[2];
  for (TPoint p : {TPoint{30, 240}, TPoint{420, 280}, TPoint{200, 300}, TPoint{430, 350}})
    EXPECT_EQ(rgb(p.X, p.Y), (std::array<int, 3>{0, 0, 0})) << p.X << "," << p.Y;

  CairoSurface want = ReadPNG(kPicture);
  ASSERT_TRUE(want) << "cannot read " << kPicture;
  const int diff = CountDifferentPixels(fm->Surface(), want.get());
  EXPECT_EQ(diff, 0) << "pixels differing from " << kPicture;
  if (diff != 0) Keep(fm->Surface(), "tavrel_main_window.png");
}

TEST_F(MainWindowLookTest, RealWindowShowsThePicture) {
#ifdef TAVREL_UI_TSAN
  GTEST_SKIP() << "SDL's X11 video driver is not instrumented for ThreadSanitizer; the real window "
                  "is checked in the plain and address-sanitizer builds";
#endif
  CairoSurface want = ReadPNG(kPicture);
  ASSERT_TRUE(want) << "cannot read " << kPicture;
  test::TestDisplay display;
  if (const std::string why = display.Open(true); !why.empty()) GTEST_SKIP() << "no real window: " << why;
  app.reset();  // one application at a time: this one shows real windows

  std::string why;
  std::shared_ptr<SdlBackend> sdl = test::OpenSdlBackend(why);
  if (!sdl) GTEST_SKIP() << "no real window: " << why;
  test::XReader reader;
  if (!reader.Ready()) GTEST_SKIP() << "no real window: libX11 cannot reach the display";
  auto real = TComponent::CreateUnowned<TApplication>(sdl);
  TfmMain* w = StoppedWindow(real.get());
  ASSERT_NE(dynamic_cast<SdlWindow*>(w->Window()), nullptr);
  TBitmap got = TBitmap();
  got.SetSize(440, 360);
  int diff = -1;
  // The server maps and exposes the window in its own time: look again
  // after each round of events, a bounded number of times.
  for (int round = 0; round < 100 && diff != 0; ++round) {
    real->ProcessMessages();
    SDL_Delay(20);
    if (reader.Capture(w->ClientOrigin(), got)) diff = CountDifferentPixels(got.Surface(), want.get());
  }
  EXPECT_EQ(diff, 0) << "pixels differing between the real window and " << kPicture;
  if (diff != 0) Keep(got.Surface(), "tavrel_main_window_x11.png");

  // A single fixed border with the system menu and the minimise button:
  // the window manager may move, minimise and close it, never resize or
  // maximise it, and draws no maximise button (Motif's bits).
  const std::optional<std::array<long, 3>> hints = HintsOf(dynamic_cast<SdlWindow*>(w->Window())->Window());
  ASSERT_TRUE(hints.has_value()) << "the window carries no window manager hints";
  const long functions = 1, decorations = 2;
  const long move = 4, minimise = 8, close = 32;
  const long border = 2, title = 8, menu = 16, minimiseButton = 32;
  EXPECT_EQ((*hints)[0], functions | decorations);
  EXPECT_EQ((*hints)[1], move | minimise | close);
  EXPECT_EQ((*hints)[2], border | title | menu | minimiseButton);
  w->Hide();
  w->Destroy();
  real.reset();
}

}  // namespace
}  // namespace tavrel
