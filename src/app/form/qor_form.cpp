#include "app/form/qor_form.h"

#include <system_error>
#include <utility>

#include "app/form/window_sizes.h"
#include "common/paths.h"
#include "common/scope_exit.h"
#include "lang/lang_strings.h"
#include "net/diag_controller.h"
#include "net/server_selection.h"
#include "net/trace_route.h"
#include "session/profile_fields.h"

TQorForm::TQorForm(FormServices services)
    : s_(std::move(services)), rdp_(s_.rdp), app_(s_.app) {
  CreateControls();
  if (s_.backends.config.rdp_probe_fallback && s_.rdp_probe) rdp_probe_ = s_.rdp_probe();
  selection_ = std::make_unique<ServerSelection>(s_.ui, s_.backends.echo, Fallback(), s_.probe_timing);
  WatchClientEnds();
}

TQorForm::~TQorForm() {
  *alive_ = false;
  // After this no client's end reaches this window.
  s_.backends.launcher.WatchEnds(nullptr);
  // Workers first: they hand results to this window until they end.
  diag_.reset();
  selection_.reset();
  service_questions_.clear();  // each stops and is joined
  if (update_worker_.joinable()) {
    update_worker_.request_stop();
    update_worker_.join();
  }
}

// The controls as the window is designed, before any setting is read.
void TQorForm::CreateControls() {
  lLanguage.caption = std::string(kLanguageLabel);
  for (std::string_view entry : kColorEntries) cbColor.items.push_back({std::string(entry), nullptr});
  const LangTable design_texts = LangStringsFor(kLangRu);
  for (LangText t : {STR_cbKeys_1, STR_cbKeys_2, STR_cbKeys_3}) cbKeys.items.push_back({design_texts[t], nullptr});
  cbKeys.item_index = kKeysDesignSelection;
  cbServer.items.push_back({std::string(), nullptr});
  for (const std::string& host : s_.backends.config.entry_points) cbServer.items.push_back({host, nullptr});
  lVersion.enabled = false;
  lVersion.visible = false;
  TimerIdle = {false, 1000, 0};
  TimerDiag = {false, 1500, 0};
  Caption = std::string(kWindowCaption);
}

StoredPasswordKey TQorForm::PasswordKey() const {
  const DeploymentConfig& config = s_.backends.config;
  return {config.app_guid, config.ansi_code_page};
}

void TQorForm::FormCreate() {
  vi_ = s_.version_info(s_.backends.executable);
  // Every stored value is read here; the language goes to the texts before anything is shown.
  LoadSettings(s_.backends.store, rdp_, app_, *this, PasswordKey());

  cbLang.items.clear();
  for (std::string_view entry : kLanguageEntries) cbLang.items.push_back({std::string(entry), nullptr});
  cbLang.item_index = app_.language == kLangEn ? 1 : 0;
  TranslateApp(app_.language);

  Panel1.caption = Str(STR_Connecting);
  PageControl1.active_page = Page::Connect;
  last_rdp_filename_.clear();
  lVersion.caption = " v" + vi_.FileVersion;
  Caption = Caption.get() + lVersion.caption.get();

  for (std::size_t i = 0; i < cbServer.items.size(); ++i) cbServer.items.Set(i, {cbServer.items[i].text, std::make_shared<TPingValues>()});
  cbWindowSize.items.clear();
  cbWindowSize.item_index = -1;
  for (const WindowSizeRow& row : kWindowSizes) {
    AddWindowSize(row.text.empty() ? Str(STR_FullScreen) : std::string(row.text), row.width, row.height);
  }

  ShowSettingsInControls();
  mDiag.lines.clear();
  cbDiagChart.checked = app_.diag_view == kDiagViewChart;
  ShowDiagView();
  CreateDiagnostics();
  if (cbAutoConnect.checked) PageControl1.visible = false;
}

// Every choice of host measures the window's own list, so its records show the latest pings.
void TQorForm::SelectHost(std::function<void(std::optional<std::string>)> done) {
  if (!selection_) return;  // closed: nothing may start any more
  ServerList servers;
  for (const auto& item : cbServer.items) servers.push_back({item.text, item.object});
  selection_->SelectServer(rdp_.full_address, servers, s_.backends.config.excluded_entry_point, std::move(done));
}

void TQorForm::CreateDiagnostics() {
  auto select = [this](ServerSelection::Completion done) {
    SelectHost([this, done = std::move(done)](std::optional<std::string> host) {
      done(std::move(host));
      if (after_diag_start_) std::exchange(after_diag_start_, nullptr)();
    });
  };
  auto trace = [&echo = s_.backends.echo](const std::string& host, std::stop_token stop) {
    return TraceRouteHost(echo, host, stop);
  };
  DiagPacing pacing = s_.diag_pacing ? *s_.diag_pacing : DiagPacing{};
  pacing.probe = s_.probe_timing;
  diag_ = std::make_unique<DiagController>(s_.ui, s_.backends.echo, static_cast<DiagLog&>(*this),
                                           static_cast<DiagCycles&>(*this), static_cast<DiagButton&>(*this),
                                           std::move(select),
                                           s_.backends.config.reference_host, std::move(trace), s_.clock,
                                           std::move(pacing), Fallback());
}

// Nothing here waits on the network: the settings are saved before any worker is touched, and
// every worker ends at its stop request (lookups are abandoned, the update request cancelled).
// The rest of the close runs whatever the save does; a save that throws still reaches the caller,
// after it.
void TQorForm::FormClose() {
  closed_ = true;
  const ScopeExit finish([this]() noexcept { FinishClose(); });
  SaveSettings(s_.backends.store, rdp_, app_, *this, PasswordKey());
}

void TQorForm::FinishClose() noexcept {
  update_worker_.request_stop();
  for (ServiceQuestion& q : service_questions_) q.worker.request_stop();
  for (std::size_t i = 0; i < cbWindowSize.items.size(); ++i) cbWindowSize.items.Set(i, {cbWindowSize.items[i].text, nullptr});
  if (!last_rdp_filename_.empty()) {
    std::error_code ec;
    std::filesystem::remove(paths::FromUtf8(last_rdp_filename_), ec);
  }
  // A measurement still running ends here, so no connect or diagnostics start outlives the close.
  selection_.reset();
  // Stops and joins both diagnostics workers and the route list they share.
  diag_.reset();
  if (update_worker_.joinable()) update_worker_.join();
  service_questions_.clear();
  SetTimer(TimerIdle, FormTimer::Idle, false);
  SetTimer(TimerDiag, FormTimer::Diag, false);
}

void TQorForm::SaveBeforeSessionEnd() {
  if (!closed_) SaveSettings(s_.backends.store, rdp_, app_, *this, PasswordKey());
}

bool TQorForm::DiagnosticsWorkersExist() const { return diag_ && diag_->WorkersExist(); }

bool TQorForm::MeasuringEntryPoints() const { return selection_ && selection_->Running() > 0; }

void TQorForm::SetTimer(TTimer& timer, FormTimer which, bool enabled) {
  if (timer.enabled == enabled) return;  // a running timer is not restarted
  timer.enabled = enabled;
  s_.host.SetTimer(which, enabled, timer.interval_ms);
}
