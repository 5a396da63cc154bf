#pragma once
// TApplication: the application object, reached through the global Application.
//
// Start-up: Initialize, CreateForm for each window (the first form created is the main
// form), Run. Run shows the main form and runs the message loop until the main form is
// closed; then it frees the forms.
//
// Exceptions: every place where the platform calls the program (events, paint, timer ticks)
// catches Exception and hands it to HandleException, which calls OnException when it is
// set and otherwise ShowException. ShowException opens the standard exception dialog: a
// message box titled with Title whose text is the exception's message. During a paint the
// dialog is not opened inside the paint: it is queued and opens as soon as the paint has
// ended and the message loop runs again. One exception dialog at a time: from the moment
// one is opened or queued until it is closed, ShowException shows no other (the message
// loop runs while the dialog is open, and the window manager may resize a window under it,
// whose handlers can fault again; two controls of one paint can fault alike).

#include "platform/Component.h"
#include "platform_base/Exceptions.h"

#include <functional>
#include <string>

class TForm;

namespace detail {
class AppEngine;
}

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Opens the display and sets up the toolkit. When no display can be opened, says so in
    // one line on standard error and ends the process with status 1.
    void Initialize();

    // The program's names on the desktop; set after Initialize, before the first form.
    // DesktopId is the name of its desktop entry without ".desktop": the Wayland app id,
    // which ties the windows to the entry and its icon. IconFolder is a folder of embedded
    // resources (":/..."), the window icon's pictures, one for each size; every window
    // shows them.
    void SetDesktopIdentity(const std::string& DesktopId, const std::string& IconFolder);

    // Creates a form owned by the application and stores it in Reference; the first form
    // created becomes the main form.
    template <class T>
    void CreateForm(T*& Reference)
    {
        Reference = new T(this);
        FormCreated(Reference);
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until it is closed (or Terminate).
    void Run();
    // Handles every message that is waiting, then returns.
    void ProcessMessages();
    // Ends the message loop.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The title of the error dialogs; by default the executable's base name, without its
    // extension, first letter upper case and the rest lower case ("Corvelle").
    std::string Title() const;
    void SetTitle(const std::string& title) { title_ = title; }

    std::function<void(TObject* Sender, const Exception& E)> OnException;
    void HandleException(TObject* Sender, const Exception& E);
    void ShowException(const Exception& E);

    // Message boxes: when a hook is set, every message box that the platform would open
    // (the exception dialog included) is handed to it instead, with its caption and text.
    using TMessageBoxHook = std::function<void(const std::string& Caption, const std::string& Text)>;
    void SetMessageBoxHook(TMessageBoxHook hook) { messageBoxHook_ = std::move(hook); }
    void MessageBox(const std::string& text, const std::string& caption);

    // True while the platform is painting a control.
    bool Painting() const;

private:
    friend class detail::AppEngine;
    friend class TForm;
    void FormCreated(TForm* form);

    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    std::string title_;
    TMessageBoxHook messageBoxHook_;
    bool exceptionDialog_ = false; // an exception dialog is open, or queued to open
    detail::AppEngine* engine_ = nullptr;
};

extern TApplication* const Application;
