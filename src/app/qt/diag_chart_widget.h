#pragma once

// The diagnostics chart as a Qt widget in the log's place: it draws the chart model with QPainter
// in the palette's colours, so a dark or high-contrast theme applies. It works its picture out again
// only when told the cycles changed or when its size or font changes, and only while it shows (else
// when it next shows); painting draws what it has.

#include <string>
#include <unordered_map>

#include <QFrame>
#include <QStaticText>

#include "app/form/diag_chart.h"

class QPainter;

class DiagChartWidget final : public QFrame {
 public:
  explicit DiagChartWidget(QWidget* parent = nullptr);

  void SetHistory(const DiagHistory* history);
  // The cycles or the texts changed.
  void Refresh();
  const DiagChartModel& Model() const { return model_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static constexpr std::size_t kKeptTexts = 64;

  void DrawText(QPainter& p, const ChartText& t, const QPalette& palette);

  const DiagHistory* history_ = nullptr;
  bool stale_ = false;  // the cycles changed while the chart was not shown
  DiagChartModel model_;
  std::unordered_map<std::string, QStaticText> texts_;
};
