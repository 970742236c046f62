#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/tests/app_test_support.h"
#include "app/tests/history_fixture.h"
#include "app/uUserPrefs.h"
#include "platform/tests/without_file_override.h"
#include "platform/ui/combobox.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class Prefs : public apptest::HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    dir = fs::temp_directory_path() / ("tavrel-prefs-" + std::to_string(::getpid()) + "-" +
                                       testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ini = (dir / "tavrel.ini").string();
  }
  void TearDown() override {
    fs::remove_all(dir);
    HistoryFixture::TearDown();
  }

  fs::path dir;
  std::string ini;
};

TEST_F(Prefs, RoundTrip) {
  const TUserPrefs p{"Micro (USB Audio) é", "Entrée ligne", "Sortie HDMI 2", true};
  ASSERT_TRUE(SavePrefs(p, ini));
  EXPECT_EQ(LoadPrefs(ini), p);
  const std::string text = ReadFile(ini);
  EXPECT_NE(text.find("[AudioDevices]"), std::string::npos) << text;
  EXPECT_NE(text.find("InDevice=Micro (USB Audio) é"), std::string::npos) << text;
  EXPECT_EQ(text.find("WaveFormFill"), std::string::npos) << "never written:\n" << text;

  // A first run saves the first devices and an empty line; saving again
  // replaces the names and adds no second entry.
  const TUserPrefs first{"Default", "", "Default", true};
  ASSERT_TRUE(SavePrefs(first, ini));
  EXPECT_EQ(LoadPrefs(ini), first);
  EXPECT_EQ(Occurrences(ReadFile(ini), "InDevice="), 1u);
  EXPECT_EQ(Occurrences(ReadFile(ini), "InDeviceLine="), 1u);
}

TEST_F(Prefs, SavingKeepsWhatElseTheFileHolds) {
  WriteFile(ini, "; the user's own\n[Misc]\nWaveFormFill=0\n[AudioDevices]\nOutDevice=Old\n[Other]\nKey=v\n");
  const TUserPrefs p{"In", "Line 1", "Out", false};
  ASSERT_TRUE(SavePrefs(p, ini));
  EXPECT_EQ(LoadPrefs(ini), p);
  const std::string text = ReadFile(ini);
  for (const char* kept : {"; the user's own", "WaveFormFill=0", "[Other]", "Key=v"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost:\n" << text;
  EXPECT_EQ(text.find("Old"), std::string::npos) << text;
}

TEST_F(Prefs, WaveFormFillIsReadAsANumber) {
  struct Case {
    const char* value;  // nullptr: no such key
    bool fill;
  };
  const Case cases[] = {{"0", false}, {"1", true}, {"7", true}, {"abc", true}, {nullptr, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "absent");
    WriteFile(ini, c.value ? std::string("[Misc]\nWaveFormFill=") + c.value + "\n" : "[Misc]\nOther=0\n");
    EXPECT_EQ(LoadPrefs(ini).WaveFormFill, c.fill);
  }
  EXPECT_EQ(LoadPrefs((dir / "none.ini").string()), TUserPrefs{});
}

TEST_F(Prefs, OnlyWaveFormFillZeroStartsInLineMode) {
  WriteFile(ini, "[Misc]\nWaveFormFill=0\n");
  const TUserPrefs saved = LoadPrefs(ini);
  EXPECT_EQ(saved, (TUserPrefs{"", "", "", false}));
  ApplyPrefs(saved, {}, *history);
  for (TBarSeries* s : charts.Bars) EXPECT_FALSE(s->Visible()) << s->Name();
  for (TFastLineSeries* s : charts.Lines) EXPECT_TRUE(s->Visible()) << s->Name();
  for (TChart* chart : {charts.GraphAudioIn, charts.GraphAudioOut}) {
    EXPECT_EQ(chart->LeftAxis()->Minimum(), -65536) << chart->Name();
    EXPECT_EQ(chart->LeftAxis()->Maximum(), 65536) << chart->Name();
  }
  history->PushHistory(-1, 1, -2, 2);
  EXPECT_EQ(charts.Lines[0]->Count(), 256);
  EXPECT_EQ(charts.Bars[0]->Count(), 0);

  // And back: a file that says nothing shows bars on 0..100.
  ApplyPrefs(LoadPrefs((dir / "none.ini").string()), {}, *history);
  for (TBarSeries* s : charts.Bars) EXPECT_TRUE(s->Visible()) << s->Name();
  for (TFastLineSeries* s : charts.Lines) EXPECT_FALSE(s->Visible()) << s->Name();
  EXPECT_EQ(charts.GraphAudioOut->LeftAxis()->Minimum(), 0);
  EXPECT_EQ(charts.GraphAudioOut->LeftAxis()->Maximum(), 100);
}

// The window's three lists, filled as at start-up (first entries
// selected), with change handlers that refill the line list as the window
// does and log what they saw.
class Restore : public Prefs {
 protected:
  void SetUp() override {
    Prefs::SetUp();
    inDevices = List();
    inLines = List();
    outDevices = List();
    for (auto& [name, lines] : kLines) inDevices->Items().Add(name);
    for (const char* name : {"Default", "HDMI", "USB Out"}) outDevices->Items().Add(name);
    inDevices->OnChange = TNotifyEvent([this](TObject*) {
      log.push_back("in " + std::to_string(inDevices->ItemIndex()));
      inLines->Items().Clear();
      if (inDevices->ItemIndex() < 0) return;
      for (const char* line : kLines.at(inDevices->Items()[inDevices->ItemIndex()])) inLines->Items().Add(line);
      inLines->SetItemIndex(0);
    });
    inLines->OnChange =
        TNotifyEvent([this](TObject*) { log.push_back("line " + std::to_string(inLines->ItemIndex())); });
    outDevices->OnChange =
        TNotifyEvent([this](TObject*) { log.push_back("out " + std::to_string(outDevices->ItemIndex())); });
    inDevices->SetItemIndex(0);
    inDevices->OnChange(inDevices);
    outDevices->SetItemIndex(0);
    log.clear();
  }
  TComboBox* List() {
    auto* c = TComponent::Create<TComboBox>(form);
    c->SetParent(form);
    c->SetStyle(csDropDownList);
    return c;
  }
  TPrefsLists Lists() { return {inDevices, inLines, outDevices}; }
  std::string Selected(TComboBox* c) { return c->ItemIndex() < 0 ? "<none>" : c->Items()[c->ItemIndex()]; }

  const std::map<std::string, std::vector<const char*>> kLines = {
      {"Default", {}}, {"USB Micro", {"Mic", "Line"}}, {"Webcam", {"Mic"}}};
  TComboBox *inDevices = nullptr, *inLines = nullptr, *outDevices = nullptr;
  std::vector<std::string> log;
};

TEST_F(Restore, SavedNamesAreSelectedAgainOrLeaveNoSelection) {
  struct Case {
    const char* name;
    TUserPrefs saved;
    const char *in, *line, *out;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"present", {"USB Micro", "Line", "HDMI", true}, "USB Micro", "Line", "HDMI", {"in 1", "line 1", "out 1"}},
      {"device present, line gone",
       {"Webcam", "Line", "Default", true},
       "Webcam",
       "<none>",
       "Default",
       {"in 2", "line -1", "out 0"}},
      {"absent", {"Gone", "Line", "Gone too", true}, "<none>", "<none>", "<none>", {"in -1", "line -1", "out -1"}},
      {"names differing in case only are other names",
       {"usb micro", "", "hdmi", true},
       "<none>",
       "<none>",
       "<none>",
       {"in -1", "line -1", "out -1"}},
      {"first run: nothing saved", {}, "<none>", "<none>", "<none>", {"in -1", "line -1", "out -1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    ApplyPrefs(c.saved, Lists(), *history);
    EXPECT_EQ(Selected(inDevices), c.in);
    EXPECT_EQ(Selected(inLines), c.line);
    EXPECT_EQ(Selected(outDevices), c.out);
    EXPECT_EQ(log, c.log);
  }
}

// After a run in which the user picked the second device, the next start
// selects it again.
TEST_F(Restore, APickedDeviceSurvivesTheNextStart) {
  const TUserPrefs picked{"USB Micro", "Mic", "USB Out", true};
  ASSERT_TRUE(SavePrefs(picked, ini));
  ApplyPrefs(LoadPrefs(ini), Lists(), *history);
  EXPECT_EQ(Selected(inDevices), "USB Micro");
  EXPECT_EQ(Selected(inLines), "Mic");
  EXPECT_EQ(Selected(outDevices), "USB Out");
}

// A file that cannot be written: SavePrefs says so and leaves what is on
// disk as it was; reading it gives the defaults.
TEST_F(Prefs, AnUnwritableFileIsReportedAndNothingIsLost) {
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the INI path
    std::function<void()> check;        // what is on disk is as it was
  };
  const Case cases[] = {
      {"its folder is not there", [&] { return (dir / "missing" / "tavrel.ini").string(); },
       [&] { EXPECT_FALSE(fs::exists(dir / "missing")); }},
      {"a folder in its place",
       [&] {
         fs::create_directories(dir / "folder.ini");
         WriteFile(dir / "folder.ini" / "keep", "kept");
         return (dir / "folder.ini").string();
       },
       [&] { EXPECT_EQ(ReadFile(dir / "folder.ini" / "keep"), "kept"); }},
      {"its folder is a file",
       [&] {
         WriteFile(dir / "plain", "plain text");
         return (dir / "plain" / "tavrel.ini").string();
       },
       [&] { EXPECT_EQ(ReadFile(dir / "plain"), "plain text"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.make();
    std::string error;
    EXPECT_FALSE(SavePrefs({"In", "Line", "Out", true}, path, &error));
    EXPECT_FALSE(error.empty());
    c.check();
    EXPECT_EQ(LoadPrefs(path), TUserPrefs{});
  }
  // No temporary file left behind.
  for (auto& entry : fs::directory_iterator(dir))
    EXPECT_TRUE(entry.path().filename() == "folder.ini" || entry.path().filename() == "plain") << entry.path();
}

TEST_F(Prefs, AFileInAReadOnlyFolderKeepsItsNames) {
  const TUserPrefs before{"In", "Line", "Out", true};
  ASSERT_TRUE(SavePrefs(before, ini));
  const std::string text = ReadFile(ini);
  std::string error;
  {
    // Root too: CI runs as root, whom a folder's mode does not stop.
    test::WithoutFileOverride asAnyone;
    ASSERT_TRUE(asAnyone.Holds()) << "this thread would write into the folder whatever its mode";
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
    EXPECT_FALSE(SavePrefs({"New in", "", "New out", true}, ini, &error));
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  }
  EXPECT_EQ(error, "Cannot write the INI file " + ini + ": Permission denied; the choices of this run are not kept");
  EXPECT_EQ(ReadFile(ini), text);
  EXPECT_EQ(LoadPrefs(ini), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1) << "no temporary file left";
}

// The program's preferences file in the shapes a user's folder may give
// it. A link is written through and stays a link; what cannot be read is
// said at start-up, the window starts on its defaults, and the file is left
// as it is when the window closes; what cannot be written is said once,
// when the window closes.
class PrefsFile : public apptest::MainWindowTest {
 protected:
  std::string Ini() const { return (dir / "tavrel.ini").string(); }
  // The file a user left: the second devices, and the history drawn in lines.
  static constexpr const char* kMine =
      "; mine\n[AudioDevices]\nInDevice=Mic B\nInDeviceLine=Aux\nOutDevice=Out B\n[Misc]\nWaveFormFill=0\n";
  void PutMine(const fs::path& p) {
    fs::create_directories(p.parent_path());
    WriteFile(p, kMine);
  }
  // Every file below the test's folder, with what a link leads to.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
      const std::string name = e.path().lexically_relative(dir).string();
      files[name] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : e.is_directory() ? "/" : "";
    }
    return files;
  }
};

// Saved devices that are gone select nothing; the audio keeps the first
// devices chosen when the lists were filled, and a saved line of a device
// that is gone is not restored either.
TEST_F(PrefsFile, SavedDevicesThatAreGoneLeaveTheFirstDevicesInUse) {
  WriteFile(Ini(), "[AudioDevices]\nInDevice=Gone in\nInDeviceLine=Aux\nOutDevice=Gone out\n");
  Create();
  EXPECT_EQ(fm->SavedPrefs, (TUserPrefs{"Gone in", "Aux", "Gone out", true}));
  EXPECT_EQ(fm->lstInDevices->ItemIndex(), -1);
  EXPECT_EQ(fm->lstOutDevices->ItemIndex(), -1);
  EXPECT_EQ(fm->ALAudioIn1->Device()->DeviceName(), "Mic A");
  EXPECT_EQ(fm->ALAudioOut1->Device()->DeviceName(), "Out A");
  EXPECT_TRUE(fm->ALAudioIn1->Enabled());
  EXPECT_EQ(errors.str(), "");
}

TEST_F(PrefsFile, ALinkIsWrittenThroughAndWhatCannotBeUsedIsSaidAndLeftAsItIs) {
  const TUserPrefs defaults{}, saved{"Mic B", "Aux", "Out B", false};
  // Before each close the user picks the first output device.
  const std::string mine = kMine;
  std::string picked = mine;
  picked.replace(picked.find("Out B"), 5, "Out A");
  const std::string firstRun = "[AudioDevices]\nInDevice=Mic A\nInDeviceLine=\nOutDevice=Out A\n";
  const std::string ini = Ini();
  auto unread = [&](const std::string& why) {
    return "Tavrel: Cannot read the INI file " + ini + ": " + why + "; the preferences start on their defaults\n";
  };
  auto unsavedUnread = [&](const std::string& why) {
    return "Tavrel: Cannot read the INI file " + ini + ": " + why +
           " (left as it is, nothing saved); the choices of this run are not kept\n";
  };
  const fs::path dots = dir / "dots", real = dir / "real";
  struct Case {
    const char* what;
    std::function<void()> make;
    TUserPrefs read;                          // as the window starts
    std::string said;                         // on standard error by then
    std::string saidAtClose;                  // and when the window closes
    std::map<std::string, std::string> tree;  // every file after the close
    std::function<void()> check;              // what the files hold
  };
  const Case cases[] = {
      {"a symbolic link",
       [&] {
         PutMine(real / "tavrel.ini");
         fs::create_symlink(real / "tavrel.ini", ini);
       },
       saved,
       "",
       "",
       {{"tavrel.ini", "-> " + (real / "tavrel.ini").string()}, {"real", "/"}, {"real/tavrel.ini", ""}},
       [&] { EXPECT_EQ(ReadFile(real / "tavrel.ini"), picked); }},
      // Each relative target is read from its own link's folder.
      {"a chain of relative links",
       [&] {
         PutMine(real / "tavrel.ini");
         fs::create_directories(dots);
         fs::create_symlink("../real/tavrel.ini", dots / "tavrel.ini");
         fs::create_symlink("dots/tavrel.ini", ini);
       },
       saved,
       "",
       "",
       {{"tavrel.ini", "-> dots/tavrel.ini"},
        {"dots", "/"},
        {"dots/tavrel.ini", "-> ../real/tavrel.ini"},
        {"real", "/"},
        {"real/tavrel.ini", ""}},
       [&] { EXPECT_EQ(ReadFile(real / "tavrel.ini"), picked); }},
      {"a dangling link",
       [&] {
         fs::create_directories(real);
         fs::create_symlink("real/tavrel.ini", ini);
       },
       defaults,
       "",
       "",
       {{"tavrel.ini", "-> real/tavrel.ini"}, {"real", "/"}, {"real/tavrel.ini", ""}},
       [&] { EXPECT_EQ(ReadFile(real / "tavrel.ini"), firstRun); }},
      {"a link into a folder that is not there",
       [&] { fs::create_symlink("gone/tavrel.ini", ini); },
       defaults,
       "",
       "Tavrel: Cannot write the INI file " + ini + " (a link to " + (dir / "gone/tavrel.ini").string() +
           "): No such file or directory; the choices of this run are not kept\n",
       {{"tavrel.ini", "-> gone/tavrel.ini"}},
       [] {}},
      {"a named pipe",
       [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0); },
       defaults,
       unread("not a regular file"),
       unsavedUnread("not a regular file"),
       {{"tavrel.ini", ""}},
       [&] { EXPECT_TRUE(fs::is_fifo(ini)); }},
      {"a link to /dev/zero",
       [&] { fs::create_symlink("/dev/zero", ini); },
       defaults,
       unread("not a regular file"),
       unsavedUnread("not a regular file"),
       {{"tavrel.ini", "-> /dev/zero"}},
       [] {}},
      {"a 50 MB file",
       [&] {
         PutMine(ini);
         fs::resize_file(ini, 50'000'000);
       },
       defaults,
       unread("larger than 1 MiB"),
       unsavedUnread("larger than 1 MiB"),
       {{"tavrel.ini", ""}},
       [&] {
         EXPECT_EQ(fs::file_size(ini), 50'000'000u);
         EXPECT_EQ(ReadFile(ini).substr(0, mine.size()), mine);
       }},
      {"a directory",
       [&] {
         fs::create_directory(ini);
         PutMine(dir / "tavrel.ini" / "inside");
       },
       defaults,
       unread("Is a directory"),
       unsavedUnread("Is a directory"),
       {{"tavrel.ini", "/"}, {"tavrel.ini/inside", ""}},
       [&] { EXPECT_EQ(ReadFile(dir / "tavrel.ini" / "inside"), mine); }},
      {"an unreadable file",
       [&] {
         PutMine(ini);
         fs::permissions(ini, fs::perms::none);
       },
       defaults,
       unread("Permission denied"),
       unsavedUnread("Permission denied"),
       {{"tavrel.ini", ""}},
       [&] {
         EXPECT_EQ(fs::status(ini).permissions(), fs::perms::none);
         fs::permissions(ini, fs::perms::owner_read);
         EXPECT_EQ(ReadFile(ini), mine);
       }},
      // Read as it is; its folder would let the save replace it, its mode does not.
      {"a read-only file",
       [&] {
         PutMine(ini);
         fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       saved,
       "",
       "Tavrel: Cannot write the INI file " + ini + ": Permission denied; the choices of this run are not kept\n",
       {{"tavrel.ini", ""}},
       [&] {
         EXPECT_EQ(fs::status(ini).permissions(),
                   fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         EXPECT_EQ(ReadFile(ini), mine);
       }},
      // Read as it is; only the save fails.
      {"a read-only folder",
       [&] {
         PutMine(ini);
         fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
       },
       saved,
       "",
       "Tavrel: Cannot write the INI file " + ini + ": Permission denied; the choices of this run are not kept\n",
       {{"tavrel.ini", ""}},
       [&] { EXPECT_EQ(ReadFile(ini), mine); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    c.make();
    errors.str("");
    {
      // Root too: CI runs as root, whom a file's mode does not stop.
      test::WithoutFileOverride asAnyone;
      ASSERT_TRUE(asAnyone.Holds()) << "this thread would read and write files whatever their mode";
      Create();
      EXPECT_EQ(fm->SavedPrefs, c.read);
      EXPECT_EQ(fm->Series1->Visible(), c.read.WaveFormFill);
      EXPECT_EQ(errors.str(), c.said);
      fm->lstOutDevices->SetItemIndex(0);
      fm->lstOutDevicesChange(fm->lstOutDevices);
      bool can = false;
      fm->FormCloseQuery(fm, can);
      EXPECT_TRUE(can);
      EXPECT_EQ(errors.str(), c.said + c.saidAtClose);
      fm->Destroy();
      fm = nullptr;
    }
    fs::permissions(dir, fs::perms::owner_all);
    // Nothing else made (no temporary left), nothing taken away.
    EXPECT_EQ(Tree(), c.tree);
    c.check();
  }
}

}  // namespace
}  // namespace tavrel
