#pragma once
// The lab's figures. File > Export Figure... (Ctrl+E) opens a dialog that chooses the view
// (the main viewport, the lab's time view, its spectrum, or both lab views as one figure),
// its size (the view's on screen, in the window's pixels, unless changed), the format (PNG,
// SVG, PDF) and the theme, then asks where to save it. Edit > Copy Figure (Ctrl+C on a view)
// puts the view that has the focus, or both lab views when neither has it, on the clipboard
// as an image and as SVG. View > Theme switches the lab's views between the dark and the
// light colours, as one step of the undo stack.
//
// Every figure is the model's (model/FigureExport.h): the views' own painting at the
// window's pixels, as a 1x screen shows them, written whole or not at all. A figure that
// cannot be made or written is told in the status line and in a message, and nothing is
// written; a fault of its paint is reported as the lab reports its own.

#include "model/FigureExport.h"
#include "model/Theme.h"

#include <QObject>

#include <utility>
#include <vector>

class LabWindow;
class QAction;
class QMenu;

class LabFigures : public QObject {
public:
    explicit LabFigures(LabWindow& window);

    // The menus' entries.
    void AddExportAction(QMenu* file);
    void AddCopyAction(QMenu* edit);
    void AddThemeMenu(QMenu* view);
    // The Theme menu's check follows the theme in use.
    void ShowTheme(FigureTheme theme);

    // The dialog, with view chosen at first (from the lab's menu: the view with the focus,
    // or both lab views when neither has it), then the file's.
    void Export(FigureView view);
    // The view with the focus, or both lab views when neither has it, to the clipboard.
    void Copy();

    // The view's figure as the windows show it now: the main window's numbers, the lab's
    // settings and theme, and the view's size on screen (with both lab views, the time view
    // over the spectrum as the splitter shares them).
    FigureRequest Request(FigureView view) const;
    // The same at width x height; with both lab views the time view keeps its share.
    FigureRequest Request(FigureView view, int width, int height) const;

    // The largest side of a figure that the dialog takes.
    static constexpr int kMaxSide = 8192;

private:
    // The lab view with the focus, or both lab views when neither has it.
    FigureView FocusedView() const;
    // Runs an action of the user's; its fault is reported as the lab reports its own.
    template <class Work>
    void Guarded(Work&& work);
    // Says in the status line and in a message why no figure was made.
    void Fail(const char* what, const std::string& reason, const std::string& path = "");

    LabWindow& window_;
    FigureFormat format_ = FigureFormat::Png; // the one last exported
    std::vector<std::pair<FigureTheme, QAction*>> themeActions_;
};
