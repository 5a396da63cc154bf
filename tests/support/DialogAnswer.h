#pragma once
// Answering a modal dialog that a test's action opens, from inside the dialog's own loop.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

// Answers the next modal dialog once it shows: answer drives it and closes it; one that it
// leaves open is cancelled, so that no test hangs on it. answered says whether a dialog came
// within five seconds. A timer looks for it without waiting itself, so that the dialog may
// open in any loop, its own included.
inline void WhenDialogShows(std::function<void(QDialog*)> answer, bool* answered = nullptr)
{
    if (answered)
        *answered = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, answer = std::move(answer), answered] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (++*ticks > 500) {
                timer->stop();
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (answered)
            *answered = true;
        answer(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

} // namespace testsupport
