/*
 * Tests TIniFile and TRegistryIniFile against real files in a private temporary folder: how
 * entries are parsed and defaulted, how a write edits the file in place, and what a save does with
 * links, modes and files it cannot read. IniFileTest gives each test a fresh folder holding the
 * path tavrel.ini, plus helpers to write, read and list it. Every write is checked on disk right
 * after the call, so each WriteString or WriteInteger is expected to save at once. RegistryTest
 * adds saving and restoring of the environment variables that decide where registry keys are kept.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/exceptions.h"
#include "platform/inifiles.h"
#include "platform/tests/without_file_override.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, so tests cannot see one another's files, and Files() can prove
// that a save left no temporary behind.
class IniFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the string's own buffer must be passed; on failure
    // the ASSERT ends SetUp before dir_ is set.
    std::string tmpl = (fs::temp_directory_path() / "tavrel-ini-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "tavrel.ini").string();
  }
  // Removes everything a test made, including links, folders and pipes.
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode, so the \r\n and byte order mark that some tests write reach the file unchanged.
  void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string Get() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Gives names only, in no particular order; callers compare with ElementsAre only when a single
  // file is expected.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
  std::string path_;
};

// Traced from the expectations: the byte order mark and \r\n are skipped, spaces around key and
// value are trimmed, lines without a key are ignored, and the first copy of a key wins. "[Misc"
// without its bracket still opens Misc, and "[audiodevices]" adds to the earlier AudioDevices
// section.
TEST_F(IniFileTest, ReadsWhatItCanAndDefaultsTheRest) {
  Put("\xEF\xBB\xBF"
      "top=above any section\r\n"
      "; comment=not a key\r\n"
      "[AudioDevices]\r\n"
      "  InDevice = USB Audio  \r\n"
      "garbage line without equals\n"
      "=no key\n"
      "indevice=second copy\n"
      "[Misc\n"
      "WaveFormFill=0\n"
      "[audiodevices]\n"
      "OutDevice=HDA\n");
  TIniFile ini(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"AudioDevices", "InDevice", "USB Audio"}, {"AUDIODEVICES", "indevice", "USB Audio"},
      {"AudioDevices", "OutDevice", "HDA"},      {"Misc", "WaveFormFill", "0"},
      {"AudioDevices", "WaveFormFill", "def"},   {"AudioDevices", "; comment", "def"},
      {"", "top", "above any section"},          {"Nothing", "InDevice", "def"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "def"), c.expected);
  }
  // A stored 0 reads as false even though the default is true.
  EXPECT_FALSE(ini.ReadBool("Misc", "WaveFormFill", true));
  EXPECT_TRUE(ini.SectionExists("misc"));
  EXPECT_TRUE(ini.ValueExists("audiodevices", "OUTDEVICE"));
  TStringList list;
  // Keys keep the spelling they were first read with; "top", which comes before any section, is
  // not listed under any named section.
  ini.ReadSection("AudioDevices", list);
  EXPECT_EQ(list.Text(), "InDevice\nOutDevice\n");
  // The unnamed section of "top" is not counted as a section.
  ini.ReadSections(list);
  EXPECT_EQ(list.Text(), "AudioDevices\nMisc\n");
  ini.ReadSectionValues("AudioDevices", list);
  EXPECT_EQ(list.Text(), "InDevice=USB Audio\nOutDevice=HDA\n");

  // A file that does not exist reads as defaults and raises no error.
  TIniFile missing((dir_ / "none.ini").string());
  EXPECT_EQ(missing.ReadString("AudioDevices", "InDevice", "x"), "x");
  EXPECT_TRUE(missing.ReadBool("Misc", "WaveFormFill", true));
}

TEST_F(IniFileTest, IntegersAndBooleans) {
  // The default of 42 shows each value that is rejected: trailing text, a doubled sign, an empty
  // value, and h, which does not fit in 32 bits. $FFFFFFFF is read as 32 bits and wraps to -1, and
  // a leading + is accepted.
  Put("[N]\na=12\nb=-7\nc=$1F\nd=0x10\ne=$FFFFFFFF\nf=abc\ng=12abc\nh=99999999999\ni=\nj=+3\nk=--1\nl=2\n");
  TIniFile ini(path_);
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"a", 12}, {"b", -7}, {"c", 31}, {"d", 16}, {"e", -1}, {"f", 42},
               {"g", 42}, {"h", 42}, {"i", 42}, {"j", 3},  {"k", 42}, {"zz", 42}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ini.ReadInteger("N", c.key, 42), c.expected);
  }
  // Any integer other than zero is true: here 2.
  EXPECT_TRUE(ini.ReadBool("N", "l", false));
  EXPECT_FALSE(ini.ReadBool("N", "f", false));  // not a number: the default
  EXPECT_TRUE(ini.ReadBool("N", "f", true));
}

// A write changes only the lines it must; comments, blank lines and lines without an equals sign
// stay where they were.
TEST_F(IniFileTest, WritingKeepsEverythingElse) {
  Put("; preferences\n"
      "[AudioDevices]\n"
      "InDevice = Old\n"
      "odd line\n"
      "\n"
      "[Misc]\n"
      "WaveFormFill=0\n");
  TIniFile ini(path_);
  // The section and key match case-insensitively, and the line is rewritten with the spelling
  // passed here, as the expected INDEVICE shows.
  ini.WriteString("audiodevices", "INDEVICE", "USB Audio");
  // A new key goes after the section's last entry, ahead of "odd line" and the blank line.
  ini.WriteString("AudioDevices", "OutDevice", "HDA");
  // A new section is added at the end, after a blank line.
  ini.WriteInteger("Bar1PANELS", "COUNT", 2);
  ini.WriteBool("Misc", "Flag", true);
  EXPECT_EQ(Get(), "; preferences\n"
                   "[AudioDevices]\n"
                   "INDEVICE=USB Audio\n"
                   "OutDevice=HDA\n"
                   "odd line\n"
                   "\n"
                   "[Misc]\n"
                   "WaveFormFill=0\n"
                   "Flag=1\n"
                   "\n"
                   "[Bar1PANELS]\n"
                   "COUNT=2\n");
  EXPECT_EQ(ini.ReadString("AudioDevices", "InDevice", ""), "USB Audio");
  // The key was saved as Flag; the lowercase name still finds it.
  ini.DeleteKey("misc", "flag");
  ini.EraseSection("AUDIODEVICES");
  // Erasing a section also removes the lines that are not entries and the blank line inside it.
  // The comment before the first section is kept.
  EXPECT_EQ(Get(), "; preferences\n[Misc]\nWaveFormFill=0\n\n[Bar1PANELS]\nCOUNT=2\n");
  EXPECT_FALSE(ini.SectionExists("AudioDevices"));
  EXPECT_THAT(Files(), testing::ElementsAre("tavrel.ini"));
}

TEST_F(IniFileTest, AByteOrderMarkStaysAtTheFront) {
  Put("\xEF\xBB\xBF[S]\r\nk=v\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
  ini.WriteString("S", "k", "w");
  // The mark survives the rewrite, but every line ending becomes \n.
  EXPECT_EQ(Get(), "\xEF\xBB\xBF[S]\nk=w\n");
}

TEST_F(IniFileTest, EachWriteKeepsWhatAnotherWriterSaved) {
  // Both objects load the file before either one writes.
  TIniFile first(path_), second(path_);
  first.WriteString("AudioDevices", "InDevice", "A");
  // B is saved without losing A, which only `first` wrote, so a save must start from the file on
  // disk and not from what `second` loaded.
  second.WriteString("AudioDevices", "OutDevice", "B");
  TIniFile check(path_);
  EXPECT_EQ(check.ReadString("AudioDevices", "InDevice", ""), "A");
  EXPECT_EQ(check.ReadString("AudioDevices", "OutDevice", ""), "B");
}

// Each bad entry is one the file could not read back as written: a line break, an equals sign in a
// key, a bracket in a section or at the start of a key, an empty name, padding that reading trims,
// or a stray \r.
TEST_F(IniFileTest, FailedSaveOrUnwritableEntryChangesNothing) {
  Put("[S]\nk=v\n");
  TIniFile ini(path_);
  struct Case {
    const char *section, *key, *value;
  } bad[] = {{"S", "k", "two\nlines"}, {"S", "a=b", "v"}, {"x]y", "k", "v"},     {"S", "", "v"},
             {"", "k", "v"},           {"S", "[k", "v"},  {"S", "k", " padded"}, {"S", "k\r", "v"}};
  for (auto& c : bad) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException);
  }
  // A rejected write touches neither the file nor what the object holds.
  EXPECT_EQ(Get(), "[S]\nk=v\n");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "v");

  // A save does not create missing parent folders.
  TIniFile nowhere((dir_ / "missing" / "x.ini").string());
  EXPECT_THROW(nowhere.WriteString("S", "k", "v"), EIniFileException);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  // A folder where the file should be: the rename fails, no temporary is left.
  fs::create_directory(dir_ / "taken.ini");
  TIniFile blocked((dir_ / "taken.ini").string());
  EXPECT_THROW(blocked.WriteString("S", "k", "v"), EIniFileException);
  // A failed rename leaves only the files that were already there.
  EXPECT_THAT(Files(), testing::UnorderedElementsAre("tavrel.ini", "taken.ini"));
}

// A preferences file that is there but cannot be read reads as defaults,
// says why, and is never replaced by a save of the one entry written.
TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
  const std::string kept = "[AudioDevices]\nInDevice=USB Audio\nOutDevice=HDA\n[Misc]\nWaveFormFill=0\n";
  // resize_file pads the text with zero bytes, so the file reaches an exact size and still begins
  // with readable entries.
  auto keptThenZeros = [&](const std::string& p, size_t size) {
    std::ofstream(p) << kept;
    fs::resize_file(p, size);
  };
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;  // turns the path into what cannot be read
    const char* reason;
  };
  // Each case names the errno text or the loader's own reason that both LoadError and the write's
  // exception must contain.
  const Case cases[] = {
      {"no permission to read",
       [&](const std::string& p) {
         std::ofstream(p) << kept;
         fs::permissions(p, fs::perms::none);
       },
       "Permission denied"},
      {"a folder in its place", [](const std::string& p) { fs::create_directory(p); }, "Is a directory"},
      {"a link that leads nowhere but to itself", [](const std::string& p) { fs::create_symlink(p, p); },
       "Too many levels of symbolic links"},
      // Opened without waiting for a writer, and never read.
      {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "not a regular file"},
      // Endless: read whole, it ended the program for want of memory.
      {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
      {"one byte too large", [&](const std::string& p) { keptThenZeros(p, kMaxIniFileSize + 1); }, "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case uses its own path, so one case's leftovers cannot change another.
    const std::string path = (dir_ / (std::string(c.what) + ".ini")).string();
    c.make(path);
    // symlink_status describes the link itself and not its target, so the later checks prove the
    // link was not replaced.
    const fs::file_status made = fs::symlink_status(path);
    // The size is recorded only for regular files; the other cases have no content to compare.
    const uintmax_t size = fs::is_regular_file(made) ? fs::file_size(path) : 0;
    {
      // Without this, a privileged run could read the file with no permissions and the permission
      // case would not fail as expected.
      test::WithoutFileOverride asAnyone;
      ASSERT_TRUE(asAnyone.Holds()) << "this thread would read the file whatever its mode";
      TIniFile ini(path);
      EXPECT_THAT(ini.LoadError(), testing::HasSubstr(c.reason));
      EXPECT_THAT(ini.LoadError(), testing::HasSubstr(path));
      EXPECT_EQ(ini.ReadString("AudioDevices", "InDevice", "none"), "none");
      EXPECT_EQ(ini.ReadBool("Misc", "WaveFormFill", true), true);
      // WriteString must throw. Reaching the next line means the file was overwritten.
      try {
        ini.WriteString("AudioDevices", "InDevice", "Mic");
        ADD_FAILURE() << "saved over a file it could not read";
      } catch (const EIniFileException& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(c.reason));
      }
    }
    // Left exactly as it was, with no temporary beside it.
    EXPECT_EQ(fs::symlink_status(path).type(), made.type());
    // Reading the file back, even to check it, must not be allowed to change its mode.
    EXPECT_EQ(fs::symlink_status(path).permissions(), made.permissions());
    if (fs::is_regular_file(made)) {
      // The mode is raised only after the check above, so the bytes can be compared in the
      // permission case.
      fs::permissions(path, fs::perms::owner_read);
      EXPECT_EQ(fs::file_size(path), size);
      std::ifstream in(path);
      std::string head(kept.size(), '\0');
      in.read(head.data(), std::streamsize(head.size()));
      EXPECT_EQ(head, kept);
    }
  }
  // One path per case and nothing else: no temporary file was left beside any of them.
  EXPECT_EQ(Files().size(), std::size(cases)) << "no temporary file left";
  // One byte less is a settings file still.
  keptThenZeros(path_, kMaxIniFileSize);
  // kMaxIniFileSize itself is accepted, so the limit includes its own value.
  TIniFile largest(path_);
  EXPECT_EQ(largest.LoadError(), "");
  EXPECT_EQ(largest.ReadString("AudioDevices", "InDevice", ""), "USB Audio");
  // A missing file is no failure: it is simply empty, and the first save makes it.
  TIniFile fresh((dir_ / "fresh.ini").string());
  // A file that does not exist gives no load error.
  EXPECT_EQ(fresh.LoadError(), "");
  fresh.WriteString("S", "k", "v");
  EXPECT_EQ(TIniFile((dir_ / "fresh.ini").string()).ReadString("S", "k", ""), "v");
}

// A settings file kept elsewhere and linked in (a set of dotfiles): the
// save replaces the file at the end of the links, and each link stays a
// link to where it led.
TEST_F(IniFileTest, SavesGoThroughSymbolicLinks) {
  // dots holds intermediate links and real holds the file they lead to; both are rebuilt for every
  // case.
  const fs::path dots = dir_ / "dots", real = dir_ / "real";
  struct Case {
    const char* what;
    std::vector<std::pair<fs::path, fs::path>> links;  // link, what it holds
    fs::path file;                                     // where the entries end up
    bool there;                                        // the file is there before the save
  };
  const Case cases[] = {
      {"a link to another folder", {{path_, real / "tavrel.ini"}}, real / "tavrel.ini", true},
      {"a relative link", {{path_, "real/tavrel.ini"}}, real / "tavrel.ini", true},
      // Each relative target is read from its own link's folder: from the
      // first link's, this one would lead to dir_/../real.
      {"a chain of relative links",
       {{path_, "dots/second.ini"}, {dots / "second.ini", "../real/tavrel.ini"}},
       real / "tavrel.ini",
       true},
      {"a link to a link to another folder",
       {{path_, dots / "second.ini"}, {dots / "second.ini", real / "tavrel.ini"}},
       real / "tavrel.ini",
       true},
      // The first save makes the file where the link says it is.
      {"a link that leads nowhere yet", {{path_, "real/new.ini"}}, real / "new.ini", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting each case from empty folders keeps one case's target from being counted in the
    // next.
    for (const fs::path& d : {dots, real}) {
      fs::remove_all(d);
      fs::create_directories(d);
    }
    // Removes the previous case's link, so create_symlink below can make it again.
    fs::remove(path_);
    if (c.there) {
      std::ofstream(c.file) << "; mine\n[S]\nk=old\nother=kept\n";
      // 0640, chosen because it differs from the default mode a new file gets, so keeping the mode
      // can be told apart from resetting it.
      fs::permissions(c.file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    for (const auto& [link, to] : c.links) fs::create_symlink(to, link);

    TIniFile ini(path_);
    EXPECT_EQ(ini.LoadError(), "");
    EXPECT_EQ(ini.ReadString("S", "k", "none"), c.there ? "old" : "none");
    ini.WriteString("S", "k", "new");

    // Every link in the chain must still hold its original target text, relative targets included.
    for (const auto& [link, to] : c.links) {
      std::error_code notALink;
      EXPECT_EQ(fs::read_symlink(link, notALink), to) << link << " " << notALink.message();
    }
    std::ifstream in(c.file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              c.there ? "; mine\n[S]\nk=new\nother=kept\n" : "[S]\nk=new\n");
    // The linked file keeps its mode; a new one gets the usual 644.
    EXPECT_EQ(fs::status(c.file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                    (c.there ? fs::perms::none : fs::perms::others_read));
    // A fresh object reads the new value back through the links.
    EXPECT_EQ(TIniFile(path_).ReadString("S", "k", ""), "new");
    size_t files = 0;
    // The count includes links but not folders: one link per entry in c.links, plus the real file.
    for (auto& e : fs::recursive_directory_iterator(dir_)) files += !e.is_directory();
    EXPECT_EQ(files, c.links.size() + 1) << "no temporary file left";
  }

  // A link into a folder that is not there: nothing made, the link kept.
  fs::remove(path_);
  // Removed so that the file count of the cases above does not matter here and only the new
  // dangling link remains.
  fs::remove(dots / "second.ini");
  fs::create_symlink("gone/tavrel.ini", path_);
  TIniFile nowhere(path_);
  EXPECT_EQ(nowhere.LoadError(), "");
  try {
    nowhere.WriteString("S", "k", "v");
    ADD_FAILURE() << "saved into a folder that is not there";
  } catch (const EIniFileException& e) {
    // The message gives both the path that was opened and the absolute target, which is resolved
    // from the link's own folder.
    EXPECT_STREQ(e.what(), ("Cannot write the INI file " + path_ + " (a link to " +
                            (dir_ / "gone/tavrel.ini").string() + "): No such file or directory")
                               .c_str());
  }
  EXPECT_EQ(fs::read_symlink(path_), "gone/tavrel.ini");
  EXPECT_FALSE(fs::exists(dir_ / "gone"));
}

TEST_F(IniFileTest, SaveKeepsTheFileMode) {
  Put("[S]\nk=v\n");
  // 0640, so a save that falls back to the default mode would show up.
  ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
  TIniFile(path_).WriteString("S", "k", "w");
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A file its owner made read-only keeps what it holds, though its folder
// would let the save's rename replace it: for root too, whom the mode does
// not keep from writing. A file its owner may write is saved, its mode kept.
TEST_F(IniFileTest, AReadOnlyFileIsNeverReplaced) {
  const std::string mine = "; mine\n[AudioDevices]\nInDevice=USB Audio\n";
  struct Case {
    mode_t mode;
    bool heldToModes;  // root gives up what lets it write whatever the mode
    bool saved;
  };
  // 0555 has execute bits but no write bit and is still refused. The cases held to modes check
  // that refusing does not depend on the file mode alone stopping a write.
  const Case cases[] = {
      {0444, false, false}, {0444, true, false}, {0400, false, false}, {0400, true, false},
      {0555, false, false}, {0644, false, true}, {0644, true, true},   {0600, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "mode 0" << c.mode << (c.heldToModes ? ", held to modes" : ""));
    fs::remove(path_);
    Put(mine);
    // Put made the file with a writable mode; the mode under test is set afterwards.
    ASSERT_EQ(::chmod(path_.c_str(), c.mode), 0);
    struct stat before;
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);
    std::string error;
    {
      // Left empty when a case should run with the thread's usual rights.
      std::optional<test::WithoutFileOverride> asAnyone;
      if (c.heldToModes) {
        asAnyone.emplace();
        ASSERT_TRUE(asAnyone->Holds()) << "this thread would write the file whatever its mode";
      }
      TIniFile ini(path_);
      try {
        ini.WriteString("AudioDevices", "InDevice", "Mic");
      } catch (const EIniFileException& e) {
        error = e.what();
      }
      EXPECT_EQ(ini.ReadString("AudioDevices", "InDevice", ""), c.saved ? "Mic" : "USB Audio");
    }
    struct stat after;
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    // The full 07777 mask checks that no special bits were added either.
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    // Makes the file readable and writable again, so Get can read it and the next case can remove
    // it.
    ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
    if (c.saved) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(Get(), "; mine\n[AudioDevices]\nInDevice=Mic\n");
    } else {
      EXPECT_EQ(error, "Cannot write the INI file " + path_ + ": Permission denied");
      // The same inode proves no rename swapped in a new file with the old contents.
      EXPECT_EQ(after.st_ino, before.st_ino) << "replaced by another file";
      EXPECT_EQ(Get(), mine);
    }
    EXPECT_THAT(Files(), testing::ElementsAre("tavrel.ini")) << "no temporary file left";
  }
}

// Registry keys become files in folders taken from XDG_CONFIG_HOME and HOME, so each test must put
// both back as they were.
class RegistryTest : public IniFileTest {
 protected:
  // nullopt records that the variable was unset, so TearDown can unset it again.
  void SetUp() override {
    IniFileTest::SetUp();
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
      saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
  }
  void TearDown() override {
    // Restored before the base TearDown removes the folder these variables may point to.
    for (auto& [name, value] : saved_) value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    IniFileTest::TearDown();
  }
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(RegistryTest, KeysAreIniFilesInTheConfigurationFolder) {
  ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  {
    // Backslashes separate the path parts; the leading one adds no empty part, as the file path
    // checked below shows.
    TRegistryIniFile reg("\\Software\\Tavrel\\Panels");
    reg.WriteInteger("Bar1PANELS", "COUNT", 2);
    reg.WriteString("Bar1PANEL1", "NAME", "ToolPanel1");
  }
  // Under XDG_CONFIG_HOME, a key path becomes tavrel/ followed by its parts, with .ini added to
  // the last part.
  auto file = dir_ / "tavrel" / "Software" / "Tavrel" / "Panels.ini";
  ASSERT_TRUE(fs::exists(file));
  // Forward slashes name the same key as backslashes.
  TRegistryIniFile again("Software/Tavrel/Panels");
  EXPECT_EQ(again.FileName(), file.string());
  EXPECT_EQ(again.ReadString("Bar1PANELS", "COUNT", ""), "2");
  EXPECT_EQ(again.ReadInteger("bar1panels", "count", 0), 2);
  EXPECT_EQ(again.ReadString("Bar1PANEL1", "NAME", ""), "ToolPanel1");

  // Each bad path would name no file or could leave the folder: an empty path, only a separator,
  // "..", an empty part, or ".".
  for (const char* bad : {"", "\\", "Software\\..\\..\\etc", "a\\\\b", "a/./b"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TRegistryIniFile{bad}, EIniFileException);
  }

  ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
  ::setenv("HOME", dir_.c_str(), 1);
  // A relative XDG_CONFIG_HOME is ignored, and the folder falls back to $HOME/.config/tavrel.
  EXPECT_EQ(TRegistryIniFile::ConfigFolder(), dir_.string() + "/.config/tavrel");
  ::unsetenv("XDG_CONFIG_HOME");
  // The same fallback applies when XDG_CONFIG_HOME is unset.
  EXPECT_EQ(TRegistryIniFile::KeyFileName("Software\\X"), dir_.string() + "/.config/tavrel/Software/X.ini");
}

}  // namespace
}  // namespace tavrel
