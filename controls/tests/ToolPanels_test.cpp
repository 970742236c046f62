/*
 * Checks how TAdvToolPanel paints and behaves on a form supplied by ControlsTest. Tests build
 * panels with Make, paint the form with Paint and read screen pixels back with Pixel to check
 * gradients, caption text, button marks, background pictures and the layout of children.
 * ToolPanelMouseTest builds one panel at (20,20) with a caption button, one section item and
 * handlers that append strings to `events`, so each click can be checked as a list of strings.
 * Behaviour inside a bar is checked through a FakeTab, whose log of call names is queried with
 * Logged; a panel with no tab is the "alone" case.
 */
#include "controls/ToolPanels.h"

#include <gtest/gtest.h>

#include <set>

#include "controls/tests/controls_test_support.h"
#include "platform/tests/ui_test_support.h"
#include "platform/ui/stdctrls.h"

namespace tavrel {
namespace {

using test::ControlsTest;
using test::FakeTab;
using test::Glyphs;
using test::RenderGlyphs;

// Fixture helpers share the form of ControlsTest; the panels they make sit at (0,0), so panel and
// form pixel coordinates are the same.
class ToolPanelTest : public ControlsTest {
 protected:
  // The main window's "Paramètres" panel: caption only, alone on the form.
  TAdvToolPanel* MainPanel() {
    // At 441 wide, column 430 lies inside the caption bar but right of any caption text, so other
    // checks use it as a clean sample of the bar gradient.
    auto* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 441, 201));
    p->SetShowClose(false);
    p->SetShowLock(false);
    p->SetCaption("Paramètres");
    return p;
  }
  // Number of runs of equal colour down a column.
  int Runs(int x, int y0, int y1) {
    // Counts one run for the first pixel and one more at each change between vertically adjacent
    // pixels. For example, colours A,A,B,B,A give 3.
    int runs = 1;
    for (int y = y0 + 1; y <= y1; ++y) runs += Pixel(x, y) != Pixel(x, y - 1);
    return runs;
  }
  // Checks that the caption text area holds exactly the bold caption in
  // `colour` at (left, 4), over the caption gradient.
  void ExpectCaptionText(TAdvToolPanel* p, const std::string& text, TColor colour, int left = 11) {
    // The caption is drawn bold, so the reference mask is rendered with the panel's own font plus
    // fsBold.
    TFont bold = p->Font();
    bold.SetStyle(fsBold);
    const Glyphs g = RenderGlyphs(bold, text);
    // Requiring more than 50 ink pixels keeps an empty mask from turning the loop into a check of
    // the background alone.
    ASSERT_GT(g.count(), 50);
    for (int y = 4; y < 21; ++y)
      for (int x = left; x < 300; ++x) {
        const bool ink = g.at(x - left, y - 4);
        // Each pixel of rows 4..20 from `left` to 299 must be the caption colour where the mask
        // has ink, and otherwise match column 430 of the same row. Any missing or stray ink in
        // that area therefore fails.
        ASSERT_EQ(Pixel(x, y), ink ? colour : Pixel(430, y)) << x << "," << y;
      }
  }
};

TEST_F(ToolPanelTest, MainWindowPanelWithoutFocus) {
  TAdvToolPanel* p = MainPanel();
  // The panel has no focused child here, so the bar shows its unfocused colours.
  Paint();
  // Background: 128 bands from 214,231,255; the last stops short of 82,123,198.
  EXPECT_EQ(Pixel(0, 0), RGB(214, 231, 255));
  // The gradient runs from 214,231,255 to 82,123,198, a difference of 132,108,57. Band 64 of 128
  // is half way: 214-66=148, 231-54=177, and 255-28.5 gives 227.
  EXPECT_EQ(Pixel(0, 100), RGB(148, 177, 227)) << "band 64; 28.5 rounds to the even 28";
  // The last band, 127, is 127/128 of the way: 214-130.97 gives 83, 231-107.16 gives 124 and
  // 255-56.55 gives 198, which is why the bottom is not exactly 82,123,198.
  EXPECT_EQ(Pixel(0, 200), RGB(83, 124, 198));
  EXPECT_EQ(Pixel(439, 200), RGB(83, 124, 198));
  // Exactly 128 runs means every band is visible and each band differs from its neighbour.
  EXPECT_EQ(Runs(0, 0, 200), 128);
  // Caption bar (1,1)-(439,22): 16 bands in the no-focus colours.
  EXPECT_EQ(Pixel(430, 1), RGB(89, 135, 214));
  EXPECT_EQ(Pixel(430, 21), RGB(8, 61, 151));
  // Sixteen runs between rows 1 and 21 show the bar is drawn as 16 separate bands.
  EXPECT_EQ(Runs(430, 1, 21), 16);
  EXPECT_EQ(Pixel(430, 22), Pixel(0, 22)) << "the bar ends above row 22";
  EXPECT_EQ(Pixel(439, 10), Pixel(0, 10)) << "and left of column 439";
  ExpectCaptionText(p, "Paramètres", clWhite);
  EXPECT_FALSE(p->Active());
}

TEST_F(ToolPanelTest, MainWindowPanelWithTheFocusInside) {
  TAdvToolPanel* p = MainPanel();
  // The edit is a child of the panel, so moving focus into it must make the panel Active. The
  // first Paint happens while the panel is still unfocused.
  auto* edit = Make<TEdit>(p, Bounds(8, 48, 265, 21));
  Paint();
  edit->SetFocus();
  Paint();
  EXPECT_TRUE(p->Active());
  EXPECT_EQ(Pixel(430, 1), RGB(251, 230, 148));
  EXPECT_EQ(Pixel(430, 21), RGB(239, 154, 29));
  EXPECT_EQ(Runs(430, 1, 21), 16);
  // The focused bar swaps the white caption text for black.
  ExpectCaptionText(p, "Paramètres", clBlack);
  // Leaving the panel gives the blue bar back.
  auto* other = Make<TEdit>(form, Bounds(10, 250, 100, 21));
  other->SetFocus();
  Paint();
  EXPECT_FALSE(p->Active());
  EXPECT_EQ(Pixel(430, 1), RGB(89, 135, 214));
}

TEST_F(ToolPanelTest, DockDotsAtTheirPixels) {
  TAdvToolPanel* p = MainPanel();
  Paint();
  // Black 2x2 squares at (4,4+4k), white ones one pixel down-right beneath them.
  std::string got, want;
  for (int y = 4; y < 20; ++y) {
    for (int x = 4; x < 7; ++x) {
      const TColor c = Pixel(x, y);
      got += c == clBlack ? 'B' : c == clWhite ? 'W' : '.';
    }
    got += '\n';
    const char* rows[] = {"BB.", "BBW", ".WW", "..."};
    // Rows repeat every 4 pixels. A black 2x2 square covers x 4..5 on offsets 0 and 1, and a white
    // 2x2 square covers x 5..6 on offsets 1 and 2. Where they overlap, at (5, offset 1), black
    // wins, so that row reads "BBW".
    want += rows[(y - 4) % 4];
    want += '\n';
  }
  EXPECT_EQ(got, want);
  p->SetDockDots(false);
  Paint();
  // No grip, and the caption moves 7 pixels left into its room.
  for (int y = 4; y < 20; ++y)
    for (int x = 4; x < 7; ++x) EXPECT_NE(Pixel(x, y), clBlack) << x << "," << y;
  // With the grip gone, the caption starts at x 4 instead of 11.
  ExpectCaptionText(p, "Paramètres", clWhite, 4);
}

TEST_F(ToolPanelTest, ClNoneSwitchesGradientsOff) {
  TAdvToolPanel* p = MainPanel();
  auto* edit = Make<TEdit>(p, Bounds(8, 48, 100, 21));
  // Setting clNone as the end colour of both gradients makes both areas solid. The body takes its
  // start colour 214,231,255, and the focused bar takes its start colour 251,230,148.
  p->SetColorTo(clNone);
  p->SetFocusCaptionColorTo(clNone);
  Paint();
  edit->SetFocus();
  Paint();
  // Column 200 is sampled from row 23, just below the caption bar, to the last row but one.
  for (int y = 23; y < 200; ++y) ASSERT_EQ(Pixel(200, y), RGB(214, 231, 255)) << y;
  for (int y = 1; y < 22; ++y) ASSERT_EQ(Pixel(430, y), RGB(251, 230, 148)) << y;
}

TEST_F(ToolPanelTest, LongCaptionEndsWithAnEllipsisBeforeTheButtons) {
  TAdvToolPanel* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 100));
  p->SetShowClose(false);
  p->SetShowLock(false);
  const std::string text = "Historique Entrée / Sortie (signal filtré) et bien plus encore";
  p->SetCaption(text);
  Paint();
  // Records the rightmost white pixel in the caption rows, which is where the truncated text ends.
  int right = 0;
  for (int y = 4; y < 21; ++y)
    for (int x = 11; x < 200; ++x)
      if (Pixel(x, y) == clWhite) right = std::max(right, x);
  EXPECT_GT(right, 120);
  // The text must be cut off well before the right edge, yet still fill more than 120 pixels.
  EXPECT_LT(right, 200 - 37);
  // The last ink is the three dots.
  TFont bold = p->Font();
  bold.SetStyle(fsBold);
  const Glyphs dots = RenderGlyphs(bold, "...");
  int dotRight = 0;
  for (int u = 0; u < dots.w; ++u)
    for (int v = 0; v < dots.h; ++v)
      if (dots.at(u, v)) dotRight = std::max(dotRight, u);
  // Shifts the rendered "..." so that its last ink column lands on `right`. The loop below then
  // requires the panel's ink in that area to match the dots exactly.
  const int x0 = right - dotRight;
  for (int u = 0; u < dots.w; ++u)
    for (int v = 0; v < dots.h; ++v) EXPECT_EQ(Pixel(x0 + u, 4 + v) == clWhite, dots.at(u, v)) << u << "," << v;
}

TEST_F(ToolPanelTest, BackgroundPicturePositions) {
  // A 10 by 8 picture, red with a lime bottom-left pixel (the colour key).
  TBitmap picture;
  picture.SetSize(10, 8);
  picture.Canvas().Brush().SetColor(clRed);
  picture.Canvas().FillRect(Rect(0, 0, 10, 8));
  // Bottom-left pixel (0,7) is the only lime pixel; the transparent checks rely on it.
  picture.Canvas().SetPixel(0, 7, clLime);
  TPicture holder;
  holder.Bitmap().Assign(picture);
  struct Case {
    TTPBackGroundPosition position;
    int borderWidth;
    TColor colorTo;
    TPoint at;  // top-left corner of the picture
  };
  // 200 by 150, bevel 1: with a gradient the area runs from BW to 200 - 2·BW + 2.
  const TColor gradient = RGB(82, 123, 198);
  // Each case gives the expected top-left corner of the 10x8 picture for one position, border
  // width and body colour.
  const Case cases[] = {
      {bpTopLeft, 0, gradient, {0, 23}},     {bpTopRight, 0, gradient, {191, 23}},
      {bpBottomLeft, 0, gradient, {0, 140}}, {bpBottomRight, 0, gradient, {191, 140}},
      {bpCenter, 0, gradient, {95, 70}},     {bpTopRight, 0, clNone, {188, 23}},
      {bpTopLeft, 0, clNone, {1, 23}},       {bpTopRight, 2, gradient, {185, 23}},
      {bpBottomLeft, 2, gradient, {2, 140}},
  };
  TAdvToolPanel* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 150));
  p->SetBackground(holder);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " border " << c.borderWidth);
    p->SetBackGroundPosition(c.position);
    p->SetBorderWidth(c.borderWidth);
    p->SetColorTo(c.colorTo);
    p->SetBackgroundTransparent(false);
    Paint();
    // Checks the corner, the far inside pixel (8,6) and the lime pixel, then that the pixels just
    // right of, below and left of the picture are not red, so its size and place are exact.
    EXPECT_EQ(Pixel(c.at.X, c.at.Y), clRed);
    EXPECT_EQ(Pixel(c.at.X + 8, c.at.Y + 6), clRed);
    EXPECT_EQ(Pixel(c.at.X, c.at.Y + 7), clLime);
    EXPECT_NE(Pixel(c.at.X + 10, c.at.Y), clRed);
    EXPECT_NE(Pixel(c.at.X, c.at.Y + 8), clRed);
    if (c.at.X > 0) {
      EXPECT_NE(Pixel(c.at.X - 1, c.at.Y), clRed);
    }
    p->SetBackgroundTransparent(true);
    Paint();
    // With transparency on, the key pixel is not painted, while its red neighbour at x+1 still is.
    EXPECT_NE(Pixel(c.at.X, c.at.Y + 7), clLime) << "the key colour is left out";
    EXPECT_EQ(Pixel(c.at.X + 1, c.at.Y + 7), clRed);
  }
  p->SetBackgroundTransparent(false);
  p->SetBorderWidth(0);
  p->SetColorTo(gradient);
  p->SetBackGroundPosition(bpTiled);
  Paint();
  // Tiles repeat every 10 across and every 8 down from (0,23). For example, (10,31) starts the
  // second tile down the diagonal, and (190,143) = (0+19·10, 23+15·8) starts another tile.
  for (TPoint at : {TPoint{0, 23}, TPoint{10, 31}, TPoint{190, 143}}) EXPECT_EQ(Pixel(at.X, at.Y), clRed);
  // Row 30 is 23+7, the bottom row of the first tile, where its lime key pixel falls.
  EXPECT_EQ(Pixel(0, 30), clLime);
  EXPECT_EQ(Pixel(10, 38), clLime);
  p->SetBackGroundPosition(bpStretched);
  Paint();
  int red = 0;
  for (int y = 23; y < 150; ++y)
    for (int x = 0; x < 200; ++x) red += Pixel(x, y) == clRed;
  // The area below the caption is 200 by 127 pixels (rows 23..149). More than 80% of it, 20320
  // pixels, must be red.
  EXPECT_GT(red, 200 * 127 * 8 / 10) << "stretched over the area below the caption";
}

TEST_F(ToolPanelTest, ButtonFramesCaptionBorderAndLockMarks) {
  TAdvToolPanel* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 100));
  // Close button B = (177, 2)-(193, 18); lock button (158, 2)-(177, 18).
  p->SetButton3D(true);
  // Hovering over the close button with Button3D draws a raised frame: white at top-left, grey at
  // bottom-right.
  PointAt(p, 185, 10);
  Paint();
  EXPECT_EQ(Pixel(177, 2), clWhite);
  EXPECT_EQ(Pixel(192, 17), RGB(128, 128, 128));
  Mouse(WM_MOUSEMOVE, p, 185, 10);
  Mouse(WM_LBUTTONDOWN, p, 185, 10, MK_LBUTTON);
  Paint();
  // Pressing swaps the frame colours, so the top-left turns grey and the bottom-right white.
  EXPECT_EQ(Pixel(177, 2), RGB(128, 128, 128)) << "pressed: the frame turns round";
  EXPECT_EQ(Pixel(192, 17), clWhite);
  Mouse(WM_LBUTTONUP, p, 185, 10);
  // Sending a mouse leave and clearing the active control puts the panel back to unhovered and
  // unfocused before the caption border checks.
  form->InjectMouseLeave();
  form->SetActiveControl(nullptr);

  // The unfocused bar's grey outline with rounded corners.
  PointAt(p, 50, 80);
  p->SetShowCaptionBorder(true);
  Paint();
  EXPECT_EQ(Pixel(50, 1), RGB(128, 128, 128));
  EXPECT_EQ(Pixel(50, 21), RGB(128, 128, 128));
  // The grey outline runs along rows 1 and 21, but its corner pixel (1,1) stays clear.
  EXPECT_NE(Pixel(1, 1), RGB(128, 128, 128)) << "the corner is rounded";

  // Lock marks in the caption text colour: a pin pointing left, then down.
  auto marks = [&] {
    std::string s;
    for (int y = 3; y < 18; ++y)
      for (int x = 157; x < 176; ++x) s += Pixel(x, y) == clWhite ? '#' : '.';
    return s;
  };
  const std::string unlocked = marks();
  p->SetLocked(true);
  Paint();
  const std::string locked = marks();
  // Locked and unlocked marks must differ, and each must have more than 20 ink pixels.
  EXPECT_NE(unlocked, locked);
  EXPECT_GT(std::count(unlocked.begin(), unlocked.end(), '#'), 20);
  EXPECT_GT(std::count(locked.begin(), locked.end(), '#'), 20);
  // Locked: the head's two crossbars at rows 3 + 2 and 3 + 4, x 159 + 7 .. 159 + 10.
  for (int x = 166; x < 170; ++x) {
    EXPECT_EQ(Pixel(x, 5), clWhite) << x;
    EXPECT_EQ(Pixel(x, 7), clWhite) << x;
  }

  // The caption button: its text area ends at 163 - 5, a triangle left of that.
  p->SetButton3D(false);
  p->SetCaptionButton(true);
  Paint();
  // The on and off points outline a downward triangle. Row 10 spans 148..154, and each lower row
  // loses one pixel per side until row 13 holds only 151.
  for (TPoint on : {TPoint{148, 10}, TPoint{154, 10}, TPoint{149, 11}, TPoint{151, 13}})
    EXPECT_EQ(Pixel(on.X, on.Y), clWhite) << on.X << "," << on.Y;
  for (TPoint off : {TPoint{147, 10}, TPoint{155, 10}, TPoint{150, 13}, TPoint{152, 13}})
    EXPECT_NE(Pixel(off.X, off.Y), clWhite) << off.X << "," << off.Y;
  // Before hovering, the caption button has no frame, so (10,2) is not black.
  EXPECT_NE(Pixel(10, 2), clBlack);
  PointAt(p, 100, 10);
  p->Invalidate();
  Paint();
  // Hovering anywhere on the caption button draws its frame, whose corners at (10,2) and (157,20)
  // are black.
  EXPECT_EQ(Pixel(10, 2), clBlack) << "hovered: the button look over (10,2)-(158,20)";
  EXPECT_EQ(Pixel(157, 20), clBlack);
}

// The panel's own close mark: four lines in the caption text colour, from
// R - w - 1 at the top 1 of the caption, R being W - 2 and w the 16 pixels
// of its picture.
TEST_F(ToolPanelTest, CloseMarkIsFourLinesInTheCaptionTextColour) {
  TAdvToolPanel* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 100));
  p->SetShowLock(false);
  PointAt(p, 50, 80);
  Paint();
  // The reference is drawn on a white bitmap with a black pen. Below, white panel pixels are
  // compared with black reference pixels.
  TBitmap ref = test::WhiteBitmap(200, 25);
  TCanvas& rc = ref.Canvas();
  rc.Pen().SetColor(clBlack);
  // 198 is R (W - 2) and 16 is the width of the picture, so the mark is placed from x 182 at t =
  // 1.
  const int x = 198 - 16, t = 1;
  // Two pairs of one-pixel lines, each pair offset by one column, cross to form a two-pixel-wide
  // X.
  for (const TRect& l : {Rect(x - 1, t + 11, x + 7, t + 4), Rect(x, t + 11, x + 6, t + 4),
                         Rect(x - 1, t + 5, x + 7, t + 12), Rect(x, t + 5, x + 6, t + 12)}) {
    rc.MoveTo(l.Left, l.Top);
    rc.LineTo(l.Right, l.Bottom);
  }
  std::string drawn, want;
  // The area compared spans x 170..197 and rows 2..19, so any extra ink around the mark also
  // fails.
  for (int v = 2; v < 20; ++v) {
    for (int u = 170; u < 198; ++u) {
      drawn += Pixel(u, v) == clWhite ? '#' : '.';
      want += rc.Pixel(u, v) == clBlack ? '#' : '.';
    }
    drawn += '\n';
    want += '\n';
  }
  EXPECT_EQ(drawn, want);
}

TEST_F(ToolPanelTest, ChildrenAreLaidOutInsideTheBevelsAndBelowTheCaptionBar) {
  TAdvToolPanel* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 150));
  auto* top = Make<TEdit>(p, Bounds(0, 0, 50, 20));
  // An alTop child is placed by the panel's alignment, so its rectangle shows the client room left
  // below the caption bar.
  top->SetAlign(alTop);
  // The platform panel's raised bevel takes a pixel all round.
  EXPECT_EQ(top->BoundsRect(), Bounds(1, 23, 198, 20));
  // The same caption again still lays the children out again.
  int resizes = 0;
  p->OnResize = TNotifyEvent([&](TObject*) { ++resizes; });
  p->SetCaption(p->Caption());
  // Setting an unchanged caption still forces a relayout, seen as two resizes. The panel ends at
  // its old width of 200.
  EXPECT_EQ(resizes, 2) << "one pixel wider and back";
  EXPECT_EQ(p->Width(), 200);
  p->OnResize = {};
  // Floating: no caption bar, the children use its room and sections start at 1.
  p->SetFloating(true);
  // Floating drops the caption bar, so both the child and the first section move up from 23 to 1.
  EXPECT_EQ(top->Top(), 1);
  EXPECT_EQ(p->SectionTop(0), 1);
  p->SetFloating(false);
  EXPECT_EQ(top->Top(), 23);
  EXPECT_EQ(p->SectionTop(0), 23);
  // Border and bevels as on every panel, the caption bar's 23 pixels at least.
  struct Case {
    TPanelBevel outer, inner;
    int bevelWidth, borderWidth;
    TBorderStyle style;
    bool caption;
    TRect child;  // in the panel's client area
  } cases[] = {
      {bvNone, bvNone, 1, 0, bsNone, true, Bounds(0, 23, 200, 20)},
      {bvRaised, bvLowered, 2, 3, bsNone, true, Bounds(7, 23, 186, 20)},
      {bvLowered, bvSpace, 2, 20, bsNone, true, Bounds(24, 24, 152, 20)},
      {bvRaised, bvNone, 1, 0, bsNone, false, Bounds(1, 1, 198, 20)},
      {bvRaised, bvNone, 1, 0, bsSingle, true, Bounds(1, 23, 194, 20)},
  };
  // In the cases, a child's inset is outer bevel + border + inner bevel. For example, 2+20+2 = 24
  // gives left 24, width 200-48 = 152 and top 24, since 24 exceeds the bar's 23. With bsSingle the
  // client area is 4 pixels narrower, so the width drops from 198 to 194.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outer << c.inner << " " << c.bevelWidth << " " << c.borderWidth);
    p->SetBevelOuter(c.outer);
    p->SetBevelInner(c.inner);
    p->SetBevelWidth(c.bevelWidth);
    p->SetBorderWidth(c.borderWidth);
    p->SetBorderStyle(c.style);
    p->SetShowCaption(c.caption);
    p->Realign();
    EXPECT_EQ(top->BoundsRect(), c.child);
    // The first section starts at 23 with a caption and at 1 without, even where the bevels push
    // the child down to 24.
    EXPECT_EQ(p->SectionTop(0), c.caption ? 23 : 1);
  }
}

TEST_F(ToolPanelTest, EndOfADockDragMovesChildrenByTheCaptionHeight) {
  FakeTab tab;
  TAdvToolPanel* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 150));
  p->SetTab(&tab);
  auto* child = Make<TEdit>(p, Bounds(10, 40, 50, 20));
  p->SetFloating(true);
  // Ending a dock while floating moves children up by the caption height: top 40 becomes 17.
  p->DoEndDock(nullptr, 0, 0);
  EXPECT_EQ(child->Top(), 17);
  EXPECT_FALSE(tab.Logged("SetPanelState 1"));
  p->DoEndDock(nullptr, 0, 0);  // still floating: nothing moves again
  EXPECT_EQ(child->Top(), 17);
  p->SetFloating(false);
  // Once docked again the child moves back down by 23, and the tab is told the panel is opened and
  // to reapply its locked sizes.
  p->DoEndDock(nullptr, 0, 0);
  EXPECT_EQ(child->Top(), 40);
  EXPECT_TRUE(tab.Logged("SetPanelState 1")) << "psOpened once it no longer floats";
  EXPECT_TRUE(tab.Logged("ReapplyLockedSizes"));
}

TEST_F(ToolPanelTest, ClickOnAnEmptyAreaTakesTheFocus) {
  TAdvToolPanel* p = MainPanel();
  auto* other = Make<TEdit>(form, Bounds(10, 250, 100, 21));
  Paint();
  other->SetFocus();
  Paint();
  Click(p, 200, 100);
  Paint();
  // A click where there is no child gives the panel itself the focus, so its bar takes the focused
  // colours.
  EXPECT_EQ(form->ActiveControl(), p);
  EXPECT_EQ(Pixel(430, 1), RGB(251, 230, 148));
}

// The buttons of a 200-wide panel: close x 180..194, lock 160..178, caption
// button from 8 to the lock button.
class ToolPanelMouseTest : public ToolPanelTest {
 protected:
  void SetUp() override {
    ToolPanelTest::SetUp();
    // This panel sits at (20,20), so Mouse and Click take panel coordinates while Pixel reads form
    // coordinates offset by 20.
    p = Make<TAdvToolPanel>(form, Bounds(20, 20, 200, 150));
    p->SetCaptionButton(true);
    TAdvToolPanelSection* s = p->Sections()->Add();
    s->SectionItems()->Add()->SetCaption("Ouvrir");
    // Each handler appends a string to `events`. The caption button event also records its
    // rectangle, so its exact bounds are checked.
    p->OnCaptionBtnClick = TCaptionBtnClickEvent([this](TObject*, TRect r) { events.push_back("caption " + Text(r)); });
    p->OnItemClick = TItemClickEvent(
        [this](TObject*, int s, int i) { events.push_back("item " + std::to_string(s) + "," + std::to_string(i)); });
    p->OnLock = TNotifyEvent([this](TObject*) { events.push_back("lock"); });
    p->OnUnlock = TNotifyEvent([this](TObject*) { events.push_back("unlock"); });
    Paint();
  }
  // Formats a rectangle as "Left,Top,Right,Bottom", for example "8,0,160,21".
  static std::string Text(TRect r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
  }
  TAdvToolPanel* p = nullptr;
  std::vector<std::string> events;
};

TEST_F(ToolPanelMouseTest, MouseUpRegionsInABarAndAlone) {
  struct Case {
    const char* what;
    TPoint at;
    bool inBar;
    std::vector<std::string> events;
    bool hidden, locked;
  };
  // The item "Ouvrir" lies at y 23 + 16 + 4 = 43 and below.
  const Case cases[] = {
      {"close", {187, 10}, true, {}, true, false},
      {"lock", {170, 10}, true, {"lock"}, false, true},
      {"caption button", {100, 10}, true, {"caption 8,0,160,21"}, false, false},
      {"item", {30, 46}, true, {"item 0,0"}, false, false},
      {"empty", {150, 120}, true, {}, false, false},
      {"close alone", {187, 10}, false, {}, false, false},
      {"lock alone", {170, 10}, false, {}, false, false},
      {"caption button alone", {100, 10}, false, {}, false, false},
      {"item alone", {30, 46}, false, {"item 0,0"}, false, false},
  };
  // In the cases, close, lock and the caption button act only when the panel is in a bar. The item
  // click fires either way, and the item starts at y 43.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTab tab;
    // Each case starts from a fresh tab (or none), with the panel shown, unlocked and unhidden.
    p->SetTab(c.inBar ? &tab : nullptr);
    p->SetHidden(false);
    p->SetLocked(false);
    p->Show();
    events.clear();
    Click(p, c.at.X, c.at.Y);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(p->Hidden(), c.hidden);
    EXPECT_EQ(p->Locked(), c.locked);
    EXPECT_EQ(p->Visible(), !c.hidden);
    if (c.inBar) {
      EXPECT_EQ(tab.Logged("TabHide"), c.hidden);
      // A click in a bar leaves OpenWidth at the panel's width, 200, and ends the pressed state on
      // button up.
      EXPECT_EQ(p->OpenWidth(), 200) << "a click in a left bar keeps the width";
      EXPECT_FALSE(p->MouseIsDown());
    } else {
      EXPECT_TRUE(p->MouseIsDown()) << "alone, the pressed state stays until the mouse leaves";
    }
    // Moving the mouse to a form point outside the panel ends any pressed state left by the alone
    // cases before the next case.
    Mouse(WM_MOUSEMOVE, form, 430, 300);
    p->SetTab(nullptr);
  }
}

TEST_F(ToolPanelMouseTest, CaptionButtonOpensThePopupMenuInsteadOfTheEvent) {
  FakeTab tab;
  p->SetTab(&tab);
  auto* menu = TComponent::Create<TPopupMenu>(form);
  int runs = 0;
  menu->AddItem("Ancrer")->OnClick = TNotifyEvent([&](TObject*) { ++runs; });
  p->SetPopupMenu(menu);
  Click(p, 100, 10);
  // With a popup menu set, the caption button opens the menu and OnCaptionBtnClick does not fire.
  EXPECT_TRUE(events.empty()) << "the menu takes the click";
  TForm* list = menu->PopupWindow();
  ASSERT_NE(list, nullptr);
  // The menu opens at the button's left edge and just below the bar, at panel point (8,21).
  EXPECT_EQ(list->BoundsRect().TopLeft(), p->ClientToScreen({8, 21})) << "below the button, at its left";
  list->InjectMouse(WM_MOUSEMOVE, 20, 10, 0);
  list->InjectMouse(WM_LBUTTONDOWN, 20, 10, MK_LBUTTON);
  list->InjectMouse(WM_LBUTTONUP, 20, 10, 0);
  // A full move, press and release on the first menu entry runs its OnClick once and closes the
  // menu window.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(menu->PopupWindow(), nullptr);
  // A menu that goes leaves the panel with its event again.
  menu->Destroy();
  // Destroying the menu clears the panel's reference to it, so the next click fires the caption
  // button event again.
  EXPECT_EQ(p->PopupMenu(), nullptr);
  Click(p, 100, 10);
  EXPECT_EQ(events, (std::vector<std::string>{"caption 8,0,160,21"}));
  p->SetTab(nullptr);
}

TEST_F(ToolPanelMouseTest, BarMayRefuseToHideAndLockingTogglesWithItsEvents) {
  FakeTab tab;
  // With allowHide false, the tab is asked through AllowTabHide but refuses, so the panel is
  // neither hidden nor sent a TabHide.
  tab.allowHide = false;
  p->SetTab(&tab);
  Click(p, 187, 10);
  EXPECT_TRUE(tab.Logged("AllowTabHide"));
  EXPECT_FALSE(tab.Logged("TabHide"));
  EXPECT_FALSE(p->Hidden());
  EXPECT_TRUE(p->Visible());
  Click(p, 170, 10);
  Click(p, 170, 10);
  // Two clicks on the lock toggle it on and then off, firing OnLock and OnUnlock in that order.
  EXPECT_EQ(events, (std::vector<std::string>{"lock", "unlock"}));
  EXPECT_TRUE(tab.Logged("ApplyLockState locked"));
  EXPECT_TRUE(tab.Logged("ApplyLockState unlocked"));
  // A top bar takes the height as the open size.
  tab.position = ppTop;
  // In a top bar, a click on the empty body records the panel's height, 150, as its open size.
  Click(p, 150, 120);
  EXPECT_EQ(p->OpenWidth(), 150);
  // Without the close button, the lock button takes its place.
  p->SetShowClose(false);
  // With the close button hidden, x 187 now hits the lock button.
  Click(p, 187, 10);
  EXPECT_EQ(events.back(), "lock");
}

TEST_F(ToolPanelMouseTest, AlonePressedLookStaysUntilTheMouseLeaves) {
  // Hovered close button: a gradient from 255,255,220; pressed: from 232,127,8.
  // Row 3 of the button shows its second band (the outline covers row 2).
  const int bx = 183, by = 3;
  // Both colours are sampled on row 3 of the close button, the second band of each gradient, since
  // row 2 is covered by the outline.
  const TColor hover = RGB(255, 251, 212), pressed = RGB(233, 133, 15);
  PointAt(p, 187, 10);
  Mouse(WM_MOUSEMOVE, p, 187, 10);
  Paint();
  // The panel's point (183,3) is form point (203,23).
  EXPECT_EQ(Pixel(20 + bx, 20 + by), hover);
  Mouse(WM_LBUTTONDOWN, p, 187, 10, MK_LBUTTON);
  Paint();
  EXPECT_EQ(Pixel(20 + bx, 20 + by), pressed);
  // With no tab, releasing over the close button does not close the panel, and the pressed look
  // stays.
  Mouse(WM_LBUTTONUP, p, 187, 10);
  p->Invalidate();  // painted again from its state
  Paint();
  EXPECT_EQ(Pixel(20 + bx, 20 + by), pressed) << "ignored, and still pressed";
  EXPECT_TRUE(p->Visible());
  // After the leave message the button goes back to the hover look, because PointAt still places
  // the cursor over it.
  form->InjectMouseLeave();
  Paint();
  EXPECT_EQ(Pixel(20 + bx, 20 + by), hover) << "the cursor is still over it";
  PointAt(p, 100, 100);
  p->Invalidate();
  Paint();
  // With the cursor away, the button pixel matches the bar at x 150, meaning no button look is
  // drawn.
  EXPECT_EQ(Pixel(20 + bx, 20 + by), Pixel(20 + 150, 20 + by)) << "no look without the cursor";
}

TEST_F(ToolPanelMouseTest, DockDragStartsFromTheGripOfALockedPanel) {
  FakeTab tab;
  p->SetTab(&tab);
  p->SetLocked(true);
  Mouse(WM_MOUSEMOVE, p, 5, 10);
  // On a locked panel in a bar, hovering over the grip shows the size-all cursor without starting
  // a drag.
  EXPECT_EQ(Screen()->Cursor(), crSizeAll);
  EXPECT_FALSE(tab.Logged("BeginDockDrag"));
  Mouse(WM_LBUTTONDOWN, p, 5, 10, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, p, 6, 10, MK_LBUTTON);
  // The drag begins only with a move while the left button is down.
  EXPECT_TRUE(tab.Logged("BeginDockDrag"));
  TDragDockObject* none = nullptr;
  // OpenWidth is changed here to show that DoStartDock puts back the width the panel had when the
  // drag began.
  p->SetOpenWidth(99);
  p->DoStartDock(none);
  EXPECT_TRUE(p->Docking());
  EXPECT_TRUE(tab.Logged("SetPanelState 2"));
  EXPECT_EQ(p->OpenWidth(), 200) << "the width it had when the drag began";
  Mouse(WM_LBUTTONUP, p, 6, 10);
  // Releasing the button cancels the drag through the tab and restores the default cursor.
  EXPECT_TRUE(tab.Logged("CancelDockDrag"));
  EXPECT_FALSE(p->Docking());
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  // The grip is x < 8, or without dock dots all but the 40 pixels of the
  // buttons, and only above the caption's bottom; elsewhere the cursor is
  // the panel's own.
  struct Zone {
    bool dots;
    TPoint at;
    TCursor cursor;
  } zones[] = {{true, {7, 10}, crSizeAll},    {true, {8, 10}, crDefault},    {true, {5, 22}, crSizeAll},
               {true, {5, 23}, crDefault},    {false, {159, 10}, crSizeAll}, {false, {160, 10}, crDefault},
               {false, {100, 23}, crDefault}, {true, {50, 10}, crDefault}};
  for (const Zone& z : zones) {
    SCOPED_TRACE(testing::Message() << z.dots << " " << z.at.X << "," << z.at.Y);
    p->SetDockDots(z.dots);
    // Each zone first moves to the grip at (5,10), which sets crSizeAll, so a zone that expects
    // crDefault shows the cursor really being reset.
    Mouse(WM_MOUSEMOVE, p, 5, 10);
    Mouse(WM_MOUSEMOVE, p, z.at.X, z.at.Y);
    // Without dock dots, the grip is everything left of x 160, which is 200 minus the 40 pixels of
    // the buttons. Row 22 is the last row of the grip and row 23 is outside it.
    EXPECT_EQ(Screen()->Cursor(), z.cursor);
  }
  p->SetDockDots(true);
  // A drag started away from the caption ends at once; in a top bar the
  // open size is the height.
  tab.log.clear();
  tab.position = ppTop;
  // The cursor is placed at (50,80), below the caption, so a drag started there is cancelled at
  // once.
  PointAt(p, 50, 80);
  p->DoStartDock(none);
  EXPECT_TRUE(tab.Logged("CancelDockDrag"));
  EXPECT_FALSE(p->Docking());
  EXPECT_EQ(p->OpenWidth(), 150);
}

TEST_F(ToolPanelMouseTest, HintsOfButtonsAndItemsTheLaterMatchWins) {
  struct Case {
    const char* what;
    TPoint at;
    bool showClose, locked;
    std::string hint;
  };
  const Case cases[] = {
      {"close", {190, 10}, true, false, "Close panel"},
      {"lock", {170, 10}, true, false, "Lock panel"},
      {"unlock", {170, 10}, true, true, "Unlock panel"},
      {"lock in the close place", {190, 10}, false, false, "Lock panel"},
      {"item", {30, 46}, true, false, "Ouvre un fichier"},
      {"nothing", {100, 100}, true, false, "own"},
  };
  // The item's hint lets the "item" case tell the item's hint apart from the panel's own "own".
  p->Sections()->Items(0)->SectionItems()->Items(0)->SetHint("Ouvre un fichier");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->SetShowClose(c.showClose);
    p->SetLocked(c.locked);
    THintInfo info;
    info.HintControl = p;
    info.CursorPos = c.at;
    info.HintStr = "own";
    // CM_HINTSHOW returns 0 and rewrites HintStr in place. It is left as "own" where no button or
    // item is under the point.
    EXPECT_EQ(p->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, c.hint);
  }
  // An item reaching up under the close button: its hint wins.
  p->SetShowClose(true);
  p->SetShowCaption(false);
  // With the caption hidden and a second section holding a 60-character item, a long item can
  // reach up under the close button at (190,5).
  p->Sections()->Items(0)->SetHeight(-20);
  TAdvToolPanelSection* s = p->Sections()->Add();
  TSectionItem* item = s->SectionItems()->Add();
  item->SetCaption(std::string(60, 'W'));
  item->SetHint("long item");
  THintInfo info;
  info.CursorPos = {190, 5};
  p->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
  // When both the close button and an item match, the item is checked later, so its hint is the
  // one kept.
  EXPECT_EQ(info.HintStr, "long item");
}

TEST_F(ToolPanelMouseTest, SizingHitTestBySideLockAndCanSize) {
  struct Case {
    TPanelPosition side;
    bool locked, canSize;
    TPoint at;
    LRESULT code;  // HTCLIENT: no sizing edge
  };
  const int w = 200, h = 150;
  // In the cases, the sizing edge is 3 pixels deep on the side that faces away from the bar.
  // CanSize false always gives HTCLIENT. For right and bottom bars, an unlocked panel gives
  // HTCLIENT too.
  const Case cases[] = {
      {ppLeft, false, true, {w - 2, 50}, HTRIGHT},  {ppLeft, true, true, {w - 1, 50}, HTRIGHT},
      {ppLeft, false, true, {w - 3, 50}, HTCLIENT}, {ppLeft, false, false, {w - 1, 50}, HTCLIENT},
      {ppRight, true, true, {0, 50}, HTLEFT},       {ppRight, true, true, {2, 50}, HTLEFT},
      {ppRight, true, true, {3, 50}, HTCLIENT},     {ppRight, false, true, {1, 50}, HTCLIENT},
      {ppTop, false, true, {50, h - 2}, HTBOTTOM},  {ppTop, false, true, {50, h - 3}, HTCLIENT},
      {ppTop, true, false, {50, h - 1}, HTCLIENT},  {ppBottom, true, true, {50, 0}, HTTOP},
      {ppBottom, true, true, {50, 2}, HTTOP},       {ppBottom, true, true, {50, 3}, HTCLIENT},
      {ppBottom, false, true, {50, 0}, HTCLIENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "side " << c.side << " locked " << c.locked << " at " << c.at.X << ","
                                    << c.at.Y);
    FakeTab tab;
    tab.position = c.side;
    p->SetTab(&tab);
    p->SetLocked(c.locked);
    p->SetCanSize(c.canSize);
    const TPoint screen = p->ClientToScreen(c.at);
    EXPECT_EQ(p->Perform(WM_NCHITTEST, 0, MakeMousePos(screen.X, screen.Y)), c.code);
    // Each hit test in a bar restarts the away count exactly when the panel is unlocked.
    EXPECT_EQ(tab.Logged("RestartAwayCount"), !c.locked);
  }
  p->SetTab(nullptr);
  const TPoint edge = p->ClientToScreen({w - 1, 50});
  // Without a tab, even the right edge pixel is not reported as a sizing edge.
  const LRESULT alone = p->Perform(WM_NCHITTEST, 0, MakeMousePos(edge.X, edge.Y));
  EXPECT_NE(alone, HTRIGHT) << "a panel alone has no sizing edge";
}

TEST_F(ToolPanelTest, CaptionAndImageIndexRefreshTheTabAndVersionIsFixed) {
  FakeTab tab;
  TAdvToolPanel* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 150));
  p->SetTab(&tab);
  p->SetCaption("Outils");
  p->SetImageIndex(3);
  p->SetOpenWidth(180);
  // Caption, image index and open width each tell the tab to update the panel once, three times in
  // all.
  EXPECT_EQ(std::count(tab.log.begin(), tab.log.end(), "UpdatePanel"), 3);
  p->SetHidden(true);
  EXPECT_TRUE(tab.Logged("PanelHiddenChanged"));
  EXPECT_FALSE(p->IsTabVisible());
  p->SetHidden(false);
  p->SetDocking(true);
  EXPECT_TRUE(tab.Logged("RepaintTabs"));
  // While docking, the panel's tab is reported not visible, and the tabs are repainted.
  EXPECT_FALSE(p->IsTabVisible());
  p->SetDocking(false);
  EXPECT_TRUE(p->IsTabVisible());
  // Locking a panel the bar has not slid out slides it out first.
  p->Hide();
  tab.log.clear();
  p->SetLocked(true);
  // Locking a hidden panel first rolls it out and only then applies the lock state, in that order.
  EXPECT_EQ(tab.log, (std::vector<std::string>{"RollOut", "ApplyLockState locked"}));
  EXPECT_EQ(p->Version(), "1.5.2.0");
  // Setting the Version property by name leaves the reported version unchanged.
  SetProp(*p, "Version", std::string("9.9"));
  EXPECT_EQ(p->Version(), "1.5.2.0");
  // A move-or-size loop disables the tab's away count on entry and enables it again on exit.
  p->Perform(WM_ENTERSIZEMOVE);
  p->Perform(WM_EXITSIZEMOVE);
  EXPECT_TRUE(tab.Logged("DisableAwayCount"));
  EXPECT_TRUE(tab.Logged("EnableAwayCount"));
  // A resize in a bar restarts the away count; SetTopMost raises the panel.
  tab.log.clear();
  p->SetWidth(190);
  EXPECT_TRUE(tab.Logged("RestartAwayCount"));
  auto* above = Make<TAdvToolPanel>(form, Bounds(0, 0, 50, 50));
  // The last panel made is last in the form's control list; SetTopMost moves `p` there.
  EXPECT_EQ(form->Controls(form->ControlCount() - 1), above);
  p->SetTopMost();
  EXPECT_EQ(form->Controls(form->ControlCount() - 1), p);
  p->SetTab(nullptr);
}

// A bar's nine pictures stand for the panel's own close and lock marks:
// the close ones, the lock ones while locked and the unlock ones while not,
// each by the mouse: pressed on the button, over it, or away.
TEST_F(ToolPanelTest, BarGlyphsReplaceTheDrawnMarks) {
  enum MouseAt { away, over, pressed };
  struct Case {
    bool lockButton;
    bool locked;
    MouseAt mouse;
    TColor want;
  } cases[] = {
      {false, false, away, clRed},     {false, false, over, clLime},  {false, false, pressed, clBlue},
      {false, true, away, clRed},      {true, true, away, clFuchsia}, {true, true, over, clAqua},
      {true, true, pressed, clYellow}, {true, false, away, clMaroon}, {true, false, over, clGreen},
      {true, false, pressed, clNavy},
  };
  FakeTab tab;
  // Each of the nine pictures is a 12x12 solid colour, so one sampled pixel tells which picture
  // was drawn.
  tab.glyphs.SetCloseGlyphNormal(test::SolidPicture(12, 12, clRed));
  tab.glyphs.SetCloseGlyphHot(test::SolidPicture(12, 12, clLime));
  tab.glyphs.SetCloseGlyphDown(test::SolidPicture(12, 12, clBlue));
  tab.glyphs.SetLockGlyphNormal(test::SolidPicture(12, 12, clFuchsia));
  tab.glyphs.SetLockGlyphHot(test::SolidPicture(12, 12, clAqua));
  tab.glyphs.SetLockGlyphDown(test::SolidPicture(12, 12, clYellow));
  tab.glyphs.SetUnLockGlyphNormal(test::SolidPicture(12, 12, clMaroon));
  tab.glyphs.SetUnLockGlyphHot(test::SolidPicture(12, 12, clGreen));
  tab.glyphs.SetUnLockGlyphDown(test::SolidPicture(12, 12, clNavy));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lockButton ? "lock" : "close") + (c.locked ? " locked" : "") + " mouse " +
                 std::to_string(c.mouse));
    TAdvToolPanel* p = Make<TAdvToolPanel>(form, Bounds(0, 0, 200, 150));
    p->SetTab(&tab);
    p->SetLocked(c.locked);
    // B = (198 - 12 - 4, 3, 198 - 6, 13) widened by 1, the picture at its
    // corner plus (1, 1); the lock button's 12 + 5 further left.
    const int left = c.lockButton ? 182 - 17 : 182;
    const TPoint middle{left + 6, 3 + 6};
    // Away places the cursor on the body, over places it on the picture, and pressed sends a
    // button down there.
    if (c.mouse == away) PointAt(p, 50, 50);
    if (c.mouse == over) PointAt(p, middle.X, middle.Y);
    if (c.mouse == pressed) Mouse(WM_LBUTTONDOWN, p, middle.X, middle.Y, MK_LBUTTON);
    p->Invalidate();
    Paint();
    EXPECT_EQ(Pixel(middle.X, middle.Y), c.want);
    // For the close picture at rest, corners (182,3) and (193,14) are red but (194,15) is not,
    // which confirms the 12x12 size and place.
    if (!c.lockButton && c.mouse == away) {
      EXPECT_EQ(Pixel(182, 3), clRed);
      EXPECT_EQ(Pixel(193, 14), clRed);
      EXPECT_NE(Pixel(194, 15), clRed);
    }
    p->SetTab(nullptr);
    // Each case uses a new panel, detached from the shared tab before it is destroyed, so no mouse
    // or lock state carries over to the next case.
    p->Destroy();
  }
}

}  // namespace
}  // namespace tavrel
