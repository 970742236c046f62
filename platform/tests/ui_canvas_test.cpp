/*
 * Checks the drawing layer pixel by pixel: colour resolution and rounding helpers, the outline and
 * fill rules of the canvas shapes, tool reset, clipping with save and restore, viewport and
 * regions, gradient banding, and 3D edges and frame controls. Each test draws into a fresh white
 * bitmap from WhiteBitmap, then reads pixels back through Pixel or PixelRGB or the helpers
 * InkBounds, Row and Picture. Shape cases compare whole eight-by-six text pictures, so any stray
 * pixel fails with both pictures shown. Gradient tests pick colour ranges whose channels encode
 * the band index, so the expected column of each band is traced from its rounded start.
 */
#include <gtest/gtest.h>

#include "platform/tests/ui_test_support.h"
#include "platform/ui/edges.h"
#include "platform/ui/gradient.h"

namespace tavrel {
namespace {

using test::Picture;
using test::WhiteBitmap;

// A TColor packs red in the low byte: RGB(1, 2, 3) resolves to 0x030201. System colours resolve to
// fixed RGB values, while the unknown SystemColor(99) and clNone both resolve to 0.
TEST(UiColors, SystemColoursNoneAndRgbResolve) {
  struct Case {
    TColor in;
    uint32_t rgb;
  } cases[] = {
      {clRed, 0x0000FF},
      {RGB(1, 2, 3), 0x030201},
      {clBtnFace, RGB(212, 208, 200)},
      {clWindow, 0xFFFFFF},
      {clWindowText, 0x000000},
      {clInfoBk, RGB(255, 255, 225)},
      {SystemColor(99), 0},
      {clNone, 0},
  };
  // std::hex makes a failure print the input colour in hexadecimal.
  for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.in), c.rgb) << std::hex << c.in;
}

// Exact halves go to the even neighbour (2.5 to 2, -2.5 to -2, -0.5 to 0), while values just off a
// half round normally (2.5001 to 3).
TEST(UiColors, RoundingHalvesToEven) {
  const std::pair<double, int> cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},
                                          {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-0.5, 0}};
  for (auto [v, r] : cases) EXPECT_EQ(RoundHalfEven(v), r) << v;
  // 8 * 96 = 768, and 768 / 72 = 10.67 rounds to 11. The negative case mirrors it to -11, and a
  // zero divisor returns -1.
  EXPECT_EQ(MulDiv(8, 96, 72), 11);
  EXPECT_EQ(MulDiv(-8, 96, 72), -11);
  EXPECT_EQ(MulDiv(1, 2, 0), -1);
}

// Each case draws into a white 8x6 bitmap with a black 1-pixel pen and a
// red brush; '#' is black, 'r' red, '.' white.
struct ShapeCase {
  const char* name;
  void (*draw)(TCanvas&);
  // Six strings of eight characters, top row first, written in the picture alphabet above.
  const char* rows[6];
};

// Any colour other than black, red or white becomes '?', so a blended or unexpected pixel also
// fails the comparison.
void Expect(TBitmap& b, const ShapeCase& c) {
  std::string got, want;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const TColor p = b.Canvas().Pixel(x, y);
      got += p == clBlack ? '#' : p == clRed ? 'r' : p == clWhite ? '.' : '?';
    }
    got += '\n';
    want += std::string(c.rows[y]) + '\n';
  }
  EXPECT_EQ(got, want) << c.name;
}

// Rectangle(1, 1, 5, 4) outlines columns 1..4 and rows 1..3. Right and bottom are exclusive, and
// the brush fills only inside the pen.
TEST(UiCanvas, ShapesKeepTheExclusiveRightAndBottom) {
  const ShapeCase cases[] = {
      {"rectangle",
       [](TCanvas& c) { c.Rectangle(1, 1, 5, 4); },
       {"........", ".####...", ".#rr#...", ".####...", "........", "........"}},
      {"rectangle without pen",
       [](TCanvas& c) {
         // With no pen, the brush alone covers columns 1..3 and rows 1..2, one pixel short on the
         // right and bottom of the outlined case.
         c.Pen().SetStyle(TPenStyle::psClear);
         c.Rectangle(1, 1, 5, 4);
       },
       {"........", ".rrr....", ".rrr....", "........", "........", "........"}},
      {"fill",
       [](TCanvas& c) { c.FillRect(Rect(2, 1, 4, 3)); },
       {"........", "..rr....", "..rr....", "........", "........", "........"}},
      {"frame",
       [](TCanvas& c) { c.FrameRect(Rect(0, 0, 4, 3)); },
       {"rrrr....", "r..r....", "rrrr....", "........", "........", "........"}},
      {"line right",
       [](TCanvas& c) {
         // Drawing runs from column 1 up to column 4. The end point (5, 0) is left out, as it is
         // in every LineTo case.
         c.MoveTo(1, 0);
         c.LineTo(5, 0);
       },
       {".####...", "........", "........", "........", "........", "........"}},
      {"line left",
       [](TCanvas& c) {
         // Going left, the start (5, 1) is drawn and the end (1, 1) is not, so the run is columns
         // 2..5.
         c.MoveTo(5, 1);
         c.LineTo(1, 1);
       },
       {"........", "..####..", "........", "........", "........", "........"}},
      {"line down",
       [](TCanvas& c) {
         c.MoveTo(0, 0);
         c.LineTo(0, 3);
       },
       {"#.......", "#.......", "#.......", "........", "........", "........"}},
      {"line up",
       [](TCanvas& c) {
         c.MoveTo(7, 5);
         c.LineTo(7, 2);
       },
       {"........", "........", "........", ".......#", ".......#", ".......#"}},
      {"diagonal",
       [](TCanvas& c) {
         c.MoveTo(0, 0);
         c.LineTo(4, 4);
       },
       {"#.......", ".#......", "..#.....", "...#....", "........", "........"}},
      {"shallow",
       [](TCanvas& c) {
         // Row 0 gets columns 0 and 1, row 1 gets 2..5 and row 2 gets 6. The end (7, 2) is
         // dropped.
         c.MoveTo(0, 0);
         c.LineTo(7, 2);
       },
       {"##......", "..####..", "......#.", "........", "........", "........"}},
      {"shallow back",
       [](TCanvas& c) {
         // Reversed, row 2 gets 6 and 7 and row 0 only column 1: the chosen pixels differ from the
         // forward line, not just the dropped end.
         c.MoveTo(7, 2);
         c.LineTo(0, 0);
       },
       {".#......", "..####..", "......##", "........", "........", "........"}},
      {"steep",
       [](TCanvas& c) {
         c.MoveTo(0, 0);
         c.LineTo(2, 5);
       },
       {"#.......", "#.......", ".#......", ".#......", "..#.....", "........"}},
      {"polyline",
       [](TCanvas& c) {
         // Each segment drops its end point, but the next segment starts there, so only the final
         // vertex (3, 3) stays undrawn.
         c.Polyline({{0, 0}, {3, 0}, {3, 3}});
       },
       {"####....", "...#....", "...#....", "........", "........", "........"}},
      {"clear brush",
       [](TCanvas& c) {
         // A clear brush leaves the inside white, so only the pen outline shows.
         c.Brush().SetStyle(TBrushStyle::bsClear);
         c.Rectangle(0, 0, 3, 3);
       },
       {"###.....", "#.#.....", "###.....", "........", "........", "........"}},
  };
  for (const ShapeCase& c : cases) {
    // A new bitmap and canvas per case, so the pen and brush changes made by one case cannot leak
    // into the next.
    TBitmap b = WhiteBitmap(8, 6);
    b.Canvas().Pen().SetColor(clBlack);
    b.Canvas().Brush().SetColor(clRed);
    c.draw(b.Canvas());
    Expect(b, c);
  }
}

// A polyline is filled in one go; its pixels are those of its segments
// drawn one by one, each without its end point.
// A canvas used again for another control (a form's paint canvas) takes
// up the tools of a new one, whatever the last user left in it.
TEST(UiCanvas, ResetToolsGivesTheToolsOfANewCanvas) {
  TBitmap bmp = WhiteBitmap(8, 8);
  TCanvas used;
  used.Attach(bmp.Surface());
  used.Pen().SetColor(clRed);
  used.Pen().SetWidth(3);
  used.Pen().SetStyle(TPenStyle::psDot);
  used.Brush().SetColor(clBlue);
  used.Brush().SetStyle(TBrushStyle::bsClear);
  used.SetBkMode(TRANSPARENT);
  used.Font().SetName("Arial");
  used.Font().SetHeight(-20);
  used.Font().SetStyle(fsBold);
  used.MoveTo(5, 6);
  used.ResetTools();
  // A canvas that was never attached serves as the reference for every default value.
  TCanvas f;
  EXPECT_EQ(used.Pen().Color(), f.Pen().Color());
  EXPECT_EQ(used.Pen().Width(), f.Pen().Width());
  EXPECT_EQ(used.Pen().Style(), f.Pen().Style());
  EXPECT_EQ(used.Brush().Color(), f.Brush().Color());
  EXPECT_EQ(used.Brush().Style(), f.Brush().Style());
  EXPECT_EQ(used.BkMode(), f.BkMode());
  // Fonts are compared with SameAs rather than by name, height and style one at a time.
  EXPECT_TRUE(used.Font().SameAs(f.Font()));
  EXPECT_EQ(used.PenPos(), f.PenPos());
}

TEST(UiCanvas, PolylineDrawsWhatItsSegmentsDraw) {
  std::vector<TPoint> zigzag;
  uint32_t seed = 5;
  // A fixed-seed linear congruential generator makes the zigzag the same on every run. x steps by
  // 1 to 3 from -3, and y spans -5..34, so segments leave the 36 by 30 bitmap and get clipped.
  for (int x = -3; x < 40; x += 1 + static_cast<int>(seed % 3)) {
    seed = seed * 1103515245u + 12345u;
    zigzag.push_back({x, static_cast<int>((seed >> 16) % 40) - 5});
  }
  TBitmap whole = WhiteBitmap(36, 30), pieces = WhiteBitmap(36, 30);
  whole.Canvas().Polyline(zigzag);
  for (size_t i = 1; i < zigzag.size(); ++i) {
    pieces.Canvas().MoveTo(zigzag[i - 1].X, zigzag[i - 1].Y);
    pieces.Canvas().LineTo(zigzag[i].X, zigzag[i].Y);
  }
  EXPECT_TRUE(SameRGB(whole.Surface(), pieces.Surface()));
  // This guards that the polyline drew something, so the equality above cannot pass on two blank
  // bitmaps.
  EXPECT_NE(test::InkBounds(whole, clWhite), TRect{});
}

TEST(UiCanvas, LineToMovesThePenToTheEndPoint) {
  TBitmap b = WhiteBitmap(8, 8);
  TCanvas& c = b.Canvas();
  c.MoveTo(1, 1);
  c.LineTo(4, 1);
  c.LineTo(4, 4);  // the corner pixel (4,1) is drawn by the second line
  EXPECT_EQ(c.PenPos(), Point(4, 4));
  EXPECT_EQ(c.Pixel(4, 1), clBlack);
  EXPECT_EQ(c.Pixel(4, 3), clBlack);
  // The end point of the last line stays undrawn.
  EXPECT_EQ(c.Pixel(4, 4), clWhite);
}

// Kind 0 draws a round rectangle with 6 by 6 corner ellipses, and kind 1 an ellipse. Both must
// touch the four sides of the box and reach no pixel at right 18 or bottom 15.
TEST(UiCanvas, RoundRectAndEllipseStayInsideTheirBox) {
  for (int kind = 0; kind < 2; ++kind) {
    TBitmap b = WhiteBitmap(20, 20);
    TCanvas& c = b.Canvas();
    c.Brush().SetColor(clRed);
    if (kind == 0)
      c.RoundRect(2, 3, 18, 15, 6, 6);
    else
      c.Ellipse(2, 3, 18, 15);
    EXPECT_EQ(test::InkBounds(b, clWhite), Rect(2, 3, 18, 15)) << kind << "\n" << Picture(b, clWhite);
    EXPECT_EQ(c.Pixel(2, 3), clWhite) << "corner is cut";
    EXPECT_EQ(c.Pixel(10, 9), clRed);
  }
}

TEST(UiCanvas, PolygonFillsInsideItsOutline) {
  TBitmap b = WhiteBitmap(10, 10);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clRed);
  c.Polygon({{1, 1}, {8, 1}, {8, 8}});
  // The default black pen outlines the triangle (1,1), (8,1), (8,8). (1, 8) lies below the closing
  // diagonal, so it stays outside.
  EXPECT_EQ(c.Pixel(1, 1), clBlack);
  EXPECT_EQ(c.Pixel(8, 8), clBlack);
  EXPECT_EQ(c.Pixel(7, 3), clRed);
  EXPECT_EQ(c.Pixel(1, 8), clWhite);
}

TEST(UiCanvas, FocusRectInvertsEveryOtherPixelAndTwiceRestores) {
  TBitmap b = WhiteBitmap(12, 10);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(RGB(10, 100, 200));
  // Columns 0..5 turn blue-ish and 6..11 stay white, so inversion is checked on two colours.
  c.FillRect(Rect(0, 0, 6, 10));  // two colours under the rectangle
  TBitmap before(b);
  c.DrawFocusRect(Rect(1, 1, 11, 9));
  int changed = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      // The border of Rect(1, 1, 11, 9) is columns 1 and 10 and rows 1 and 8. That makes 2 * 10 +
      // 2 * 8 - 4 = 32 pixels.
      const bool border = (x == 1 || x == 10 || y == 1 || y == 8) && x >= 1 && x <= 10 && y >= 1 && y <= 8;
      const bool inverted = border && (x + y) % 2 == 0;
      const uint32_t was = before.Canvas().PixelRGB(x, y), now = c.PixelRGB(x, y);
      // An inverted pixel is its RGB with all 24 bits flipped. All other pixels must be unchanged.
      EXPECT_EQ(now, inverted ? (~was & 0xFFFFFF) : was) << x << "," << y;
      changed += now != was;
    }
  EXPECT_EQ(changed, 16);  // 32 border pixels, half of them
  // The same dotted pattern flips the same pixels back, so the bitmap returns to its earlier
  // state.
  c.DrawFocusRect(Rect(1, 1, 11, 9));
  EXPECT_TRUE(SameRGB(b.Surface(), before.Surface()));
}

TEST(UiCanvas, ClipSaveRestoreAndViewport) {
  TBitmap b = WhiteBitmap(10, 10);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clRed);
  const int saved = c.SaveDC();
  // With the origin at zero, the clip is device (2, 2, 5, 5). The viewport shift then maps logical
  // x to device x + 1.
  c.IntersectClipRect(2, 2, 5, 5);
  c.SetViewportOrg(1, 0);
  EXPECT_EQ(c.ClipRect(), Rect(1, 2, 4, 5));  // logical: moved by the viewport
  // The fill asks for everything, but ink lands only in the device square 2..4.
  c.FillRect(Rect(0, 0, 10, 10));
  // Restoring to the saved level removes both the clip and the viewport offset.
  EXPECT_TRUE(c.RestoreDC(saved));
  EXPECT_EQ(c.ViewportOrg(), Point(0, 0));
  EXPECT_EQ(test::InkBounds(b, clWhite), Rect(2, 2, 5, 5));
  EXPECT_FALSE(c.RestoreDC(saved)) << "level already restored";
  c.Brush().SetColor(clBlack);
  // With the clip back to the whole bitmap, excluding (0, 0, 9, 10) leaves only column 9
  // paintable.
  c.ExcludeClipRect(0, 0, 9, 10);
  c.FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(c.Pixel(9, 0), clBlack);
  EXPECT_EQ(c.Pixel(8, 0), clWhite);
}

TEST(UiCanvas, RegionOfRoundRectOrRectClips) {
  TBitmap b = WhiteBitmap(30, 20);
  TCanvas& c = b.Canvas();
  // The round rectangle is unioned with a strip along the top right. Together they cover device
  // (25, 2) but not the cut corner (0, 0).
  TRegion rgn = TRegion::FromRoundRect(Rect(0, 0, 20, 20), 10, 10);
  rgn.Combine(TRegion::FromRect(Rect(10, 0, 30, 10)));
  c.SetViewportOrg(5, 5);  // regions are in device coordinates
  c.SelectClipRgn(&rgn);
  c.Brush().SetColor(clRed);
  c.FillRect(Rect(-5, -5, 40, 40));
  // With the viewport at (5, 5), logical (-5, -5) is device (0, 0), outside the rounded corner.
  // Logical (24, -5) is device (29, 0), in the strip, and (24, 10) is device (29, 15), outside
  // both.
  EXPECT_EQ(c.Pixel(-5, -5), clWhite) << "round corner";
  EXPECT_EQ(c.Pixel(5, 5), clRed);
  EXPECT_EQ(c.Pixel(24, -5), clRed) << "rectangle's top right";
  EXPECT_EQ(c.Pixel(24, 10), clWhite);
  EXPECT_TRUE(rgn.Contains({25, 2}));
  EXPECT_FALSE(rgn.Contains({0, 0}));
  // Passing nullptr drops the region, so the whole surface takes the fill again.
  c.SelectClipRgn(nullptr);
  c.FillRect(Rect(-5, -5, 40, 40));
  EXPECT_EQ(c.Pixel(-5, -5), clRed);
}

// Colour of the last band drawn over each column.
std::vector<int> BandRed(TBitmap& b, int y) {
  std::vector<int> v;
  for (TColor c : test::Row(b, y)) v.push_back(GetRValue(c));
  return v;
}

TEST(UiGradient, SixteenBandsFallWhereHalvesRoundToEven) {
  // 42 pixels, one short: d = 41/16 = 2.5625; band i starts at round(i*d)
  // and is round(d)+1 = 4 wide. Green runs 0..16 so it names the band;
  // red runs 0..8 in steps of 0.5 so its halves round too.
  TBitmap b = WhiteBitmap(42, 3);
  DrawGradientRect(b.Canvas(), RGB(0, 0, 0), RGB(8, 16, 0), gdHorizontal, Rect(0, 0, 42, 3), 16);
  // Band 1 starts at 3 (2.5625), band 8 at 20 (20.5), band 15 at 38 (38.4375).
  const int band[42] = {0, 0, 0, 1, 1, 2,  2,  2,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,  7,  7,  8,
                        8, 8, 9, 9, 9, 10, 10, 11, 11, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 15, 15};
  // Red of band i is round(i/2): 0,0,1,2,2,2,3,4,4,4,5,6,6,6,7,8.
  const int redOfBand[16] = {0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 6, 7, 8};
  const std::vector<TColor> row = test::Row(b, 1);
  // Bands are wider than their spacing, so each later band overwrites the tail of the one before.
  // A column shows the last band whose start is at or before it.
  for (int x = 0; x < 42; ++x) {
    EXPECT_EQ(GetGValue(row[x]), band[x]) << "column " << x;
    EXPECT_EQ(GetRValue(row[x]), redOfBand[band[x]]) << "column " << x;
  }
}

TEST(UiGradient, HundredTwentyEightBandsOverlapOnePixel) {
  // 65 pixels: d = 64/128 = 0.5, bands one pixel wide at round(i/2): band 5
  // (2.5) lands on column 2 with bands 3 and 4, and paints last there.
  TBitmap b = WhiteBitmap(65, 2);
  // Red rises by one per band, 128 over 128 bands, so a column's red names the last band painted
  // there.
  DrawGradientRect(b.Canvas(), RGB(0, 0, 0), RGB(128, 0, 0), gdHorizontal, Rect(0, 0, 65, 2), 128);
  const std::vector<int> red = BandRed(b, 0);
  EXPECT_EQ(red[0], 1);     // bands 0 and 1 (0.5 -> 0); band 1 is red 1
  EXPECT_EQ(red[1], 2);     // band 2
  EXPECT_EQ(red[2], 5);     // bands 3, 4, 5
  EXPECT_EQ(red[3], 6);     // band 6 (3.0 -> 3); band 7 (3.5) goes to 4
  EXPECT_EQ(red[4], 9);     // bands 7, 8, 9 (4.5 -> 4)
  EXPECT_EQ(red[63], 126);  // band 126; band 127 (63.5) goes to 64
  EXPECT_EQ(red[64], 127) << "the last band stops short of the second colour";
}

TEST(UiGradient, VerticalBandsAndZeroCount) {
  TBitmap b = WhiteBitmap(3, 9);
  DrawGradientRect(b.Canvas(), clBlack, clWhite, gdVertical, Rect(0, 0, 3, 9), 0);
  EXPECT_EQ(test::InkBounds(b, clWhite), Rect(0, 0, 3, 9)) << "zero bands count as one";
  TBitmap g = WhiteBitmap(3, 8);
  // Green runs 0 to 40 over two bands, so band 1 is green 20.
  DrawGradientRect(g.Canvas(), RGB(0, 0, 0), RGB(0, 40, 0), gdVertical, Rect(0, 0, 3, 8), 2);
  // d = 7/2 = 3.5: band 0 covers rows 0..4, band 1 starts at round(3.5) = 4.
  EXPECT_EQ(GetGValue(g.Canvas().Pixel(1, 3)), 0);
  // Row 4 is band 0's last row, overwritten by band 1.
  EXPECT_EQ(GetGValue(g.Canvas().Pixel(1, 4)), 20);
}

TEST(UiGradient, FillGradientBandsStaysInsideWithOneWideBands) {
  TBitmap b = WhiteBitmap(14, 4);
  // With 64 bands over 10 columns, the bands are narrower than a pixel, yet no ink falls outside
  // columns 2..11.
  FillGradientBands(b.Canvas(), clBlack, clBlue, clNone, 64, Rect(2, 0, 12, 4), true);
  EXPECT_EQ(test::InkBounds(b, clWhite), Rect(2, 0, 12, 4));
  TBitmap f = WhiteBitmap(14, 4);
  // Given clRed instead of clNone, the rectangle's corners come out red while inside pixels keep
  // the white gradient.
  FillGradientBands(f.Canvas(), clWhite, clWhite, clRed, 4, Rect(2, 0, 12, 4), true);
  EXPECT_EQ(f.Canvas().Pixel(2, 0), clRed);
  EXPECT_EQ(f.Canvas().Pixel(11, 3), clRed);
  EXPECT_EQ(f.Canvas().Pixel(5, 2), clWhite);
}

TEST(UiEdges, SunkenEdgeColoursAndAdjust) {
  TBitmap b = WhiteBitmap(6, 6);
  TRect r = Rect(0, 0, 6, 6);
  // EDGE_SUNKEN draws two rings, and BF_ADJUST shrinks the rectangle by their width: 6 by 6
  // becomes (2, 2, 4, 4).
  DrawEdge(b.Canvas(), r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r, Rect(2, 2, 4, 4));
  TCanvas& c = b.Canvas();
  // Pixel returns a TColor, so the resolved system colour is cast to compare. The outer ring is
  // shadow top-left and highlight bottom-right, the inner one dark shadow and light.
  EXPECT_EQ(c.Pixel(0, 0), static_cast<TColor>(ColorToRGB(clBtnShadow)));
  EXPECT_EQ(c.Pixel(5, 5), static_cast<TColor>(ColorToRGB(clBtnHighlight)));
  EXPECT_EQ(c.Pixel(1, 1), static_cast<TColor>(ColorToRGB(cl3DDkShadow)));
  EXPECT_EQ(c.Pixel(4, 4), static_cast<TColor>(ColorToRGB(cl3DLight)));
  EXPECT_EQ(c.Pixel(2, 2), clWhite);
}

TEST(UiEdges, CheckBoxFrameControlShowsTheMarkOnlyWhenChecked) {
  // Three states are tried: unchecked, checked, and checked but inactive. Pixels are counted in
  // the 9 by 9 inside of the box.
  for (uint32_t state :
       {uint32_t{DFCS_BUTTONCHECK}, DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE}) {
    TBitmap b = WhiteBitmap(13, 13);
    DrawFrameControl(b.Canvas(), Rect(0, 0, 13, 13), DFC_BUTTON, state);
    int marks = 0, grey = 0;
    for (int y = 2; y < 11; ++y)
      for (int x = 2; x < 11; ++x) {
        marks += b.Canvas().Pixel(x, y) == clBlack;
        grey += b.Canvas().Pixel(x, y) == static_cast<TColor>(ColorToRGB(clBtnShadow));
      }
    // An inactive box draws its 21-pixel mark in the button shadow colour, not black.
    if (state & DFCS_INACTIVE) {
      EXPECT_EQ(marks, 0);
      EXPECT_EQ(grey, 21) << Picture(b, clWhite);
    } else {
      EXPECT_EQ(marks, state & DFCS_CHECKED ? 21 : 0) << Picture(b, clWhite);
    }
  }
}

// Black pixels on row 6 outnumber those on row 9, and row 9 is not empty, so the arrow narrows
// downward.
TEST(UiEdges, ComboArrowPointsDown) {
  TBitmap b = WhiteBitmap(17, 17);
  DrawFrameControl(b.Canvas(), Rect(0, 0, 17, 17), DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
  int widthTop = 0, widthBottom = 0;
  for (int x = 0; x < 17; ++x) {
    widthTop += b.Canvas().Pixel(x, 6) == clBlack;
    widthBottom += b.Canvas().Pixel(x, 9) == clBlack;
  }
  EXPECT_GT(widthTop, widthBottom);
  EXPECT_GT(widthBottom, 0);
}

}  // namespace
}  // namespace tavrel
