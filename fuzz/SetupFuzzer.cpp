// Reads any bytes as a set-up file. A text that is refused says why; a set-up that is read
// is written again, and that text is JSON that Qt's own reader takes as an object of the
// version, the experiment's texts that are given and every key, and it reads back as the
// same set-up. Anything else (a crash, an exception, a set-up that changes on the way) is a
// fault.

#include "model/Setup.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void Fault(const char* what, const std::string& text)
{
    std::fprintf(stderr, "%s\n%s\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SetupReading read = ParseSetup(text);
    if (!read) {
        if (read.Problem.empty())
            Fault("refused without a reason", std::string(text));
        return 0;
    }
    const std::string written = SetupText(*read.Value);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(written), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        Fault("the written set-up is not a JSON object", written);
    const std::size_t texts = !read.Value->Title.empty() + !read.Value->Question.empty() + !read.Value->Answer.empty();
    if (std::size_t(doc.object().size()) != 1 + texts + SetupKeys().size())
        Fault("the written set-up does not hold its keys", written);
    const SetupReading again = ParseSetup(written);
    if (!again || *again.Value != *read.Value)
        Fault("the written set-up does not read back as the same", written);
    return 0;
}
