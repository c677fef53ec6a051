#include "app/win32/diag_chart_view.h"

#include <new>
#include <string>
#include <vector>

#include "app/win32/dpi.h"
#include "app/win32/wide.h"

namespace {

struct ChartState {
  const DiagHistory* history = nullptr;
  DiagChartModel model;
  HFONT font = nullptr;
};

LRESULT CALLBACK ChartProc(HWND chart, UINT message, WPARAM wp, LPARAM lp);

// The chart's own state; none for any other window. Asked of the class, which a subclassed chart
// keeps.
ChartState* StateOf(HWND chart) {
  if (!chart || GetClassLongPtrW(chart, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(ChartProc)) return nullptr;
  return reinterpret_cast<ChartState*>(GetWindowLongPtrW(chart, GWLP_USERDATA));
}

COLORREF InkColor(ChartInk ink) {
  switch (ink) {
    case ChartInk::Text: return GetSysColor(COLOR_WINDOWTEXT);
    case ChartInk::Grid: return GetSysColor(COLOR_BTNSHADOW);
    case ChartInk::Threshold: return GetSysColor(COLOR_GRAYTEXT);
    case ChartInk::Host: return GetSysColor(COLOR_HIGHLIGHT);
    case ChartInk::Reference: return GetSysColor(COLOR_WINDOWTEXT);
  }
  return GetSysColor(COLOR_WINDOWTEXT);
}

// A one-pixel dotted line dots every other pixel; wider strokes scale their pattern.
HPEN MakePen(ChartInk ink, int width, ChartStroke stroke) {
  const LOGBRUSH brush{BS_SOLID, InkColor(ink), 0};
  if (width <= 1 && stroke == ChartStroke::Dotted) return ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr);
  const DWORD style = stroke == ChartStroke::Dashed ? PS_DASH : stroke == ChartStroke::Dotted ? PS_DOT : PS_SOLID;
  return ExtCreatePen(PS_GEOMETRIC | style | PS_ENDCAP_FLAT | PS_JOIN_ROUND, width, &brush, 0, nullptr);
}

// Selects a GDI object for one scope and deletes it afterwards.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(object_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ object_, old_;
};

void DrawLine(HDC dc, const ChartLine& line) {
  Selected pen(dc, MakePen(line.ink, line.width, line.stroke));
  MoveToEx(dc, line.from.x, line.from.y, nullptr);
  LineTo(dc, line.to.x, line.to.y);
}

void DrawMark(HDC dc, ChartPoint at, int radius, ChartShape shape) {
  const int l = at.x - radius, t = at.y - radius, r = at.x + radius + 1, b = at.y + radius + 1;
  if (shape == ChartShape::Square) {
    Rectangle(dc, l, t, r, b);
  } else {
    Ellipse(dc, l, t, r, b);
  }
}

void DrawSeries(HDC dc, const ChartSeries& s) {
  {
    Selected pen(dc, MakePen(s.ink, s.width, ChartStroke::Solid));
    std::vector<POINT> points;
    for (const auto& run : s.runs) {
      points.clear();
      for (const ChartPoint& p : run) points.push_back({p.x, p.y});
      Polyline(dc, points.data(), static_cast<int>(points.size()));
    }
  }
  DrawLine(dc, s.legend_line);
  Selected pen(dc, MakePen(s.ink, 1, ChartStroke::Solid));
  Selected brush(dc, CreateSolidBrush(InkColor(s.ink)));
  for (const ChartPoint& dot : s.dots) DrawMark(dc, dot, s.width, ChartShape::Circle);
  for (const ChartMark& mark : s.marks) DrawMark(dc, mark.at, mark.radius, s.shape);
  DrawMark(dc, s.legend_mark.at, s.legend_mark.radius, s.shape);
}

void DrawText(HDC dc, const ChartText& t) {
  const UINT align = t.align == ChartAlign::Left ? TA_LEFT : t.align == ChartAlign::Right ? TA_RIGHT : TA_CENTER;
  SetTextAlign(dc, TA_TOP | TA_NOUPDATECP | align);
  SetTextColor(dc, InkColor(t.ink));
  const std::wstring text = Wide(t.text);
  TextOutW(dc, t.x, t.y, text.c_str(), static_cast<int>(text.size()));
}

void Paint(HWND chart) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(chart, &ps);
  RECT client{};
  GetClientRect(chart, &client);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const ChartState* state = StateOf(chart);
  PaintDiagChart(memory, client, state ? state->model : DiagChartModel{}, state ? state->font : nullptr);
  BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(chart, &ps);
}

LRESULT CALLBACK ChartProc(HWND chart, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(chart, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new (std::nothrow) ChartState));
      break;
    case WM_NCDESTROY:
      delete StateOf(chart);
      SetWindowLongPtrW(chart, GWLP_USERDATA, 0);
      break;
    case WM_SETFONT:
      if (ChartState* state = StateOf(chart)) state->font = reinterpret_cast<HFONT>(wp);
      RefreshDiagChart(chart);
      return 0;
    case WM_GETFONT: {
      const ChartState* state = StateOf(chart);
      return reinterpret_cast<LRESULT>(state ? state->font : nullptr);
    }
    case WM_SIZE: RefreshDiagChart(chart); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(chart); return 0;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED: InvalidateRect(chart, nullptr, FALSE); return 0;
    default: break;
  }
  return DefWindowProcW(chart, message, wp, lp);
}

}  // namespace

void RegisterDiagChartClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ChartProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kDiagChartClass;
  RegisterClassExW(&wc);  // a second window in the same process finds it registered
}

void SetDiagChartHistory(HWND chart, const DiagHistory* history) {
  if (ChartState* state = StateOf(chart)) state->history = history;
  RefreshDiagChart(chart);
}

void RefreshDiagChart(HWND chart) {
  ChartState* state = StateOf(chart);
  if (!state || !state->history) return;
  RECT client{};
  GetClientRect(chart, &client);
  HDC dc = GetDC(chart);
  HGDIOBJ old = SelectObject(dc, state->font ? state->font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const ChartMetrics metrics{static_cast<double>(DpiOfWindow(chart)) / kDesignDpi, static_cast<int>(tm.tmHeight),
                             [dc](std::string_view text) {
                               const std::wstring wide = Wide(text);
                               SIZE extent{};
                               GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
                               return static_cast<int>(extent.cx);
                             }};
  try {
    state->model = BuildDiagChart(*state->history, {client.left, client.top, client.right, client.bottom}, metrics);
    std::string summary;
    for (const std::string& line : DiagSummaryLines(*state->history)) summary += (summary.empty() ? "" : "\r\n") + line;
    SetWindowTextW(chart, Wide(summary).c_str());
  } catch (...) {
    // Out of memory: the chart keeps its last picture rather than unwinding through the system.
  }
  SelectObject(dc, old);
  ReleaseDC(chart, dc);
  InvalidateRect(chart, nullptr, FALSE);
}

const DiagChartModel* DiagChartModelOf(HWND chart) {
  const ChartState* state = StateOf(chart);
  return state ? &state->model : nullptr;
}

void PaintDiagChart(HDC dc, const RECT& area, const DiagChartModel& model, HFONT font) {
  FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
  for (const ChartLine& line : model.grid) DrawLine(dc, line);
  if (model.threshold) DrawLine(dc, *model.threshold);
  for (const ChartSeries& s : model.series) DrawSeries(dc, s);
  SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (const ChartText& t : model.texts) DrawText(dc, t);
  RestoreDC(dc, saved);
}
