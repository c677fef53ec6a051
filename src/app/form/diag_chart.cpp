/*
 * Turns the cycle history into a DiagChartModel of pixel positions for a front end to draw.
 * BuildDiagChart lays out rows for the legend, plot, time labels and summary, and picks one
 * round-trip scale shared by all targets. It then fills a Plot, which maps a cycle index and a
 * round trip to pixels, and passes it with the model to helpers that append the axes, time lines,
 * threshold, series with legend entries, summary texts and an empty-history note. When the area is
 * too small, an otherwise empty model comes back.
 */
#include "app/form/diag_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "lang/lang_strings.h"
#include "net/diag_thread.h"

namespace {

// ChartScaleFor clamps its input to this value, so its decade loop always returns: at decade 1e9
// the first candidate, 1 × 1e9, already holds the clamped input.
constexpr std::uint32_t kLargestScaleMs = 1'000'000'000;

// Minutes between two time lines: the first of these whose labels do not touch.
constexpr std::array<int, 12> kTimeSteps = {1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720, 1440};

// Converts 96-dpi design pixels to screen pixels, rounding to nearest: 4 at scale 1.5 gives 6.
int Px(double design_pixels, double scale) { return static_cast<int>(std::lround(design_pixels * scale)); }

// Round-trip lines every fifth of a scale of 1 or 5 times a power of ten, every quarter of 2 times.
std::uint32_t GridStep(std::uint32_t scale) {
  // Strips trailing zeros to find the leading digit: 200 leaves 2, giving step 50 and lines at 0,
  // 50, …, 200; 1000 leaves 1, giving step 200.
  std::uint32_t leading = scale;
  while (leading % 10 == 0) leading /= 10;
  return leading == 2 ? scale / 4 : scale / 5;
}

// One target's figures summed over every cycle held; lost and sent include cycles with no answer.
struct Totals {
  std::uint64_t answered_ms = 0;  // average times answered pings, summed over the cycles
  std::uint64_t answered = 0, lost = 0, sent = 0;
  std::uint32_t maximum = 0;
};

Totals TotalsOf(const DiagHistory& history, std::size_t target) {
  Totals t;
  for (std::size_t i = 0; i < history.Size(); ++i) {
    const DiagSample& s = history.At(i).targets[target];
    t.lost += s.lost;
    t.sent += s.sent;
    if (!s.Answered()) continue;
    // Each cycle's average is weighted by its answered pings, so the overall average is per ping:
    // 100 ms over 4 answers and 200 ms over 1 give (400 + 200) / 5 = 120.
    t.answered += s.sent - s.lost;
    t.answered_ms += std::uint64_t{s.average} * (s.sent - s.lost);
    t.maximum = std::max(t.maximum, s.maximum);
  }
  return t;
}

// FormatPingInfo takes 32-bit values; larger totals are shown as INT32_MAX.
std::int32_t Clamped(std::uint64_t value) { return static_cast<std::int32_t>(std::min<std::uint64_t>(value, INT32_MAX)); }

int MinuteOfDay(const LocalDateTime& t) { return t.hour * 60 + t.minute; }

std::string ClockText(int minute_of_day) {
  char text[8];
  // Hours wrap into 0..23; eight chars hold "HH:MM" and the terminator.
  std::snprintf(text, sizeof text, "%02d:%02d", minute_of_day / 60 % 24, minute_of_day % 60);
  return text;
}

struct TimeTick {
  std::size_t cycle;
  int minute;  // the boundary the cycle is the first after
};

// The first cycle after each boundary of `step` minutes (a new day counts as one).
std::vector<TimeTick> TicksEvery(const DiagHistory& history, int step) {
  std::vector<TimeTick> ticks;
  // Starts at the second cycle because a tick compares with the previous one; any change of bucket
  // counts, so a drop back after midnight also ticks. With step 15, 10:14 then 10:16 gives buckets
  // 40 and 41 and a tick at minute 615, "10:15".
  for (std::size_t i = 1; i < history.Size(); ++i) {
    const int bucket = MinuteOfDay(history.At(i).time) / step;
    if (bucket != MinuteOfDay(history.At(i - 1).time) / step) ticks.push_back({i, bucket * step});
  }
  return ticks;
}

// Pixels from the history and the plot rectangle.
struct Plot {
  ChartRect r;
  std::uint32_t scale;
  std::size_t cycles;
  int silent_y;  // where a cycle without any answer is marked: above the scale, not on it

  int X(std::size_t i) const {
    // Spacing is fixed by the history's capacity rather than its size, so the newest cycle always
    // sits at r.right and a short history fills from the right.
    const double step = static_cast<double>(r.Width()) / (DiagHistory::kCycles - 1);
    return r.right - static_cast<int>(std::lround(static_cast<double>(cycles - 1 - i) * step));
  }
  int Y(std::uint32_t ms) const {
    // 0 ms maps to r.bottom and `scale` to r.top; the scale is never below the largest average
    // unless clamped.
    return r.bottom - static_cast<int>(std::lround(static_cast<double>(ms) * r.Height() / scale));
  }
};

// Covers all targets and only answered samples, so every series shares one scale; an empty history
// gives 0 and so the minimum scale.
std::uint32_t LargestAverage(const DiagHistory& history) {
  std::uint32_t largest = 0;
  for (std::size_t i = 0; i < history.Size(); ++i) {
    for (const DiagSample& s : history.At(i).targets) {
      if (s.Answered()) largest = std::max(largest, s.average);
    }
  }
  return largest;
}

ChartSeries SeriesOf(const DiagHistory& history, std::size_t target, const Plot& p, double scale) {
  ChartSeries series;
  series.ink = target == 0 ? ChartInk::Host : ChartInk::Reference;
  // Target 0 gets a 2-pixel line with circles; every other target a 1-pixel line with squares.
  series.width = std::max(1, Px(target == 0 ? 2 : 1, scale));
  series.shape = target == 0 ? ChartShape::Circle : ChartShape::Square;
  std::vector<ChartPoint> run;
  const auto end_run = [&] {
    // A lone answered cycle cannot form a line, so it becomes a dot; clear() leaves the moved-from
    // run empty for reuse.
    if (run.size() == 1) series.dots.push_back(run.front());
    if (run.size() > 1) series.runs.push_back(std::move(run));
    run.clear();
  };
  for (std::size_t i = 0; i < history.Size(); ++i) {
    const DiagSample& s = history.At(i).targets[target];
    const ChartPoint at{p.X(i), s.Answered() ? p.Y(s.average) : p.silent_y};
    if (s.Answered()) {
      run.push_back(at);
    } else {
      end_run();
    }
    if (s.lost > 0 && s.sent > 0) {
      // The share is capped at 1, so the radius grows from 1.5 to 4 design pixels: half lost at
      // scale 1 gives 1.5 + 1.25, rounded to 3.
      const double share = static_cast<double>(std::min(s.lost, s.sent)) / s.sent;
      series.marks.push_back({at, Px(1.5 + 2.5 * share, scale)});
    }
  }
  // Closes the run still open at the newest cycle.
  end_run();
  return series;
}

void AddRoundTripAxis(DiagChartModel& m, const Plot& p, const ChartMetrics& metrics, int gap) {
  const std::uint32_t step = GridStep(p.scale);
  for (std::uint32_t ms = 0; ms <= p.scale; ms += step) {
    // Only the zero line is solid, as the plot's bottom axis; labels sit right-aligned left of the
    // plot, centred on their line.
    m.grid.push_back({{p.r.left, p.Y(ms)}, {p.r.right, p.Y(ms)}, ChartInk::Grid, 1,
                      ms == 0 ? ChartStroke::Solid : ChartStroke::Dotted});
    m.texts.push_back({std::to_string(ms), p.r.left - gap, p.Y(ms) - metrics.line_height / 2, ChartAlign::Right});
  }
  m.grid.push_back({{p.r.left, p.r.top}, {p.r.left, p.r.bottom}, ChartInk::Grid, 1, ChartStroke::Solid});
}

void AddTimeAxis(DiagChartModel& m, const DiagHistory& history, const Plot& p, const ChartMetrics& metrics,
                 const ChartRect& area, int text_top, int gap) {
  // Tries steps from finest to coarsest and keeps the first whose neighbouring labels are each at
  // least a label's width plus two gaps apart; when none fits, no time lines are drawn.
  for (const int step : kTimeSteps) {
    const std::vector<TimeTick> ticks = TicksEvery(history, step);
    bool apart = true;
    for (std::size_t k = 1; apart && k < ticks.size(); ++k) {
      const int room = p.X(ticks[k].cycle) - p.X(ticks[k - 1].cycle);
      apart = room >= metrics.text_width(ClockText(ticks[k].minute)) + 2 * gap;
    }
    if (!apart) continue;
    for (const TimeTick& tick : ticks) {
      const int x = p.X(tick.cycle);
      const std::string label = ClockText(tick.minute);
      const int half = metrics.text_width(label) / 2;
      m.grid.push_back({{x, p.r.top}, {x, p.r.bottom}, ChartInk::Grid, 1, ChartStroke::Dotted});
      // Keeps labels inside the area; the std::max keeps the clamp's lower bound no higher than
      // its upper bound when the area is narrower than a label.
      m.texts.push_back({label, std::clamp(x, area.left + half, std::max(area.left + half, area.right - half)),
                         text_top, ChartAlign::Center});
    }
    return;
  }
}

void AddThreshold(DiagChartModel& m, const Plot& p, const ChartMetrics& metrics, double scale) {
  // No threshold when it lies above the scale; its label goes above the line if that stays inside
  // the plot, otherwise just below.
  if (kDiagSlowAverageMs > p.scale) return;
  const int y = p.Y(kDiagSlowAverageMs);
  m.threshold = ChartLine{{p.r.left, y}, {p.r.right, y}, ChartInk::Threshold, std::max(1, Px(1, scale)),
                          ChartStroke::Dashed};
  const int above = y - metrics.line_height - 1;
  m.texts.push_back({FormatPingInfo(Str(STR_ChartThreshold), "", kDiagSlowAverageMs, 0, 0, 0), p.r.left + Px(4, scale),
                     above >= p.r.top ? above : y + 1, ChartAlign::Left, ChartInk::Threshold});
}

// A sample of each line with its mark, then the target's name, left to right.
void AddLegendEntry(DiagChartModel& m, ChartSeries& series, const std::string& name, const ChartMetrics& metrics,
                    int& x, int top) {
  const double s = metrics.scale;
  const int middle = top + metrics.line_height / 2;
  series.legend_line = {{x, middle}, {x + Px(18, s), middle}, series.ink, series.width, ChartStroke::Solid};
  series.legend_mark = {{x + Px(9, s), middle}, Px(3, s)};
  m.texts.push_back({name, x + Px(22, s), top, ChartAlign::Left});
  // Advances the shared x so the next target's entry follows this one.
  x += Px(22, s) + metrics.text_width(name) + Px(14, s);
}

}  // namespace

std::uint32_t ChartScaleFor(std::uint32_t ms) {
  ms = std::min(ms, kLargestScaleMs);
  // Example: 230 tries 100, 200, then 500 and returns 500; 0 returns 100.
  for (std::uint32_t decade = kChartMinScaleMs;; decade *= 10) {
    for (const std::uint32_t leading : {1u, 2u, 5u}) {
      if (leading * decade >= ms) return leading * decade;
    }
  }
}

std::vector<std::string> DiagSummaryLines(const DiagHistory& history) {
  std::vector<std::string> lines;
  if (history.Empty()) return lines;
  for (std::size_t target = 0; target < DiagHistory::kTargets; ++target) {
    const std::string& name = history.Name(target);
    const Totals t = TotalsOf(history, target);
    // Targets without a name, or with nothing sent, get no line.
    if (name.empty() || t.sent == 0) continue;
    if (t.answered == 0) {
      lines.push_back(FormatPingInfo(Str(STR_ChartSummaryNoAnswer), name, 0, 0, 0, 0));
      continue;
    }
    // Adding half the divisor rounds to nearest; loss of 3 in 40 gives (3000 + 20) / 40 = 75
    // tenths, shown as 7 and 5.
    const std::uint64_t average = (t.answered_ms + t.answered / 2) / t.answered;
    const std::uint64_t tenths = (t.lost * 1000 + t.sent / 2) / t.sent;  // loss in tenths of a per cent
    lines.push_back(FormatPingInfo(Str(STR_ChartSummary), name, Clamped(average), Clamped(t.maximum),
                                   Clamped(tenths / 10), Clamped(tenths % 10)));
  }
  return lines;
}

DiagChartModel BuildDiagChart(const DiagHistory& history, const ChartRect& area, const ChartMetrics& metrics) {
  DiagChartModel m;
  const double s = metrics.scale;
  const int gap = std::max(2, Px(4, s));
  const int line = metrics.line_height;
  const std::uint32_t scale = ChartScaleFor(LargestAverage(history));

  // Rows from the top: the legend, the plot, the time labels, one summary line per target.
  const int legend_top = area.top + gap;
  // Room is kept for one summary row per target slot, whether or not that target has a line.
  const int summary_top = area.bottom - gap - static_cast<int>(DiagHistory::kTargets) * line;
  const int time_top = summary_top - gap - line;
  // The unit label sits above the axis labels, right-aligned with them, so it shares their width.
  int labels_width = metrics.text_width(Str(STR_ChartMs));
  for (std::uint32_t ms = 0; ms <= scale; ms += GridStep(scale)) {
    labels_width = std::max(labels_width, metrics.text_width(std::to_string(ms)));
  }
  // Between the legend and the plot, room for the marks of cycles without any answer.
  const int silent_lane = 2 * gap + line / 2;
  const ChartRect plot{area.left + 2 * gap + labels_width, legend_top + line + silent_lane, area.right - 2 * gap,
                       time_top - Px(2, s)};
  // Returns before anything is added: no axes, series or summary, and an empty plot rectangle.
  if (plot.Width() < Px(40, s) || plot.Height() < Px(30, s)) return m;  // no room to chart anything
  m.plot = plot;
  m.scale_ms = scale;
  // Cycles without any answer are marked halfway up the lane above the plot's top.
  const Plot p{plot, scale, history.Size(), plot.top - silent_lane / 2};

  AddRoundTripAxis(m, p, metrics, gap);
  m.texts.push_back({Str(STR_ChartMs), plot.left - gap, legend_top, ChartAlign::Right});
  AddTimeAxis(m, history, p, metrics, area, time_top, gap);
  AddThreshold(m, p, metrics, s);
  int legend_x = plot.left;
  for (std::size_t t = 0; t < DiagHistory::kTargets; ++t) {
    if (history.Name(t).empty()) continue;
    m.series.push_back(SeriesOf(history, t, p, s));
    // The legend writes its sample into the series just pushed.
    AddLegendEntry(m, m.series.back(), history.Name(t), metrics, legend_x, legend_top);
  }
  const std::vector<std::string> summary = DiagSummaryLines(history);
  for (std::size_t i = 0; i < summary.size(); ++i) {
    m.texts.push_back({summary[i], area.left + gap, summary_top + static_cast<int>(i) * line, ChartAlign::Left});
  }
  if (history.Empty()) {
    // The note is centred in the plot; the axes drawn above stay.
    m.texts.push_back({Str(STR_ChartNoData), (plot.left + plot.right) / 2, (plot.top + plot.bottom - line) / 2,
                       ChartAlign::Center});
  }
  return m;
}
