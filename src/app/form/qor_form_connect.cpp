// Connect: validate, form the file's path, choose the host, write the file, start the client.
// Choosing "auto" measures the entry points; the UI thread goes on serving meanwhile and the
// connect continues in ConnectWithHost.
#include "app/form/qor_form.h"

#include <system_error>

#include "common/output_file.h"
#include "common/paths.h"
#include "common/text.h"
#include "lang/lang_strings.h"
#include "session/connection_file.h"
#include "session/rdp_password.h"

namespace {

constexpr const char* kFolderErrorCaption = "ShGetFolderPath";

// Why the connection file was not written, in the current language; a file that cannot be created
// is reported as the system reports it.
std::string ConnectionFileMessage(const ConnectionFileError& error) {
  switch (error.failure) {
    case ConnectionFileFailure::LineBreak: return FillText(Str(STR_LineBreakInValue), error.detail);
    case ConnectionFileFailure::CannotWrite: return FillText(Str(STR_CannotWriteFile), error.detail);
    case ConnectionFileFailure::CannotCreate:
    case ConnectionFileFailure::None: break;
  }
  return error.detail;
}

// The reason a client did not start, in the current language; the system says its own.
std::string LaunchFailureReason(const ClientLaunchResult& result) {
  switch (result.failure) {
    case ClientLaunchFailure::NoClient: return Str(STR_NoRdpClient);
    case ClientLaunchFailure::NoHome: return Str(STR_HomeNotSet);
    case ClientLaunchFailure::NoDisplay: return Str(STR_NoDisplay);
    case ClientLaunchFailure::SystemError: break;
  }
  return result.error;
}

bool RequireText(std::string_view text, TLabel& label, ControlId id, TPageControl& pages, FormHost& host) {
  if (!text::IsBlank(text)) return true;
  pages.visible = true;
  label.font_color = kColorRed;
  host.FocusControl(id);
  return false;
}

}  // namespace

void TQorForm::bConnectClick() {
  // One connect at a time; the disabled button guards clicks, this guards activation too.
  if (connecting_ || closed_) return;
  connecting_ = true;
  bConnect.enabled = false;
  s_.host.SetBusyPointer(true);
  SetTimer(TimerIdle, FormTimer::Idle, false);
  TimerIdle.tag = 0;
  mstsc_pi_.reset();
  if (!ConnectValidate()) return ConnectFinish();
  TellIfPasswordNotKept();
  if (closed_) return ConnectFinish();  // the session ended while the box showed

  const folders::Lookup local = s_.local_app_data();
  if (!local.folder) {
    s_.host.ShowMessage(local.error, kFolderErrorCaption, MessageIcon::None);
    return ConnectFinish();
  }
  const auto file = ConnectionFilePath(*local.folder);
  CreateOwnerOnlyDirectories(file.parent_path());
  last_rdp_filename_ = paths::ToUtf8(file);
  std::error_code ec;
  std::filesystem::remove(file, ec);

  std::weak_ptr<bool> alive = alive_;
  SelectHost([this, alive](std::optional<std::string> host) {
    if (auto a = alive.lock(); a && *a) ConnectWithHost(std::move(host));
  });
}

bool TQorForm::ConnectValidate() {
  if (!RequireText(eUser.text.get(), lUser, ControlId::eUser, PageControl1, s_.host) ||
      !RequireText(ePassword.text->view(), lPassword, ControlId::ePassword, PageControl1, s_.host)) {
    return false;
  }
  // A password the client could not receive whole is refused before anything is written.
  if (!s_.backends.launcher.AcceptsPassword(ePassword.text->view())) {
    PageControl1.visible = true;
    lPassword.font_color = kColorRed;
    s_.host.ShowMessage(Str(STR_PasswordLineBreak), Caption, MessageIcon::Error);
    s_.host.FocusControl(ControlId::ePassword);
    return false;
  }
  return true;
}

void TQorForm::ConnectWithHost(std::optional<std::string> host) {
  // Selection gives no host when nothing could be measured: never start a client for nothing.
  if (!host || host->empty()) {
    s_.host.ReportError(Str(STR_NoEntryPoint));
    return ConnectFinish();
  }
  if (!IsValidClientHost(*host)) {
    s_.host.ReportError(FillText(Str(STR_InvalidHost), *host));
    return ConnectFinish();
  }
  const std::string server_address = *host + ":" + kRdpPort;
  const auto file = paths::FromUtf8(last_rdp_filename_);
  const ConnectionFileValues values{server_address, text::Trim(eUser.text.get()),
                                    CryptRDPPassword(ePassword.text->view(), s_.backends.protection)};
  if (const ConnectionFileError error = WriteConnectionFile(file, rdp_, values)) {
    s_.host.ReportError(ConnectionFileMessage(error));
    return ConnectFinish();
  }
  const ClientLaunchResult started =
      s_.backends.launcher.Launch({file, *host, server_address, rdp_.domain, ePassword.text->Copy()});
  if (started.started) {
    TimerIdle.tag = 1;
    mstsc_pi_ = started.process;
  } else {
    // No caption of its own: each front end shows what its system shows for a box without one.
    s_.host.ShowMessage(Str(STR_ClientStartFailed) + "\n\r" + LaunchFailureReason(started), "", MessageIcon::Error);
  }
  ConnectFinish();
}

void TQorForm::ConnectFinish() {
  PageControl1.visible = true;
  s_.host.SetBusyPointer(false);
  bConnect.enabled = true;
  connecting_ = false;
}
