#include "lang/lang_strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(LangStrings, BothColumnsAreCompleteAndDiffer) {
  for (const LangRow& row : kLangRows) {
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
  for (const Case& c : {Case{"en", true}, Case{"ru", false}, Case{"de", false}, Case{"EN", false}, Case{"", false}}) {
    SCOPED_TRACE(c.code);
    GetLangStrings(c.code);
    EXPECT_EQ(Str(STR_Connect), c.english ? "Connect" : "Подключиться");
    EXPECT_EQ(Str(STR_Connecting), c.english ? "Connecting..." : "Подключение...");
    EXPECT_EQ(Str(STR_NewVer1), c.english ? "New version available Brannoway v"
                                          : "Доступна новая версия программы Brannoway v");
  }
}

TEST(LangStrings, PingInfoIsFormattedInBothLanguages) {
  EXPECT_EQ(FormatPingInfo(LangStringsFor("en")[STR_PingInfo], "h", 12, 30, 1, 5),
            "h, Avg .: 12 ms, Max .: 30, Loss: 1 of 5");
  EXPECT_EQ(FormatPingInfo(LangStringsFor("ru")[STR_PingInfo], "h", 12, 30, 1, 5),
            "h, Сред.: 12 мс, Макс.: 30, Потери: 1 из 5");
}

TEST(LangStrings, TheUpdateQuestionReadsAsOneSentence) {
  const LangTable en = LangStringsFor("en");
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
      if (t != "Route changed" && t != "Изменился маршрут") ++torn;
    }
  });
  for (int i = 0; i < 2000; ++i) GetLangStrings(i % 2 ? "ru" : "en");
  stop = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
