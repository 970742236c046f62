// One real window: a form with a label opened through SDL2 on an X server
// (Xvfb started here when there is no display) and read back from the
// screen, compared with the same form rendered offscreen; then a cursor
// of the program's resources shown over it; and what a window tells the
// window manager it offers.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/tests/image_files.h"
#include "platform/tests/sdl_display.h"
#include "platform/tests/ui_test_support.h"
#include "platform/ui/offscreen.h"
#include "platform/ui/resources.h"
#include "platform/ui/sdl_backend.h"
#include "platform/ui/stdctrls.h"
// Last: it brings the X headers, which define short macro names.
#include "platform/tests/x_display.h"

namespace tavrel {
namespace {

using test::XReader;

TForm* LabelForm(TApplication& app) {
  auto* form = app.CreateForm<TForm>();
  form->SetBounds(0, 0, 160, 60);
  form->SetCaption("Tavrel");
  auto* label = TComponent::Create<TLabel>(form);
  label->SetParent(form);
  label->SetBounds(12, 20, 10, 10);
  label->SetCaption("Passe-bas 1000 Hz");
  return form;
}

TEST(UiSdlWindow, RealWindowShowsWhatTheOffscreenFormRenders) {
#ifdef TAVREL_UI_TSAN
  GTEST_SKIP() << "SDL's X11 video driver is not instrumented for ThreadSanitizer; the real-window "
                  "smoke test runs in the plain and address-sanitizer builds";
#endif
  if (const std::string why = test::OpenProcessDisplay(); !why.empty()) GTEST_SKIP() << "no real window: " << why;

  TBitmap want;
  {
    auto app = TComponent::CreateUnowned<TApplication>(std::make_shared<OffscreenBackend>());
    TForm* form = LabelForm(*app);
    form->Show();
    app->ProcessMessages();
    want.AssignSurface(form->Surface());
  }
  ASSERT_NE(test::InkBounds(want, static_cast<TColor>(ColorToRGB(clBtnFace))), TRect{}) << "the label drew nothing";

  std::string why;
  std::shared_ptr<SdlBackend> backend = test::OpenSdlBackend(why);
  if (!backend) GTEST_SKIP() << "no real window: " << why;
  XReader reader;
  if (!reader.Ready()) GTEST_SKIP() << "no real window: libX11 cannot reach the display";
  auto app = TComponent::CreateUnowned<TApplication>(backend);
  TForm* form = LabelForm(*app);
  form->Show();
  ASSERT_NE(dynamic_cast<SdlWindow*>(form->Window()), nullptr);
  TBitmap got = test::WhiteBitmap(want.Width(), want.Height());
  int diff = -1;
  // The server maps and exposes the window in its own time: look again
  // after each round of events, a bounded number of times.
  for (int round = 0; round < 100 && diff != 0; ++round) {
    app->ProcessMessages();
    SDL_Delay(20);
    if (reader.Capture(form->ClientOrigin(), got)) diff = CountDifferentPixels(got.Surface(), want.Surface());
  }
  EXPECT_EQ(diff, 0) << "pixels differing between the window and the offscreen rendering";

  // A form that stays on top from its constructor on (a hint, a drop-down
  // list, a floating panel) asks before it has a window: the window it gets
  // stays on top; the others' do not.
  auto* hint = TComponent::Create<THintWindow>(app.get());
  auto* hintWindow = dynamic_cast<SdlWindow*>(hint->Window());
  ASSERT_NE(hintWindow, nullptr);
  EXPECT_NE(SDL_GetWindowFlags(hintWindow->Window()) & SDL_WINDOW_ALWAYS_ON_TOP, 0u);
  EXPECT_EQ(SDL_GetWindowFlags(dynamic_cast<SdlWindow*>(form->Window())->Window()) & SDL_WINDOW_ALWAYS_ON_TOP, 0u);

  // A cursor loaded from resources shows as a colour cursor of its picture,
  // made once. (SDL stays on this display for the process: one test only.)
  const std::vector<uint8_t> cur =
      test::MakeCur(2, 2, 1, 0, test::IconBmpImage(2, 2, {0xFF000000, 0x80FFFFFF, 0, 0xFF000000}));
  const TResource block[] = {{RT_CURSOR, "POINT", 0, cur}};
  TResourceModule module;
  module.Register(block);
  const TCursor point = LoadCursor(module, "POINT");
  ASSERT_LE(point, kFirstLoadedCursor);
  form->SetCursor(point);
  form->InjectMouse(WM_MOUSEMOVE, 5, 5, 0);
  SDL_Cursor* made = backend->SystemCursor(point);
  ASSERT_NE(made, nullptr) << SDL_GetError();
  EXPECT_NE(made, backend->SystemCursor(crArrow));
  EXPECT_EQ(SDL_GetCursor(), made);
  const std::string dir = testing::TempDir();
  if (diff != 0) {
    WriteSurfacePNG(got.Surface(), dir + "tavrel_window.png");
    WriteSurfacePNG(want.Surface(), dir + "tavrel_offscreen.png");
  }
  form->Hide();
  app.reset();
}

// Cursor pictures go to SDL with plain alpha: a half-clear white stays
// white, where cairo holds it premultiplied as gray.
// Motif's bits, as a window manager reads them: the functions (resize 2,
// move 4, minimise 8, maximise 16, close 32) and the decorations (border 2,
// resize handles 4, title 8, menu 16, minimise 32, maximise 64), flags 1
// and 2 saying each is given. The minimise and maximise buttons come with
// the system menu on a single or sizeable border only, the close button
// with the system menu.
TEST(UiSdlWindow, WindowManagerHintsFollowTheBorderAndItsIcons) {
  using S = TFormBorderStyle;
  const TBorderIcons all = biSystemMenu | biMinimize | biMaximize;
  const struct {
    const char* what;
    S style;
    TBorderIcons icons;
    unsigned long flags, functions, decorations;
  } cases[] = {
      {"sizeable, every icon", S::bsSizeable, all, 3, 2 | 4 | 8 | 16 | 32, 2 | 4 | 8 | 16 | 32 | 64},
      {"single, menu and minimise", S::bsSingle, biSystemMenu | biMinimize, 3, 4 | 8 | 32, 2 | 8 | 16 | 32},
      {"single, menu and maximise", S::bsSingle, biSystemMenu | biMaximize, 3, 4 | 16 | 32, 2 | 8 | 16 | 64},
      {"single, no system menu", S::bsSingle, biMinimize | biMaximize, 3, 4, 2 | 8},
      {"dialog, every icon and help", S::bsDialog, all | biHelp, 3, 4 | 32, 2 | 8 | 16},
      {"tool window", S::bsToolWindow, all, 3, 4 | 32, 2 | 8 | 16},
      {"sizeable tool window", S::bsSizeToolWin, all, 3, 2 | 4 | 32, 2 | 4 | 8 | 16},
      {"no border", S::bsNone, all, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TWindowManagerHints h = WindowManagerHints(c.style, c.icons);
    EXPECT_EQ(h.flags, c.flags);
    EXPECT_EQ(h.functions, c.functions);
    EXPECT_EQ(h.decorations, c.decorations);
  }
}

TEST(UiSdlCursor, CursorPicturesGoToSdlWithPlainAlpha) {
  CairoSurface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 3, 1));
  cairo_surface_flush(image.get());
  auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image.get()));
  px[0] = 0x80808080;  // white at alpha 128, premultiplied
  px[1] = 0xFF000000;
  px[2] = 0;
  cairo_surface_mark_dirty(image.get());
  SDL_Surface* s = CursorSurface(image.get());
  ASSERT_NE(s, nullptr);
  const auto* got = static_cast<const uint32_t*>(s->pixels);
  EXPECT_EQ(got[0], 0x80FFFFFFu);
  EXPECT_EQ(got[1], 0xFF000000u);
  EXPECT_EQ(got[2], 0u);
  SDL_FreeSurface(s);
}

}  // namespace
}  // namespace tavrel
