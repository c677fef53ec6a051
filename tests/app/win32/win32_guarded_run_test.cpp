// An exception that nothing else handled, in the window's creation or in its loop: the program says
// so in a box and ends with 1, after the close has run in order when there is a window: the window
// hidden, the settings saved, the connection file deleted, no hand-off run into the closed window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include "app/win32/guarded_run.h"
#include "common/folders.h"
#include "installed_program.h"
#include "common/ui_thread.h"
#include "session/connection_file.h"
#include "win32_fixture.h"

namespace {

// What the user sees when the box comes up, and the box answered with OK.
struct BoxSeen {
  std::wstring text;
  bool window_visible = true;
  bool saved = false;
  bool connection_file = false;
};

// A store whose reads or writes fail, as a registry key taken away under the program.
class FailingStore : public MemoryStore {
 public:
  bool fail_reads = false;
  bool fail_writes = false;
  std::string RegGetString(std::string_view name, std::string_view def) override {
    if (fail_reads) throw std::runtime_error("the store cannot be read");
    return MemoryStore::RegGetString(name, def);
  }
  std::int32_t RegGetInteger(std::string_view name, std::int32_t def) override {
    if (fail_reads) throw std::runtime_error("the store cannot be read");
    return MemoryStore::RegGetInteger(name, def);
  }
  bool RegSetVal(std::string_view name, std::string_view val) override {
    if (fail_writes) throw std::runtime_error("the store cannot be written");
    return MemoryStore::RegSetVal(name, val);
  }
  bool RegSetVal(std::string_view name, std::int32_t val) override {
    if (fail_writes) throw std::runtime_error("the store cannot be written");
    return MemoryStore::RegSetVal(name, val);
  }
};

// Fails as it would start the client, once the connection file is written.
class ThrowingLauncher : public FakeLauncher {
 public:
  std::atomic<bool> file_written{false};
  ClientLaunchResult Launch(const ClientLaunchRequest& request) override {
    file_written = std::filesystem::exists(request.file);
    throw std::runtime_error("the launcher failed");
  }
};

class GuardedRunTest : public Win32WindowTest {
 protected:
  // Watches, from another thread, for the program's box without an owner; answers it.
  void WatchForTheBox() {
    watcher_ = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < deadline) {
        HWND box = OpenBoxOf(nullptr);
        wchar_t text[512] = {};
        // A box shows once its text is in place.
        if (box) {
          GetDlgItemTextW(box, 0xFFFF, text, 512);
          seen_.text = text;
          seen_.window_visible = main_ && IsWindowVisible(main_);
          seen_.saved = failing_.values.count("language") != 0;
          std::error_code ec;
          seen_.connection_file = std::filesystem::exists(connection_file_, ec);
          PostMessageW(box, WM_COMMAND, IDOK, 0);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
  }

  std::unique_ptr<Win32Connector> Make(ClientLauncher& launcher) {
    static int count = 0;
    auto made = std::make_unique<Win32Connector>(
        FormBackends{failing_, launcher, protection_, http_, echo_, config_, "connector.exe"},
        L"BrannowayConnectorGuarded." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(++count));
    main_ = made->Window().Handle();
    return made;
  }

  // A Connect to a fixed entry point, which writes the connection file and starts the client.
  void Connect(Win32Connector& c) {
    c.Binding().Call([&c] {
      c.Form().eUser.text = "anna";
      c.Form().ePassword.text = SecretText("secret");
      c.Form().bConnectClick();
    });
  }

  ~GuardedRunTest() override {
    if (watcher_.joinable()) watcher_.join();
  }

  FailingStore failing_;
  std::thread watcher_;
  BoxSeen seen_;
  std::atomic<HWND> main_{nullptr};
  const std::filesystem::path connection_file_ = ConnectionFilePath(folders::LocalAppData().folder.value());
  std::atomic<bool> hand_off_ran_{false};
};

TEST_F(GuardedRunTest, AFaultEndsTheProgramInOrderThenSaysSoAndEndsWithOne) {
  ThrowingLauncher throwing_launcher;
  struct Case {
    const char* name;
    // Makes the connector and sets the fault going; the fault's text.
    std::function<std::unique_ptr<Win32Connector>()> make;
    const char* fault;
    bool saves;  // the close's save works
  };
  const Case cases[] = {
      {"a throw while the window is made",
       [this] {
         failing_.fail_reads = true;
         return Make(launcher_);
       },
       "the store cannot be read", false},
      {"a throw reached through a sent message: the Connect button's click starts the client",
       [this, &throwing_launcher] {
         failing_.values = {{"full_address", std::string("127.0.0.13")}};
         auto made = Make(throwing_launcher);
         SetWindowTextW(made->Window().Control(ControlId::eUser), L"anna");
         SetWindowTextW(made->Window().Control(ControlId::ePassword), L"secret");
         // The button, clicked from the loop, tells its page through a message it sends.
         PostMessageW(made->Window().Control(ControlId::bConnect), BM_CLICK, 0, 0);
         return made;
       },
       "the launcher failed", true},
      {"a throw in a posted message: a worker's hand-off",
       [this] {
         auto made = Make(launcher_);
         made->Ui().Post([] { throw std::runtime_error("fault in a hand-off"); });
         return made;
       },
       "fault in a hand-off", true},
      {"a close whose save throws, with a client started and a hand-off queued behind it",
       [this] {
         failing_.values = {{"full_address", std::string("127.0.0.13")}};
         auto made = Make(launcher_);
         Connect(*made);
         EXPECT_TRUE(std::filesystem::exists(connection_file_)) << "no connection file to delete";
         failing_.fail_writes = true;
         PostMessageW(made->Window().Handle(), WM_CLOSE, 0, 0);
         made->Ui().Post([this] { hand_off_ran_ = true; });
         return made;
       },
       "the store cannot be written", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    failing_ = FailingStore();
    seen_ = BoxSeen();
    main_ = nullptr;
    hand_off_ran_ = false;
    std::error_code ec;
    std::filesystem::remove(connection_file_, ec);  // left by an earlier run
    WatchForTheBox();
    const int code = RunGuarded(c.make);
    watcher_.join();
    DrainQuit();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(seen_.text, L"Программа остановлена из-за непредвиденной ошибки: " + Wide(c.fault));
    EXPECT_FALSE(seen_.window_visible) << "the window was still shown behind the box";
    EXPECT_FALSE(seen_.connection_file) << "the connection file was left behind";
    EXPECT_FALSE(hand_off_ran_) << "a hand-off ran after the failed close";
    if (c.saves) {
      EXPECT_TRUE(seen_.saved) << "the box came before the close had saved";
      EXPECT_EQ(std::get<std::string>(failing_.values.at("language")), "ru");
    } else {
      EXPECT_FALSE(seen_.saved);
    }
  }
  EXPECT_TRUE(throwing_launcher.file_written) << "the click failed before the connection file was written";
}

// The shipped program, whose creation fails under a hook that refuses one of its windows: it says
// so in its box and ends with 1, having written no setting.
TEST(GuardedProgramTest, TheProgramWhoseCreationFailsSaysSoAndEndsWithOne) {
  HMODULE hook_module = LoadLibraryW(Wide(REFUSE_HAND_OFF_WINDOW_DLL).c_str());
  ASSERT_NE(hook_module, nullptr) << GetLastError();
  const auto hook_proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(hook_module, "RefuseHandOffWindow")));
  ASSERT_NE(hook_proc, nullptr);
  const std::unique_ptr<std::remove_pointer_t<HHOOK>, decltype(&UnhookWindowsHookEx)> hook(
      SetWindowsHookExW(WH_CBT, hook_proc, hook_module, 0), &UnhookWindowsHookEx);
  ASSERT_NE(hook.get(), nullptr) << GetLastError();

  InstalledProgram program;
  ASSERT_TRUE(program.Start()) << GetLastError();
  HWND box = program.OwnerlessBox();
  ASSERT_NE(box, nullptr) << "no box said why the program ended";
  wchar_t text[512] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 512);
  EXPECT_EQ(std::wstring(text).rfind(L"Программа остановлена из-за непредвиденной ошибки: hand-off window", 0), 0u)
      << Utf8(text);
  EXPECT_EQ(program.Window(std::chrono::seconds(0)), nullptr) << "a window showed beside the box";
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.WaitExit(), 1u);
  EXPECT_FALSE(InstalledProgram::SettingsKeyExists());
}

}  // namespace
