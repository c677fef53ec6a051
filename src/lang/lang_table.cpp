/*
 * Holds both languages of every interface text as a constant row list and checks its shape at
 * compile time. Each row carries its LangText id, the id's name, the Russian and English texts and
 * the platform it applies to. A text that names a platform tool has one row per platform, and
 * LangStringsFor keeps the right one through ThisTextPlatform. RowsFollowTheTexts walks the rows
 * as a constexpr function, and the static_assert turns any break in their order into a build
 * error.
 */
#include "lang/lang_strings.h"

namespace {

// Both languages of every text, in the order they are assigned.
constexpr LangRow kRows[] = {
    {STR_NewVer1, "STR_NewVer1",
     "Доступна новая версия программы Brannoway v",
     "New version available Brannoway v"},
    {STR_NewVer2, "STR_NewVer2",
     ", загрузить обновление?",
     ", download update?"},
    {STR_FullScreen, "STR_FullScreen",
     "На весь экран",
     "Full screen"},
    {STR_DiagAlreadyStarted, "STR_DiagAlreadyStarted",
     "Диагностика уже запущена",
     "Diagnostic already started"},
    {STR_DiagStarted, "STR_DiagStarted",
     "Диагностика запущена",
     "Diagnostics started"},
    {STR_DiagStop, "STR_DiagStop",
     "Остановить",
     "Stop"},
    {STR_DiagStopped, "STR_DiagStopped",
     "Диагностика остановлена",
     "Diagnostics stopped"},
    {STR_DiagStart, "STR_DiagStart",
     "Запустить",
     "Run"},
    {STR_PingInfo, "STR_PingInfo",
     "%s, Сред.: %d мс, Макс.: %d, Потери: %d из %d",
     "%s, Avg .: %d ms, Max .: %d, Loss: %d of %d"},
    {STR_TraceChanged, "STR_TraceChanged",
     "Изменился маршрут",
     "Route changed"},
    {STR_NewTrace, "STR_NewTrace",
     "Новый маршрут",
     "New route"},
    {STR_OldTrace, "STR_OldTrace",
     "Старый маршрут",
     "Old route"},
    {STR_DiagCopy, "STR_DiagCopy",
     "Копировать",
     "Copy"},
    {STR_Connect, "STR_Connect",
     "Подключиться",
     "Connect"},
    {STR_DiagClear, "STR_DiagClear",
     "Очистить",
     "Clear"},
    {STR_cbServer_Auto, "STR_cbServer_Auto",
     "Выбрать автоматически",
     "Select automatically"},
    {STR_cbSaveCred, "STR_cbSaveCred",
     "Запомнить текущие данные для следующего входа",
     "Remember current data for next login"},
    {STR_cbAutoConnect, "STR_cbAutoConnect",
     "Автоматически подключаться при запуске приложения",
     "Automatically connect when the application starts"},
    {STR_cbRedirectclipboard, "STR_cbRedirectclipboard",
     "Перенаправление буфера обмена",
     "Clipboard redirection"},
    {STR_cbRedirectprinters, "STR_cbRedirectprinters",
     "Перенаправление принтера",
     "Printer redirection"},
    {STR_tabConnect, "STR_tabConnect",
     "Подключение",
     "Connection"},
    {STR_tabDiag, "STR_tabDiag",
     "Диагностика",
     "Diagnostics"},
    {STR_tabSettings, "STR_tabSettings",
     "Настройки",
     "Settings"},
    {STR_lColor, "STR_lColor",
     "Глубина цвета",
     "Color depth"},
    {STR_lKeys, "STR_lKeys",
     "Сочетания клавиш Windows",
     "Windows keyboard shortcuts"},
    {STR_cbColor_32, "STR_cbColor_32",
     "Наилучшее качество - 32 bit",
     "Best quality - 32 bit"},
    {STR_cbKeys_1, "STR_cbKeys_1",
     "На этом компьютере",
     "On this computer"},
    {STR_cbKeys_2, "STR_cbKeys_2",
     "На удаленном компьютере",
     "On the remote computer"},
    {STR_cbKeys_3, "STR_cbKeys_3",
     "Только в полноэкранном режиме",
     "Only in full screen mode"},
    {STR_cbDisplayconnectionbar, "STR_cbDisplayconnectionbar",
     "Отображать панель подключений при работе на полном экране",
     "Show connection panel when working in full screen"},
    {STR_cbAllow_font_smoothing, "STR_cbAllow_font_smoothing",
     "Сглаживание шрифтов на полном экране",
     "Smooth fonts in full screen"},
    {STR_cbBitmapcachepersistenable, "STR_cbBitmapcachepersistenable",
     "Постоянное кэширование точечных рисунков",
     "Permanent bitmap caching"},
    {STR_cbCompression, "STR_cbCompression",
     "Использовать сжатие данных",
     "Use data compression"},
    {STR_User, "STR_User",
     "Имя пользователя",
     "User"},
    {STR_Password, "STR_Password",
     "Пароль",
     "Password"},
    {STR_Server, "STR_Server",
     "Точка входа",
     "Access point"},
    {STR_WindowSize, "STR_WindowSize",
     "Размер окна",
     "Window size"},
    {STR_Connecting, "STR_Connecting",
     "Подключение...",
     "Connecting..."},

    // The connector's own messages.
    {STR_NoEntryPoint, "STR_NoEntryPoint",
     "Нет доступной точки входа для подключения.",
     "No entry point is available for the connection."},
    {STR_InvalidHost, "STR_InvalidHost",
     "Точка входа \"%s\" не является именем хоста или IP-адресом; подключение не начато.",
     "The entry point \"%s\" is not a host name or an IP address; the connection was not started."},
    {STR_ClientStartFailed, "STR_ClientStartFailed",
     "Не удалось запустить MSTSC.EXE",
     "Failed to start MSTSC.EXE",
     TextPlatform::Windows},
    {STR_ClientStartFailed, "STR_ClientStartFailed",
     "Не удалось запустить RDP-клиент (FreeRDP)",
     "Failed to start the RDP client (FreeRDP)",
     TextPlatform::Posix},
    {STR_NoRdpClient, "STR_NoRdpClient",
     "RDP-клиент не найден (xfreerdp3 или xfreerdp)",
     "No RDP client found (xfreerdp3 or xfreerdp)"},
    {STR_HomeNotSet, "STR_HomeNotSet",
     "Переменная окружения HOME не задана",
     "The HOME environment variable is not set"},
};

// Rows follow the order of LangText; every text has one row for all platforms, or one row for
// each platform.
constexpr bool RowsFollowTheTexts() {
  // next is the id that the following row or pair must carry; it counts texts, not rows.
  int next = 0;
  for (std::size_t i = 0; i < std::size(kRows);) {
    // A row out of order, a repeated Any row or a skipped text fails here.
    if (kRows[i].id != next) return false;
    // A row for all platforms stands alone and covers its text.
    if (kRows[i].platform == TextPlatform::Any) {
      ++i;
    } else {
      // A platform row needs a partner with the same id right after it. For example, the two
      // STR_ClientStartFailed rows, Windows then Posix, pass as one text.
      if (i + 1 >= std::size(kRows) || kRows[i + 1].id != next) return false;
      const auto a = kRows[i].platform, b = kRows[i + 1].platform;
      // The pair must name two different specific platforms in either order. Windows with Windows,
      // or a pair where either row is Any, is refused.
      if (a == b || a == TextPlatform::Any || b == TextPlatform::Any) return false;
      // Both rows of the pair are consumed while next rises by one.
      i += 2;
    }
    ++next;
  }
  // Reaching the end of the rows is not enough: they must cover every text up to kLangTextCount.
  return next == kLangTextCount;
}
// Evaluated by the compiler, so a table in the wrong order stops the build instead of showing
// wrong texts.
static_assert(RowsFollowTheTexts(), "kLangRows must follow the order of LangText");

}  // namespace

// The span covers every row, so with per-platform pairs it holds more rows than kLangTextCount.
// Rows are indexed by id only after filtering by platform, as LangStringsFor does, never by
// position in the span.
const std::span<const LangRow> kLangRows = kRows;
