/*
 * Builds the main window from its stored form text, ties each named control and graph component to
 * its field, and passes the user's choices to the audio layer. The constructor takes the outside
 * services, or the real delay clock and std::cerr when they are empty, and then calls Load. Load
 * publishes the handlers under the names the form text uses, reads the text, and looks up every
 * part. FormCreate reads the preferences, fills the lists and starts the audio, and FormCloseQuery
 * saves and stops it. Every start, stop, rate, size or device-failure sequence goes through
 * RunAudioCommand, which lets only one run at a time.
 */
#include "app/frmMain.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/uMultimedia.h"
#include "audio/ALAudioIn.h"
#include "audio/ALAudioOut.h"
#include "audio/ALCommonFIRFilter.h"
#include "audio/ALGenericFilter.h"
#include "platform/formdata.h"
#include "platform/formtext.h"

namespace tavrel {

namespace {

// The whole text as a decimal number, or nothing: a field being typed into
// or emptied holds no value yet.
std::optional<int> WholeNumber(const std::string& text) {
  // from_chars skips no spaces and reads only a leading number, so " 44100" fails and "441x" stops
  // at 'x' and is refused by the end check. A value past int's range gives result_out_of_range and
  // so no value.
  int v = 0;
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || at != end) return std::nullopt;
  return v;
}

// On any error from reading /proc/self/exe the bare name is used; InitPaths then gets an empty
// folder and "tavrel.ini" relative to the working directory.
std::string ProgramFile() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("tavrel") : p.string();
}

}  // namespace

// Example: low-pass and high-pass on gives "LF HP"; low-pass alone keeps its trailing space, "LF
// ".
std::string FilterLabel(bool lowPass, bool bandPass, bool bandStop, bool highPass) {
  std::string s;
  if (lowPass) s += "LF ";
  if (bandPass) s += "BP ";
  if (bandStop) s += "BS ";
  if (highPass) s += "HP";
  return s.empty() ? "<aucun>" : s;
}

// Built once on the first call, with TForm's class as parent.
const ClassInfo& TfmMain::Class() {
  static const ClassInfo ci = ClassBuilder<TfmMain>("TfmMain", TForm::Class()).build();
  return ci;
}

// Empty services: every member falls back to the program's own.
TfmMain::TfmMain(TComponent* owner) : TfmMain(owner, TfmMainServices{}) {}

// clock_ and errors_ are declared after services_, so they read the already moved-in services.
TfmMain::TfmMain(TComponent* owner, TfmMainServices services)
    : TForm(owner),
      services_(std::move(services)),
      clock_(services_.Clock ? services_.Clock : std::make_shared<TRealDelayClock>()),
      errors_(services_.Errors ? services_.Errors : &std::cerr) {
  // Load runs here, so every field below is set before the constructor returns, or the constructor
  // throws.
  Load();
}

// dynamic_cast yields null both for a missing name and for a component of another class; either
// way construction stops with EComponentError naming the part.
template <class T>
T* TfmMain::Part(const char* name) {
  auto* c = dynamic_cast<T*>(FindComponent(name));
  if (!c) throw EComponentError(std::string("the main window has no ") + name);
  return c;
}

void TfmMain::Load() {
  // Wraps a member handler in a TNotifyEvent bound to this window.
  auto notify = [this](void (TfmMain::*handler)(TObject*)) {
    return TNotifyEvent([this, handler](TObject* s) { (this->*handler)(s); }, this);
  };
  PublishMethod("FormCreate", notify(&TfmMain::FormCreate));
  PublishMethod("FormCloseQuery", TCloseQueryEvent([this](TObject* s, bool& can) { FormCloseQuery(s, can); }, this));
  PublishMethod("lstInDevicesChange", notify(&TfmMain::lstInDevicesChange));
  PublishMethod("lstInDeviceLinesChange", notify(&TfmMain::lstInDeviceLinesChange));
  PublishMethod("lstOutDevicesChange", notify(&TfmMain::lstOutDevicesChange));
  PublishMethod("lstSampleRateChange", notify(&TfmMain::lstSampleRateChange));
  PublishMethod("edInputBufferSizeChange", notify(&TfmMain::edInputBufferSizeChange));
  PublishMethod("cbFilterLowPassClick", notify(&TfmMain::cbFilterLowPassClick));
  PublishMethod("btnActivateClick", notify(&TfmMain::btnActivateClick));
  PublishMethod("cbBypassClick", notify(&TfmMain::cbBypassClick));
  // History is created only at the end of Load, so the null check covers any buffer before that.
  PublishMethod("ALGenericFilter1ProcessData",
                TALProcessAudioNotify(
                    [this](TObject* s, const Ref<TALAudioBuffer>& in, Ref<TALAudioBuffer>& out, bool& send) {
                      // What the analysis raises is the tap's to report (its OnError, else said
                      // once); the low-pass gets the buffer whatever the analysis met.
                      if (History) History->ALGenericFilter1ProcessData(s, in, out, send);
                    },
                    this));

  // The text is converted to binary form and read into this window, creating the controls and the
  // graph and binding the published handlers by name.
  ReadRootComponent(*this, ObjectTextToBinary(FormText()));

  // As the class library does for a form shown with no control chosen: the
  // first one in tab order that can take the focus gets it.
  OnShow = TNotifyEvent(
      [this](TObject*) {
        if (!ActiveControl()) SelectNext(nullptr, true, true);
      },
      this);

  pnlAudioRec1 = Part<TAdvToolPanel>("pnlAudioRec1");
  Label3 = Part<TLabel>("Label3");
  lstInDevices = Part<TAdvComboBox>("lstInDevices");
  lblDeviceLine = Part<TLabel>("lblDeviceLine");
  lstInDeviceLines = Part<TAdvComboBox>("lstInDeviceLines");
  Label4 = Part<TLabel>("Label4");
  lstOutDevices = Part<TAdvComboBox>("lstOutDevices");
  Label6 = Part<TLabel>("Label6");
  edInputBufferSize = Part<TAdvSpinEdit>("edInputBufferSize");
  Label2 = Part<TLabel>("Label2");
  lstSampleRate = Part<TAdvComboBox>("lstSampleRate");
  cbFilterLowPass = Part<THTMLCheckBox>("cbFilterLowPass");
  cbFilterBandStop = Part<THTMLCheckBox>("cbFilterBandStop");
  cbFilterBandPass = Part<THTMLCheckBox>("cbFilterBandPass");
  cbFilterHighPass = Part<THTMLCheckBox>("cbFilterHighPass");
  btnActivate = Part<THTMLCheckBox>("btnActivate");
  cbBypass = Part<THTMLCheckBox>("cbBypass");
  Label1 = Part<TLabel>("Label1");
  lblFilter = Part<TLabel>("lblFilter");
  pnlInOut = Part<TAdvToolPanel>("pnlInOut");
  VrLabel1 = Part<TVrLabel>("VrLabel1");
  VrLabel2 = Part<TVrLabel>("VrLabel2");
  GraphAudioIn = Part<TChart>("GraphAudioIn");
  GraphAudioOut = Part<TChart>("GraphAudioOut");
  // Series1..10 are bars and Series11..18 are lines; the second loop's i + 11 gives the names 11
  // to 18.
  TBarSeries** bars[] = {&Series1, &Series2, &Series3, &Series4, &Series5,
                         &Series6, &Series7, &Series8, &Series9, &Series10};
  for (int i = 0; i < 10; ++i) *bars[i] = Part<TBarSeries>(("Series" + std::to_string(i + 1)).c_str());
  TFastLineSeries** lines[] = {&Series11, &Series12, &Series13, &Series14, &Series15, &Series16, &Series17, &Series18};
  for (int i = 0; i < 8; ++i) *lines[i] = Part<TFastLineSeries>(("Series" + std::to_string(i + 11)).c_str());

  ALAudioIn1 = Part<TALAudioIn>("ALAudioIn1");
  ALGenericFilter1 = Part<TALGenericFilter>("ALGenericFilter1");
  ALLowPass1 = Part<TALLowPass>("ALLowPass1");
  ALBandStop1 = Part<TALBandStop>("ALBandStop1");
  ALBandPass1 = Part<TALBandPass>("ALBandPass1");
  ALHighPass1 = Part<TALHighPass>("ALHighPass1");
  ALAudioOut1 = Part<TALAudioOut>("ALAudioOut1");

  // The history is built from the charts found on this window and is given Flags.
  History = std::make_unique<TInputHistory>(THistoryCharts::Find(*this), Flags);
}

std::unique_ptr<IAudioRecord> TfmMain::MakeRecorder() const {
  return services_.MakeRecorder ? services_.MakeRecorder() : MakeAudioRecord();
}

// ---- Handlers

void TfmMain::FormCreate(TObject*) {
  // Exceptions no handler catches are routed to AppException.
  if (TApplication* app = Application())
    app->OnException = TExceptionEvent([this](TObject* s, const std::exception& e) { AppException(s, e); }, this);
  // Initializing stops edInputBufferSizeChange from starting a resize while the lists and
  // preferences are filled.
  Initializing = true;
  // InitPaths must run first, because it sets IniFileName.
  InitPaths();
  // Kept aside: filling the lists overwrites the names that follow the user.
  std::string unread;
  SavedPrefs = LoadPrefs(IniFileName, &unread);
  if (!unread.empty()) Errors() << "Tavrel: " << unread << std::endl;
  // UserPrefs starts as a copy and then follows the user's changes until it is saved on close.
  UserPrefs = SavedPrefs;
  InitAudioDevices(*this);
  ApplyPrefs(SavedPrefs, {lstInDevices, lstInDeviceLines, lstOutDevices}, *History);
  History->InitCharts();
  // Initializing is cleared before the start, so later changes apply. SetActivateChecked raises no
  // OnClick, so the click handler is called by hand.
  Initializing = false;
  SetActivateChecked(true);
  btnActivateClick(this);
  GUI_Refresh();
}

void TfmMain::FormCloseQuery(TObject*, bool& CanClose) {
  // Closing is set first so the capture thread sees it before the stop; pending messages then run.
  Flags.Closing = true;
  PumpMessages();
  if (std::string unsaved; !SavePrefs(UserPrefs, IniFileName, &unsaved)) Errors() << "Tavrel: " << unsaved << std::endl;
  SetActivateChecked(false);
  PumpMessages();
  // When a sequence is running, this stop replaces any queued Activate and runs after the current
  // sequence.
  RunAudioCommand(TAudioCommand::Activate, [this] { StopAudio(*this); });
  // Closing is never refused, whether or not the save worked.
  CanClose = true;
}

void TfmMain::btnActivateClick(TObject*) {
  // Active follows the box at once, but the sequence checks the box again when it runs, because a
  // queued run may come after further clicks.
  Flags.Active = ActivateChecked();
  RunAudioCommand(TAudioCommand::Activate, [this] {
    PumpMessages();
    if (ActivateChecked()) {
      LastAudioError.clear();
      LastAudioErrorSaid = false;
      StartAudio(*this);
      // A start that failed is not shown as running; a device's error was
      // said as it came.
      if (!IsAudioRunning(*this)) {
        SetActivateChecked(false);
        if (!LastAudioErrorSaid)
          Errors() << "Tavrel: " << (LastAudioError.empty() ? "the audio did not start" : LastAudioError) << std::endl;
      }
    } else {
      StopAudio(*this);
    }
    GUI_Refresh();
  });
}

void TfmMain::lstInDevicesChange(TObject*) {
  // Without a recorder, the input lists change nothing.
  if (rec) SelectInDevice(*this, lstInDevices->ItemIndex());
}

void TfmMain::lstInDeviceLinesChange(TObject*) {
  if (rec) SelectInLine(*this, lstInDeviceLines->ItemIndex());
}

void TfmMain::lstOutDevicesChange(TObject*) { SelectOutDevice(*this, lstOutDevices->ItemIndex()); }

void TfmMain::lstSampleRateChange(TObject*) {
  // Example: "44100" yields 44100; an empty or part-typed text yields nothing and is ignored.
  const std::optional<int> rate = WholeNumber(lstSampleRate->Text());
  if (!rate) return;
  RunAudioCommand(TAudioCommand::SampleRate, [this, r = *rate] {
    // Busy covers exactly the rate change, for the capture thread to read.
    Flags.Busy = true;
    SetSampleRate(*this, r);
    Flags.Busy = false;
    GUI_Refresh();
  });
}

void TfmMain::edInputBufferSizeChange(TObject*) {
  // Only sizes within the field's stored range: an empty or half-typed
  // text changes nothing, and leaving the field clamps it to one that does.
  const std::optional<int> frames = WholeNumber(edInputBufferSize->Text());
  // With the stored range 32 to 8192, "16" and "9000" are ignored and "1024" is applied.
  if (!frames || *frames < edInputBufferSize->MinValue() || *frames > edInputBufferSize->MaxValue()) return;
  if (Initializing) return;
  RunAudioCommand(TAudioCommand::BufferSize, [this, n = *frames] { SetBufferSize(*this, n); });
}

void TfmMain::cbFilterLowPassClick(TObject* Sender) {
  // The change takes effect with the next buffer.
  const std::pair<THTMLCheckBox*, TSLBasicThreadedEnableFilter*> boxes[] = {{cbFilterLowPass, ALLowPass1},
                                                                            {cbFilterBandPass, ALBandPass1},
                                                                            {cbFilterBandStop, ALBandStop1},
                                                                            {cbFilterHighPass, ALHighPass1}};
  // Only the clicked box's filter changes; the label is then rebuilt from the four filters'
  // Enabled state, not from the boxes.
  for (auto [box, filter] : boxes)
    if (Sender == box) filter->SetEnabled(box->Checked());
  lblFilter->SetCaption(
      FilterLabel(ALLowPass1->Enabled(), ALBandPass1->Enabled(), ALBandStop1->Enabled(), ALHighPass1->Enabled()));
}

void TfmMain::cbBypassClick(TObject*) { GUI_Refresh(); }

void TfmMain::AppException(TObject*, const std::exception& E) {
  // Nothing else would tell the user: a device that failed while the audio
  // ran says here which one and why.
  Errors() << "Tavrel: " << E.what() << std::endl;
  // Such a device has stopped itself. Once whatever sequence runs now has
  // ended, "Activer" and the rest of the audio follow, as after a start
  // that failed.
  RunAudioCommand(TAudioCommand::DeviceFailed, [this] {
    // This check runs when the queued command is taken, not when the exception arrived. It does
    // nothing if "Activer" is already off or both devices are still enabled. Repeated failures
    // while a sequence runs collapse into one DeviceFailed entry.
    if (!ActivateChecked() || (ALAudioIn1->Enabled() && ALAudioOut1->Enabled())) return;
    SetActivateChecked(false);
    StopAudio(*this);
    GUI_Refresh();
  });
}

void TfmMain::InitPaths() {
  // Example: "/opt/t/tavrel" gives AppPath "/opt/t/" and IniFileName "/opt/t/tavrel.ini"; a bare
  // "tavrel" gives an empty AppPath, which stays empty.
  const std::filesystem::path program(services_.ProgramPath.empty() ? ProgramFile() : services_.ProgramPath);
  AppPath = program.parent_path().string();
  if (!AppPath.empty() && AppPath.back() != '/') AppPath += '/';
  IniFileName = std::filesystem::path(program).replace_extension(".ini").string();
}

void TfmMain::GUI_Refresh() {
  // The field follows whether the audio is running, not the "Activer" box.
  edInputBufferSize->SetEnabled(!IsAudioRunning(*this));
  pnlInOut->SetCaption(BypassChecked() ? "Historique Entrée / Sortie (signal direct)"
                                       : "Historique Entrée / Sortie (signal filtré)");
}

// ---- Sequences

void TfmMain::RunAudioCommand(TAudioCommand kind, std::function<void()> run) {
  // A call arriving while a sequence runs, through the message runs inside it, is only queued. A
  // call of a kind already queued replaces that entry's work in place. Example: two rate changes
  // during a start leave one SampleRate entry, holding the last rate.
  if (sequence_) {
    for (auto& p : pending_)
      if (p.first == kind) {
        p.second = std::move(run);
        return;
      }
    pending_.emplace_back(kind, std::move(run));
    return;
  }
  // The guard clears sequence_ even if run() throws, so later commands are not queued forever.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(sequence_);
  run();
  // Commands queued while the drain runs are appended and run in first-in order.
  while (!pending_.empty()) {
    // The entry is removed before it runs, so a same-kind call arriving during next() queues fresh
    // work instead of replacing the running one.
    std::function<void()> next = std::move(pending_.front().second);
    pending_.pop_front();
    next();
  }
}

bool TfmMain::ActivateChecked() const { return btnActivate->Checked(); }

void TfmMain::SetActivateChecked(bool v) {
  btnActivate->SetChecked(v);  // raises no OnClick
  // Flags.Active is kept equal to the box whenever code sets it.
  Flags.Active = v;
}

bool TfmMain::BypassChecked() const { return cbBypass->Checked(); }

void TfmMain::PumpMessages() {
  // Without an application, no messages are processed.
  if (TApplication* app = Application()) app->ProcessMessages();
}

}  // namespace tavrel
