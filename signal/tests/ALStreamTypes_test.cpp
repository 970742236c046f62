/*
 * Tests for the audio stream types: how an operation sequence is replayed to a sink linked late,
 * the default and widened wave formats built by TOWStartWaveOperation, and whether bit-based class
 * answers for operations and pins match dynamic_cast. Each test builds its own owner, pins and
 * operations. A shared TLog records, in order, what each pin receives and the source's connect
 * callback, so expected line lists check the order as well as the content.
 */
#include "signal/ALStreamTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <typeinfo>
#include <utility>

#include "signal/ALStreamOperations.h"
#include "signal/tests/stream_fixtures.h"

namespace tavrel {
namespace {

using namespace testing_streams;
using Lines = std::vector<std::string>;

class TConnectingAudioSource : public TALOWAudioSourcePin {
 public:
  // FOnConnect is set after construction so that connecting writes "src:connect" into the same log
  // as the sink's lines, showing which replayed operations come before the connect and which come
  // after.
  TConnectingAudioSource(TComponent* owner, TLog& log) : TALOWAudioSourcePin(owner, nullptr, nullptr, {}) {
    FOnConnect = LoggingConnect(log, "src");
  }
};

// What a sink linked after the sequence receives.
TEST(ALAudioPins, ALateSinkGetsTheStartAndTheLastResumeUntilAStop) {
  // Each case lists the operations sent before the sink links and the lines expected afterwards. A
  // pause does not cancel an earlier resume, a stop clears both, and a start after a stop is
  // replayed without the resume that came before it. The wave is replayed before the connect and
  // the resume after it.
  struct Case {
    std::vector<std::string> sent;
    Lines replayed;
  } cases[] = {
      {{"start", "resume"}, {"a:wave", "src:connect", "a:resume"}},
      {{"start", "resume", "pause"}, {"a:wave", "src:connect", "a:resume"}},
      {{"start", "resume", "stop"}, {"src:connect"}},
      {{"start", "resume", "stop", "start"}, {"a:wave", "src:connect"}},
  };
  for (const Case& c : cases) {
    TLog log;
    auto owner = Owner("Capture");
    TConnectingAudioSource source(owner.get(), log);
    TALOWAudioSinkPin sink(owner.get(), nullptr, Logging(log, "a"));
    for (const std::string& s : c.sent) {
      Ref<IOWNotifyOperation> op;
      if (s == "start") op = MakeRef<TOWStartWaveOperation>(nullptr, false);
      if (s == "resume") op = MakeRef<TOWSLResumeOperation>();
      if (s == "pause") op = MakeRef<TOWSLPauseOperation>();
      if (s == "stop") op = MakeRef<TOWStopOperation>();
      source.Notify(op.get());
    }
    // Only now is the sink linked, so every "a:" line in the log is a replay, not a live delivery.
    sink.Connect(&source);
    EXPECT_EQ(log.lines, c.replayed) << c.sent.size();
    EXPECT_EQ(sink.UpStreamID(), IID_ALAudioBuffer);
  }
}

TEST(ALAudioPins, DefaultFormatWhenNoneIsGiven) {
  // A null format gives the default format, and the second argument comes back as Paused.
  TOWStartWaveOperation op(nullptr, true);
  const TALWaveFormatExtensible& f = op.WaveFormat;
  EXPECT_EQ(f.wFormatTag, 0xFFFE);
  EXPECT_EQ(f.nChannels, 2);
  EXPECT_EQ(f.nSamplesPerSec, 11024u);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(f.nBlockAlign, 4);
  // The average byte rate is the sample rate times the block align: 11024 × 4 = 44096, where the
  // block align is 2 channels × 2 bytes.
  EXPECT_EQ(f.nAvgBytesPerSec, 44096u);
  EXPECT_EQ(f.cbSize, 22);
  EXPECT_EQ(f.wValidBitsPerSample, 16);
  EXPECT_EQ(f.dwChannelMask, 3u);
  EXPECT_EQ(std::memcmp(f.SubFormat, kPCMSubFormat, 16), 0);
  EXPECT_EQ(op.SampleRate, 11024.0);
  EXPECT_TRUE(op.Paused);

  TALWaveFormatExtensible given = f;
  given.nSamplesPerSec = 48000;
  TOWStartWaveOperation withFormat(&given, false);
  EXPECT_EQ(withFormat.SampleRate, 48000.0);
  EXPECT_EQ(withFormat.Rate, 48000.0f);
}

TEST(ALAudioPins, PlainFormatGetsAMaskPerChannelCount) {
  // A plain format gets a mask with its low n bits set for n channels: 1 gives 1, and 6 gives 63
  // (2^6 − 1).
  for (auto [channels, mask] : {std::pair{1, 1u}, std::pair{6, 63u}}) {
    TWaveFormatEx plain{1, uint16_t(channels), 44100, 0, uint16_t(2 * channels), 16, 0};
    Ref<TOWStartWaveOperation> op = TOWStartWaveOperation::CreateWave(5512.5f, &plain, false);
    EXPECT_EQ(op->WaveFormat.dwChannelMask, mask);
    EXPECT_EQ(op->WaveFormat.cbSize, 22);
    EXPECT_EQ(op->WaveFormat.wFormatTag, 0xFFFE);
    EXPECT_EQ(op->WaveFormat.wValidBitsPerSample, 16);
    EXPECT_EQ(op->WaveFormat.nSamplesPerSec, 44100u);
    EXPECT_EQ(op->SampleRate, 5512.5);  // the buffer rate, not the sample rate
  }
}

// The signal layer's operation classes answer class tests by their bits as
// the cast answers, asked as themselves and as the framework's classes.
template <class... Asked>
void ExpectClassTestsAsTheCast(IOWNotifyOperation* op, const char* name) {
  (
      [&] {
        // The fold calls one lambda for each type in the pack. Both sides are null for classes the
        // operation is not, so negative answers are checked as well as positive ones.
        EXPECT_EQ(OperationAs<Asked>(op), dynamic_cast<Asked*>(op->Instance()))
            << name << " as " << typeid(Asked).name();
      }(),
      ...);
}

TEST(ALAudioPins, OperationClassTestsByBitAnswerAsTheCast) {
  auto buffer = TALAudioBuffer::CreateSize(44100, 16, 2, 4);
  const std::pair<const char*, Ref<IOWNotifyOperation>> ops[] = {
      {"buffer", MakeRef<TOWSuppliedBufferOperation>(*buffer)},
      {"sample-rate start", MakeRef<TOWStartSampleRateOperation>(44100.0)},
      {"wave start", MakeRef<TOWStartWaveOperation>(nullptr, false)},
      {"pause", MakeRef<TOWSLPauseOperation>()},
      {"resume", MakeRef<TOWSLResumeOperation>()},
      {"stop", MakeRef<TOWStopOperation>()},
      {"real", MakeRef<TOWSuppliedRealOperation>(1.0)},
  };
  // Each of the seven operations is asked as each of the eleven classes, 77 comparisons in all.
  for (const auto& [name, op] : ops)
    ExpectClassTestsAsTheCast<TOWSuppliedBufferOperation, TOWStartSampleRateOperation, TOWStartWaveOperation,
                              TOWSLPauseOperation, TOWSLResumeOperation, TOWSuppliedOperation, TOWClockOperation,
                              TOWStartOperation, TOWStartRateOperation, TOWStopOperation, TOWNotifyOperation>(op.get(),
                                                                                                              name);
}

TEST(ALAudioPins, StreamPinsAnswerAsReceiversAsTheCastAnswers) {
  auto owner = Owner("Filter");
  TALOWAudioSourcePin audioSource(owner.get(), nullptr, nullptr, {});
  TALOWAudioSinkPin audioSink(owner.get(), nullptr, {});
  TSLOWRealSourcePin realSource(owner.get(), nullptr, nullptr, {}, true);
  TSLOWRealSinkPin realSink(owner.get(), nullptr, {});
  for (TOWBasicPin* pin : std::initializer_list<TOWBasicPin*>{&audioSource, &audioSink, &realSource, &realSink}) {
    // The second check adds that all four pins, audio and real, source and sink, answer as
    // streams.
    EXPECT_EQ(pin->BasicStream(), dynamic_cast<IOWBasicStream*>(pin)) << typeid(*pin).name();
    EXPECT_NE(pin->BasicStream(), nullptr);
  }
}

}  // namespace
}  // namespace tavrel
