/*
 * Builds the default wave format and the start operations that carry it, and defines the two audio
 * pins. A start takes either a full extensible format or a plain 18-byte one, which CreateWave
 * widens. The source pin keeps the last resume it passed on, so ReplayAfterStart can hand it to a
 * sink linked while the stream runs. Both pins route the audio buffer type to their base class's
 * submit, and ALStreamTypesStart registers the type's name, send function and converters.
 */
#include "signal/ALStreamTypes.h"

#include <cstring>
#include <mutex>

#include "signal/ALStreamOperations.h"
#include "signal/SLFormatConverters.h"

namespace tavrel {

TALWaveFormatExtensible DefaultWaveFormat() {
  TALWaveFormatExtensible f{};
  f.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  f.nChannels = 2;
  // Block align is channels times bytes per sample (2 × 2 = 4), and the average rate is 11024 × 4
  // = 44096 bytes per second.
  f.nSamplesPerSec = 11024;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = 44096;
  // 22 extension bytes follow the plain 18-byte header: valid bits, channel mask and sub-format.
  f.cbSize = 22;
  f.wValidBitsPerSample = 16;
  f.dwChannelMask = 3;
  std::memcpy(f.SubFormat, kPCMSubFormat, sizeof f.SubFormat);
  return f;
}

// Without a format, both the operation's rate and its format fall back to the defaults, so the
// rate is 11024.
TOWStartWaveOperation::TOWStartWaveOperation(const TALWaveFormatExtensible* AWaveFormat, bool APaused)
    : TOWStartWaveOperation(AWaveFormat ? double(AWaveFormat->nSamplesPerSec) : 11024.0,
                            AWaveFormat ? *AWaveFormat : DefaultWaveFormat(), APaused) {}

Ref<TOWStartWaveOperation> TOWStartWaveOperation::CreateWave(float ABufferRate, const TWaveFormatEx* AWaveFormat,
                                                             bool APaused) {
  TALWaveFormatExtensible f = DefaultWaveFormat();
  // Without a plain format the defaults stand whole; with one, the mask covers its first nChannels
  // bits, so 2 channels give 3 and 6 give 0x3F.
  if (AWaveFormat) {
    // The plain header fills the first 18 bytes, and the extension fields after it are rebuilt
    // from it below.
    std::memcpy(&f, AWaveFormat, sizeof *AWaveFormat);
    f.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.cbSize = 22;
    f.wValidBitsPerSample = f.wBitsPerSample;
    // 2^n - 1 without overflow for 32 channels or more.
    f.dwChannelMask = f.nChannels >= 32 ? 0xFFFFFFFFu : (1u << f.nChannels) - 1u;
  }
  // The sub-format is PCM in every case, whatever tag the plain header had.
  std::memcpy(f.SubFormat, kPCMSubFormat, sizeof f.SubFormat);
  // The operation's rate is ABufferRate, not the format's nSamplesPerSec.
  return Ref<TOWStartWaveOperation>(new TOWStartWaveOperation(double(ABufferRate), f, APaused));
}

TALOWAudioSourcePin::TALOWAudioSourcePin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, Ref<IOWLock> AInputOwnerLock,
                                         TSLOperationEvent AOperationEvent)
    : TSLOWSourcePin(AOwner, std::move(AOwnerLock), std::move(AInputOwnerLock), std::move(AOperationEvent)) {
  // The audio buffer type is submitted through the base pin's stream submit.
  AddType(IID_ALAudioBuffer, TOWSubmit::Of<&TSLOWSourcePin::SubmitStream>(static_cast<TSLOWSourcePin*>(this)));
}

void TALOWAudioSourcePin::Remember(IOWNotifyOperation* Operation) {
  TSLOWSourcePin::Remember(Operation);
  TOWNotifyOperation* op = Operation->Instance();
  const bool resume = OperationAs<TOWSLResumeOperation>(op);
  // Only a resume or a stop touches the stored operation: a resume replaces it and a stop clears
  // it, so a pause leaves the last resume in place.
  if (!resume && !OperationAs<TOWStopOperation>(op)) return;
  std::lock_guard hold(FLPDataSection);
  FResumeOperation = resume ? Ref<IOWNotifyOperation>(Operation) : nullptr;
}

void TALOWAudioSourcePin::ReplayAfterStart(TOWBasicPin* ASinkPin) {
  Ref<IOWNotifyOperation> resume;
  {
    // The reference is copied under the section, and the sink is notified only after the section
    // is released.
    std::lock_guard hold(FLPDataSection);
    resume = FResumeOperation;
  }
  if (resume) NotifyPin(ASinkPin, resume.get());
}

TALOWAudioSinkPin::TALOWAudioSinkPin(TComponent* AOwner, Ref<IOWLock> AOwnerLock, TSLOperationEvent AOperationEvent,
                                     TOWPinDispatchEvent AOnPinDispatchEvent)
    : TSLOWSinkPin(AOwner, std::move(AOwnerLock), std::move(AOperationEvent), std::move(AOnPinDispatchEvent)) {
  AddType(IID_ALAudioBuffer, TOWSubmit::Of<&TSLOWSinkPin::SinkSubmit>(static_cast<TSLOWSinkPin*>(this)));
}

void ALStreamTypesStart() {
  RegisterStreamTypeName(IID_ALAudioBuffer, "AL Audio buffer");
  RegisterStreamTypeSendFunction(IID_ALAudioBuffer, &SLBufferSend);
  RegisterALFormatConverters();
}

}  // namespace tavrel
