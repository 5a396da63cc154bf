#pragma once
// Sets LC_NUMERIC to a locale that writes a decimal comma, for as long as the object lives,
// and restores the previous one afterwards. Installed() is false where the machine has no
// such locale; a test then skips.

#include <clocale>
#include <string>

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
