// The entry points' figures in their list, the log line of each automatic choice, and the health
// line of the Connect page: what the window keeps of its measurements, turned into texts by the
// model of connection_figures.h.
#include "app/form/qor_form.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "common/text.h"
#include "lang/lang_strings.h"
#include "net/server_selection.h"

namespace {

// The position of a host's entry (ignoring case, never the automatic item); 0 when it has none.
std::size_t EntryOf(const TComboBox<TPingValues>& list, std::string_view host) {
  for (std::size_t i = 1; i < list.items.size(); ++i) {
    if (text::EqualsIgnoreCaseAscii(list.items[i].text, host)) return i;
  }
  return 0;
}

}  // namespace

void TQorForm::ChoiceMeasured(const SelectionReport& report) {
  const FigureClock::time_point now = s_.figure_clock();
  entry_figures_.resize(cbServer.items.size());
  ChoiceExplained line{FormatTimestamp(s_.clock()), report.chosen, {}, report.skipped, report.by_rdp_service};
  for (const SelectionReport::Measured& m : report.measured) {
    if (const std::size_t i = EntryOf(cbServer, m.host); i > 0) entry_figures_[i] = EntryFigure{m.values, now};
    line.measured.push_back({m.host, m.values});
  }
  if (report.skipped) {
    if (const std::size_t i = EntryOf(cbServer, *report.skipped); i > 0) entry_figures_[i] = EntryFigure{{}, now, true};
  }
  auto_chosen_ = report.chosen;
  mDiag.Append(ChoiceLogLine(*CurrentLangStrings(), line));
  ShowFigures();
}

// A diagnostics cycle measured the watched entry point: its row and the health line follow.
void TQorForm::CycleMeasured(const ServerList& targets) {
  if (targets.empty() || !targets.front().values) return;
  if (const std::size_t i = EntryOf(cbServer, targets.front().text); i > 0) {
    entry_figures_.resize(cbServer.items.size());
    entry_figures_[i] = EntryFigure{*targets.front().values, s_.figure_clock()};
  }
  lHealth.visible = true;
  ShowHealth();
  ShowFigures();
}

void TQorForm::ShowFigures() {
  const FigureClock::time_point now = s_.figure_clock();
  const auto texts = CurrentLangStrings();
  entry_figures_.resize(cbServer.items.size());
  for (std::size_t i = 0; i < cbServer.items.size(); ++i) {
    const auto& item = cbServer.items[i];
    std::string row;
    if (i == 0) {
      const std::size_t chosen = EntryOf(cbServer, auto_chosen_);
      row = AutoRowText(*texts, item.text, auto_chosen_, chosen > 0 ? entry_figures_[chosen] : std::nullopt, now);
    } else {
      row = EntryRowText(*texts, item.text, entry_figures_[i], now);
    }
    if (row == item.text) row.clear();
    if (row != item.row) cbServer.items.Set(i, {item.text, item.object, std::move(row)});
  }
  ArmFiguresTimer(false);
}

void TQorForm::ShowHealth() {
  if (!lHealth.visible) return;
  std::vector<DiagSample> recent;
  const std::size_t n = diag_history_.Size();
  for (std::size_t i = n - std::min(n, kHealthCycles); i < n; ++i) recent.push_back(diag_history_.At(i).targets[0]);
  if (recent.empty()) {
    lHealth.visible = false;
    return;
  }
  lHealth.state = HealthOf(recent);
  lHealth.caption = HealthText(*CurrentLangStrings(), lHealth.state, recent.back());
}

// One timer for the first figure to expire. It is set again only when it would fire too late, so
// the watched entry point's figure, renewed every cycle, does not move it each time.
void TQorForm::ArmFiguresTimer(bool again) {
  const FigureClock::time_point now = s_.figure_clock();
  const auto next = NextExpiry(entry_figures_, now);
  if (!next) {
    if (figures_due_) s_.host.SetTimer(FormTimer::Figures, false, 0);
    figures_due_.reset();
    return;
  }
  if (!again && figures_due_ && *figures_due_ <= *next) return;
  figures_due_ = next;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
  s_.host.SetTimer(FormTimer::Figures, true, static_cast<int>(std::clamp<long long>(ms, 1, INT_MAX)));
}

void TQorForm::TimerFiguresTimer() {
  if (closed_) return;
  figures_due_.reset();
  s_.host.SetTimer(FormTimer::Figures, false, 0);
  ShowFigures();
}

void TQorForm::TimerFired(FormTimer timer) {
  switch (timer) {
    case FormTimer::Idle: return TimerIdleTimer();
    case FormTimer::Diag: return TimerDiagTimer();
    case FormTimer::Figures: return TimerFiguresTimer();
  }
}

// The diagnostics stopped (or found no host to watch): the health line goes with them.
void TQorForm::SetTag(int tag) {
  bDiag.tag = tag;
  if (tag == 0) lHealth.visible = false;
}
