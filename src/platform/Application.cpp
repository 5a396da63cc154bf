#include "platform/Application.h"

#include "platform/Form.h"
#include "platform/PlatformInternals.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

TApplication* const Application = new TApplication();

namespace detail {

namespace {

std::string ExecutableTitle()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string name = error ? std::string(program_invocation_short_name) : exe.stem().string();
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

} // namespace

} // namespace detail

using detail::AppEngine;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

namespace {

bool initializing = false;
QStringList startupMessages;

// While the toolkit starts, its messages are held back: when it cannot open a display the
// user gets one line and an ordinary exit instead of an abort; otherwise they are passed on.
// The line ends with the toolkit's own reason: what it warned of on the way ("could not
// connect to display", a platform plugin that does not exist), else the first line of its
// fatal message.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg && initializing) {
        QStringList reasons;
        for (const QString& held : std::as_const(startupMessages))
            if (!held.trimmed().isEmpty())
                reasons.append(held.simplified());
        if (reasons.isEmpty())
            reasons.append(message.section(QLatin1Char('\n'), 0, 0).simplified());
        std::fprintf(stderr, "%s: cannot open a display: %s\n", program_invocation_short_name,
            qPrintable(reasons.join(QStringLiteral("; "))));
        std::_Exit(1);
    }
    startupMessages.append(message);
}

// The controls are drawn in whole device pixels, each pixel of the design a square block of
// them, so that every line stays as even as it is at 1x: a fractional scale factor (1.25,
// 1.5, 1.75) is rounded, halves up. Qt rounds the screens' own factors by its rounding
// policy; a factor that the user sets with QT_SCALE_FACTOR it leaves as it is, so that one
// is rounded here the same way.
void UseWholeScaleFactors()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    bool ok = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (ok && factor > 0) {
        const int whole = std::max(1, qRound(factor));
        if (whole != factor)
            qputenv("QT_SCALE_FACTOR", QByteArray::number(whole));
    }
}

} // namespace

void TApplication::Initialize()
{
    if (!qApp) {
        static int argc = 1;
        static char* argv[] = {program_invocation_name, nullptr};
        UseWholeScaleFactors();
        initializing = true;
        const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
        new QApplication(argc, argv); // lives as long as the process
        qInstallMessageHandler(previous);
        initializing = false;
        for (const QString& message : std::as_const(startupMessages))
            qWarning("%s", qPrintable(message));
        startupMessages.clear();
    }
    QApplication::setQuitOnLastWindowClosed(false);
    AppEngine::Get();
}

void TApplication::SetDesktopIdentity(const std::string& DesktopId, const std::string& IconFolder)
{
    QGuiApplication::setDesktopFileName(QString::fromStdString(DesktopId));
    const QDir folder(QString::fromStdString(IconFolder));
    QIcon icon;
    for (const QString& picture : folder.entryList(QDir::Files))
        icon.addFile(folder.filePath(picture));
    QApplication::setWindowIcon(icon);
}

void TApplication::FormCreated(TForm* form)
{
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::Run()
{
    AppEngine& engine = AppEngine::Get();
    if (mainForm_ && !terminated_)
        mainForm_->Show();
    while (!terminated_ && mainForm_) {
        QEventLoop loop;
        engine.mainLoop = &loop;
        loop.exec();
        engine.mainLoop = nullptr;
    }
    // The program ends here: the forms go, while the toolkit is still up.
    DestroyComponents();
}

void TApplication::ProcessMessages()
{
    if (qApp)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (QEventLoop* loop = AppEngine::Get().mainLoop)
        loop->exit(0);
    // Modal loops end as well.
    while (TForm* modal = AppEngine::Get().TopModal()) {
        AppEngine::Get().EndModal(modal);
        AppEngine::Get().PopModal(modal);
    }
}

std::string TApplication::Title() const { return title_.empty() ? detail::ExecutableTitle() : title_; }

void TApplication::HandleException(TObject* Sender, const Exception& E)
{
    if (OnException) {
        try {
            OnException(Sender, E);
        } catch (const Exception& again) {
            ShowException(again);
        }
        return;
    }
    ShowException(E);
}

void TApplication::ShowException(const Exception& E)
{
    if (exceptionDialog_)
        return;
    exceptionDialog_ = true;
    const auto open = [this, text = E.Message()] {
        struct Closed {
            bool& flag;
            ~Closed() { flag = false; }
        } closed{exceptionDialog_};
        MessageBox(text, Title());
    };
    if (qApp && AppEngine::Get().paintDepth > 0) {
        // Never a modal loop inside a paint: the dialog opens once the paint is over, and
        // counts as open from now on.
        QMetaObject::invokeMethod(qApp, open, Qt::QueuedConnection);
        return;
    }
    open();
}

void TApplication::MessageBox(const std::string& text, const std::string& caption)
{
    if (messageBoxHook_) {
        messageBoxHook_(caption, text);
        return;
    }
    if (!qApp) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(caption), QString::fromStdString(text),
        QMessageBox::Ok, parent);
    box.exec();
}

bool TApplication::Painting() const { return AppEngine::Get().paintDepth > 0; }
