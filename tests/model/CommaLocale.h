#pragma once
// Sets LC_NUMERIC to a locale that writes a decimal comma, for as long as the object lives,
// and restores the previous one afterwards. Installed() is false where the machine has no
// such locale; a test then skips, except where CORVELLE_REQUIRE_COMMA_LOCALE is set (the
// continuous integration sets it, as its set-up generates the locale), where it fails.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

// Ends the test when `comma` found no locale: a skip, or a failure where one is required.
#define SKIP_WITHOUT_COMMA_LOCALE(comma)                                                                      \
    do {                                                                                                      \
        if (!(comma).Installed()) {                                                                           \
            if (std::getenv("CORVELLE_REQUIRE_COMMA_LOCALE"))                                                 \
                FAIL() << "no locale with a decimal comma is installed (CORVELLE_REQUIRE_COMMA_LOCALE is set)"; \
            GTEST_SKIP() << "no locale with a decimal comma is installed";                                    \
        }                                                                                                     \
    } while (false)

class CommaLocale {
public:
    CommaLocale()
    {
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = previous ? previous : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
            if ((installed_ = std::setlocale(LC_NUMERIC, name) != nullptr))
                break;
    }
    ~CommaLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Installed() const { return installed_; }

private:
    std::string saved_;
    bool installed_ = false;
};
