#pragma once

// The connector's window as GUI-free logic: every control as state, every handler as a method.
// A front end builds its widgets from window_layout.h, draws this state, forwards events to the
// handlers and implements FormHost. Everything here runs on the UI thread.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/form/connection_figures.h"
#include "app/form/controls.h"
#include "config/deployment_config.h"
#include "app/form/form_host.h"
#include "common/folders.h"
#include "common/ui_thread.h"
#include "net/diag_history.h"
#include "net/diag_view.h"
#include "net/local_time.h"
#include "net/ping_values.h"
#include "net/probe_timing.h"
#include "net/rdp_probe.h"
#include "session/client_launch.h"
#include "session/rdp_settings.h"
#include "settings/settings_io.h"
#include "update/file_version.h"

class DataProtection;
class DiagController;
class HttpClient;
class IcmpEcho;
class ServerSelection;
struct SelectionReport;
class SettingsStore;
struct DiagPacing;

// Input messages that count as the user being at the keyboard or the mouse.
inline constexpr unsigned kMsgKeyDown = 0x0100;
inline constexpr unsigned kMsgMouseFirst = 0x0200;
inline constexpr unsigned kMsgMouseLast = 0x020E;

// The platform's services for the window's logic; the same on every front end.
struct FormBackends {
  SettingsStore& store;
  ClientLauncher& launcher;
  DataProtection& protection;
  HttpClient& http;
  IcmpEcho& echo;
  DeploymentConfig config;
  std::filesystem::path executable;  // the running program, for its version
};

struct FormServices {
  FormHost& host;
  UiThread& ui;
  FormBackends backends;
  TRdpSettings& rdp = RdpSettings;
  TAppSettings& app = AppSettings;
  std::function<folders::Lookup()> local_app_data = folders::LocalAppData;
  LocalClock clock = LocalNow;
  std::function<FigureClock::time_point()> figure_clock = FigureClock::now;  // the entry points' figures age by it
  // The version resource alone: of the version record only the version is read, and the file's
  // type name would load the shell.
  std::function<TFileVersionInfo(const std::filesystem::path&)> version_info = FileVersionResource;
  std::shared_ptr<const DiagPacing> diag_pacing{};  // tests shorten the workers' pauses
  ProbeTiming probe_timing{};                       // and let the probes' pacing take no real time
  // The RDP service probe: for the automatic choice only when the deployment turns the fallback on,
  // and to ask an entry point whether it answers when a client's end leaves that open.
  std::function<std::unique_ptr<RdpProbe>()> rdp_probe = [] { return MakeSystemRdpProbe(); };
};

class TQorForm : private CredentialBoxes, private DiagLog, private DiagButton, private DiagCycles {
 public:
  explicit TQorForm(FormServices services);
  ~TQorForm() override;
  TQorForm(const TQorForm&) = delete;
  TQorForm& operator=(const TQorForm&) = delete;

  // Controls, in the order of the window's declaration.
  TEdit eUser;
  TLabel lUser, lServer, lPassword, lWindowSize;
  TPasswordEdit ePassword;
  TComboBox<TScreenSize> cbWindowSize;
  TCheckBox cbSaveCred, cbAutoConnect;
  TComboBox<TPingValues> cbServer;
  TButton bConnect;
  TPageControl PageControl1;
  TTabSheet tabConnect, tabSettings;
  TTextComboBox cbColor, cbKeys;
  TLabel lColor, lKeys;
  TCheckBox cbDisplayconnectionbar, cbAllow_font_smoothing, cbBitmapcachepersistenable, cbCompression;
  TTimer TimerIdle;
  TPanel Panel1;
  TCheckBox cbRedirectclipboard, cbRedirectprinters;
  TLabel lVersion;
  TTabSheet tabDiag;
  TMemo mDiag;
  TButton bDiag;
  TMenuItem nnCopy, nnClear;
  TButton bDiagCopy;
  TTextComboBox cbLang;
  TLabel lLanguage;
  TTimer TimerDiag;
  // The diagnostics page's switch between its log and its chart, and the chart.
  TCheckBox cbDiagChart;
  TDiagChart chDiag;
  // The Connect page's line on the network to the watched entry point, with its mark.
  THealthLine lHealth;
  Shown<std::string> Caption;

  // Life cycle.
  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose();
  // The user asks to close the window (its close box, the system menu, Alt+F4): says, once, what
  // the close will not keep. A close the program makes itself (the idle close, the session's end)
  // asks nothing; the front end calls this before FormClose.
  void FormCloseQuery();
  // The session may end (log-off, shut-down): saves what the close saves and changes nothing
  // else, so the window goes on working when the session does not end after all.
  void SaveBeforeSessionEnd();
  void AppEventsIdle();
  void AppEventsMessage(unsigned message);
  void TimerIdleTimer();
  void TimerDiagTimer();
  void TimerFiguresTimer();
  // Runs the handler of the timer that fired.
  void TimerFired(FormTimer timer);

  // The Connect button. Returns at once when the host must be measured; the rest of the connect
  // runs when the measurement is done.
  void bConnectClick();
  bool Connecting() const { return connecting_; }

  // Option handlers: the front end calls them after it has changed the control's state.
  void cbServerChange();
  void cbWindowSizeChange();
  void cbColorChange();
  void cbKeysChange();
  void cbCompressionClick();
  void cbDisplayconnectionbarClick();
  void cbAllow_font_smoothingClick();
  void cbBitmapcachepersistenableClick();
  void cbRedirectclipboardClick();
  void cbRedirectprintersClick();
  void cbLangChange();
  void eUserKeyPress();
  void eUserMouseDown();
  void ePasswordKeyPress();
  void ePasswordMouseDown();

  // Diagnostics page.
  void bDiagClick();
  void bDiagCopyClick();
  void nnCopyClick();
  void nnClearClick();
  void cbDiagChartClick();
  // The cycles the chart shows. The diagnostics feed them through these two, as they do the log.
  const DiagHistory& DiagCycleHistory() const { return diag_history_; }
  void ClearCycles() override;
  void RecordCycle(const LocalDateTime& time, const ServerList& targets) override;
  // What an automatic choice weighed: the entry points' figures and its line in the log.
  void ChoiceMeasured(const SelectionReport& report);

  // Where the keyboard starts: the user-name box, or the password box when only the user name
  // was remembered.
  ControlId StartingFocus() const;

  void AddWindowSize(const std::string& winsize, std::int32_t width, std::int32_t heigh);
  void TranslateApp(const std::string& lang);

  // The language the window's texts are in ("ru" or "en"; Russian for a stored language it does
  // not know).
  std::string_view InterfaceLanguage() const;

  const std::string& LastRdpFilename() const { return last_rdp_filename_; }
  const std::optional<ClientProcess>& mstscPi() const { return mstsc_pi_; }
  const TFileVersionInfo& vi() const { return vi_; }
  bool DiagnosticsWorkersExist() const;
  // An automatic choice of the entry point whose worker still runs.
  bool MeasuringEntryPoints() const;
  // The update check started at start-up and not yet answered.
  bool UpdateCheckPending() const { return update_pending_; }

 private:
  // CredentialBoxes
  std::string UserText() const override { return eUser.text; }
  void SetUserText(const std::string& text) override { eUser.text = text; }
  std::string_view PasswordText() const override { return ePassword.text->view(); }
  void SetPasswordText(SecretText text) override { ePassword.text = std::move(text); }
  bool SaveCredChecked() const override { return cbSaveCred.checked; }
  void SetSaveCredChecked(bool checked) override { cbSaveCred.checked = checked; }
  bool AutoConnectChecked() const override { return cbAutoConnect.checked; }
  void SetAutoConnectChecked(bool checked) override { cbAutoConnect.checked = checked; }
  // DiagLog
  void AppendLine(const std::string& line) override { mDiag.Append(line); }
  // DiagButton
  int Tag() const override { return bDiag.tag; }
  void SetTag(int tag) override;
  void SetCaption(const std::string& caption) override { bDiag.caption = caption; }
  void SetEnabled(bool enabled) override { bDiag.enabled = enabled; }

  void CreateControls();
  void ShowSettingsInControls();
  // The close after the save: the window-size objects released, the connection file deleted,
  // every worker stopped and joined, the timers off.
  void FinishClose() noexcept;
  void StoreOption(const TCheckBox& box);
  StoredPasswordKey PasswordKey() const;
  void SetTimer(TTimer& timer, FormTimer which, bool enabled);

  void SelectHost(std::function<void(std::optional<std::string>)> done);
  void CreateDiagnostics();
  RdpFallback Fallback() const { return {rdp_probe_.get(), kRdpServicePort}; }
  bool ConnectValidate();
  void ConnectWithHost(std::optional<std::string> host);
  void ConnectFinish();
  void TellIfPasswordNotKept();
  void WatchClientEnds();
  void ClientEnded(const ClientEnd& end);
  void DisarmIdleClose();
  void AskServiceThenTell(ClientEnd end);
  void ShowClientFailure(std::string text);
  void StartDiagnostics(std::function<void()> then);
  void ShowDiagView();
  void StartUpdateCheck();
  void AskAboutUpdate(const std::string& version);
  // The entry points' figures and the health line (qor_form_figures.cpp).
  void CycleMeasured(const ServerList& targets);
  void ShowFigures();
  void ShowHealth();
  void ArmFiguresTimer(bool again);

  FormServices s_;
  TRdpSettings& rdp_;
  TAppSettings& app_;
  TFileVersionInfo vi_;
  std::string last_rdp_filename_;
  std::optional<ClientProcess> mstsc_pi_;
  bool connecting_ = false;
  // A client's failure box shows; a failure told meanwhile waits here, the latest only.
  bool failure_box_open_ = false;
  std::optional<std::string> next_failure_;
  bool closed_ = false;
  bool closing_itself_ = false;  // the idle close has asked the front end to close the window
  bool update_pending_ = false;
  bool update_asked_ = false;
  std::function<void()> after_diag_start_;
  std::unique_ptr<RdpProbe> rdp_probe_;  // outlives the selection and the diagnostics that use it
  std::unique_ptr<ServerSelection> selection_;
  DiagHistory diag_history_;
  // Beside each entry's ping record, by its position in cbServer: its latest figure.
  std::vector<std::optional<EntryFigure>> entry_figures_;
  std::string auto_chosen_;  // the host the last automatic choice chose
  std::optional<FigureClock::time_point> figures_due_;  // when the figures' timer fires
  std::unique_ptr<DiagController> diag_;
  std::jthread update_worker_;
  // Entry points' RDP services asked after a client's end, one worker each; a finished one is
  // dropped at the next question, and the close stops them all.
  struct ServiceQuestion {
    std::jthread worker;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<ServiceQuestion> service_questions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
