// Argument checks of the entry points in their order, the driver choice,
// the effective destination size and the centred resize's geometry.
#include <limits>
#include <thread>
#include <vector>

#include "resample/tests/reference.h"

namespace tavrel::testing_resize {
namespace {

using kernels::ippiResize_16u_C1R;
using kernels::ippiResize_8u_C1R;
using kernels::ippiResize_8u_C3R;
using kernels::ippiResize_8u_C4R;
using kernels::ippiResizeCenter_8u_C4R;

// Non-finite values for the factor and centre checks.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The defaults form a valid call: an 8 by 8 region at 0.5 onto a 4 by 4 destination with linear
// interpolation.
struct Args {
  bool nullSrc = false, nullDst = false;
  IppiSize srcSize{8, 8};
  IppiRect roi{0, 0, 8, 8};
  IppiSize dst{4, 4};
  double fx = 0.5, fy = 0.5;
  int interpolation = IPPI_INTER_LINEAR;
};

// One case of the check-order table: its label, the arguments and the single status every entry
// point must return.
struct CheckRow {
  const char* name;
  Args args;
  IppStatus want;
};

// Starts from the valid defaults and applies one edit, so each row differs from a good call only
// by what its lambda changes.
Args With(void (*edit)(Args&)) {
  Args a;
  edit(a);
  return a;
}

// Most rows set two faults. The expected status names the fault whose check runs first, so the
// table fixes the order of the checks, not just their outcomes.
const CheckRow kRows[] = {
    {"null source before bad sizes", With([](Args& a) {
       a.nullSrc = true;
       // A size fault as well, which must lose to the null pointer.
       a.srcSize = {0, 0};
     }),
     ippStsNullPtrErr},
    {"null destination", With([](Args& a) {
       a.nullDst = true;
       // A zero factor would be refused later; the null destination is reported first.
       a.fx = 0;
     }),
     ippStsNullPtrErr},
    {"source width 0", With([](Args& a) {
       a.srcSize.width = 0;
       // An x past the width would give the intersection warning; the size error comes first.
       a.roi.x = 9;
     }),
     ippStsSizeErr},
    {"source height negative", With([](Args& a) { a.srcSize.height = -1; }), ippStsSizeErr},
    {"region x negative", With([](Args& a) {
       a.roi.x = -1;
       a.dst = {0, 0};
     }),
     ippStsSizeErr},
    {"region y negative", With([](Args& a) { a.roi.y = -1; }), ippStsSizeErr},
    {"region width 0", With([](Args& a) {
       a.roi.width = 0;
       // At x 8 the region would miss the image, but its zero width is checked before that.
       a.roi.x = 8;
     }),
     ippStsSizeErr},
    {"region height negative", With([](Args& a) { a.roi.height = -3; }), ippStsSizeErr},
    {"region x at the width: warning before destination size", With([](Args& a) {
       a.roi.x = 8;
       // A zero destination would be a size error, but the intersection is decided before the
       // destination size.
       a.dst = {0, 0};
     }),
     ippStsWrongIntersectROI},
    {"region y past the height", With([](Args& a) {
       a.roi.y = 9;
       // A negative factor would be refused, but only after the intersection check.
       a.fx = -1;
     }),
     ippStsWrongIntersectROI},
    {"destination width 0 before factors", With([](Args& a) {
       a.dst.width = 0;
       // The zero factor is checked only after the destination size.
       a.fx = 0;
     }),
     ippStsSizeErr},
    {"destination height negative", With([](Args& a) { a.dst.height = -2; }), ippStsSizeErr},
    {"x factor 0 before interpolation", With([](Args& a) {
       a.fx = 0;
       // Interpolation 3 is unknown, but the factor check comes first.
       a.interpolation = 3;
     }),
     ippStsResizeFactorErr},
    {"y factor negative", With([](Args& a) { a.fy = -0.5; }), ippStsResizeFactorErr},
    {"x factor NaN", With([](Args& a) { a.fx = kNaN; }), ippStsResizeFactorErr},
    {"y factor infinite", With([](Args& a) { a.fy = kInf; }), ippStsResizeFactorErr},
    {"supersampling with factor 0", With([](Args& a) {
       a.fy = 0;
       // A zero factor is refused as a factor error even for supersampling, before the method is
       // looked at.
       a.interpolation = IPPI_INTER_SUPER;
     }),
     ippStsResizeFactorErr},
    {"unknown interpolation", With([](Args& a) { a.interpolation = 3; }), ippStsInterpolationErr},
    {"interpolation 0", With([](Args& a) { a.interpolation = 0; }), ippStsInterpolationErr},
    // Area averaging needs both factors at most 1: either one above sends
    // the call to the general driver, which refuses it.
    {"supersampling upwards along x", With([](Args& a) {
       a.fx = 1.5;
       a.interpolation = IPPI_INTER_SUPER;
     }),
     ippStsInterpolationErr},
    {"supersampling upwards along y", With([](Args& a) {
       a.fy = 1.5;
       a.interpolation = IPPI_INTER_SUPER;
     }),
     ippStsInterpolationErr},
    {"supersampling with x at 1, y upwards", With([](Args& a) {
       a.fx = 1.0;
       // A factor just above 1 is enough to leave area averaging.
       a.fy = 1.0000001;
       a.interpolation = IPPI_INTER_SUPER;
     }),
     ippStsInterpolationErr},
    {"supersampling with y at 1, x upwards", With([](Args& a) {
       a.fx = 1.0000001;
       a.fy = 1.0;
       a.interpolation = IPPI_INTER_SUPER;
     }),
     ippStsInterpolationErr},
    // Supersampling upwards is refused only after every check before it.
    {"supersampling upwards, null source", With([](Args& a) {
       a.fy = 1.5;
       a.interpolation = IPPI_INTER_SUPER;
       a.nullSrc = true;
     }),
     ippStsNullPtrErr},
    {"supersampling upwards, region past the image", With([](Args& a) {
       a.fx = 1.5;
       a.interpolation = IPPI_INTER_SUPER;
       a.roi.y = 8;
     }),
     ippStsWrongIntersectROI},
    {"supersampling upwards, destination height 0", With([](Args& a) {
       a.fx = 1.5;
       a.interpolation = IPPI_INTER_SUPER;
       a.dst.height = 0;
     }),
     ippStsSizeErr},
    {"supersampling upwards, y factor 0", With([](Args& a) {
       a.fx = 1.5;
       a.fy = 0;
       a.interpolation = IPPI_INTER_SUPER;
     }),
     ippStsResizeFactorErr},
    {"scaled region below half a pixel", With([](Args& a) {
       // 3 columns times 0.1 gives 0.3 of a pixel, which is under half a pixel, so there is
       // nothing to write.
       a.roi = {0, 0, 3, 8};
       a.fx = 0.1;
     }),
     ippStsResizeNoOperationErr},
    {"supersampled region below half a pixel", With([](Args& a) {
       // The same holds vertically for supersampling: 3 rows times 0.1 gives 0.3.
       a.roi = {0, 0, 8, 3};
       a.fy = 0.1;
       a.interpolation = IPPI_INTER_SUPER;
     }),
     ippStsResizeNoOperationErr},
};

// Calls one entry point on the arguments with canvas destinations.
template <class T>
IppStatus Call(IppStatus (*fn)(const T*, IppiSize, int, IppiRect, T*, int, IppiSize, double, double, int), int C,
               const Args& a, Canvas<T>& dst) {
  // The source is always an 8 by 8 image with C channels. The row's srcSize only changes what the
  // routine is told.
  const Image<T> src = RandomImage<T>(8, 8, C, 7);
  return fn(a.nullSrc ? nullptr : src.px.data(), a.srcSize, src.StepBytes(), a.roi, a.nullDst ? nullptr : dst.Region(),
            dst.StepBytes(), a.dst, a.fx, a.fy, a.interpolation);
}

// Callers pass the library's numbers, whichever routine is bound.
TEST(ResizeChecks, InterpolationCodesAreTheLibrarysNumbers) {
  // Pins the numeric values of the interpolation constants, since callers pass these numbers
  // straight through.
  const struct {
    int code, value;
  } codes[] = {{IPPI_INTER_NN, 1},
               {IPPI_INTER_LINEAR, 2},
               {IPPI_INTER_CUBIC, 4},
               {IPPI_INTER_SUPER, 8},
               {IPPI_INTER_LANCZOS, 16}};
  for (const auto& c : codes) EXPECT_EQ(c.code, c.value);
}

TEST(ResizeChecks, FirstFailingCheckDecidesAndNothingIsWritten) {
  for (const CheckRow& row : kRows) {
    SCOPED_TRACE(row.name);
    // Fresh 4 by 4 canvases for each row, one for each pixel format.
    Canvas<Ipp8u> c1(4, 4, 1), c3(4, 4, 3), c4(4, 4, 4);
    Canvas<Ipp16u> w1(4, 4, 1);
    // All four entry points must return the same status for the same row.
    EXPECT_EQ(Call(ippiResize_8u_C1R, 1, row.args, c1), row.want);
    EXPECT_EQ(Call(ippiResize_8u_C3R, 3, row.args, c3), row.want);
    EXPECT_EQ(Call(ippiResize_8u_C4R, 4, row.args, c4), row.want);
    EXPECT_EQ(Call(ippiResize_16u_C1R, 1, row.args, w1), row.want);
    // With an empty effective size, any changed byte anywhere on the canvas fails the check.
    EXPECT_TRUE(c1.GuardIntactOutside(0, 0));
    EXPECT_TRUE(c3.GuardIntactOutside(0, 0));
    EXPECT_TRUE(c4.GuardIntactOutside(0, 0));
    EXPECT_TRUE(w1.GuardIntactOutside(0, 0));
  }
}

// Each entry point resizes pixels of its own format, from a picture stored
// top down or bottom up (a negative step, which nothing refuses), through
// the driver its interpolation and factors choose.
template <class T>
void ResizesItsOwnFormat(IppStatus (*fn)(const T*, IppiSize, int, IppiRect, T*, int, IppiSize, double, double, int),
                         int C) {
  // Linear scales up along x and down along y, and nearest does the reverse. Supersampling keeps
  // both factors at or below 1, as it must.
  const struct {
    int interpolation;
    double fx, fy;
  } cases[] = {{IPPI_INTER_LINEAR, 1.5, 0.75}, {IPPI_INTER_NN, 0.6, 1.7}, {IPPI_INTER_SUPER, 0.5, 0.25}};
  const Image<T> src = RandomImage<T>(12, 8, C, 21);
  // A copy with its rows in reverse order. Read from its last row with a negative step, it shows
  // the same picture as src.
  Image<T> flipped = src;
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x)
      for (int c = 0; c < C; ++c) flipped.at(x, y, c) = src.at(x, src.h - 1 - y, c);
  // The last row of the reversed copy in memory, which holds src's first row.
  const T* lastRow = flipped.px.data() + static_cast<std::ptrdiff_t>(src.h - 1) * flipped.stride;
  const IppiRect roi{1, 1, 10, 6};
  const IppiSize req{20, 16};
  for (const auto& c : cases)
    for (bool bottomUp : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "C" << C << " interpolation " << c.interpolation << " bottom up "
                                        << bottomUp);
      // The expected result comes from the reference model of the driver the call should reach.
      // The general one gets no sub-pixel shift.
      const RefResult ref = c.interpolation == IPPI_INTER_SUPER
                                ? RefSuper(src, roi, req, c.fx, c.fy)
                                : RefGeneral(src, roi, req, c.fx, c.fy, 0, 0, c.interpolation);
      ASSERT_EQ(ref.status, ippStsNoErr);
      Canvas<T> dst(req.width, req.height, C);
      ASSERT_EQ(fn(bottomUp ? lastRow : src.px.data(), {src.w, src.h}, bottomUp ? -src.StepBytes() : src.StepBytes(),
                   roi, dst.Region(), dst.StepBytes(), req, c.fx, c.fy, c.interpolation),
                ippStsNoErr);
      // A tolerance of 0: every pixel must equal the reference exactly.
      EXPECT_TRUE(Matches(dst, ref, 0.0));
      // Only the reference's effective size may be written inside the 20 by 16 destination.
      EXPECT_TRUE(dst.GuardIntactOutside(ref.W, ref.H));
    }
}

TEST(ResizeChecks, EachEntryPointResizesItsOwnPixelFormat) {
  ResizesItsOwnFormat(ippiResize_8u_C1R, 1);
  ResizesItsOwnFormat(ippiResize_8u_C3R, 3);
  ResizesItsOwnFormat(ippiResize_8u_C4R, 4);
  ResizesItsOwnFormat(ippiResize_16u_C1R, 1);
}

// The routines keep no state between calls: threads resizing at once, each
// into its own destination with its own method and sizes, get what one
// thread alone got before.
TEST(ResizeChecks, ConcurrentCallsOnTheirOwnDestinationsAgree) {
  // One shared read-only 40 by 30 source with three channels.
  const Image<Ipp8u> src = RandomImage<Ipp8u>(40, 30, 3, 5);
  const struct {
    int interpolation;
    double fx, fy;
  } cases[] = {{IPPI_INTER_LINEAR, 1.7, 0.6},
               {IPPI_INTER_CUBIC, 0.45, 1.3},
               {IPPI_INTER_LANCZOS, 2.2, 2.5},
               {IPPI_INTER_SUPER, 0.3, 0.7}};
  constexpr size_t kCases = std::size(cases);
  const auto run = [&](size_t t, Canvas<Ipp8u>& dst) {
    const auto& c = cases[t];
    return ippiResize_8u_C3R(src.px.data(), {40, 30}, src.StepBytes(), {0, 0, 40, 30}, dst.Region(), dst.StepBytes(),
                             {dst.W, dst.H}, c.fx, c.fy, c.interpolation);
  };
  // Each case gets a destination sized by truncating 40 times fx and 30 times fy.
  const auto canvas = [&](size_t t) { return Canvas<Ipp8u>(int(40 * cases[t].fx), int(30 * cases[t].fy), 3); };
  // Results from running each case alone, one after another, before any threads start.
  std::vector<Canvas<Ipp8u>> alone;
  for (size_t t = 0; t < kCases; ++t) {
    alone.push_back(canvas(t));
    ASSERT_EQ(run(t, alone.back()), ippStsNoErr);
  }
  // One counter per case; each thread touches only its own slot.
  std::vector<int> wrong(kCases, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kCases; ++t)
    threads.emplace_back([&, t] {
      // Twenty rounds per thread, to give the calls time to overlap.
      for (int round = 0; round < 20; ++round) {
        Canvas<Ipp8u> dst = canvas(t);
        // Compares the whole canvas buffer, guard bytes included, with the result from the
        // single-threaded run.
        if (run(t, dst) != ippStsNoErr || dst.px != alone[t].px) ++wrong[t];
      }
    });
  for (auto& th : threads) th.join();
  for (size_t t = 0; t < kCases; ++t) EXPECT_EQ(wrong[t], 0) << "interpolation " << cases[t].interpolation;
}

TEST(ResizeChecks, SupersamplingDownwardsAveragesAreas) {
  // Interpolation 8 with neither factor above 1 goes to the area average,
  // not to -22.
  const Image<Ipp8u> src = RandomImage<Ipp8u>(10, 6, 3, 11);
  // Each case puts at least one factor exactly at 1, the boundary of "at most 1".
  const struct { double fx, fy; } cases[] = {{0.5, 1.0}, {1.0, 0.5}, {1.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fx << " x " << c.fy);
    // For example, 10 times 0.5 gives 5 columns and 6 times 1.0 gives 6 rows.
    const IppiSize size{int(10 * c.fx), int(6 * c.fy)};
    Canvas<Ipp8u> dst(size.width, size.height, 3);
    ASSERT_EQ(ippiResize_8u_C3R(src.px.data(), {10, 6}, src.StepBytes(), {0, 0, 10, 6}, dst.Region(), dst.StepBytes(),
                                size, c.fx, c.fy, IPPI_INTER_SUPER),
              ippStsNoErr);
    EXPECT_TRUE(Matches(dst, RefSuper(src, {0, 0, 10, 6}, size, c.fx, c.fy), 0.0));
  }
}

TEST(ResizeChecks, EffectiveSizeCutsTheDestination) {
  struct Row {
    int region;
    double factor;
    int requested;
    int filled;  // 0: refused with -201
  };
  // Each row's filled count equals region times factor rounded to the nearest whole number, capped
  // by the request. 3 times 0.2 = 0.6 fills 1, 7 times 1/3 = 2.33 fills 2, 9 times 0.999999999
  // fills 9, and 10 times 0.5 = 5 asked for as 3 fills 3.
  const Row rows[] = {{3, 0.1, 5, 0},  {3, 0.2, 5, 1},     {4, 0.25, 5, 1},  {10, 0.5, 9, 5},
                      {10, 0.5, 3, 3}, {7, 1.0 / 3, 5, 2}, {5, 2.0, 20, 10}, {9, 0.999999999, 9, 9}};
  for (const Row& r : rows)
    for (int method : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC, IPPI_INTER_LANCZOS, IPPI_INTER_SUPER}) {
      // Supersampling refuses factors above 1, so those rows are skipped for it.
      if (method == IPPI_INTER_SUPER && r.factor > 1) continue;
      SCOPED_TRACE(::testing::Message() << r.region << " x " << r.factor << " method " << method);
      // An all-zero 12 by 12 picture, so every filled pixel must be 0 whatever the method.
      Image<Ipp8u> src{12, 12, 1, 12, std::vector<Ipp8u>(144, 0)};
      Canvas<Ipp8u> dst(r.requested, r.requested, 1);
      // A square region at (1, 1) with the same factor on both axes.
      const IppStatus s = ippiResize_8u_C1R(src.px.data(), {12, 12}, 12, {1, 1, r.region, r.region}, dst.Region(),
                                            dst.StepBytes(), {r.requested, r.requested}, r.factor, r.factor, method);
      if (r.filled == 0) {
        EXPECT_EQ(s, ippStsResizeNoOperationErr);
        // A refused call writes nothing at all.
        EXPECT_TRUE(dst.GuardIntactOutside(0, 0));
        continue;
      }
      ASSERT_EQ(s, ippStsNoErr);
      // Only the filled square may change; everything beyond it must stay as the canvas set it.
      EXPECT_TRUE(dst.GuardIntactOutside(r.filled, r.filled));
      for (int y = 0; y < r.filled; ++y)
        for (int x = 0; x < r.filled; ++x) EXPECT_EQ(dst.at(x, y, 0), 0);
    }
}

TEST(ResizeChecks, CenterGeometry) {
  struct Row {
    const char* name;
    IppiRect roi;
    IppiSize dst;
    double fx, fy, cx, cy;
    IppStatus want;
    IppiRect wantDst, wantSrc;
    double xShift, yShift;
  };
  // In the fractional row the first column falls at 5 + 2 × (0 − 50.25) = −95.5 and is clamped to
  // 0. The source x is then 50.25 + (0 − 5) / 2 = 47.75, giving column 47 with a shift of 0.75.
  // Vertically, 50.1 + (0 − 5) / 4 = 48.85 gives row 48 and a shift of 0.85.
  const Row rows[] = {
      {"region at 10 scaled 2 about 35",
       {10, 0, 50, 10},
       {200, 20},
       2,
       2,
       35,
       5,
       0,
       {50, 0, 120, 20},
       {10, 0, 50, 10},
       0,
       0},
      {"fractional source origin",
       {0, 0, 100, 100},
       {10, 10},
       2,
       4,
       50.25,
       50.1,
       0,
       {0, 0, 10, 10},
       {47, 48, 53, 52},
       0.75,
       0.85},
      // Clipped to 10 columns before the far edge and the source width.
      {"region past the right edge",
       {90, 0, 20, 10},
       {500, 20},
       2,
       2,
       90,
       5,
       0,
       {250, 0, 200, 20},
       {90, 0, 10, 10},
       0,
       0},
      {"negative size", {0, 0, 0, 5}, {10, 10}, 1, 1, 0, 0, ippStsSizeErr, {}, {}, 0, 0},
      {"x at the width", {100, 0, 5, 5}, {10, 10}, 1, 1, 0, 0, ippStsWrongIntersectROI, {}, {}, 0, 0},
      {"bad destination", {0, 0, 5, 5}, {0, 10}, 1, 1, 0, 0, ippStsSizeErr, {}, {}, 0, 0},
      {"bad y factor", {0, 0, 5, 5}, {10, 10}, 1, kNaN, 0, 0, ippStsResizeFactorErr, {}, {}, 0, 0},
      {"centre not finite", {0, 0, 5, 5}, {10, 10}, 1, 1, kNaN, 0, ippStsWrongIntersectROI, {}, {}, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ResizeCenterResult g{};
    // All rows place their region in a 100 by 100 source.
    ASSERT_EQ(ResizeCenterGeometry({100, 100}, r.roi, r.dst, r.fx, r.fy, r.cx, r.cy, g), r.want);
    if (r.want != ippStsNoErr) continue;
    EXPECT_EQ(g.dst.x, r.wantDst.x);
    EXPECT_EQ(g.dst.y, r.wantDst.y);
    EXPECT_EQ(g.dst.width, r.wantDst.width);
    EXPECT_EQ(g.dst.height, r.wantDst.height);
    EXPECT_EQ(g.src.x, r.wantSrc.x);
    EXPECT_EQ(g.src.y, r.wantSrc.y);
    EXPECT_EQ(g.src.width, r.wantSrc.width);
    EXPECT_EQ(g.src.height, r.wantSrc.height);
    EXPECT_NEAR(g.xShift, r.xShift, 1e-9);
    EXPECT_NEAR(g.yShift, r.yShift, 1e-9);
  }
}

IppStatus Center(const Image<Ipp8u>& src, const Ipp8u* s, IppiRect roi, Canvas<Ipp8u>& dst, Ipp8u* d, double fx,
                 double fy, double cx, double cy, int interpolation) {
  return ippiResizeCenter_8u_C4R(s, {src.w, src.h}, src.StepBytes(), roi, d, dst.StepBytes(), {dst.W, dst.H}, fx, fy,
                                 cx, cy, interpolation);
}

TEST(ResizeChecks, CenterStatuses) {
  const Image<Ipp8u> src = RandomImage<Ipp8u>(20, 20, 4, 3);
  const Ipp8u* s = src.px.data();
  struct Row {
    const char* name;
    bool nullSrc, nullDst;
    IppiRect roi;
    double cx, cy;
    int interpolation;
    IppStatus want;
    // Rows that don't set the factors get 1.5, which is above 1. That is why the supersampling
    // rows pass their own factors.
    double fx = 1.5, fy = 1.5;
  };
  // The null destination is reported before any other check. A null source is reported only after
  // the geometry passes. A centre far enough left leaves an empty source; one far enough right,
  // including infinity, puts the source right of the image.
  const Row rows[] = {
      {"null destination at once", false, true, {-1, 0, 0, 0}, kNaN, 0, 0, ippStsNullPtrErr},
      {"null source, bad size: geometry first", true, false, {0, 0, 0, 5}, 5, 5, IPPI_INTER_LINEAR, ippStsSizeErr},
      {"null source, good geometry", true, false, {0, 0, 20, 20}, 5, 5, IPPI_INTER_LINEAR, ippStsNullPtrErr},
      {"centre far left: empty source", false, false, {0, 0, 20, 20}, -1e6, 10, IPPI_INTER_LINEAR, ippStsSizeErr},
      {"centre far right: source right of the image",
       false,
       false,
       {0, 0, 20, 20},
       1e6,
       10,
       IPPI_INTER_LINEAR,
       ippStsWrongIntersectROI},
      {"centre far right, huge", false, false, {0, 0, 20, 20}, 1e300, 10, IPPI_INTER_CUBIC, ippStsWrongIntersectROI},
      {"centre far left, huge", false, false, {0, 0, 20, 20}, -1e300, 10, IPPI_INTER_CUBIC, ippStsSizeErr},
      {"centre infinite", false, false, {0, 0, 20, 20}, kInf, 10, IPPI_INTER_LINEAR, ippStsWrongIntersectROI},
      {"unknown interpolation", false, false, {0, 0, 20, 20}, 10, 10, 5, ippStsInterpolationErr},
      {"supersampling upwards along x",
       false,
       false,
       {0, 0, 20, 20},
       10,
       10,
       IPPI_INTER_SUPER,
       ippStsInterpolationErr,
       1.5,
       0.5},
      {"supersampling upwards along y",
       false,
       false,
       {0, 0, 20, 20},
       10,
       10,
       IPPI_INTER_SUPER,
       ippStsInterpolationErr,
       0.5,
       1.5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Canvas<Ipp8u> dst(16, 16, 4);
    EXPECT_EQ(Center(src, r.nullSrc ? nullptr : s, r.roi, dst, r.nullDst ? nullptr : dst.Region(), r.fx, r.fy, r.cx,
                     r.cy, r.interpolation),
              r.want);
    // No row may write any destination pixel.
    EXPECT_TRUE(dst.GuardIntactOutside(0, 0));
  }
}

// A region 50 wide at x 10, its centre x at 35, doubled onto 200 columns:
// the sub-rectangle from column 50 is 120 wide, reaching to where the
// region's right edge lands, and the driver fills the 100 the region gives.
TEST(ResizeChecks, CenterFillsOnlyWhatTheRegionSupplies) {
  const Image<Ipp8u> src = RandomImage<Ipp8u>(64, 10, 4, 9);
  const IppiRect roi{10, 0, 50, 10};
  Canvas<Ipp8u> dst(200, 20, 4);
  ASSERT_EQ(Center(src, src.px.data(), roi, dst, dst.Region(), 2.0, 2.0, 35.0, 5.0, IPPI_INTER_LINEAR), ippStsNoErr);
  // The reference is asked for the 120-column sub-rectangle but fills only the 100 columns the
  // 50-column region gives at factor 2.
  const RefResult ref = RefGeneral(src, roi, {120, 20}, 2.0, 2.0, 0.0, 0.0, IPPI_INTER_LINEAR);
  ASSERT_EQ(ref.W, 100);
  ASSERT_EQ(ref.H, 20);
  // Only the 100 by 20 block starting at column 50 may change.
  EXPECT_TRUE(dst.GuardIntactOutside(100, 20, 50, 0));
  for (int y = 0; y < ref.H; ++y)
    for (int x = 0; x < ref.W; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(dst.at(50 + x, y, c), ref.v[(static_cast<std::size_t>(y) * ref.W + x) * 4 + c]) << x << "," << y;
}

TEST(ResizeChecks, CenterDrawsTheRegionAroundThePoint) {
  struct Row {
    IppiRect roi;
    double fx, fy, cx, cy;
  };
  const Row rows[] = {{{0, 0, 20, 16}, 1.5, 1.5, 10.3, 8.6},
                      {{4, 3, 9, 7}, 2.0, 1.25, 9.0, 6.5},
                      {{0, 0, 20, 16}, 0.6, 0.45, 7.7, 5.2},
                      {{12, 9, 8, 7}, 3.0, 3.0, 17.9, 14.2},
                      {{0, 0, 20, 16}, 2.5, 2.5, 19.5, 0.2}};
  for (const Row& r : rows)
    for (int method : {IPPI_INTER_NN, IPPI_INTER_LINEAR, IPPI_INTER_CUBIC, IPPI_INTER_LANCZOS, IPPI_INTER_SUPER}) {
      if (method == IPPI_INTER_SUPER && (r.fx > 1 || r.fy > 1)) continue;
      SCOPED_TRACE(::testing::Message() << "centre " << r.cx << "," << r.cy << " method " << method);
      const Image<Ipp8u> src = RandomImage<Ipp8u>(20, 16, 4, 5);
      Canvas<Ipp8u> dst(24, 20, 4);
      ASSERT_EQ(Center(src, src.px.data(), r.roi, dst, dst.Region(), r.fx, r.fy, r.cx, r.cy, method), ippStsNoErr);
      // Where the region lands, worked out here from the centre.
      const double left = dst.W / 2.0 + r.fx * (r.roi.x - r.cx), top = dst.H / 2.0 + r.fy * (r.roi.y - r.cy);
      // The first whole destination column and row at or after the landing point, never below 0.
      // For the second row of the table these are 2 and 6.
      const int x0 = std::max(0, static_cast<int>(std::ceil(left))), y0 = std::max(0, static_cast<int>(std::ceil(top)));
      // The source position under that first pixel. For the second row: 9 + (2 − 12) / 2 = 4 and
      // 6.5 + (6 − 10) / 1.25 = 3.3.
      const double sx = r.cx + (x0 - dst.W / 2.0) / r.fx, sy = r.cy + (y0 - dst.H / 2.0) / r.fy;
      // The region clipped to the source image.
      const int w = std::min(r.roi.width, src.w - r.roi.x), h = std::min(r.roi.height, src.h - r.roi.y);
      const IppiRect sub{static_cast<int>(sx), static_cast<int>(sy),
                         static_cast<int>(std::ceil(std::min<double>(w, (dst.W - left) / r.fx))),
                         static_cast<int>(std::ceil(std::min<double>(h, (dst.H - top) / r.fy)))};
      const IppiSize req{static_cast<int>(std::trunc(std::min<double>(dst.W, left + r.fx * (r.roi.x + w)))) - x0,
                         static_cast<int>(std::trunc(std::min<double>(dst.H, top + r.fy * (r.roi.y + h)))) - y0};
      // The general reference gets the fractional part of the source position as its shift, 0.3
      // vertically in that example. The supersampling reference takes no shift.
      const RefResult ref = method == IPPI_INTER_SUPER ? RefSuper(src, sub, req, r.fx, r.fy)
                                                       : RefGeneral(src, sub, req, r.fx, r.fy, sx - std::trunc(sx),
                                                                    sy - std::trunc(sy), method);
      ASSERT_EQ(ref.status, ippStsNoErr);
      Canvas<Ipp8u> moved(ref.W, ref.H, 4);
      for (int y = 0; y < ref.H; ++y)
        for (int x = 0; x < ref.W; ++x)
          for (int c = 0; c < 4; ++c) {
            const double want = ref.v[(static_cast<std::size_t>(y) * ref.W + x) * 4 + c];
            // Cubic, Lanczos and supersampling averages that aren't exact integers may differ by
            // one step; the other methods must match exactly.
            const double tol = method == IPPI_INTER_CUBIC || method == IPPI_INTER_LANCZOS ||
                                       (method == IPPI_INTER_SUPER && !ref.exactInteger)
                                   ? 1
                                   : 0;
            ASSERT_NEAR(dst.at(x0 + x, y0 + y, c), want, tol) << x << "," << y;
          }
      // Nothing may change outside the block placed at (x0, y0).
      EXPECT_TRUE(dst.GuardIntactOutside(ref.W, ref.H, x0, y0));
    }
}

}  // namespace
}  // namespace tavrel::testing_resize
