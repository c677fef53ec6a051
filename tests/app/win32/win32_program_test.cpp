// The shipped program, started as a user starts it, watched and driven through Win32 from outside.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <iostream>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "app/win32/control_ids.h"
#include "app/win32/single_instance.h"
#include "app/win32/wide.h"
#include "config/deployment_config.h"
#include "settings/registry_store.h"
#include "settings/settings_io.h"
#include "support/environment.h"
#include "support/files.h"
#include "open_box.h"

namespace {

using namespace std::chrono_literals;

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Brannoway Remote Connector";
constexpr char kLoopbackConfig[] = R"({
  "entry_points": ["127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "localhost"],
  "excluded_entry_point": "127.0.0.2",
  "reference_host": "127.0.0.8",
  "update_server": "http://127.0.0.1:1"
})";

// The programs the running test has started. A crash (an exit code that is an exception code) ends
// a wait at once: waiting out every bound after a crash would add up to the runner's limit.
std::vector<HANDLE>& Started() {
  static std::vector<HANDLE> started;
  return started;
}

// Wine 8's own loader fails an assertion now and then as winhttp.dll attaches in a program that
// the planting test gives the native-first override (loader.c: "dep->dependency_from == node"),
// while another of the program's threads uses the loader. Our program never raises this code; the
// planting test, which alone meets it, says so and skips instead of failing.
constexpr DWORD kWineAssertion = 0x80000101;
bool wine_assertion_expected = false;
bool wine_asserted = false;

bool CrashReported() {
  static std::vector<HANDLE> told;
  for (HANDLE process : Started()) {
    DWORD code = STILL_ACTIVE;
    if (!GetExitCodeProcess(process, &code) || code == STILL_ACTIVE || code < 0x80000000u) continue;
    if (std::find(told.begin(), told.end(), process) == told.end()) {
      told.push_back(process);
      if (code == kWineAssertion && wine_assertion_expected) {
        wine_asserted = true;
      } else {
        ADD_FAILURE() << "a started program crashed with exception 0x" << std::hex << code;
      }
    }
    return true;
  }
  return false;
}

// Polls until the condition holds (a generous bound, never a timing check).
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::seconds bound = 120s) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline || CrashReported()) return pred();
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

struct Process {
  PROCESS_INFORMATION pi{};
  ~Process() {
    if (!pi.hProcess) return;
    std::erase(Started(), pi.hProcess);
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 9);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  DWORD Id() const { return pi.dwProcessId; }
  // The exit code once the process has ended, or STILL_ACTIVE.
  DWORD WaitExit(std::chrono::seconds bound = 120s) const {
    WaitForSingleObject(pi.hProcess, static_cast<DWORD>(std::chrono::milliseconds(bound).count()));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
  }
};

// The first top-level window for which `match` holds, or null.
HWND FindTopLevelWindow(const std::function<bool(HWND)>& match) {
  struct Search {
    const std::function<bool(HWND)>& match;
    HWND found;
  } search{match, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (!s->match(w)) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ShownWindowOf(DWORD pid) {
  return FindTopLevelWindow([pid](HWND w) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    wchar_t cls[128] = {};
    GetClassNameW(w, cls, 128);
    return owner == pid && IsWindowVisible(w) && std::wstring(cls).rfind(L"BrannowayConnector.brc-", 0) == 0;
  });
}

// A message box the program shows over its window.
HWND OwnedBox(HWND main) {
  return FindTopLevelWindow([main](HWND w) { return GetWindow(w, GW_OWNER) == main && IsWindowVisible(w); });
}

HWND ControlOf(HWND main, ControlId id) {
  return GetDlgItem(GetDlgItem(main, kFirstPageCommand + static_cast<int>(LayoutOf(id).page)), CommandOf(id));
}

// Every message sent to the program has a bound: a program that stops answering fails the test
// with the message it left unanswered, instead of holding the test until the runner's limit.
LRESULT Send(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(w, message, wp, lp, SMTO_NORMAL, 60000, &result)) {
    ADD_FAILURE() << "the program left message 0x" << std::hex << message << " unanswered for 60 s (error "
                  << std::dec << GetLastError() << ")";
  }
  return static_cast<LRESULT>(result);
}

std::wstring TextOf(HWND w) {
  wchar_t buffer[512] = {};
  Send(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// A key in a closed drop-down list moves its selection, as the user's arrow keys do; the list
// reports the change itself.
void Press(HWND main, ControlId id, WPARAM key) { Send(ControlOf(main, id), WM_KEYDOWN, key, 1); }

// Keys as the keyboard delivers them to a box.
void Type(HWND box, const std::wstring& text) {
  for (wchar_t c : text) PostMessageW(box, WM_CHAR, c, 1);
}

// Types a password and a user name, and waits until the window has them.
bool TypeCredentials(HWND main, const std::wstring& user, const std::wstring& password) {
  Type(ControlOf(main, ControlId::ePassword), password);
  Type(ControlOf(main, ControlId::eUser), user);
  return WaitFor([&] { return TextOf(ControlOf(main, ControlId::eUser)) == user; });
}

// Whether another process holds the named mutex.
bool HeldElsewhere(const std::wstring& name) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, name.c_str());
  if (!mutex) return false;
  const DWORD wait = WaitForSingleObject(mutex, 0);
  if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return wait == WAIT_TIMEOUT;
}

std::filesystem::path LocalAppData() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  return folder;
}

std::filesystem::path SystemFolder() {
  wchar_t folder[MAX_PATH] = {};
  return std::wstring(folder, GetSystemDirectoryW(folder, MAX_PATH));
}

std::filesystem::path SystemMstsc() { return SystemFolder() / "mstsc.exe"; }

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
  return s;
}

bool InSystemFolder(const std::filesystem::path& file) {
  return CompareStringOrdinal(file.parent_path().c_str(), -1, SystemFolder().c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The full paths of the DLLs the process has loaded, as a debugger lists them.
std::vector<std::filesystem::path> LoadedModules(DWORD pid) {
  std::vector<std::filesystem::path> paths;
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (!process) return paths;
  std::vector<HMODULE> modules(1024);
  DWORD needed = 0;
  if (EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                           LIST_MODULES_ALL)) {
    modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
    for (HMODULE m : modules) {
      wchar_t path[MAX_PATH * 2] = {};
      const DWORD n = GetModuleFileNameExW(process, m, path, static_cast<DWORD>(std::size(path)));
      if (n > 0) paths.emplace_back(std::wstring(path, n));
    }
  }
  CloseHandle(process);
  return paths;
}

// Those of the loaded DLLs whose file name is `name` (e.g. L"winhttp.dll").
std::vector<std::filesystem::path> LoadedAs(DWORD pid, const std::wstring& name) {
  std::vector<std::filesystem::path> found;
  for (const std::filesystem::path& p : LoadedModules(pid)) {
    if (Lower(p.filename().wstring()) == Lower(name)) found.push_back(p);
  }
  return found;
}

std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::wstring Unprotect(const std::vector<std::uint8_t>& blob) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), const_cast<BYTE*>(blob.data())};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return L"<not unprotected>";
  std::wstring text(reinterpret_cast<const wchar_t*>(out.pbData), out.cbData / sizeof(wchar_t));
  LocalFree(out.pbData);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// The program installed in a folder of its own with a loopback configuration, a user's registry
// without the connector's key, and a working folder holding a planted mstsc.exe.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    std::filesystem::create_directories(install_);
    std::filesystem::copy_file(CONNECTOR_EXE, Executable());
    WriteText(install_ / "connector.json", kLoopbackConfig);
    std::filesystem::create_directories(work_);
    std::filesystem::copy_file(RECORD_CLIENT_PATH, work_ / "mstsc.exe");
    env_.Set("CONNECTOR_RECORD_FILE", Utf8((dir_.path() / "planted-ran.txt").wstring()));
    env_.Set("CONNECTOR_MSTSC_RECORD_FILE", Utf8(Record().wstring()));
  }
  ~ProgramTest() override {
    std::error_code ec;
    std::filesystem::remove(SystemMstsc(), ec);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
  }

  std::filesystem::path Executable() const { return install_ / "brannoway-connector.exe"; }
  std::filesystem::path Record() const { return dir_.path() / "mstsc-command-line.txt"; }

  std::unique_ptr<Process> Start(const std::filesystem::path& exe) {
    auto p = std::make_unique<Process>();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring command = L"\"" + exe.wstring() + L"\"";
    EXPECT_TRUE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, work_.c_str(), &si, &p->pi))
        << GetLastError();
    if (p->pi.hProcess) Started().push_back(p->pi.hProcess);
    return p;
  }

  HWND WindowOf(const Process& p) {
    HWND w = nullptr;
    WaitFor([&] { return (w = ShownWindowOf(p.Id())) != nullptr; });
    return w;
  }

  static std::unique_ptr<SettingsStore> Stored() { return MakeRegistryStore(HKCU, AppKey); }
  static bool KeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  TempDir dir_;
  std::filesystem::path install_ = dir_.path() / "Brannoway Connector";
  std::filesystem::path work_ = dir_.path() / "work";
  ScopedEnv env_;
};

TEST_F(ProgramTest, ASecondCopyRaisesTheFirstRestoredAndEndsWithoutTouchingTheSettings) {
  const auto first = Start(Executable());
  HWND window = WindowOf(*first);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TextOf(window), L"Brannoway Remote Connector v" + Wide(PROJECT_VERSION_TEXT));
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(WaitFor([&] { return IsIconic(window) != FALSE; }));

  // The same program, its path written in other letters.
  std::wstring other_case = Executable().wstring();
  for (wchar_t& c : other_case) c = static_cast<wchar_t>(towupper(c));
  const auto second = Start(other_case);
  EXPECT_EQ(second->WaitExit(), 0u);
  EXPECT_TRUE(WaitFor([&] { return !IsIconic(window) && GetForegroundWindow() == window; }));
  EXPECT_EQ(ShownWindowOf(second->Id()), nullptr);
  EXPECT_FALSE(KeyExists()) << "only a close writes the settings, and the first copy is still open";

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first->WaitExit(), 0u);
  EXPECT_TRUE(KeyExists());
}

// The first copy waits for an answer in a message box: a second start brings that box forward,
// the box the user must answer, not the window it blocks.
TEST_F(ProgramTest, ASecondCopyBringsForwardTheBoxTheFirstHasOpen) {
  const auto first = Start(Executable());
  HWND window = WindowOf(*first);
  ASSERT_NE(window, nullptr);
  // No client in the system folder: Connect reports that in a box.
  ASSERT_TRUE(TypeCredentials(window, L"anna", L"secret"));
  Press(window, ControlId::cbServer, VK_DOWN);
  PostMessageW(ControlOf(window, ControlId::bConnect), BM_CLICK, 0, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = OpenBoxOf(window)) != nullptr; }));
  SetForegroundWindow(GetDesktopWindow());

  const auto second = Start(Executable());
  EXPECT_EQ(second->WaitExit(), 0u);
  EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == box; }, 30s)) << "the box did not come forward";

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first->WaitExit(), 0u);
}

TEST_F(ProgramTest, ACopyStartedWhileTheFirstClosesGetsAWindow) {
  const auto first = Start(Executable());
  HWND window = WindowOf(*first);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  const auto second = Start(Executable());
  HWND second_window = WindowOf(*second);
  EXPECT_NE(second_window, nullptr) << "the second copy ended without a window";
  EXPECT_EQ(first->WaitExit(), 0u);
  if (second_window) PostMessageW(second_window, WM_CLOSE, 0, 0);
  EXPECT_EQ(second->WaitExit(), 0u);
}

TEST_F(ProgramTest, RememberedCredentialsConnectByThemselvesThroughTheSystemClient) {
  // First run: the user types, ticks both boxes, picks an entry point and closes the window.
  {
    const auto p = Start(Executable());
    HWND window = WindowOf(*p);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(TypeCredentials(window, L"anna", L"Secret word 1"));
    Send(ControlOf(window, ControlId::cbSaveCred), BM_CLICK, 0, 0);
    Send(ControlOf(window, ControlId::cbAutoConnect), BM_CLICK, 0, 0);
    Press(window, ControlId::cbServer, VK_DOWN);  // the first entry point
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(p->WaitExit(), 0u);
  }
  auto stored = Stored();
  EXPECT_EQ(stored->RegGetString("username", ""), "anna");
  EXPECT_EQ(stored->RegGetInteger("save_cred", -1), 1);
  EXPECT_EQ(stored->RegGetInteger("auto_connect", -1), 1);
  EXPECT_EQ(stored->RegGetString("full_address", ""), "127.0.0.1");
  EXPECT_EQ(stored->RegGetString("language", ""), "ru");
  EXPECT_EQ(stored->RegGetInteger("compression", -1), 1);
  const std::string enciphered = stored->RegGetString("password_51", "");
  EXPECT_FALSE(enciphered.empty());
  EXPECT_EQ(enciphered.find("Пароль"), std::string::npos);

  // Second run: it connects at once through the system folder's client.
  std::filesystem::copy_file(STAND_IN_MSTSC, SystemMstsc(), std::filesystem::copy_options::overwrite_existing);
  const auto p = Start(Executable());
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Record()); })) << "the client was not started";
  const std::filesystem::path file = LocalAppData() / "QOR" / "Brannoway.rdp";
  const std::string line = ReadText(Record());
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(line.data()), line.size() / 2),
            L"mstsc.exe \"" + file.wstring() + L"\" /v:127.0.0.1:777");

  const std::string bytes = ReadText(file);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
  const std::string content = Utf8(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2));
  EXPECT_NE(content.find("\r\nfull address:s:127.0.0.1:777\r\n"), std::string::npos) << content;
  EXPECT_NE(content.find("\r\nusername:s:anna\r\n"), std::string::npos) << content;
  const std::string tag = "password 51:b:";
  const std::size_t at = content.find(tag);
  ASSERT_NE(at, std::string::npos);
  const std::string hex = content.substr(at + tag.size(), content.find("\r\n", at) - at - tag.size());
  EXPECT_EQ(Unprotect(FromHex(hex)), L"Secret word 1");

  HWND window = WindowOf(*p);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(p->WaitExit(), 0u);
  EXPECT_FALSE(std::filesystem::exists(file)) << "the close deletes the connection file";
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "planted-ran.txt")) << "the planted mstsc.exe ran";
  stored = Stored();
  EXPECT_EQ(stored->RegGetString("username", ""), "anna");
  EXPECT_FALSE(stored->RegGetString("password_51", "").empty());
  EXPECT_EQ(stored->RegGetInteger("auto_connect", -1), 1);
}

// Wine's per-program DLL overrides, set for one test: empty disables a DLL.
class DisabledDlls {
 public:
  DisabledDlls(const std::wstring& program, const std::vector<const wchar_t*>& dlls, const std::wstring& order = L"")
      : key_(L"Software\\Wine\\AppDefaults\\" + program) {
    for (const wchar_t* dll : dlls) {
      EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, (key_ + L"\\DllOverrides").c_str(), dll, REG_SZ, order.c_str(),
                                static_cast<DWORD>((order.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
    }
  }
  ~DisabledDlls() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  DisabledDlls(const DisabledDlls&) = delete;
  DisabledDlls& operator=(const DisabledDlls&) = delete;

 private:
  std::wstring key_;
};

// The DLLs the first window does not need load at their first use. Where one is missing, each
// routine that needs it ends in its neutral result: the program neither crashes nor stops.
TEST_F(ProgramTest, WithoutTheDllsItLoadsLaterTheProgramRunsOnAndEachRoutineGivesItsNeutralResult) {
  // Disabled for the program only (an empty override): Wine's loader then refuses them as a system
  // without them would.
  const DisabledDlls disabled(Executable().filename().wstring(),
                              {L"winhttp", L"iphlpapi", L"ws2_32", L"crypt32", L"bcrypt", L"shell32"});
  const auto p = Start(Executable());
  HWND window = WindowOf(*p);
  ASSERT_NE(window, nullptr);
  // The version comes from the program's own image, without the shell.
  EXPECT_EQ(TextOf(window), L"Brannoway Remote Connector v" + Wide(PROJECT_VERSION_TEXT));
  // The diagnostics start by themselves and the update check runs: pings and lookups without
  // Winsock and ICMP are lost, the update server is never reached.
  HWND log = ControlOf(window, ControlId::mDiag);
  EXPECT_TRUE(WaitFor([&] { return TextOf(log).find(L"Потери: 5 из 5") != std::wstring::npos; })) << Utf8(TextOf(log));

  // Connect needs the local application-data folder from the shell: the user is told, nothing starts.
  Type(ControlOf(window, ControlId::eUser), L"anna");
  Type(ControlOf(window, ControlId::ePassword), L"Secret word 1");
  ASSERT_TRUE(WaitFor([&] { return TextOf(ControlOf(window, ControlId::ePassword)).size() == 13; }));
  Send(ControlOf(window, ControlId::cbSaveCred), BM_CLICK, 0, 0);
  PostMessageW(ControlOf(window, ControlId::bConnect), BM_CLICK, 0, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = OwnedBox(window)) != nullptr; }));
  EXPECT_EQ(TextOf(box), L"ShGetFolderPath");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(ControlOf(window, ControlId::bConnect)) != FALSE; }));

  // The close saves; without CNG the remembered password cannot be enciphered and is left out.
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(p->WaitExit(), 0u);
  const auto stored = Stored();
  EXPECT_EQ(stored->RegGetString("username", ""), "anna");
  EXPECT_EQ(stored->RegGetInteger("save_cred", -1), 1);
  EXPECT_EQ(stored->RegGetString("password_51", "<none>"), "");
}

TEST_F(ProgramTest, LogOffSavesTheSettings) {
  const auto p = Start(Executable());
  HWND window = WindowOf(*p);
  ASSERT_NE(window, nullptr);
  Press(window, ControlId::cbWindowSize, VK_END);  // 1920x1080
  Press(window, ControlId::cbLang, VK_DOWN);       // English
  EXPECT_EQ(Send(ControlOf(window, ControlId::cbLang), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(TextOf(ControlOf(window, ControlId::bConnect)), L"Connect");
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  // Saved before the session is allowed to end.
  auto stored = Stored();
  EXPECT_EQ(stored->RegGetInteger("screen_mode_id", -1), 1);
  EXPECT_EQ(stored->RegGetInteger("desktopwidth", -1), 1920);
  EXPECT_EQ(stored->RegGetInteger("desktopheight", -1), 1080);
  EXPECT_EQ(stored->RegGetString("language", ""), "en");
  SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer);
  EXPECT_EQ(p->WaitExit(), 0u);
}

// The automatic choice ends in an error box (no client in the system folder). A log-off while the
// box shows still saves, and the program ends when the session does.
TEST_F(ProgramTest, ALogOffWhileAnErrorBoxShowsSavesAndEnds) {
  const auto p = Start(Executable());
  HWND window = WindowOf(*p);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(TypeCredentials(window, L"anna", L"secret"));
  Press(window, ControlId::cbLang, VK_DOWN);  // English, to see it saved
  PostMessageW(ControlOf(window, ControlId::bConnect), BM_CLICK, 0, 0);
  HWND box = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (box = OpenBoxOf(window)) != nullptr; }, 60s));
  ASSERT_FALSE(KeyExists());

  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  EXPECT_EQ(Stored()->RegGetString("language", ""), "en") << "saved before the answer";
  const auto ending = std::chrono::steady_clock::now();
  SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer);
  EXPECT_EQ(p->WaitExit(30s), 0u) << "the program hung with its box open";
  std::cout << "WM_ENDSESSION with the error box open: ended after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ending).count()
            << " ms\n";
}

// System DLLs that are not among the system's known DLLs: Windows looks for them in the program's
// folder first, where a download lands beside the program. Wine does the same for a DLL that an
// override sets to "native, then built-in". Each of these loads while the program runs: the
// program's own first uses (HTTP, ICMP, the password's cipher and its protection) and what loads
// on their behalf (the name lookups' DNS library).
// Not tried here, because under that override Wine itself loads a planted copy into any window
// program, even a bare one that imports nothing but user32: version.dll, which Wine's own user32
// imports (the package test sees that the program does not import it); uxtheme.dll, which Wine's
// own common controls load by name for every window's controls; msimg32.dll, which Wine's own
// uxtheme imports, and Wine looks for a built-in DLL's imports in the program's folder too. Only
// real Windows can judge those. Nor dwmapi.dll, which nothing loads under Wine, so that "never
// ran" would say nothing.
constexpr const wchar_t* kPlantedNames[] = {L"winhttp", L"iphlpapi", L"bcrypt", L"crypt32", L"dnsapi"};

// A DLL planted beside the program under those names never runs: not at start, not when the window
// shows, nor when Connect, the diagnostics, the update check and the close load what they need.
// Each of them is seen loaded, from the system folder.
// The program loads them in a fixed order, before the start-up timer's work: a remembered password
// deciphered at the start (the cipher's DLL), Connect at the first activation (the protection's),
// then the diagnostics (ICMP, DNS) and the update check (HTTP). Wine's own WinHTTP may load the first
// two by name for itself, a load that only Windows keeps to the system folder.
// The hang this test once showed was Wine's loader assertion (above), the crashed program then held
// open by Wine's crash debugger; scripts/with-wine.sh runs without one, so a crash ends the test.
TEST_F(ProgramTest, DllsPlantedBesideTheProgramNeverLoad) {
  for (const wchar_t* name : kPlantedNames) std::filesystem::copy_file(PLANTED_DLL, install_ / (std::wstring(name) + L".dll"));
  const std::vector<const wchar_t*> names(std::begin(kPlantedNames), std::end(kPlantedNames));
  const DisabledDlls native_first(Executable().filename().wstring(), names, L"native,builtin");
  const DisabledDlls probe_native_first(L"probe.exe", names, L"native,builtin");
  const auto ran = [this](const wchar_t* name) { return std::filesystem::exists(install_ / (std::wstring(name) + L".dll.ran")); };

  // The planting works here: a program that loads winhttp.dll by the default search gets the planted one.
  std::filesystem::copy_file(DEFAULT_SEARCH_PROBE, install_ / "probe.exe");
  Start(install_ / "probe.exe")->WaitExit();
  ASSERT_TRUE(ran(L"winhttp")) << "the planted DLL did not load by the default search";
  std::filesystem::remove(install_ / "winhttp.dll.ran");

  const auto stored = Stored();
  const std::string enciphered = EncipherStoredPassword("Secret word 1", {BuiltInDeploymentConfig().app_guid, ""});
  ASSERT_FALSE(enciphered.empty());
  for (const auto& [name, value] : {std::pair{"username", "anna"}, std::pair{"password_51", enciphered.c_str()},
                                    std::pair{"full_address", "127.0.0.1"}}) {
    ASSERT_TRUE(stored->RegSetVal(name, std::string_view(value)));
  }
  ASSERT_TRUE(stored->RegSetVal("save_cred", std::int32_t{1}));
  ASSERT_TRUE(stored->RegSetVal("auto_connect", std::int32_t{1}));
  std::filesystem::copy_file(STAND_IN_MSTSC, SystemMstsc(), std::filesystem::copy_options::overwrite_existing);

  wine_assertion_expected = true;
  const auto p = Start(Executable());
  HWND window = WindowOf(*p);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TextOf(window), L"Brannoway Remote Connector v" + Wide(PROJECT_VERSION_TEXT));
  const bool client_started = WaitFor([&] { return std::filesystem::exists(Record()); });
  if (wine_asserted) GTEST_SKIP() << "Wine's loader failed its own assertion in the program";
  EXPECT_TRUE(client_started) << "the client was not started";
  // The diagnostics and the update check start by themselves; meanwhile every name loads.
  for (const wchar_t* name : kPlantedNames) {
    const std::wstring dll = std::wstring(name) + L".dll";
    std::vector<std::filesystem::path> loaded;
    const bool seen = WaitFor([&] { return !(loaded = LoadedAs(p->Id(), dll)).empty(); });
    if (wine_asserted) GTEST_SKIP() << "Wine's loader failed its own assertion in the program";
    EXPECT_TRUE(seen) << Utf8(dll) << " never loaded";
    for (const std::filesystem::path& file : loaded) EXPECT_TRUE(InSystemFolder(file)) << Utf8(file.wstring());
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(p->WaitExit(), 0u);
  for (const wchar_t* name : kPlantedNames) EXPECT_FALSE(ran(name)) << Utf8(name) << ".dll beside the program ran";
}

// The start loads no shell: the version comes from the program's own image, and nothing the first
// window, its first activation or the start-up timer's work (diagnostics, the update check) does
// needs the shell. It loads at the first use that does (Connect's folder, an address to open).
TEST_F(ProgramTest, TheStartLoadsNoShell) {
  const auto p = Start(Executable());
  HWND window = WindowOf(*p);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TextOf(window), L"Brannoway Remote Connector v" + Wide(PROJECT_VERSION_TEXT));
  // The update check is the last of the start-up work.
  EXPECT_TRUE(WaitFor([&] { return !LoadedAs(p->Id(), L"winhttp.dll").empty(); })) << "the update check never ran";
  const std::vector<std::filesystem::path> shell = LoadedAs(p->Id(), L"shell32.dll");
  EXPECT_TRUE(shell.empty()) << Utf8(shell.front().wstring());
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(p->WaitExit(), 0u);
}

// Another program refuses the log-off: the connector stays, whole, still the one copy.
TEST_F(ProgramTest, ARefusedLogOffLeavesAWorkingWindowThatStillHoldsTheSingleCopyRule) {
  const auto p = Start(Executable());
  HWND window = WindowOf(*p);
  ASSERT_NE(window, nullptr);
  const std::wstring mutex = Win32SingleInstance(Executable()).MutexName();
  ASSERT_TRUE(HeldElsewhere(mutex));
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer));
  EXPECT_EQ(answer, static_cast<DWORD_PTR>(TRUE));
  EXPECT_TRUE(KeyExists()) << "saved before the answer";
  ASSERT_TRUE(SendMessageTimeoutW(window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000, &answer));

  EXPECT_EQ(p->WaitExit(3s), static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(HeldElsewhere(mutex));
  Press(window, ControlId::cbLang, VK_DOWN);
  EXPECT_EQ(TextOf(ControlOf(window, ControlId::bConnect)), L"Connect");

  // A second copy still finds it and ends.
  const auto second = Start(Executable());
  EXPECT_EQ(second->WaitExit(), 0u);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(p->WaitExit(), 0u);
  EXPECT_EQ(Stored()->RegGetString("language", ""), "en");
}

}  // namespace
