#pragma once
// The lab's experiments and set-ups. The Experiments menu lists every experiment
// (model/Experiments.h: the program's and the teacher's, looked up again each time the menu
// opens). Choosing one enters its numbers into the main window's fields, as if typed and
// entered there, takes its lab settings as one step of the undo stack, and shows its title
// and question in a panel above the views, where Show Answer (the panel's button, or the
// menu's entry, Ctrl+Shift+A) reveals its answer.
//
// File > Open Set-up... and Save Set-up... read and write the set-up of both windows
// (model/Setup.h): the main window's fields as they stand and its display switches, and
// every setting of the lab. A file that cannot be read is named with its reason in a
// message and the status line, and nothing changes. A set-up with an experiment's texts
// shows its question as an experiment does.
//
// An experiment leaves the lab's views in the theme that they are in, as the viewer chose
// it; a plain set-up brings back the theme that it was saved with.

#include "model/Experiments.h"
#include "model/Setup.h"

#include <QObject>

#include <string>

class LabWindow;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

class LabExperiments : public QObject {
public:
    explicit LabExperiments(LabWindow& window);

    // File's Open Set-up... and Save Set-up..., and the Experiments menu at the end of bar.
    void AddSetupActions(QMenu* file);
    void AddMenu(QMenuBar* bar);
    // The panel of the experiment's question, hidden until one is chosen; made once.
    QWidget* Panel();

    void Choose(const Experiment& experiment);
    void OpenSetup();
    void SaveSetup();
    // Both windows: the main window's fields and switches through the host, then the lab.
    void EnterSetup(const Setup& setup);
    // The lab's part, for a set-up that the main window has entered itself.
    void TakeSetup(const Setup& setup);

    // The menu's entries, made again from the folders.
    void FillMenu();

private:
    // An experiment's title and question, its answer hidden; the panel goes for a set-up
    // without them.
    void ShowQuestion(const Setup& setup);
    void ShowAnswer(bool shown);

    LabWindow& window_;
    QMenu* menu_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* question_ = nullptr;
    QLabel* answerText_ = nullptr;
    QPushButton* showAnswer_ = nullptr;
    QAction* answer_ = nullptr; // Show Answer, checked while the answer shows
};
