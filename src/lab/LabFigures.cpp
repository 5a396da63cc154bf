/*
 * Turns the window's present state into a FigureRequest and that into a file or a clipboard entry.
 * Export and Copy both run inside Guarded and begin with a Commit, since Request reads the
 * committed settings. Export then lets FigureDialog choose, builds the request again from its
 * answers, makes the bytes in memory and writes them last. Copy skips the dialog, paints the
 * focused view itself and hands over the clipboard data last, so a failure on the way leaves the
 * old contents. The theme menu works apart from them: a choice is committed to the settings, and
 * ShowTheme sets the checks.
 */
#include "lab/LabFigures.h"

#include "gfx/Figure.h"
#include "lab/LabPlot.h"
#include "lab/LabWindow.h"
#include "lab/SaveDialog.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// The length goes along because a string_view need not end in a null character.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The views as the dialog names them, and as the status line does.
struct ViewWords {
    FigureView Kind;
    // Choice is the entry in the dialog's list; Name stands in the middle of a status sentence, as
    // in "Exported the spectrum to ...", hence its article and lower case.
    const char* Choice;
    const char* Name;
};
// Rows are found by Kind, so their order here is free; the order in the dialog is that of
// kFigureViewRows.
constexpr ViewWords kViewWords[] = {
    {FigureView::Main, "Main Viewport", "the main viewport"},
    {FigureView::Lab, "Time View", "the time view"},
    {FigureView::Spectrum, "Spectrum", "the spectrum"},
    {FigureView::LabBoth, "Time View and Spectrum", "both lab views"},
};
// The reference points into the constant table and stays valid. A view without a row gets the
// first row's words.
const ViewWords& WordsOf(FigureView view)
{
    for (const ViewWords& words : kViewWords)
        if (words.Kind == view)
            return words;
    return kViewWords[0];
}

// Gives the middle part of the file name that Export proposes; a view without a row becomes
// "figure".
std::string KeyOf(FigureView view)
{
    for (const FigureViewRow& row : kFigureViewRows)
        if (row.Kind == view)
            return std::string(row.Key);
    return "figure";
}

bool IsLabView(FigureView view) { return view != FigureView::Main; }

// Gives "800 x 600" without a unit, as the callers add px or pt themselves.
std::string Size(const FigureRequest& request)
{
    return std::to_string(request.Width) + " x " + std::to_string(request.Height);
}

// The dialog's choices: the view, its size, the format and the theme. A new view brings
// its size on screen into the size's fields.
class FigureDialog : public QDialog {
public:
    // The lists are filled and the ranges set before the signals are connected, so that ShowSize
    // and ShowUnit do not run on half-built controls. The arguments are the choices that stand at
    // first.
    FigureDialog(QWidget* owner, const LabFigures& figures, FigureView view, FigureFormat format, FigureTheme theme)
        : QDialog(owner), figures_(figures)
    {
        setObjectName("ExportFigureDialog");
        setWindowTitle("Export Figure");
        auto* form = new QFormLayout(this);
        const auto row = [form](const char* caption, QWidget* control, const char* tip) {
            auto* label = new QLabel(caption);
            label->setBuddy(control);
            // The accessible name is the caption without its mnemonic mark and its last character:
            // "&Width:" becomes "Width". A caption must therefore end in a colon, or a letter is
            // lost.
            QString name = QString::fromUtf8(caption);
            name.remove('&');
            name.chop(1);
            control->setAccessibleName(name);
            control->setToolTip(tip);
            form->addRow(label, control);
        };
        view_ = new QComboBox(this);
        view_->setObjectName("ComboFigureView");
        // Each entry carries its enum value as data, which View, Format and Theme cast back; the
        // position in a list means nothing.
        for (const FigureViewRow& r : kFigureViewRows)
            view_->addItem(WordsOf(r.Kind).Choice, int(r.Kind));
        row("&View:", view_, "Chooses the view that the figure shows.");
        width_ = new QSpinBox(this);
        width_->setObjectName("SpinFigureWidth");
        height_ = new QSpinBox(this);
        height_->setObjectName("SpinFigureHeight");
        // A spin box starts with a range of 0 to 99 and clamps what it is given, so the range has
        // to be set before ShowSize enters a size.
        for (QSpinBox* side : {width_, height_})
            side->setRange(1, LabFigures::kMaxSide);
        row("&Width:", width_, "The figure's width; at first the view's on screen.");
        row("&Height:", height_, "The figure's height; at first the view's on screen.");
        format_ = new QComboBox(this);
        format_->setObjectName("ComboFigureFormat");
        for (const FigureFormatRow& r : kFigureFormatRows)
            format_->addItem(Text(r.Name), int(r.Kind));
        row("&Format:", format_, "Chooses the file's format: pixels, or paths and text for slides and print.");
        theme_ = new QComboBox(this);
        theme_->setObjectName("ComboFigureTheme");
        for (const FigureThemeRow& r : kFigureThemeRows)
            theme_->addItem(Text(r.Name), int(r.Kind));
        row("&Theme:", theme_, "Chooses the figure's colours: the window's dark ones, or dark ones on white.");
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText("&Export...");
        buttons->button(QDialogButtonBox::Ok)->setObjectName("ButtonExport");
        buttons->button(QDialogButtonBox::Cancel)->setObjectName("ButtonCancel");
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Choosing another view overwrites a size typed by hand, while another format changes only
        // the unit behind the numbers.
        connect(view_, &QComboBox::currentIndexChanged, this, [this] { ShowSize(); });
        connect(format_, &QComboBox::currentIndexChanged, this, [this] { ShowUnit(); });

        view_->setCurrentIndex(view_->findData(int(view)));
        format_->setCurrentIndex(format_->findData(int(format)));
        theme_->setCurrentIndex(theme_->findData(int(theme)));
        // Setting the index that is already current sends no signal, as happens when the wanted
        // view or format is the first entry. These two calls fill in the size and unit in that
        // case too.
        ShowSize();
        ShowUnit();
    }

    FigureView View() const { return FigureView(view_->currentData().toInt()); }
    FigureFormat Format() const { return FigureFormat(format_->currentData().toInt()); }
    FigureTheme Theme() const { return FigureTheme(theme_->currentData().toInt()); }
    int Width() const { return width_->value(); }
    int Height() const { return height_->value(); }

private:
    void ShowSize()
    {
        // Request clamps both sides to 1 to kMaxSide, the range of the fields, so they take the
        // values unchanged.
        const FigureRequest request = figures_.Request(View());
        width_->setValue(request.Width);
        height_->setValue(request.Height);
    }
    // A PDF's page is measured in points, one to a pixel.
    void ShowUnit()
    {
        const char* unit = Format() == FigureFormat::Pdf ? " pt" : " px";
        width_->setSuffix(unit);
        height_->setSuffix(unit);
    }

    // Must outlive the dialog; Export keeps the dialog on its stack and passes itself.
    const LabFigures& figures_;
    QComboBox* view_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* theme_ = nullptr;
};

} // namespace

LabFigures::LabFigures(LabWindow& window) : window_(window) {}

FigureView LabFigures::FocusedView() const
{
    // No focus at all, or focus on another widget, ends at both lab views. The main viewport is
    // never the answer, which Copy relies on.
    const QWidget* focus = QApplication::focusWidget();
    return focus == window_.TimeView() ? FigureView::Lab
        : focus == window_.SpectrumView() ? FigureView::Spectrum
                                          : FigureView::LabBoth;
}

// Catches Exception and the types derived from it. A return inside the work leaves only the work,
// so the callers use it to give up early.
template <class Work>
void LabFigures::Guarded(Work&& work)
{
    try {
        work();
    } catch (const Exception& e) {
        window_.Report(e);
    }
}

void LabFigures::AddExportAction(QMenu* file)
{
    // The focus is looked up when the action fires, not when the menu is built.
    QAction* action = file->addAction("&Export Figure...", this, [this] { Export(FocusedView()); });
    action->setObjectName("ActionExportFigure");
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    action->setStatusTip("Writes a view as a PNG, SVG or PDF file, at the size and in the theme chosen.");
}

void LabFigures::AddCopyAction(QMenu* edit)
{
    QAction* action = edit->addAction("&Copy Figure", this, [this] { Copy(); });
    action->setObjectName("ActionCopyFigure");
    // A field with the focus keeps Ctrl+C for its own text.
    action->setShortcut(QKeySequence::Copy);
    action->setStatusTip("Puts the view with the focus, or both views, on the clipboard as an image and as SVG.");
}

void LabFigures::AddThemeMenu(QMenu* view)
{
    QMenu* menu = view->addMenu("T&heme");
    menu->setObjectName("MenuTheme");
    // An action group is exclusive unless told otherwise, so checking one theme unchecks the
    // others.
    auto* group = new QActionGroup(menu);
    for (const FigureThemeRow& row : kFigureThemeRows) {
        QAction* action = menu->addAction("&" + Text(row.Name));
        QString key = Text(row.Key);
        // Builds the object name from the key with a capital: a key "dark" would give
        // "ActionThemeDark". The key must not be empty.
        key[0] = key[0].toUpper();
        action->setObjectName("ActionTheme" + key);
        action->setCheckable(true);
        action->setActionGroup(group);
        action->setStatusTip("Draws the lab's views in these colours, which its figures take too.");
        const FigureTheme theme = row.Kind;
        // The signal is triggered and not toggled: ShowTheme's setChecked sends only the latter,
        // so following the state commits nothing. A choice made while applying_ is set is dropped
        // as well.
        connect(action, &QAction::triggered, this, [this, theme] {
            if (!window_.applying_)
                Guarded([this, theme] { window_.Commit([theme](LabState& s) { s.Settings.Theme = theme; }); });
        });
        themeActions_.emplace_back(theme, action);
    }
}

// Changes the checks alone; the settings must already hold the theme.
void LabFigures::ShowTheme(FigureTheme theme)
{
    for (auto [kind, action] : themeActions_)
        action->setChecked(kind == theme);
}

// Both lab views are stacked: a time view of 800 x 400 over a spectrum of 800 x 300 gives 800 x
// 700 with TimeViewHeight 400. The width is the time view's, and TimeViewHeight is set for this
// view only.
FigureRequest LabFigures::Request(FigureView view) const
{
    FigureRequest request;
    request.View = view;
    request.Params = window_.host_.Parameters();
    request.Settings = window_.state_.Settings;
    // A lab never opened has no size of its own yet: its views' at first.
    const auto size = [this](const LabPlot* plot) {
        return window_.placed_ ? plot->size() : plot->sizeHint();
    };
    const QSize time = size(window_.TimeView()), spectrum = size(window_.SpectrumView());
    switch (view) {
    case FigureView::Main: {
        const TRect viewport = window_.host_.Viewport();
        request.Width = int(viewport.Width());
        request.Height = int(viewport.Height());
        break;
    }
    case FigureView::Lab:
        request.Width = time.width();
        request.Height = time.height();
        break;
    case FigureView::Spectrum:
        request.Width = spectrum.width();
        request.Height = spectrum.height();
        break;
    case FigureView::LabBoth:
        request.Width = time.width();
        request.Height = time.height() + spectrum.height();
        request.TimeViewHeight = time.height();
        break;
    }
    // A view with no extent still gives a side of 1, and stacked heights of 5000 and 4000 are cut
    // from 9000 to 8192.
    request.Width = std::clamp(request.Width, 1, kMaxSide);
    request.Height = std::clamp(request.Height, 1, kMaxSide);
    return request;
}

// The time view's height scales with the whole: 400 of 700 becomes 600 at a height of 1050, and
// 571 at 1000 after rounding. It never falls below 1. Width and height are taken as given; the
// dialog's fields have limited them.
FigureRequest LabFigures::Request(FigureView view, int width, int height) const
{
    FigureRequest request = Request(view);
    if (view == FigureView::LabBoth)
        request.TimeViewHeight = std::max(
            1, int(std::lround(double(request.TimeViewHeight) * height / std::max(1, request.Height))));
    request.Width = width;
    request.Height = height;
    return request;
}

// The status line gets a closing full stop unless the reason has one or is empty; the message
// takes the reason as it is and names the path if there is one. The word in what has to fit both
// "Not ..." and "could not be ...".
void LabFigures::Fail(const char* what, const std::string& reason, const std::string& path)
{
    std::string sentence = reason;
    if (!sentence.empty() && sentence.back() != '.')
        sentence += '.';
    window_.SetStatus(std::string("Not ") + what + ": " + sentence);
    window_.host_.ShowMessage(std::string("The figure could not be ") + what + (path.empty() ? "" : " to " + path)
        + ": " + reason);
}

void LabFigures::Export(FigureView view)
{
    Guarded([&] {
        // What the lab's fields hold counts, as for every action of the lab's.
        window_.Commit([](LabState&) {});
        // A hidden lab window is no owner for the dialogs, so they open without one.
        QWidget* owner = window_.isVisible() ? &window_ : nullptr;
        FigureDialog dialog(owner, *this, view, format_, window_.state_.Settings.Theme);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Kept from here on, even if the file prompt is then cancelled. The theme goes into this
        // request alone and leaves the lab's settings, and so its undo stack, as they are.
        format_ = dialog.Format();
        FigureRequest request = Request(dialog.View(), dialog.Width(), dialog.Height());
        request.Settings.Theme = dialog.Theme();
        const FigureFormatRow& chosen = FigureFormatRowOf(format_);
        const std::string filter
            = std::string(chosen.Name) + " (*" + std::string(chosen.Extension) + ")";
        const auto path = PromptForSaveFile(owner, "Export Figure", filter,
            "corvelle-" + KeyOf(request.View) + std::string(chosen.Extension));
        // No path means that the prompt was cancelled, which is no failure and is not reported.
        if (!path)
            return;
        // A name that ends in a figure's extension is written in that format, as
        // corvelle-render's -o is; any other gets the chosen format's extension.
        std::string file = *path;
        // A separate copy, so that a typed name decides for this file only: with SVG chosen,
        // "a.pdf" is written as PDF, and the dialog still offers SVG next time.
        FigureFormat format = format_;
        if (const auto named = FigureFormatOfFileName(file))
            format = *named;
        else
            file += std::string(chosen.Extension);

        // Asked for the lab's views only; a figure of the main viewport goes straight to
        // MakeFigure.
        if (IsLabView(request.View))
            if (const std::string why = LabNumbersProblem(request.Params); !why.empty())
                return Fail("exported", "the main window's numbers cannot be shown: " + why);
        // The whole figure is in memory before the disk is touched, so one that cannot be made
        // leaves an existing file alone.
        const FigureBytes figure = MakeFigure(request, format);
        if (!figure.Problem.empty())
            return Fail("exported", figure.Problem);
        // A Problem is told by Fail like other refusals; a Fault goes to Report, as an exception
        // caught by Guarded does.
        if (!figure.Fault.empty()) {
            window_.SetStatus("Not exported: " + figure.Fault + ".");
            window_.Report(Exception(figure.Fault));
            return;
        }
        const FileWriteResult written = WriteFileWhole(file, figure.Bytes);
        if (!written)
            return Fail("exported", written.Reason, file);
        // Names the format written, which may differ from the one chosen. The arithmetic turns
        // "png" into "PNG" and holds only for keys made of the letters a to z in lower case.
        const std::string key(FigureFormatRowOf(format).Key);
        std::string name;
        for (char c : key)
            name += char(c - 'a' + 'A');
        window_.SetStatus("Exported " + std::string(WordsOf(request.View).Name) + " to " + file + " (" + Size(request)
            + (format == FigureFormat::Pdf ? " pt " : " px ") + name + ").");
    });
}

void LabFigures::Copy()
{
    Guarded([&] {
        window_.Commit([](LabState&) {});
        const FigureView view = FocusedView();
        const FigureRequest request = Request(view);
        // Needs no test for a lab view, because FocusedView gives nothing else.
        if (const std::string why = LabNumbersProblem(request.Params); !why.empty()) {
            window_.SetStatus("Not copied: the main window's numbers cannot be shown here: " + why + ".");
            return;
        }
        TFigure figure(request.Width, request.Height, clBtnFace);
        if (!figure.Ok()) {
            window_.SetStatus("Not copied: not enough memory for a " + Size(request) + " picture.");
            return;
        }
        // The status line is set here, then the exception goes on to Guarded, which reports it.
        try {
            PaintFigure(figure.Canvas(), request);
        } catch (const Exception& e) {
            window_.SetStatus("Not copied: " + e.Message() + ".");
            throw;
        }
        auto* data = new QMimeData;
        // A copy of its own, as figure ends with this function while the clipboard keeps the
        // image.
        data->setImageData(figure.Image().copy());
        const std::string svg = figure.Svg();
        data->setData(Text(FigureFormatRowOf(FigureFormat::Svg).MimeType), QByteArray(svg.data(), qsizetype(svg.size())));
        // The clipboard takes ownership of data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
        window_.SetStatus("Copied " + std::string(WordsOf(view).Name) + " to the clipboard as an image and as SVG ("
            + Size(request) + " px).");
    });
}
