#pragma once

// Qt's own texts (the buttons of message boxes, the edit boxes' context menus) in the window's
// language, from the system's Qt translations. Without them Qt's texts stay English.

#include <memory>
#include <string>
#include <string_view>

class QTranslator;

class QtTranslations {
 public:
  QtTranslations();
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  // Switches Qt's texts to `language` ("ru", "en"); English needs no translation.
  void Use(std::string_view language);

 private:
  std::string language_ = "en";
  std::unique_ptr<QTranslator> translator_;
};
