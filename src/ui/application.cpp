#include "ui/application.h"

#include "core/error_text.h"

namespace ui {

namespace {

std::string messageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

}  // namespace

Application::Application(WidgetSet& widgetSet, std::span<const StoredDefinition> definitions)
    : widgetSet_(widgetSet), definitions_(definitions) {}

Application::~Application() = default;

void Application::initialize() {
  title_ = core::programName(widgetSet_.executablePath());
  timeFormat_ = widgetSet_.timeFormat();
  widgetSet_.initialize(title_);
}

std::exception_ptr Application::buildForm(Form& form, std::string_view className,
                                          Binding& binding) {
  try {
    const StoredDefinition* stored = nullptr;
    for (const StoredDefinition& d : definitions_) {
      if (d.className == className) {
        stored = &d;
      }
    }
    if (stored == nullptr) {
      throw DefinitionError("No window definition is stored for " + std::string(className));
    }
    const FormDefinition definition = readDefinition(stored->name, stored->text);
    if (definition.form.className != className) {
      throw DefinitionError(std::string(stored->name) + ":" + std::to_string(definition.line) +
                            ": the definition is of " + definition.form.className + ", not " +
                            std::string(className));
    }
    form.create(definition, binding);
    form.place(core::centredPosition(widgetSet_.primaryMonitor(), form.clientSize()));
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

void Application::creationFailed(const std::exception_ptr& error) {
  showError(error);
  terminate(kCreationFailedExitCode);
}

void Application::showForm(Form& form) {
  if (mainForm_ == nullptr) {
    mainForm_ = &form;
  }
  // The show handler runs while the window is still hidden, so it appears already drawn.
  dispatch(form.OnShow, &form);
  if (!terminated_) {
    form.showAndFocus();
  }
}

int Application::run() {
  if (!terminated_ && mainForm_ != nullptr) {
    mainForm_->bringToFront();
    widgetSet_.run();
  }
  return exitCode_;
}

void Application::dispatch(const Handler& handler, Component* sender) {
  if (!handler || terminated_) {
    return;
  }
  try {
    handler(sender);
  } catch (...) {
    showError(std::current_exception());
  }
}

void Application::showError(const std::exception_ptr& error) {
  // One box at a time: a timer tick while a box is open can fail again, and stacking a
  // box per tick would bury the window. The open box already reports the failure, and
  // its answer decides for both.
  if (errorBoxOpen_) {
    return;
  }
  errorBoxOpen_ = true;
  const WidgetSet::Answer answer =
      widgetSet_.showErrorBox(title_, core::errorBoxText(messageOf(error), widgetSet_.lineBreak()));
  errorBoxOpen_ = false;
  if (answer == WidgetSet::Answer::Cancel) {
    terminate(0);
  }
}

std::string Application::timeText() const {
  return core::formatTimeText(widgetSet_.localTime(), timeFormat_);
}

void Application::terminate(int exitCode) {
  if (terminated_) {
    return;
  }
  terminated_ = true;
  exitCode_ = exitCode;
  widgetSet_.quit();
}

void Application::formClosed(Form& form) {
  if (&form == mainForm_) {
    terminate(0);
  }
}

}  // namespace ui
