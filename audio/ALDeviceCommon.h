#pragma once
// What the capture and playback components share around the wave calls:
// the format record as the layer takes it, the open flags, the texts, and
// the one failure path of both (TALDeviceFailure, below).
//
//   const WAVEFORMATEXTENSIBLE wfx = ToWaveFormat(format);
//   const TALWaveResult opened = WaveResult(waveOutOpen(&h, id, &wfx.Format, proc, instance, WaveOpenFlags(id)));
//   if (opened.Failed()) FFailure->Error(opened.As(kALCantOpen));   // on the GUI thread: may raise
//
//   // on a wave thread, where raising would reach nobody:
//   FFailure->Report(added.As(kALDeviceFailed));   // the GUI thread stops and reports
//
// An error the handler leaves unhandled raises ESLException with the message
// a user reads: which side and device, the text and codes, and the layer's
// reason: 'input "Default": Can't open audio device. - 2 - 2 (No such file
// or directory)'. The handler itself gets the text and code alone.
#include "platform/wave/wave.h"

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "audio/ALWaveThread.h"
#include "framework/LPLock.h"
#include "platform/method.h"
#include "signal/ALAudioBuffer.h"
#include "signal/SLFilterTypes.h"
#include "signal/SLMainThreadNotify.h"

namespace tavrel {

inline constexpr const char* kALCantOpen = "Can't open audio device.";
inline constexpr const char* kALCantStart = "Can't start audio device.";
inline constexpr const char* kALCantPause = "Can't pause audio device.";
inline constexpr const char* kALCantRestart = "Can't restart audio device.";
inline constexpr const char* kALCantClose = "Can't close audio device.";
// A device that stopped moving audio while it ran: gone, or refusing buffers.
inline constexpr const char* kALDeviceFailed = "Audio device failed.";

WAVEFORMATEXTENSIBLE ToWaveFormat(const TALWaveFormatExtensible& AFormat);

// Callback function and sync allowed; conversion for a named device.
uint32_t WaveOpenFlags(uint32_t ADeviceID);

// Frames a capture buffer may always hold, whatever the rate (8192 frames
// at 8000 per second last just over a second).
inline constexpr uint32_t kALLongestUsualBuffer = 8192;

// One report for a component's error event, and why the device failed when
// the layer said.
struct TALDeviceError {
  std::string Text;
  MMRESULT Code = MMSYSERR_NOERROR;
  std::string Reason;
};

// A wave call's code and the layer's reason for it, read at once on the
// calling thread (its next wave call replaces the reason).
struct TALWaveResult {
  MMRESULT Code = MMSYSERR_NOERROR;
  std::string Reason;
  bool Failed() const { return Code != MMSYSERR_NOERROR; }
  TALDeviceError As(const char* AText) const { return {AText, Code, Reason}; }
};
TALWaveResult WaveResult(MMRESULT ACode);

// What the user reads of an error on AWhere ('input "Default"').
std::string DescribeDeviceError(const std::string& AWhere, const TALDeviceError& AError);
// The side and device an error names: 'input "Default"'.
std::string DeviceWhere(const char* ASide, const std::string& ADeviceName);

// Why a capture of this format and buffer size cannot start: a rate of 0 or
// above kWaveMaxSampleRate, or buffers of more than a second of audio (40 of
// them are in flight, so larger ones could take the machine's memory) and
// more than kALLongestUsualBuffer frames. Nothing when it can.
std::optional<TALDeviceError> CheckCaptureSize(const TALWaveFormatExtensible& AFormat, uint32_t AFrames);

// What to report for an exception caught where it may not travel on (the
// top of a thread, a start that closes what it opened): AText followed by
// its message; out of memory as MMSYSERR_NOMEM, anything else MMSYSERR_ERROR.
TALDeviceError DescribeException(std::exception_ptr AError, const char* AText);

// True on the GUI thread (or before one is known).
bool OnGuiThread();

// Calls the error event (read under ALock) with the text and code, and
// raises ESLException with DescribeDeviceError's message unless a handler
// set Handled.
void FireDeviceError(ILPLock& ALock, TObject* ASender, const TSLErrorEvent& AOnError, const TALDeviceError& AError,
                     const std::string& AWhere);
// Calls the warning event (read under ALock) when there is one.
void FireDeviceWarning(ILPLock& ALock, TObject* ASender, const TSLWarningEvent& AOnWarning,
                       const std::string& AErrorText, MMRESULT AErrorCode);

// The failure path of a device component, capture and playback alike.
// An error met on the GUI thread goes to the component's error event at once
// (FireDeviceError: raised when unhandled). A failure met anywhere else while
// the device runs, where raising would reach nobody, is handed over: the
// first one is kept, those that follow before it is taken are dropped (the
// stop it brings ends them), and the GUI thread then stops the device and
// reports it once. A close that comes first takes it and reports it as its
// own; the GUI thread then finds nothing left to say.
//
//   FFailure = std::make_unique<TALDeviceFailure>(this, *FLock, OnError, "input", *FParams, FChosenDevice,
//                                                 [this] { SetEnabled(false); });
//   FFailure->Error(opened.As(kALCantOpen));       // may raise, on the GUI thread
//   FFailure->Report(added.As(kALDeviceFailed));   // any thread: stopped and said later
//   return FFailure->CloseReport({reset}, closed);  // a close, once its driver calls are done
//
// Made and destroyed on the GUI thread; Error, Report and Take from any.
class TALDeviceFailure {
 public:
  // ASide and ADevice (read under AParams' lock) name the device in the
  // message a user reads. AStop stops the device on the GUI thread after a
  // hand-over; without it (while designing) nothing is handed over and
  // every error goes to the event on the thread that met it.
  TALDeviceFailure(TObject* ASender, ILPLock& ALock, const TSLErrorEvent& AOnError, const char* ASide,
                   IALAudioParams& AParams, const std::string& ADevice, std::function<void()> AStop);
  ~TALDeviceFailure();

  // Handed over where HandsOver, else the error event.
  void Error(const TALDeviceError& AError);
  // Whether an error met on this thread is handed over: off the GUI thread,
  // when there is a hand-over at all.
  bool HandsOver() const;
  // Handed over from any thread, the GUI thread included (the stop follows
  // later, never inside the failing call); an Error without a hand-over.
  void Report(TALDeviceError AError);
  bool Pending() const;
  // The kept failure, no longer pending; nothing when there is none.
  std::optional<TALDeviceError> Take();
  // What a close reports once its driver calls are done: the failure that
  // brought it, else a device gone (a reset that found no driver), else the
  // first reset that failed, else the close's own failure.
  std::optional<TALDeviceError> CloseReport(std::initializer_list<TALWaveResult> AResets, const TALWaveResult& AClosed);
  // Where no one is left to take an error (the component's destruction):
  // said on standard error with the side and device, as the event's
  // exception would have said it. What a call raised is said as its text
  // (an ESLException names the device already), else as AText and its text.
  void Say(const TALDeviceError& AError) noexcept;
  void Say(const std::exception_ptr& AError, const char* AText) noexcept;

 private:
  // On the GUI thread after a Report: stop and report, unless a close has.
  void Deliver();

  TObject* FSender;
  ILPLock& FLock;
  const TSLErrorEvent& FOnError;
  const char* FSide;
  IALAudioParams& FParams;
  const std::string& FDevice;
  std::function<void()> FStop;
  mutable std::mutex FGuard;
  std::optional<TALDeviceError> FFailure;
  std::unique_ptr<TSLMainThreadNotify> FNotify;  // none without a hand-over
};

}  // namespace tavrel
