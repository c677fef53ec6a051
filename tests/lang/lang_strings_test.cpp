/*
 * Tests the two-language text table, where each row holds a Russian and an English text.
 * GetLangStrings sets the active language for the whole process, Str reads from that choice, and
 * LangStringsFor returns a table for a code without changing it. The tests check that only "en"
 * selects English, that one row depends on the platform, and that FillText and FormatPingInfo put
 * their arguments in place. They also check that a switch of language on one thread never gives a
 * reader on another thread a mixed text.
 */
#include "lang/lang_strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(LangStrings, BothColumnsAreCompleteAndDiffer) {
  for (const LangRow& row : kLangRows) {
    // Streaming row.name into each check names the failing row in the report.
    EXPECT_FALSE(row.ru.empty()) << row.name;
    EXPECT_FALSE(row.en.empty()) << row.name;
    EXPECT_NE(row.ru, row.en) << row.name;
  }
}

TEST(LangStrings, EnglishForEnAndRussianForEveryOtherCode) {
  struct Case {
    const char* code;
    bool english;
  };
  // An uppercase "EN" and an empty code both get Russian, so the match is exact and every unknown
  // code falls back to Russian.
  for (const Case& c : {Case{"en", true}, Case{"ru", false}, Case{"de", false}, Case{"EN", false}, Case{"", false}}) {
    SCOPED_TRACE(c.code);
    // The return value is ignored; the call is made only for its side effect of switching what Str
    // returns.
    GetLangStrings(c.code);
    EXPECT_EQ(Str(STR_Connect), c.english ? "Connect" : "Подключиться");
    EXPECT_EQ(Str(STR_Connecting), c.english ? "Connecting..." : "Подключение...");
    EXPECT_EQ(Str(STR_NewVer1), c.english ? "New version available Brannoway v"
                                          : "Доступна новая версия программы Brannoway v");
  }
}

// The failure to start the client names the platform's own client, in both languages; every other
// text is the same on every platform.
TEST(LangStrings, TheClientStartFailureNamesThePlatformsClient) {
  const bool windows = ThisTextPlatform() == TextPlatform::Windows;
  EXPECT_EQ(LangStringsFor("en")[STR_ClientStartFailed],
            windows ? "Failed to start MSTSC.EXE" : "Failed to start the RDP client (FreeRDP)");
  EXPECT_EQ(LangStringsFor("ru")[STR_ClientStartFailed],
            windows ? "Не удалось запустить MSTSC.EXE" : "Не удалось запустить RDP-клиент (FreeRDP)");
  // Only the client-start row may be tied to a platform; any other row whose platform is not Any
  // fails here.
  for (const LangRow& row : kLangRows) {
    if (row.platform != TextPlatform::Any) EXPECT_EQ(row.id, STR_ClientStartFailed) << row.name;
  }
}

TEST(LangStrings, TheConnectorsOwnMessagesAreInBothLanguages) {
  const LangTable en = LangStringsFor("en"), ru = LangStringsFor("ru");
  EXPECT_EQ(en[STR_NoEntryPoint], "No entry point is available for the connection.");
  EXPECT_EQ(ru[STR_NoEntryPoint], "Нет доступной точки входа для подключения.");
  EXPECT_EQ(FillText(en[STR_InvalidHost], "a b"),
            "The entry point \"a b\" is not a host name or an IP address; the connection was not started.");
  EXPECT_EQ(en[STR_HomeNotSet], "The HOME environment variable is not set");
  EXPECT_EQ(ru[STR_NoRdpClient], "RDP-клиент не найден (xfreerdp3 или xfreerdp)");
}

TEST(LangStrings, FillTextPutsTheArgumentInEveryPlace) {
  EXPECT_EQ(FillText("%s and %s", "x"), "x and x");
  // A bare % and %d stay as written, so only the %s marker is replaced.
  EXPECT_EQ(FillText("100% %d%", "x"), "100% %d%");
  EXPECT_EQ(FillText("", "x"), "");
}

TEST(LangStrings, PingInfoIsFormattedInBothLanguages) {
  // The arguments after the template are host, average, maximum, lost and sent, so 1 and 5 read as
  // "Loss: 1 of 5".
  EXPECT_EQ(FormatPingInfo(LangStringsFor("en")[STR_PingInfo], "h", 12, 30, 1, 5),
            "h, Avg .: 12 ms, Max .: 30, Loss: 1 of 5");
  EXPECT_EQ(FormatPingInfo(LangStringsFor("ru")[STR_PingInfo], "h", 12, 30, 1, 5),
            "h, Сред.: 12 мс, Макс.: 30, Потери: 1 из 5");
}

TEST(LangStrings, TheUpdateQuestionReadsAsOneSentence) {
  const LangTable en = LangStringsFor("en");
  // STR_NewVer1 ends just before the version and STR_NewVer2 starts with the comma, so joining the
  // three needs no extra separator.
  EXPECT_EQ(en[STR_NewVer1] + "1.0.0.13" + en[STR_NewVer2], "New version available Brannoway v1.0.0.13, download update?");
}

// A worker reading while the UI thread switches languages sees one whole text, old or new.
TEST(LangStrings, AReaderOnAnotherThreadGetsWholeTexts) {
  GetLangStrings("ru");
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      const std::string t = Str(STR_TraceChanged);
      // A torn read would be any text that is neither the full English nor the full Russian one.
      if (t != "Route changed" && t != "Изменился маршрут") ++torn;
    }
  });
  // This makes 2000 switches that alternate between the two languages while the reader loops.
  for (int i = 0; i < 2000; ++i) GetLangStrings(i % 2 ? "ru" : "en");
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
