/*
 * Shared helpers and the single failure path for capture and playback devices. An error met on the
 * GUI thread goes straight to FireDeviceError, which raises ESLException unless a handler sets
 * handled. An error met on any other thread goes to Report instead: the first one is kept under
 * FGuard, and a main-thread notify later calls Deliver. Deliver stops the device and reports
 * whatever a close has not already claimed through Take. Because CloseReport also takes the kept
 * failure first, each failure is reported once.
 */
#include "audio/ALDeviceCommon.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/say.h"
#include "platform/sync.h"
#include "signal/SLErrors.h"

namespace tavrel {

WAVEFORMATEXTENSIBLE ToWaveFormat(const TALWaveFormatExtensible& AFormat) {
  // The layer reads the same 40 bytes under its own record type.
  static_assert(sizeof(WAVEFORMATEXTENSIBLE) == sizeof(TALWaveFormatExtensible));
  WAVEFORMATEXTENSIBLE f;
  // Copying the bytes, rather than casting the pointer, gives the layer's record without aliasing
  // the two record types; the static_assert keeps the copy exactly one record long.
  std::memcpy(static_cast<void*>(&f), &AFormat, sizeof f);
  return f;
}

uint32_t WaveOpenFlags(uint32_t ADeviceID) {
  // For WAVE_MAPPER the flags stay callback plus sync; WAVE_MAPPED is added only for a numbered
  // device.
  return CALLBACK_FUNCTION | WAVE_ALLOWSYNC | (ADeviceID == WAVE_MAPPER ? 0u : uint32_t(WAVE_MAPPED));
}

std::optional<TALDeviceError> CheckCaptureSize(const TALWaveFormatExtensible& AFormat, uint32_t AFrames) {
  const uint32_t rate = AFormat.nSamplesPerSec;
  // A rate of 0 is refused here, before it could set the buffer limit.
  if (rate == 0 || rate > kWaveMaxSampleRate)
    return TALDeviceError{"Sample rate out of range: " + std::to_string(rate) + " per second, at most " +
                              std::to_string(kWaveMaxSampleRate) + ".",
                          WAVERR_BADFORMAT,
                          {}};
  // A second of audio, though never fewer than the usual largest buffer,
  // which at the lowest rates lasts a little longer.
  const uint32_t most = std::max(rate, kALLongestUsualBuffer);
  // At 8000 per second the limit is max(8000, 8192) = 8192, so 8192 frames pass and 8193 fail; at
  // 48000 per second the limit is 48000.
  if (AFrames > most)
    return TALDeviceError{"Buffer size out of range: " + std::to_string(AFrames) + " frames, at most " +
                              std::to_string(most) + ".",
                          MMSYSERR_INVALPARAM,
                          {}};
  return std::nullopt;
}

TALDeviceError DescribeException(std::exception_ptr AError, const char* AText) {
  try {
    // Rethrowing is how the stored exception's type is matched. std::bad_alloc derives from
    // std::exception, so it must be caught first to keep MMSYSERR_NOMEM.
    std::rethrow_exception(AError);
  } catch (const std::bad_alloc&) {
    return {std::string(AText) + " Out of memory", MMSYSERR_NOMEM, {}};
  } catch (const EOutOfMemory& e) {
    return {std::string(AText) + " " + e.what(), MMSYSERR_NOMEM, {}};
  } catch (const std::exception& e) {
    return {std::string(AText) + " " + e.what(), MMSYSERR_ERROR, {}};
  } catch (...) {
    return {AText, MMSYSERR_ERROR, {}};
  }
}

bool OnGuiThread() {
  const uint32_t gui = MainThreadID();
  // An ID of 0 means no GUI thread is known yet; errors then go to the event directly.
  return gui == 0 || gui == GetCurrentThreadId();
}

TALWaveResult WaveResult(MMRESULT ACode) {
  // On success Reason stays empty, so DescribeDeviceError adds no parenthesised reason.
  return {ACode, ACode == MMSYSERR_NOERROR ? std::string() : WaveLastErrorReason()};
}

std::string DescribeDeviceError(const std::string& AWhere, const TALDeviceError& AError) {
  std::string text = AWhere + ": " + FormatSLError(AError.Text, int32_t(AError.Code));
  if (!AError.Reason.empty()) text += " (" + AError.Reason + ")";
  return text;
}

std::string DeviceWhere(const char* ASide, const std::string& ADeviceName) {
  return std::string(ASide) + " \"" + ADeviceName + "\"";
}

void FireDeviceError(ILPLock& ALock, TObject* ASender, const TSLErrorEvent& AOnError, const TALDeviceError& AError,
                     const std::string& AWhere) {
  TSLErrorEvent event;
  {
    Ref<IOWLockSection> hold = ALock.ReadLock();
    // The handler is copied under the read lock and called after the section ends, so the handler
    // runs without that lock held.
    event = AOnError;
  }
  bool handled = false;
  if (event) event(ASender, AError.Text, int32_t(AError.Code), handled);
  // handled starts false, so with no handler assigned the error always raises.
  if (!handled) throw ESLException(DescribeDeviceError(AWhere, AError));
}

void FireDeviceWarning(ILPLock& ALock, TObject* ASender, const TSLWarningEvent& AOnWarning,
                       const std::string& AErrorText, MMRESULT AErrorCode) {
  TSLWarningEvent event;
  {
    Ref<IOWLockSection> hold = ALock.ReadLock();
    event = AOnWarning;
  }
  if (event) event(ASender, AErrorText, int32_t(AErrorCode));
}

TALDeviceFailure::TALDeviceFailure(TObject* ASender, ILPLock& ALock, const TSLErrorEvent& AOnError, const char* ASide,
                                   IALAudioParams& AParams, const std::string& ADevice, std::function<void()> AStop)
    : FSender(ASender),
      FLock(ALock),
      FOnError(AOnError),
      FSide(ASide),
      FParams(AParams),
      FDevice(ADevice),
      FStop(std::move(AStop)) {
  // The notify exists only with a stop function; without one HandsOver is false, and Report falls
  // back to Error.
  if (FStop) FNotify = std::make_unique<TSLMainThreadNotify>(TNotifyEvent([this](TObject*) { Deliver(); }));
}

TALDeviceFailure::~TALDeviceFailure() = default;

void TALDeviceFailure::Error(const TALDeviceError& AError) {
  // Off the GUI thread this reroutes to Report, since raising there would reach no caller.
  if (HandsOver()) {
    Report(AError);
    return;
  }
  std::string device;
  {
    // FDevice refers to the component's own string, so it is copied under the params lock before
    // use.
    std::lock_guard guard(FParams);
    device = FDevice;
  }
  FireDeviceError(FLock, FSender, FOnError, AError, DeviceWhere(FSide, device));
}

bool TALDeviceFailure::HandsOver() const { return FNotify && !OnGuiThread(); }

void TALDeviceFailure::Report(TALDeviceError AError) {
  // Report and Error cannot loop: this branch runs only without a notify, where HandsOver is false
  // and Error fires directly.
  if (!FNotify) {
    Error(AError);
    return;
  }
  {
    std::lock_guard guard(FGuard);
    // A failure already kept wins; later ones are dropped until Take clears it.
    if (FFailure) return;
    FFailure = std::move(AError);
  }
  FNotify->Notify(true);  // always later, never inside the failing call
}

bool TALDeviceFailure::Pending() const {
  std::lock_guard guard(FGuard);
  return FFailure.has_value();
}

std::optional<TALDeviceError> TALDeviceFailure::Take() {
  std::lock_guard guard(FGuard);
  return std::exchange(FFailure, std::nullopt);
}

std::optional<TALDeviceError> TALDeviceFailure::CloseReport(std::initializer_list<TALWaveResult> AResets,
                                                            const TALWaveResult& AClosed) {
  // The failure that brought this close is the one reported, once.
  if (std::optional<TALDeviceError> failure = Take()) return failure;
  // A device that went away is said as such, whichever call met it.
  for (const TALWaveResult& reset : AResets)
    if (reset.Code == MMSYSERR_NODRIVER) return reset.As(kALDeviceFailed);
  // Every reset is checked for MMSYSERR_NODRIVER before any other failure counts. With resets
  // {MMSYSERR_ERROR, MMSYSERR_NODRIVER}, the report is kALDeviceFailed, not kALCantRestart.
  for (const TALWaveResult& reset : AResets)
    if (reset.Failed()) return reset.As(kALCantRestart);
  if (AClosed.Failed()) return AClosed.As(kALCantClose);
  return std::nullopt;
}

void TALDeviceFailure::Say(const TALDeviceError& AError) noexcept {
  try {
    std::string device;
    {
      std::lock_guard guard(FParams);
      device = FDevice;
    }
    tavrel::Say({DescribeDeviceError(DeviceWhere(FSide, device), AError)});
  } catch (...) {
    // The fallback skips DescribeDeviceError and the device name and passes only the side and
    // text.
    tavrel::Say({FSide, ": ", AError.Text, " (out of memory to say more)"});
  }
}

void TALDeviceFailure::Say(const std::exception_ptr& AError, const char* AText) noexcept {
  try {
    std::rethrow_exception(AError);
  } catch (const ESLException& e) {
    // An ESLException's message already names the side and device, so it is said unchanged.
    tavrel::Say({e.what()});
  } catch (...) {
    std::lock_guard guard(FParams);
    tavrel::Say({FSide, " \"", FDevice, "\": ", AText, " ", ExceptionText(AError)});
  }
}

void TALDeviceFailure::Deliver() {
  // This check keeps FStop from running when a close has already taken the failure.
  if (!Pending()) return;  // a close has reported it already
  // The stop may close the device, whose CloseReport takes the failure; Take then returns nothing
  // and Error is skipped.
  FStop();                 // whose close reports it
  // Error runs on the GUI thread here, so HandsOver is false and an unhandled error raises out of
  // the notify.
  if (std::optional<TALDeviceError> failure = Take()) Error(*failure);
}

}  // namespace tavrel
