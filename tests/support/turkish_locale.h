#pragma once

// The C library's character classes of a Turkish locale for a scope. There toupper('i') is 'i':
// the capital of i, U+0130, is no single byte. The locale is made by the build (tests/base.cmake
// gives KELVANE_TEST_LOCALES); LOCPATH and the locale are put back on leaving.

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

class TurkishLocale {
public:
    TurkishLocale() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        saved_ = current ? current : "C";
        if (const char* path = std::getenv("LOCPATH"))
            savedPath_ = path;
        setenv("LOCPATH", KELVANE_TEST_LOCALES, 1);
        made_ = std::setlocale(LC_CTYPE, "tr_TR.UTF-8") != nullptr;
    }
    ~TurkishLocale() {
        if (savedPath_)
            setenv("LOCPATH", savedPath_->c_str(), 1);
        else
            unsetenv("LOCPATH");
        std::setlocale(LC_CTYPE, saved_.c_str());
    }
    TurkishLocale(const TurkishLocale&) = delete;
    TurkishLocale& operator=(const TurkishLocale&) = delete;

    // Whether the locale is in force (false: the build made no tr_TR.UTF-8).
    bool made() const { return made_; }

private:
    std::string saved_;
    std::optional<std::string> savedPath_;
    bool made_ = false;
};
