#pragma once

// What the diagnostics chart shows, worked out from the cycle history and the chart's rectangle:
// every line, mark and text in pixels, each with the part of the system's palette it is drawn in.
// Front ends only draw it. Pure: the same history, rectangle and metrics give the same chart.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/diag_history.h"

struct ChartPoint {
  int x = 0, y = 0;
  bool operator==(const ChartPoint&) const = default;
};

struct ChartRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const ChartRect&) const = default;
};

// The part of the palette a piece is drawn in; each front end maps it to its system's colours so a
// high-contrast theme applies. The background is the system's window (text box) colour.
enum class ChartInk { Text, Grid, Threshold, Host, Reference };

enum class ChartStroke { Solid, Dashed, Dotted };

struct ChartLine {
  ChartPoint from, to;
  ChartInk ink = ChartInk::Grid;
  int width = 1;
  ChartStroke stroke = ChartStroke::Solid;
};

enum class ChartAlign { Left, Center, Right };

// A line of text: `x` is where it is aligned, `y` the top of its line.
struct ChartText {
  std::string text;
  int x = 0, y = 0;
  ChartAlign align = ChartAlign::Left;
  ChartInk ink = ChartInk::Text;
};

enum class ChartShape { Circle, Square };

// A filled mark of `radius` pixels around its centre.
struct ChartMark {
  ChartPoint at;
  int radius = 0;
};

// One watched target: its round trips as a line, broken where a cycle had no answer, and a mark on
// every cycle with loss, larger for more loss (above the plot when nothing answered).
struct ChartSeries {
  ChartInk ink = ChartInk::Host;
  int width = 1;
  ChartShape shape = ChartShape::Circle;
  std::vector<std::vector<ChartPoint>> runs;  // two points or more each
  std::vector<ChartPoint> dots;               // answered cycles between two silent ones; radius = width
  std::vector<ChartMark> marks;
  ChartLine legend_line;  // the legend's sample of the line and its mark
  ChartMark legend_mark;
};

struct DiagChartModel {
  ChartRect plot;                // the plotting area; empty when the rectangle is too small to chart
  std::uint32_t scale_ms = 0;    // the round trip at the plot's top
  std::vector<ChartLine> grid;   // the axes, the round-trip lines and the time lines
  std::optional<ChartLine> threshold;
  std::vector<ChartSeries> series;
  std::vector<ChartText> texts;  // axis labels, unit, threshold, legend names, summary, note
};

// What the front end's font and screen add: the scale against 96 dpi, the height of a line of text
// and the width of a text, in pixels.
struct ChartMetrics {
  double scale = 1.0;
  int line_height = 13;
  std::function<int(std::string_view)> text_width;
};

inline constexpr std::uint32_t kChartMinScaleMs = 100;

// The smallest round step (1, 2, 5 times a power of ten, at least 100 ms) that holds `ms`.
std::uint32_t ChartScaleFor(std::uint32_t ms);

// One line per target over every cycle held: average and maximum round trip, loss in per cent, in
// the current language. Empty while nothing is recorded.
std::vector<std::string> DiagSummaryLines(const DiagHistory& history);

DiagChartModel BuildDiagChart(const DiagHistory& history, const ChartRect& area, const ChartMetrics& metrics);
