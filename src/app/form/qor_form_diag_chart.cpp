// The diagnostics page's chart: the switch between log and chart, and the cycles it shows.
#include "app/form/qor_form.h"

#include "session/profile_fields.h"

void TQorForm::cbDiagChartClick() {
  app_.diag_view = std::string(cbDiagChart.checked ? kDiagViewChart : kDiagViewLog);
  ShowDiagView();
}

// The chart and the log share one place on the page; one of them shows.
void TQorForm::ShowDiagView() {
  chDiag.visible = cbDiagChart.checked.get();
  mDiag.visible = !cbDiagChart.checked;
}

// A start of the diagnostics: the health line waits for its first cycle.
void TQorForm::ClearCycles() {
  diag_history_.Clear();
  chDiag.cycles = chDiag.cycles + 1;
  lHealth.visible = false;
}

void TQorForm::RecordCycle(const LocalDateTime& time, const ServerList& targets) {
  diag_history_.Record(time, targets);
  chDiag.cycles = chDiag.cycles + 1;
  CycleMeasured(targets);
}
