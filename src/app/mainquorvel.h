#pragma once

#include "ui/component.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/form_class.h"
#include "ui/shape.h"
#include "ui/timer.h"

// The eye clock's window. The left pupil looks at the hour on a dial, the right pupil at
// the five-minute sector; the invisible readouts hold the texts they were read from.
class TForm1 : public ui::Form {
 public:
  explicit TForm1(ui::Application& app) : Form(app) {}

  ui::Edit* Edit1 = nullptr;
  ui::Edit* Edit2 = nullptr;
  ui::Shape* RightEye = nullptr;
  ui::Shape* Shape1 = nullptr;
  ui::Shape* LeftEye = nullptr;
  ui::Shape* Shape2 = nullptr;
  ui::Timer* Timer1 = nullptr;

  // The gaze update: the window's click, the timer's tick and the first show.
  void FormClick(ui::Component* Sender);
  void FormShow(ui::Component* Sender);

  static const ui::FormClass<TForm1> kClass;
};

// The one window, in a global by design: it is set before the definition is applied, so
// every handler, even one that runs while the window is being made, reaches it here. Null
// when the window could not be made.
extern TForm1* Form1;
