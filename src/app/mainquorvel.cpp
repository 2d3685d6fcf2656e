#include "app/mainquorvel.h"

#include <string>

#include "core/conversion.h"
#include "core/gaze.h"
#include "core/time_text.h"
#include "ui/application.h"

TForm1* Form1 = nullptr;

const ui::FormClass<TForm1> TForm1::kClass{
    "TForm1",
    {
        {"Edit1", &TForm1::Edit1},
        {"Edit2", &TForm1::Edit2},
        {"RightEye", &TForm1::RightEye},
        {"Shape1", &TForm1::Shape1},
        {"LeftEye", &TForm1::LeftEye},
        {"Shape2", &TForm1::Shape2},
        {"Timer1", &TForm1::Timer1},
    },
    {
        {"FormClick", &TForm1::FormClick},
        {"FormShow", &TForm1::FormShow},
    },
};

void TForm1::FormClick(ui::Component* /*Sender*/) {
  // One reading of the clock, so the hour and the minute belong to the same instant.
  const std::string time = application().timeText();
  const std::string& separator = application().timeFormat().separator;

  const std::string hourText = core::hourText(time, separator);
  const std::int32_t hour = core::foldHour(core::toInt(hourText));
  const std::string minuteText = core::minuteText(time, separator);
  Edit1->setText(hourText);
  Edit2->setText(minuteText);
  const std::int32_t minute = core::toInt(minuteText);

  if (const auto gaze = core::hourGaze(hour)) {
    LeftEye->setTop(gaze->top);
    LeftEye->setLeft(gaze->left);
  }
  const core::Gaze gaze = core::minuteGaze(minute);
  RightEye->setTop(gaze.top);
  RightEye->setLeft(gaze.left);

  // Draw the pupils at once, then repaint to clear their old images, so the new gaze
  // shows before the update returns.
  LeftEye->draw();
  RightEye->draw();
  Form1->repaint();
}

void TForm1::FormShow(ui::Component* /*Sender*/) {
  Form1->FormClick(nullptr);
}
