#pragma once

#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/time_text.h"
#include "ui/definition.h"
#include "ui/form.h"
#include "ui/form_class.h"
#include "ui/widget_set.h"

namespace ui {

// Exit code when the main window cannot be created and the user carries on.
inline constexpr int kCreationFailedExitCode = 217;

// The application object: it owns the forms, runs the event loop, and is the one place
// where an error escaping a handler is caught and shown.
class Application {
 public:
  Application(WidgetSet& widgetSet, std::span<const StoredDefinition> definitions);
  ~Application();

  // Puts the application on the desktop and reads the regional time format once.
  void initialize();

  // Creates a form of class F from its stored definition, setting `form` before the
  // definition is applied so that handlers running during creation reach it. The first
  // form created becomes the main form. If creation fails, the error is shown and the
  // program is set to end; `form` is then null.
  template <class F>
  void createForm(F*& form);

  // Runs the event loop until the main form closes or the user ends the program from an
  // error box; returns the exit code.
  int run();

  // Runs a handler; an error that escapes it ends it and is shown in the error box.
  void dispatch(const Handler& handler, Component* sender);

  // The current local time as the user's long time text.
  std::string timeText() const;
  const core::TimeFormat& timeFormat() const { return timeFormat_; }
  WidgetSet& widgetSet() const { return widgetSet_; }
  bool terminated() const { return terminated_; }

  // Ends the event loop at once; the first code given is the program's exit code.
  void terminate(int exitCode);

 private:
  friend class Form;

  // Creates the form from its definition and places it; the error when that fails.
  std::exception_ptr buildForm(Form& form, std::string_view className, Binding& binding);
  void creationFailed(const std::exception_ptr& error);
  void showForm(Form& form);
  void showError(const std::exception_ptr& error);
  void formClosed(Form& form);

  WidgetSet& widgetSet_;
  std::span<const StoredDefinition> definitions_;
  std::string title_;
  core::TimeFormat timeFormat_;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* mainForm_ = nullptr;
  bool errorBoxOpen_ = false;
  bool terminated_ = false;
  int exitCode_ = 0;
};

template <class F>
void Application::createForm(F*& form) {
  if (terminated_) {
    return;
  }
  forms_.push_back(std::make_unique<F>(*this));
  form = static_cast<F*>(forms_.back().get());
  std::exception_ptr failure;
  {
    typename FormClass<F>::Bound binding(F::kClass, *form);
    failure = buildForm(*form, F::kClass.className, binding);
  }
  if (failure) {
    // The half-built form goes before the error box opens: its timer may already run,
    // and a tick while the box waits would reach components that were never made.
    form = nullptr;
    forms_.pop_back();
    creationFailed(failure);
    return;
  }
  showForm(*form);
}

}  // namespace ui
