/*
 * Designs odd-length linear-phase FIR taps by the window method. Each design sizes the array with
 * SizeTaps, fills the symmetric ideal response around the centre tap, then multiplies it by the
 * chosen window. Frequencies are normalised so that 1 is half the sample rate. High-pass and
 * band-stop reuse the low-pass and band-pass designs and pass the windowed result through Invert,
 * and every call rebuilds the taps from scratch.
 */
#include "audio/SLWindowFilter.h"

#include <cmath>
#include <numbers>

#include "math/routines.h"

namespace tavrel {
namespace {

// Sizes the array to the odd tap count and returns the centre index. A
// count below 1 would size the array negatively; one tap is the least.
int SizeTaps(TSLAReal& Taps, int NumTaps) {
  if (NumTaps < 1) NumTaps = 1;
  if (NumTaps % 2 == 0) ++NumTaps;
  // Zero-filled, so the design loops rewrite every tap; with one tap only the centre is set.
  Taps.assign(static_cast<size_t>(NumTaps), 0.0);
  return (NumTaps - 1) / 2;
}

// i * pi with pi in extended precision, the product rounded to double.
double PiTimes(int i) { return static_cast<double>(static_cast<long double>(i) * std::numbers::pi_v<long double>); }

// Spectral inversion of a symmetric design, scaled so that the alternating
// sum of the result is +-1.
void Invert(TSLAReal& Taps) {
  const int n = static_cast<int>(Taps.size());
  const int m = (n - 1) / 2;
  SLDispatcher::ippsMulC_64f_I(-1.0, Taps.data(), n);
  double s = 0.0;
  // The alternating sum of the negated taps is the response at half the sample rate, taken before
  // the centre is raised.
  for (int i = 0; i < n; ++i) s += (i % 2 == 0) ? Taps[i] : -Taps[i];
  Taps[m] += 1.0;
  s += 1.0;
  SLDispatcher::ippsDivC_64f_I(std::fabs(s), Taps.data(), n);
}

}  // namespace

void ApplyWindow(TSLAReal& Taps, TSLWindowType WindowType, double Alpha) {
  double* data = Taps.data();
  const int len = static_cast<int>(Taps.size());
  switch (WindowType) {
    case wtBartlett: SLDispatcher::ippsWinBartlett_64f_I(data, len); break;
    case wtBlackman: SLDispatcher::ippsWinBlackman_64f_I(data, len, Alpha); break;
    case wtHamming: SLDispatcher::ippsWinHamming_64f_I(data, len); break;
    case wtHanning: SLDispatcher::ippsWinHann_64f_I(data, len); break;
    // The Kaiser routine takes its parameter as float, so Alpha loses precision here; only the
    // Blackman and Kaiser windows read Alpha.
    case wtKaiser: SLDispatcher::ippsWinKaiser_64f_I(data, len, static_cast<float>(Alpha)); break;
    // Any other window type leaves the taps as designed, which is a rectangular window.
    default: break;
  }
}

void DesignLowPass(TSLAReal& Taps, int NumTaps, TSLWindowType WindowType, double Alpha, double SampleRate,
                   double Frequency) {
  const int m = SizeTaps(Taps, NumTaps);
  // Cutoff as a fraction of half the sample rate. For example, 11025 Hz at 44100 Hz gives f = 0.5,
  // so the centre tap is 0.5, the next pair is 1/pi (about 0.318) and the pair after that is
  // sin(pi)/(2*pi), near zero.
  const double f = Frequency / SampleRate * 2.0;
  Taps[m] = f;
  for (int i = 1; i <= m; ++i) {
    const double x = PiTimes(i);
    Taps[m + i] = std::sin(f * x) / x;
    // Mirroring each tap keeps the response symmetric, which gives linear phase.
    Taps[m - i] = Taps[m + i];
  }
  ApplyWindow(Taps, WindowType, Alpha);
}

void DesignHighPass(TSLAReal& Taps, int NumTaps, TSLWindowType WindowType, double Alpha, double SampleRate,
                    double Frequency) {
  DesignLowPass(Taps, NumTaps, WindowType, Alpha, SampleRate, Frequency);
  // The inversion runs after windowing, so the window does not shape the unit added at the centre.
  Invert(Taps);
}

void DesignBandPass(TSLAReal& Taps, int NumTaps, TSLWindowType WindowType, double Alpha, double SampleRate,
                    double FreqLow, double FreqHigh) {
  const int m = SizeTaps(Taps, NumTaps);
  const double fl = FreqLow / SampleRate * 2.0;
  const double fh = FreqHigh / SampleRate * 2.0;
  Taps[m] = fh - fl;
  for (int i = 1; i <= m; ++i) {
    const double x = PiTimes(i);
    // This is the difference of two low-pass responses, sin(fh*x)/x - sin(fl*x)/x, written as a
    // product of sine and cosine; the centre tap fh - fl is its limit at x = 0.
    Taps[m + i] = 2.0 * std::sin((fh - fl) / 2.0 * x) * std::cos((fh + fl) / 2.0 * x) / x;
    Taps[m - i] = Taps[m + i];
  }
  ApplyWindow(Taps, WindowType, Alpha);
}

void DesignBandStop(TSLAReal& Taps, int NumTaps, TSLWindowType WindowType, double Alpha, double SampleRate,
                    double FreqLow, double FreqHigh) {
  DesignBandPass(Taps, NumTaps, WindowType, Alpha, SampleRate, FreqLow, FreqHigh);
  Invert(Taps);
}

}  // namespace tavrel
