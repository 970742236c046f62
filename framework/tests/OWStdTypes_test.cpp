// Standard stream types, converters and value pins.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/OWStdTypes.h"
#include "framework/tests/pin_links_fixtures.h"
#include "framework/tests/pins_testing.h"
#include "platform/exceptions.h"
#include "platform/formdata.h"
#include "platform/formtext.h"

namespace tavrel {
namespace {

using testing_pins::TTestOwner;

class StdTypesTest : public testing::Test {
 protected:
  // Each test starts from empty registries holding only the standard types. The C numeric locale
  // makes decimal text use a point, which the expected strings below rely on.
  void SetUp() override {
    ClearStreamTypeRegistries();
    UnregisterStandardTypes();
    RegisterStandardTypes();
    std::setlocale(LC_NUMERIC, "C");
  }
  // Empties the registries again so that no later test sees these registrations.
  void TearDown() override {
    ClearStreamTypeRegistries();
    UnregisterStandardTypes();
  }
  ComponentPtr<TTestOwner> owner = TComponent::CreateUnowned<TTestOwner>();
};

// Records every operation that reaches it.
class TProbeSink : public TOWStdSinkPin {
 public:
  // A standard sink that lists the one given type. Its dispatch event keeps every delivered
  // operation except link announcements, so tests can count and read deliveries after the call
  // returns.
  TProbeSink(TComponent* owner, Guid type)
      : TOWStdSinkPin(owner, nullptr,
                      TOWPinDispatchEvent([this](const TDataTypeID&, IOWNotifyOperation* op, TOWNotifyState s, bool&) {
                        // The Ref keeps the operation alive after the sender lets go of it.
                        if (!s.Contains(nsNewLink)) got.push_back(Ref<IOWNotifyOperation>(op));
                        return TOWNotifyResult{};
                      })) {
    AddType(type);
  }
  std::vector<Ref<IOWNotifyOperation>> got;
};

TEST_F(StdTypesTest, TheThirteenTypesAndElevenConvertersAreRegisteredOnce) {
  // The registries must look the same after this second registration as after the one in SetUp.
  RegisterStandardTypes();  // a second start-up changes nothing
  std::vector<std::string> names;
  // Entries without a name are skipped, so only the named types are compared, in registration
  // order.
  for (auto& e : StreamTypeRegistry())
    if (!e.Name.empty()) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Clock", "32 bit Integer", "64 bit Integer", "Float", "Real",
                                             "Real Complex", "Boolean", "Character", "Sting", "Ranged 32 bit Integer",
                                             "Ranged 64 bit Integer", "Ranged Real", "Date/Time"}));
  // A type's text is its registered name, while FormatGUIDText gives the braced ID.
  EXPECT_EQ(DataTypeIDToText(IID_IOWStringStream), "Sting");
  EXPECT_EQ(FormatGUIDText(IID_IOWStringStream), "{25C048B4-89D4-4277-AA98-A835EB29F5C1}");
  // The stream interfaces that are no stream type of their own.
  EXPECT_EQ(FormatGUIDText(IID_IOWBasicStream), "{561B072C-4191-49C6-9F22-21791EF977D9}");
  EXPECT_EQ(FormatGUIDText(IID_IOWDataStream), "{CFDF94D7-5134-49D9-AC65-902BBC1CD140}");
  const std::pair<Guid, Guid> pairs[] = {{IID_OWIntegerStream, IID_IOWFloatStream},
                                         {IID_OWIntegerStream, IID_OWRealStream},
                                         {IID_OWIntegerStream, IID_IOWStringStream},
                                         {IID_OWInt64Stream, IID_IOWFloatStream},
                                         {IID_OWInt64Stream, IID_OWRealStream},
                                         {IID_OWInt64Stream, IID_IOWStringStream},
                                         {IID_IOWFloatStream, IID_OWRealStream},
                                         {IID_IOWFloatStream, IID_IOWStringStream},
                                         {IID_OWRealStream, IID_IOWStringStream},
                                         {IID_OWRangedIntegerStream, IID_OWRangedRealStream},
                                         {IID_OWRangedInt64Stream, IID_OWRangedRealStream}};
  // Comparing counts makes the list complete: an extra registered converter fails here even when
  // every listed pair is found.
  EXPECT_EQ(TypeConverterRegistry().size(), std::size(pairs));
  for (auto& [from, to] : pairs) EXPECT_NE(FindTypeConverter(from, to), nullptr) << DataTypeIDToText(from);
  // Converters run one way only, so the reverse of Float to String has none.
  EXPECT_EQ(FindTypeConverter(IID_IOWStringStream, IID_IOWFloatStream), nullptr);
}

// What a converter's output carries for one input value.
struct Sent {
  // Fields that a kind does not use keep their defaults, so whole records compare equal.
  Sent(std::string k = "", double v = 0, std::string t = "", double lo = 0, double hi = 0)
      : kind(std::move(k)), value(v), text(std::move(t)), min(lo), max(hi) {}
  std::string kind;
  double value;
  std::string text;
  double min, max;
  bool operator==(const Sent&) const = default;
};
// Lets gtest print both sides when an EXPECT_EQ on two Sent values fails.
std::ostream& operator<<(std::ostream& o, const Sent& s) {
  return o << s.kind << " " << s.value << " '" << s.text << "' [" << s.min << ", " << s.max << "]";
}

// Checks run in this order and the first match wins, so a range operation reads as range even if
// it would also cast to a Real operation.
Sent Read(IOWNotifyOperation* operation) {
  TOWNotifyOperation* op = operation->Instance();
  if (auto* s = dynamic_cast<TOWSuppliedStringOperation*>(op)) return {"text", 0, s->Value};
  if (auto* v = dynamic_cast<TOWSuppliedRealValueRangeOperation*>(op)) return {"range", v->Value, "", v->Min, v->Max};
  if (auto* v = dynamic_cast<TOWSuppliedRealOperation*>(op)) return {"real", v->Value};
  if (auto* v = dynamic_cast<TOWSuppliedSingleOperation*>(op)) return {"single", v->Value};
  // Any other operation reads as other, with zero fields.
  return {"other"};
}

// One input value: how it reaches the converter, and what must come out.
struct Conversion {
  // Pushes one value into the given converter the way that value type normally arrives.
  std::function<void(TOWFormatConverter*)> feed;
  Sent out;
};

// A value arriving at a Float or Real input, as its source delivers it.
template <class Op, class V>
std::function<void(TOWFormatConverter*)> Deliver(const Guid& type, V v) {
  // Makes an Op holding v and dispatches it to the converter's input as the given stream type with
  // nsLastIteration, as a connected source would.
  return [type, v](TOWFormatConverter* c) {
    Ref<IOWNotifyOperation> op = MakeRef<Op>(v);
    dynamic_cast<IOWBasicStream*>(c->InputPin())->DispatchData(type, op.get(), {nsLastIteration});
  };
}
// Integer values travel in no operation: the input's change event (the
// converter's value handler) is called as the input pin would call it.
template <class C, class... A>
std::function<void(TOWFormatConverter*)> Handle(A... a) {
  // Calls the converter's value handler with the input pin as sender, the given values and false
  // for onConnect. C must be the converter's actual class.
  return [=](TOWFormatConverter* c) { dynamic_cast<C*>(c)->ValueChanged(c->InputPin(), a..., false); };
}

// For each standard converter, the test creates one by class name and finds one by its type pair,
// and both must be the same class. The input and output pins must have the listed classes, and the
// input must answer the source type. Each value fed in must yield exactly one operation at a sink
// that listens on the target type.
TEST_F(StdTypesTest, EachNamedConverterIsFoundByNameAndConvertsItsValues) {
  // 2^53 is the point past which doubles miss integers, so two53 + 1 becomes 2^53 as a double, as
  // the Int64 rows expect.
  const int64_t two53 = int64_t(1) << 53;
  // Worked values in the rows: 16777217 is 2^24 + 1, which a float rounds to 16777216 while a
  // double keeps it, and 2^40 + 1 likewise becomes 2^40 as a float. The text forms show up to
  // fifteen significant digits, so 0.1f widened reads 0.100000001490116 while the double 0.1 reads
  // 0.1. A ranged input with true gives a range with its bounds, and with false a single value.
  struct Row {
    const char* name;
    Guid from, to;
    const char *inPin, *outPin;
    std::vector<Conversion> values;
  } rows[] = {
      {"TOWIntToFloatFormatConverter",
       IID_OWIntegerStream,
       IID_IOWFloatStream,
       "TOWIntegerSinkPin",
       "TOWFloatSourcePin",
       {{Handle<TOWIntToFloatFormatConverter>(16777217), {"single", 16777216.0}},
        {Handle<TOWIntToFloatFormatConverter>(-3), {"single", -3.0}}}},
      {"TOWIntToRealFormatConverter",
       IID_OWIntegerStream,
       IID_OWRealStream,
       "TOWIntegerSinkPin",
       "TOWRealSourcePin",
       {{Handle<TOWIntToRealFormatConverter>(INT32_MIN), {"real", -2147483648.0}},
        {Handle<TOWIntToRealFormatConverter>(16777217), {"real", 16777217.0}}}},
      {"TOWIntToStringFormatConverter",
       IID_OWIntegerStream,
       IID_IOWStringStream,
       "TOWIntegerSinkPin",
       "TOWStringSourcePin",
       {{Handle<TOWIntToStringFormatConverter>(-5), {"text", 0, "-5"}},
        {Handle<TOWIntToStringFormatConverter>(1234567), {"text", 0, "1234567"}}}},
      {"TOWInt64ToFloatFormatConverter",
       IID_OWInt64Stream,
       IID_IOWFloatStream,
       "TOWInt64SinkPin",
       "TOWFloatSourcePin",
       {{Handle<TOWInt64ToFloatFormatConverter>((int64_t(1) << 40) + 1), {"single", 1099511627776.0}}}},
      {"TOWInt64ToRealFormatConverter",
       IID_OWInt64Stream,
       IID_OWRealStream,
       "TOWInt64SinkPin",
       "TOWRealSourcePin",
       {{Handle<TOWInt64ToRealFormatConverter>(two53 + 1), {"real", std::ldexp(1.0, 53)}},
        {Handle<TOWInt64ToRealFormatConverter>(-two53), {"real", -std::ldexp(1.0, 53)}}}},
      {"TOWInt64ToStringFormatConverter",
       IID_OWInt64Stream,
       IID_IOWStringStream,
       "TOWInt64SinkPin",
       "TOWStringSourcePin",
       {{Handle<TOWInt64ToStringFormatConverter>(INT64_MIN), {"text", 0, "-9223372036854775808"}}}},
      {"TOWFloatToRealFormatConverter",
       IID_IOWFloatStream,
       IID_OWRealStream,
       "TOWFloatSinkPin",
       "TOWRealSourcePin",
       {{Deliver<TOWSuppliedSingleOperation>(IID_IOWFloatStream, 0.1f), {"real", double(0.1f)}}}},
      {"TOWFloatToStringFormatConverter",
       IID_IOWFloatStream,
       IID_IOWStringStream,
       "TOWFloatSinkPin",
       "TOWStringSourcePin",
       {{Deliver<TOWSuppliedSingleOperation>(IID_IOWFloatStream, 0.1f), {"text", 0, "0.100000001490116"}},
        {Deliver<TOWSuppliedSingleOperation>(IID_IOWFloatStream, -2.5f), {"text", 0, "-2.5"}}}},
      {"TOWRealToStringFormatConverter",
       IID_OWRealStream,
       IID_IOWStringStream,
       "TOWRealSinkPin",
       "TOWStringSourcePin",
       {{Deliver<TOWSuppliedRealOperation>(IID_OWRealStream, 0.1), {"text", 0, "0.1"}},
        {Deliver<TOWSuppliedRealOperation>(IID_OWRealStream, 1e300), {"text", 0, "1e+300"}},
        // A Real input takes a Single widened.
        {Deliver<TOWSuppliedSingleOperation>(IID_IOWFloatStream, 0.1f), {"text", 0, "0.100000001490116"}}}},
      {"TOWIntToRealRangedFormatConverter",
       IID_OWRangedIntegerStream,
       IID_OWRangedRealStream,
       "TOWIntAndRangedSinkPin",
       "TOWRealRangedSourcePin",
       {{Handle<TOWIntToRealRangedFormatConverter>(3, 0, 10, true), {"range", 3, "", 0, 10}},
        {Handle<TOWIntToRealRangedFormatConverter>(3, 0, 10, false), {"single", 3}}}},
      {"TOWInt64ToRealRangedFormatConverter",
       IID_OWRangedInt64Stream,
       IID_OWRangedRealStream,
       "TOWInt64AndRangedSinkPin",
       "TOWRealRangedSourcePin",
       {{Handle<TOWInt64ToRealRangedFormatConverter>(two53 + 1, int64_t(-1), two53 + 1, true),
         {"range", std::ldexp(1.0, 53), "", -1, std::ldexp(1.0, 53)}},
        {Handle<TOWInt64ToRealRangedFormatConverter>(int64_t(7), int64_t(0), int64_t(9), false), {"single", 7}}}},
  };
  // The rows must cover every registered converter, so adding a standard converter needs a row
  // here.
  ASSERT_EQ(std::size(rows), TypeConverterRegistry().size());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // By name through the class registry, and by its pair of types.
    Ref<IOWFormatConverter> byName = CreateConverterByName(row.name);
    ASSERT_NE(byName, nullptr);
    // byTypes is a creation function; calling it makes a fresh converter, whose class name must
    // match the row.
    TOWFormatConverterClass byTypes = FindTypeConverter(row.from, row.to);
    ASSERT_NE(byTypes, nullptr);
    EXPECT_EQ(byTypes()->Instance()->ClassName(), row.name);
    TOWFormatConverter* c = byName->Instance();
    EXPECT_EQ(c->ClassName(), row.name);
    EXPECT_EQ(c->InputPin()->ClassName(), row.inPin);
    EXPECT_EQ(c->OutputPin()->ClassName(), row.outPin);
    // S_OK means the input pin answers the row's source stream type.
    EXPECT_EQ(c->InputPin()->QueryStreamInterface(row.from), S_OK);
    TProbeSink sink(owner.get(), row.to);
    ASSERT_TRUE(sink.Connect(c->OutputPin()));
    for (const Conversion& v : row.values) {
      // Cleared for each value, so each feed is checked for exactly one output operation.
      sink.got.clear();
      v.feed(c);
      ASSERT_EQ(sink.got.size(), 1u);
      EXPECT_EQ(Read(sink.got[0].get()), v.out);
    }
    sink.Disconnect();
  }
  // Not a converter class, or no class at all.
  EXPECT_EQ(CreateConverterByName("TOWFloatSinkPin"), nullptr);
  EXPECT_EQ(CreateConverterByName("TOWNoSuchFormatConverter"), nullptr);
}

// Text that names a converter as a form's child must fail with a read error saying converters are
// never part of a form. The form must be left with no components.
TEST_F(StdTypesTest, FormDataCannotMakeAConverterAComponent) {
  // The fixture's form classes must be registered before text naming them can be read.
  pin_links::RegisterLinkClasses();
  auto form = TComponent::CreateUnowned<pin_links::TLinkForm>();
  try {
    ReadRootComponent(
        *form, ObjectTextToBinary("object Form: TLinkForm\n object C: TOWIntToFloatFormatConverter\n end\nend\n"));
    // Reached only if reading did not throw.
    ADD_FAILURE() << "no error";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find("never part of a form"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(form->ComponentCount(), 0);
}

// A command such as start passes through a converter to its output, while a value of another kind
// sent into the input, here text into a Float input, is dropped.
TEST_F(StdTypesTest, ConvertersPassCommandsAndDropForeignValues) {
  TComponent* o = owner.get();
  Ref<IOWNotifyOperation> start = MakeRef<TOWStartOperation>();
  // The found creation function is called at once to make the converter.
  Ref<IOWFormatConverter> c = FindTypeConverter(IID_IOWFloatStream, IID_IOWStringStream)();
  TOWFormatConverter* conv = c->Instance();
  TProbeSink sink(o, IID_IOWStringStream);
  ASSERT_TRUE(sink.Connect(conv->OutputPin()));
  auto* in = dynamic_cast<IOWBasicStream*>(conv->InputPin());
  in->DispatchData(IID_IOWFloatStream, start.get(), {nsLastIteration});
  Ref<IOWNotifyOperation> foreign = MakeRef<TOWSuppliedStringOperation>("x");
  in->DispatchData(IID_IOWFloatStream, foreign.get(), {nsLastIteration});
  ASSERT_EQ(sink.got.size(), 1u);
  // The same instance arrives, so the converter forwards the command rather than copying it.
  EXPECT_EQ(sink.got[0]->Instance(), start->Instance());
  sink.Disconnect();
}

// Connecting a Float source to a String sink places one converter on the source. From then on,
// each value the source sets arrives at the sink as text.
TEST_F(StdTypesTest, AFloatSourceReachesATextSinkThroughAPlacedConverter) {
  std::setlocale(LC_NUMERIC, "C");
  TOWFloatSourcePin src(owner.get());
  std::vector<std::string> texts;
  TOWStringSinkPin sink(owner.get(), nullptr,
                        TOWStringChangeEvent([&](TOWPin*, std::string v, bool) { texts.push_back(v); }));
  src.SetValue(0.25f);
  ASSERT_TRUE(sink.Connect(&src));
  EXPECT_EQ(src.ConverterCount(), 1);
  src.SetValue(0.1f);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "0.100000001490116");
  EXPECT_EQ(sink.Value(), "0.100000001490116");
  sink.Disconnect();
}

// A new link gets the held value with onConnect true. Afterwards, only a SetValue that changes the
// value sends.
TEST_F(StdTypesTest, ValuePinsSendOnChangeAndOnNewLinks) {
  TOWFloatSourcePin src(owner.get());
  struct Got {
    float v;
    bool onConnect;
  };
  std::vector<Got> got;
  TOWFloatSinkPin sink(owner.get(), nullptr, TOWFloatChangeEvent([&](TOWPin*, float v, bool onConnect) {
                         got.push_back({v, onConnect});
                       }));
  src.SetValue(2.5f);
  ASSERT_TRUE(sink.Connect(&src));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].v, 2.5f);
  EXPECT_TRUE(got[0].onConnect);

  // Per the table, SetValue ignores NaN and sends nothing while NaN is held, and Send always
  // delivers. The held NaN comes from Send and compares equal to no number.
  struct Step {
    const char* what;
    std::function<void()> act;
    size_t deliveries;
  } steps[] = {
      {"same value", [&] { src.SetValue(2.5f); }, 0},
      {"NaN", [&] { src.SetValue(std::nanf("")); }, 0},
      {"new value", [&] { src.SetValue(3.0f); }, 1},
      {"Send of the same value", [&] { src.Send(3.0f); }, 1},
      {"Send of NaN", [&] { src.Send(std::nanf("")); }, 1},
      // A NaN held is no number to differ from.
      {"a value while NaN is held", [&] { src.SetValue(2.5f); }, 0},
      {"NaN while NaN is held", [&] { src.SetValue(std::nanf("")); }, 0},
  };
  for (auto& s : steps) {
    got.clear();
    s.act();
    EXPECT_EQ(got.size(), s.deliveries) << s.what;
    // None of these deliveries may be flagged as coming from a new link.
    for (auto& g : got) EXPECT_FALSE(g.onConnect) << s.what;
  }
  sink.Disconnect();
}

TEST_F(StdTypesTest, AStringSourceSendsATextOnlyWhenItChanged) {
  TOWStringSourcePin src(owner.get());
  std::vector<std::string> got;
  TOWStringSinkPin sink(owner.get(), nullptr,
                        TOWStringChangeEvent([&](TOWPin*, std::string v, bool) { got.push_back(std::move(v)); }));
  ASSERT_TRUE(sink.Connect(&src));
  // Cleared after connecting, so only the SetValue calls count. The repeated a is sent once.
  got.clear();
  src.SetValue("a");
  src.SetValue("a");
  src.SetValue("b");
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));
  sink.Disconnect();
}

// A Real source feeds a Float sink directly, narrowing each double, and a Real sink gets the
// double itself. A Float source feeds a Real sink widened. None of these links places a converter.
TEST_F(StdTypesTest, RealValuesNarrowForFloatSinksAndSinglesWidenForRealSinks) {
  TOWRealSourcePin real(owner.get());
  TOWFloatSinkPin floatSink(owner.get(), {});
  real.SetValue(0.25);
  ASSERT_TRUE(floatSink.Connect(&real));
  EXPECT_EQ(floatSink.Value(), 0.25f);  // the value a new link hears, as a single
  real.SetValue(0.1);
  // The double 0.1 narrowed is the float 0.1f, so the comparison is exact.
  EXPECT_EQ(floatSink.Value(), 0.1f);
  EXPECT_EQ(real.ConverterCount(), 0);
  floatSink.Disconnect();
  // A Real sink is asked for Real first and gets the double itself.
  TOWRealSinkPin exact(owner.get(), {});
  ASSERT_TRUE(exact.Connect(&real));
  real.SetValue(0.3);
  // Exact because the double arrives without any conversion.
  EXPECT_EQ(exact.Value(), 0.3);
  exact.Disconnect();

  TOWFloatSourcePin single(owner.get());
  TOWRealSinkPin realSink(owner.get(), {});
  ASSERT_TRUE(realSink.Connect(&single));
  EXPECT_EQ(single.ConverterCount(), 0);  // a Real sink takes Float too
  single.SetValue(0.1f);
  // Widening keeps the float's error: double(0.1f) is 0.100000001490116..., not 0.1.
  EXPECT_EQ(realSink.Value(), double(0.1f));
  realSink.Disconnect();
}

}  // namespace
}  // namespace tavrel
